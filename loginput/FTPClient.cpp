#include "loginput/FTPClient.h"

#include <dirent.h>
#include <ftplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "base/PathUtil.h"
#include "config/ServerAccountInfo.h"
#include "loginput/DownloadUtil.h"
#include "loginput/FileNameSearchParser.h"

namespace {

const char* const kUnit = "FTP";

// The socket descriptors the process holds. The library opens its sockets
// itself and keeps them in a record it does not show, so the sockets a call
// opened are found as the difference of two such sets (the program has one
// thread).
std::vector<int> SocketFds() {
    std::vector<int> fds;
    DIR* d = opendir("/proc/self/fd");
    if (!d) return fds;
    const int self = dirfd(d);
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        const int fd = atoi(e->d_name);
        struct stat st;
        if (fd != self && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode)) fds.push_back(fd);
    }
    closedir(d);
    std::sort(fds.begin(), fds.end());
    return fds;
}

// The one socket not in vecBefore (the one a library call just opened), or
// -1 when there is not exactly one.
int NewSocket(const std::vector<int>& vecBefore) {
    int found = -1;
    for (const int fd : SocketFds()) {
        if (std::binary_search(vecBefore.begin(), vecBefore.end(), fd)) continue;
        if (found >= 0) return -1;
        found = fd;
    }
    return found;
}

// The library retries a read or write that a socket time-out interrupts, so
// a receive limit would not end its waits. What does end them is the kernel
// giving up on the connection: keep-alive probes start after the idle limit
// and the connection is dropped (the wait fails) when the peer stays silent
// for the idle limit, which covers a server or network that went away.
void KeepAliveWithin(int fd) {
    if (fd < 0) return;
    const int iIdle = std::max(1, g_NetTimeouts.iIdleSec);
    const int on = 1, cnt = 3, intvl = std::max(1, iIdle / 3);
    const unsigned int uUserMs = static_cast<unsigned>(iIdle) * 1000u;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &iIdle, sizeof iIdle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intvl, sizeof intvl);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &cnt, sizeof cnt);
    setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &uUserMs, sizeof uUserMs);
}

// Waits for fd to become ready for the events, at most iSec seconds.
bool WaitFor(int fd, short events, int iSec) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int r = poll(&p, 1, std::max(1, iSec) * 1000);
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

// The library connects and reads the greeting without a time limit, so the
// server is first reached with limits of our own: a TCP connect within the
// connect limit and the start of the greeting within the idle limit. False,
// with the reason, when either fails.
bool ProbeServer(const std::string& sHost, int iPort, std::string& sWhy) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* pList = nullptr;
    const int rc = getaddrinfo(sHost.c_str(), std::to_string(iPort).c_str(), &hints, &pList);
    if (rc != 0) {
        sWhy = gai_strerror(rc);
        return false;
    }
    bool bOk = false;
    sWhy = "connection refused";
    for (addrinfo* a = pList; a && !bOk; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int err = 0;
        if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            err = errno;
            if (err == EINPROGRESS) {
                if (!WaitFor(fd, POLLOUT, g_NetTimeouts.iConnectSec)) {
                    sWhy = fn_s_Format("no connection within %d s", g_NetTimeouts.iConnectSec);
                    close(fd);
                    continue;
                }
                socklen_t len = sizeof err;
                if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
            }
        }
        if (err != 0) {
            sWhy = strerror(err);
        } else if (!WaitFor(fd, POLLIN, g_NetTimeouts.iIdleSec)) {
            sWhy = fn_s_Format("no greeting within %d s", g_NetTimeouts.iIdleSec);
        } else {
            bOk = true;
        }
        close(fd);
    }
    freeaddrinfo(pList);
    return bOk;
}

// The library writes to its sockets with write(), which raises SIGPIPE when
// the server has gone; while any connection is open that signal is ignored
// (the write then fails like any other), and the disposition the program had
// comes back after the last release.
int s_iPipeUsers = 0;
struct sigaction s_OldPipe;

void HoldSigPipe() {
    if (s_iPipeUsers++ > 0) return;
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGPIPE, &ign, &s_OldPipe);
}

void ReleaseSigPipe() {
    if (s_iPipeUsers > 0 && --s_iPipeUsers == 0) sigaction(SIGPIPE, &s_OldPipe, nullptr);
}

