/*
 * Trims blanks off a text range and lower-cases ASCII text, each result being a new string.
 */
#include "config/ConfigUtil.h"

#include <sys/stat.h>

#include "app/EventLogManager.h"
#include "base/Globals.h"

namespace configutil {

// A range of nothing but blanks brings both pointers together and gives an empty string.
std::string TrimBlanks(const char* pBegin, const char* pEnd) {
    while (pBegin < pEnd && *pBegin == ' ') ++pBegin;
    while (pEnd > pBegin && pEnd[-1] == ' ') --pEnd;
    return std::string(pBegin, pEnd);
}

std::string Lower(const std::string& s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string Lower(const char* pcsz) { return Lower(std::string(pcsz ? pcsz : "")); }

}  // namespace configutil
