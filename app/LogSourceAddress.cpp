/*
 * Turns command-line text into a filled log source or a number of seconds. An address without an
 * ftp or http scheme is stored as a local file; otherwise the text is cut from left to right into
 * account, host, port and path, held in locals. The source receives these parts only after the
 * checks have passed, so a refused address leaves it reset except for its name.
 */
#include "app/LogSourceAddress.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "base/kstring.h"
#include "config/ServerLogCfgData.h"

namespace {

bool StartsWithNoCase(const std::string& s, const char* pcszPrefix) {
    size_t n = strlen(pcszPrefix);
    return s.size() >= n && strncasecmp(s.c_str(), pcszPrefix, n) == 0;
}

constexpr const char* kUnit = "analyzerapp";
// Shown in every mode: a source that cannot be read must not end the run in
// silence. The address is not echoed, it may hold an account.
constexpr const char* kParseFailed = "failed in parsing parameters";
}  // namespace

bool fn_b_ParseLogFileStr(const std::string& sAddress, CServerLogCfgData& source) {
    std::string sName = source.m_strName;
    source.mfn_v_Reset();
    source.m_strName = sName;

    const std::string sText = trim(sAddress);
    const bool bFTP = sAddress.size() >= 7 && StartsWithNoCase(sText, "ftp://");
    const bool bHTTP = sAddress.size() >= 7 && StartsWithNoCase(sText, "http://");
    if (!bFTP && !bHTTP) {
        source.m_iType = emSLTLocal;
        source.m_vecFiles.push_back(sAddress);
        return true;
    }

    size_t hostStart = bFTP ? 6 : 7;
    std::string sUser, sPassword;
    size_t at = sText.find('@', hostStart);
    if (at != std::string::npos) {
        std::string sAccount = sText.substr(hostStart, at - hostStart);
        size_t colon = sAccount.find(':');
        if (colon == std::string::npos) {
            KVSA_LOG_ERROR_MSG(kParseFailed);
            return false;
        }
        // Split at the first colon, so a password may itself contain colons.
        sUser = sAccount.substr(0, colon);
        sPassword = sAccount.substr(colon + 1);
        hostStart = at + 1;
    }
    size_t slash = sText.find('/', hostStart);
    if (slash == std::string::npos) {
        KVSA_LOG_ERROR_MSG(kParseFailed);
        return false;
    }
    std::string sHost;
    int iPort = bFTP ? 21 : 80;
    // A colon after the slash belongs to the path and leaves the default port in place.
    size_t colon = sText.find(':', hostStart);
    if (colon != std::string::npos && colon < slash) {
        sHost = sText.substr(hostStart, colon - hostStart);
        // strtol yields 0 for empty or non-numeric text, so "host:/x" fails the range check too.
        const long lPort = strtol(sText.substr(colon + 1, slash - colon - 1).c_str(), nullptr, 10);
        if (lPort < 1 || lPort > 65535) {
            KVSA_LOG_ERROR_MSG(kParseFailed);
            return false;
        }
        iPort = static_cast<int>(lPort);
    } else {
        sHost = sText.substr(hostStart, slash - hostStart);
    }
    std::string sPath = sText.substr(slash);

    if (bFTP) {
        source.m_iType = emSLTFTP;
        source.m_FTPServerInfo.m_strServer = sHost;
        source.m_FTPServerInfo.m_iPort = iPort;
        source.m_FTPServerInfo.m_strUser = sUser;
        source.m_FTPServerInfo.m_strPassword = sPassword;
    } else {
        source.m_iType = emSLTHTTP;
        source.m_HttpServerInfo.m_strServerURL = sHost;
        source.m_HttpServerInfo.m_iPort = iPort;
        source.m_HttpServerInfo.m_strUser = sUser;
        source.m_HttpServerInfo.m_strPassword = sPassword;
    }
    source.m_vecFiles.push_back(sPath);
    return true;
}

// The multiplier steps through 3600, 60 and 1 at each colon. "-1:30" adds 1 * 3600, then 30 * 60
// after the loop, and returns -5400. A third colon makes the multiplier 0, which ends the loop and
// lets the last addition contribute nothing.
long fn_l_ParseTimeAdjust(const std::string& sValue) {
    if (sValue.empty()) return 0;
    size_t i = 0;
    bool bNegative = false;
    if (sValue[0] == '-') {
        bNegative = true;
        i = 1;
    }
    long lTotal = 0, lMultiplier = 3600, lPending = 0;
    for (; i < sValue.size() && lMultiplier > 0; ++i) {
        char c = sValue[i];
        if (c >= '0' && c <= '9') {
            // Saturate instead of overflowing on absurd inputs.
            if (lPending < 100000000000L) lPending = lPending * 10 + (c - '0');
        } else if (c == ':') {
            lTotal += lPending * lMultiplier;
            lPending = 0;
            lMultiplier /= 60;
        } else {
            return 0;
        }
    }
    lTotal += lPending * lMultiplier;
    return bNegative ? -lTotal : lTotal;
}