// Called by the library when a data connection has been idle for the limit;
// 0 ends the transfer.
int IdleCallback(netbuf*, fsz_t, void* pArg) {
    *static_cast<bool*>(pArg) = true;
    return 0;
}

}  // namespace

std::string CFTP::mfn_s_LastResponse() const {
    if (!m_pControl) return std::string();
    const char* p = FtpLastResponse(m_pControl);
    std::string s = p ? p : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return fn_s_MaskAccount(s, m_sUser, m_sPassword);
}

void CFTP::LogFailure(int iLine) const { fn_v_DebugErrorMessage(kUnit, iLine, mfn_s_LastResponse()); }

int CFTP::RemoveOpen(NetBuf* hData) {
    auto it = std::find(m_vecOpen.begin(), m_vecOpen.end(), hData);
    if (it != m_vecOpen.end()) m_vecOpen.erase(it);
    int fd = -1;
    for (auto f = m_vecDataFds.begin(); f != m_vecDataFds.end(); ++f) {
        if (f->first == hData) {
            fd = f->second;
            m_vecDataFds.erase(f);
            break;
        }
    }
    return fd;
}

bool CFTP::mfn_b_Connect(const CFTPServerInfo& info) {
    mfn_v_Release();
    // The library echoes every command, the password included, while its
    // debug switch is on.
    ftplib_debug = 0;
    FtpInit();
    m_sUser = info.m_strUser;
    m_sPassword = info.m_strPassword;
    HoldSigPipe();
    m_bHoldsSigPipe = true;
    const std::string sHost = info.m_strServer;
    const std::string sConnect = info.m_iPort == 21 ? sHost : fn_s_Format("%s:%d", sHost.c_str(), info.m_iPort);

    std::string sWhy;
    const std::vector<int> vecBefore = SocketFds();
    if (!ProbeServer(sHost, info.m_iPort, sWhy) || !FtpConnect(sConnect.c_str(), &m_pControl)) {
        m_pControl = nullptr;
        KVSA_DEBUG_ERROR_MSG(sWhy);
        KVSA_THROW_ERROR(fn_s_Format("failed in connecting to %s", fn_s_HideAccount(sHost).c_str()));
    }
    m_iControlFd = NewSocket(vecBefore);
    KeepAliveWithin(m_iControlFd);

    if (!FtpOptions(FTPLIB_CONNMODE, FTPLIB_PASSIVE, m_pControl)) KVSA_THROW_ERROR(mfn_s_LastResponse());
    FtpOptions(FTPLIB_CALLBACK, 0, m_pControl);
    // The idle limit of the data connections, which inherit it.
    FtpCallbackOptions cb{};
    cb.cbFunc = IdleCallback;
    cb.cbArg = &m_bTimedOut;
    cb.bytesXferred = 0;
    cb.idleTime = static_cast<unsigned>(std::max(1, g_NetTimeouts.iIdleSec)) * 1000u;
    FtpSetCallback(&cb, m_pControl);

    if (!FtpLogin(m_sUser.c_str(), m_sPassword.c_str(), m_pControl)) {
        std::string sReply = mfn_s_LastResponse();
        // A login that got no reply in time leaves the greeting as the last
        // reply; that is no refusal.
        if (sReply.empty() || (sReply[0] != '4' && sReply[0] != '5'))
            sReply = fn_s_Format("failed in connecting to %s", fn_s_HideAccount(sHost).c_str());
        KVSA_THROW_ERROR(sReply);
    }
    return true;
}

void CFTP::mfn_v_Release() {
    try {
        for (NetBuf* h : m_vecOpen)
            if (!FtpClose(h)) LogFailure(__LINE__);
        m_vecOpen.clear();
        if (m_pControl) {
            FtpQuit(m_pControl);
            m_pControl = nullptr;
        }
        m_iControlFd = -1;
        m_vecDataFds.clear();
        if (m_bHoldsSigPipe) {
            ReleaseSigPipe();
            m_bHoldsSigPipe = false;
        }
    } catch (...) {
        KVSA_DEBUG_ERROR_HERE();
    }
}

