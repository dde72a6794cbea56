/*
 * Checks a path by cutting it at each '/' and holding every part to the single-name rule.
 */
#include "report/run/ReportNames.h"

bool fn_b_IsSafeNameComponent(const std::string& s) {
    if (s.empty() || s == "." || s == ".." || s.size() > 255) return false;
    // Read as unsigned so that UTF-8 bytes from 0x80 up do not turn negative and count as control
    // bytes.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
    return true;
}

bool fn_b_IsSafeRelativePath(const std::string& s) {
    size_t nStart = 0;
    while (true) {
        const size_t nSlash = s.find('/', nStart);
        // A leading, doubled or trailing '/' yields an empty part, so "a//b" is refused.
        const std::string sPart = s.substr(nStart, nSlash == std::string::npos ? std::string::npos : nSlash - nStart);
        if (!fn_b_IsSafeNameComponent(sPart)) return false;
        if (nSlash == std::string::npos) return true;
        nStart = nSlash + 1;
    }
}
