#include "config/ConfigUtil.h"

#include <sys/stat.h>

#include "app/EventLogManager.h"
#include "base/Globals.h"

namespace configutil {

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

void LogErrorLine(int iLine, const std::string& sMsg) {
    if (g_bDebugMode)
        LOGDEBUG("%s(%d) : ERROR! %s", kUnit, iLine, sMsg.c_str());
    else
        LOGDEBUG("ERROR! %s", sMsg.c_str());
}

void LogErrorHere(int iLine) {
    if (g_bDebugMode) LOGDEBUG("%s(%d) : ERROR! ", kUnit, iLine);
}

void LogErrorMessage(int iLine, const std::string& sMsg) {
    if (g_bDebugMode) LOGDEBUG("%s(%d) : ERROR! message: %s", kUnit, iLine, sMsg.c_str());
}

void LogNotice(int iLine, const std::string& sMsg) {
    if (g_bDebugMode) LOGDEBUG("%s(%d) : message: %s", kUnit, iLine, sMsg.c_str());
}

}  // namespace configutil