NetBuf* CFTP::mfn_h_OpenFile(const std::string& sPath, int iType, int iMode) {
    if (iType != kFTPFileRead && iType != kFTPFileWrite) {
        LogFailure(__LINE__);
        return nullptr;
    }
    try {
        m_bTimedOut = false;
        const std::vector<int> vecBefore = SocketFds();
        netbuf* h = nullptr;
        if (!m_pControl || !FtpAccess(sPath.c_str(), iType, iMode, m_pControl, &h) || !h) {
            LogFailure(__LINE__);
            return nullptr;
        }
        const int fd = NewSocket(vecBefore);
        KeepAliveWithin(fd);
        m_vecOpen.push_back(h);
        m_vecDataFds.emplace_back(h, iType == kFTPFileRead ? fd : -1);
        return h;
    } catch (...) {
        LogFailure(__LINE__);
        return nullptr;
    }
}

int CFTP::mfn_i_CloseFile(NetBuf* hData) {
    if (!hData) {
        LogFailure(__LINE__);
        return -1;
    }
    // The library releases the connection whatever the reply.
    const int iDataFd = RemoveOpen(hData);
    if (m_bTimedOut && iDataFd >= 0 && m_iControlFd >= 0) {
        // A server that stopped sending may not answer the end of the
        // transfer either, and the library would wait for that reply without
        // end: end the data connection and give the reply the idle limit; a
        // server still silent then is given up (its control connection is
        // shut, so every later request fails at once).
        shutdown(iDataFd, SHUT_RDWR);
        if (!WaitFor(m_iControlFd, POLLIN, g_NetTimeouts.iIdleSec)) {
            KVSA_DEBUG_ERROR_MSG(fn_s_Format("no reply within %d s", g_NetTimeouts.iIdleSec));
            shutdown(m_iControlFd, SHUT_RDWR);
        }
    }
    if (!FtpClose(hData)) {
        LogFailure(__LINE__);
        return -1;
    }
    return 0;
}

int CFTP::mfn_i_Read(NetBuf* hData, void* pBuf, unsigned uSize) {
    if (!hData) {
        LogFailure(__LINE__);
        return -1;
    }
    return FtpRead(pBuf, static_cast<int>(uSize), hData);
}

int CFTP::mfn_i_Write(NetBuf* hData, const void* pBuf, unsigned uSize) {
    if (!hData) {
        LogFailure(__LINE__);
        return -1;
    }
    return FtpWrite(pBuf, static_cast<int>(uSize), hData);
}

int CFTP::mfn_i_GetFileSize(const std::string& sPath, int& iSize) {
    iSize = 0;
    unsigned int uSize = 0;
    if (!m_pControl || !FtpSize(sPath.c_str(), &uSize, FTPLIB_IMAGE, m_pControl)) {
        LogFailure(__LINE__);
        return -1;
    }
    iSize = static_cast<int>(uSize);
    return 0;
}

int CFTP::mfn_i_GetFileLastModTime(const std::string& sPath, CKTime& tTime) {
    tTime = CKTime(0L);
    char buf[256] = {};
    if (!m_pControl || !FtpModDate(sPath.c_str(), buf, 255, m_pControl)) {
        LogFailure(__LINE__);
        return -1;
    }
    if (!fn_b_TranFTPTime2UnixTime(buf, tTime)) {
        KVSA_DEBUG_ERROR_HERE();
        return -1;
    }
    if (g_bDebugMode) {
        const time_t t = static_cast<time_t>(tTime.GetTime());
        char tbuf[64] = {};
        ctime_r(&t, tbuf);
        KVSA_DEBUG_NOTICE(tbuf);
    }
    return 0;
}

int CFTP::mfn_i_Dir(const std::string& sPath, kvector<std::string>& vecNames) {
    vecNames.clear();
    try {
        m_bTimedOut = false;
        const std::vector<int> vecBefore = SocketFds();
        netbuf* h = nullptr;
        if (!m_pControl ||
            !FtpAccess(sPath.empty() ? nullptr : sPath.c_str(), FTPLIB_DIR, FTPLIB_ASCII, m_pControl, &h) || !h) {
            LogFailure(__LINE__);
            return -1;
        }
        KeepAliveWithin(NewSocket(vecBefore));
        char buf[1024];
        for (;;) {
            const int n = FtpRead(buf, sizeof buf, h);
            if (n < 1) break;
            const char* pEnd = static_cast<const char*>(memchr(buf, '\n', static_cast<size_t>(n)));
            std::string s(buf, pEnd ? static_cast<size_t>(pEnd - buf) : strnlen(buf, static_cast<size_t>(n)));
            if (!s.empty() && s.back() == '\r') s.pop_back();
            vecNames.push_back(std::move(s));
        }
        FtpClose(h);
        return 0;
    } catch (...) {
        LogFailure(__LINE__);
        return -1;
    }
}

int CFTP::mfn_i_WildcardDir(const std::string& sPath, kvector<std::string>& vecPaths) {
    vecPaths.clear();
    std::string sDir, sName;
    fn_v_SplitPath2DirFileName(sPath, sDir, sName, '/');
    const std::string sFailed = fn_s_Format("failed in downloading %s", sPath.c_str());

    kvector<std::string> vecNames;
    if (mfn_i_Dir(sDir, vecNames) < 0) KVSA_THROW_ERROR(sFailed);

    CFileNameSearchParser parser;
    parser.mfn_v_SetSearchString(sName);
    std::vector<CFileNameSearchString> vecPatterns;
    if (parser.mfn_i_ParseSearchString(vecPatterns) != 0) KVSA_THROW_ERROR(sFailed);
    for (CFileNameSearchString& p : vecPatterns) p.mfn_v_AnalyseString();

    for (const std::string& sEntry : vecNames) {
        if (sEntry.empty() || sEntry == "." || sEntry == "..") continue;
        // Servers list bare names or paths; only the name after the last '/'
        // counts (a ':' is part of a name here, not a separator).
        const size_t slash = sEntry.rfind('/');
        const std::string sEntryName = slash == std::string::npos ? sEntry : sEntry.substr(slash + 1);
        if (!fn_b_IsSafePathComponent(sEntryName)) {
            KVSA_DEBUG_ERROR_MSG("unsafe name in listing skipped");
            continue;
        }
        for (const CFileNameSearchString& p : vecPatterns) {
            if (p.mfn_b_IsSimilarFileName(sEntryName.c_str(), true, false)) {
                vecPaths.push_back(sDir + sEntryName);
                break;
            }
        }
    }
    return 0;
}

int CFTP::mfn_i_ChDir(const std::string& sDir) {
    if (!m_pControl || !FtpChdir(sDir.c_str(), m_pControl)) {
        LogFailure(__LINE__);
        return -1;
    }
    return 0;
}

int CFTP::mfn_i_CDUP() {
    if (!m_pControl || !FtpCDUp(m_pControl)) {
        LogFailure(__LINE__);
        return -1;
    }
    return 0;
}

int CFTP::mfn_i_MkDir(const std::string& sDir) {
    if (!m_pControl || !FtpMkdir(sDir.c_str(), m_pControl)) {
        LogFailure(__LINE__);
        return -1;
    }
    return 0;
}

int CFTP::mfn_i_DeleteFile(const std::string& sPath) {
    if (!m_pControl || !FtpDelete(sPath.c_str(), m_pControl)) {
        LogFailure(__LINE__);
        return -1;
    }
    return 0;
}

int CFTP::mfn_i_GetCurDir(std::string& sDir) {
    char buf[4096] = {};
    if (!m_pControl || !FtpPwd(buf, sizeof buf - 1, m_pControl)) {
        LogFailure(__LINE__);
        return -1;
    }
    sDir = buf;
    return 0;
}

int CFTP::mfn_i_SysType(std::string& sType) {
    char buf[4096] = {};
    if (!m_pControl || !FtpSysType(buf, sizeof buf - 1, m_pControl)) {
        LogFailure(__LINE__);
        return -1;
    }
    sType = buf;
    return 0;
}

bool fn_b_TranFTPTime2UnixTime(const char* pcszText, CKTime& tTime) {
    tTime = CKTime(0L);
    if (!pcszText || strlen(pcszText) != 15) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    auto field = [pcszText](int from, int len) {
        return atoi(std::string(pcszText + from, static_cast<size_t>(len)).c_str());
    };
    tm t{};
    t.tm_year = field(0, 4) - 1900;
    t.tm_mon = field(4, 2) - 1;
    t.tm_mday = field(6, 2);
    t.tm_hour = field(8, 2);
    t.tm_min = field(10, 2);
    t.tm_sec = field(12, 2);
    t.tm_isdst = 0;
    const time_t r = mktime(&t);
    if (r == static_cast<time_t>(-1)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    tTime = CKTime(static_cast<long>(r));
    return true;
}
