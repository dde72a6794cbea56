// CFTP: one FTP control connection to a log source's server, with the data
// connections opened through it, over the ftplib library. Data connections
// are always passive.
//
// Failures are results (-1, null, false) with, in debug mode, the line
// "FTP(<line>) : ERROR! message: <server's last reply>"; only mfn_b_Connect
// and mfn_i_WildcardDir throw CKException, since a download cannot go on
// without them.
//
// Waits and their limits (g_NetTimeouts): the connect and the start of the
// greeting are limited; each pause of a data transfer is limited to the idle
// time, and a transfer that pauses too long ends as if the data were complete
// (mfn_i_Read returns 0) while mfn_b_TimedOut tells the two apart; the reply
// to such a transfer gets the idle time too. Other replies on the control
// connection end when the server or the network goes away (keep-alive within
// about the idle time); a server that keeps the connection alive but never
// answers a command is not timed (the library retries interrupted reads).
//
// One object serves one caller at a time and is not copied. The data handles
// it returns belong to it: callers close them with mfn_i_CloseFile and never
// free them; whatever is still open is closed by mfn_v_Release and by the
// destructor.
#pragma once

#include <string>
#include <utility>

#include "base/KTime.h"
#include "base/KVector.h"

struct NetBuf;
class CFTPServerInfo;

// Access types of mfn_h_OpenFile (the library's codes).
constexpr int kFTPFileRead = 3;
constexpr int kFTPFileWrite = 4;

class CFTP {
public:
    CFTP() = default;
    ~CFTP() { mfn_v_Release(); }
    CFTP(const CFTP&) = delete;
    CFTP& operator=(const CFTP&) = delete;

    // Releases any earlier connection, connects to host (port 21: the bare
    // host; any other port: "host:port") and logs in. Throws CKException with
    // "failed in connecting to <host>" when the server cannot be reached or
    // does not greet in time, or with the server's reply when the login or
    // the passive mode is refused. The account is never logged.
    bool mfn_b_Connect(const CFTPServerInfo& info);
    // Closes every open data connection, then quits the control connection.
    void mfn_v_Release();

    // Opens a data connection: type kFTPFileRead or kFTPFileWrite, mode 'I'
    // (image) or 'A' (ASCII). Null on failure or for another type.
    NetBuf* mfn_h_OpenFile(const std::string& sPath, int iType, int iMode);
    // 0 when the server confirmed the end of the transfer with a 2xx reply,
    // else -1. The handle is gone afterwards in both cases.
    int mfn_i_CloseFile(NetBuf* hData);
    // Bytes read (> 0), 0 at the end of the data, on a transfer error or an
    // idle time-out; -1 for a null handle.
    int mfn_i_Read(NetBuf* hData, void* pBuf, unsigned uSize);
    int mfn_i_Write(NetBuf* hData, const void* pBuf, unsigned uSize);

    // SIZE in image mode; iSize is 0 first, then the size as a signed 32-bit
    // value. 0 / -1.
    int mfn_i_GetFileSize(const std::string& sPath, int& iSize);
    // MDTM, converted by fn_b_TranFTPTime2UnixTime; tTime is 0 first. 0 / -1.
    int mfn_i_GetFileLastModTime(const std::string& sPath, CKTime& tTime);
    // The names of an NLST listing of the path, one entry per line (at most
    // 1023 characters each; a trailing CR is dropped). -1 when the listing
    // cannot be opened; the list is emptied first.
    int mfn_i_Dir(const std::string& sPath, kvector<std::string>& vecNames);
    // For a path whose last component holds file-name patterns: the folder
    // part followed by every listed name that matches a pattern as a whole,
    // letter case included, in listing order. Names that are not one safe
    // path component (fn_b_IsSafePathComponent; "." and ".." among them) are
    // skipped. 0, also for no match; throws CKException "failed in
    // downloading <path>" when the folder cannot be listed.
    int mfn_i_WildcardDir(const std::string& sPath, kvector<std::string>& vecPaths);

    int mfn_i_ChDir(const std::string& sDir);
    int mfn_i_CDUP();
    int mfn_i_MkDir(const std::string& sDir);
    int mfn_i_DeleteFile(const std::string& sPath);
    int mfn_i_GetCurDir(std::string& sDir);
    int mfn_i_SysType(std::string& sType);

    // True when a data transfer stopped because no byte came within the idle
    // limit since the last mfn_h_OpenFile.
    bool mfn_b_TimedOut() const { return m_bTimedOut; }
    // The server's last reply without its line end, the account masked.
    std::string mfn_s_LastResponse() const;

private:
    void LogFailure(int iLine) const;
    // Takes the handle off the open list; its socket for a read, else -1.
    int RemoveOpen(NetBuf* hData);

    NetBuf* m_pControl = nullptr;
    int m_iControlFd = -1;  // its socket, -1 when unknown
    kvector<NetBuf*> m_vecOpen;
    kvector<std::pair<NetBuf*, int>> m_vecDataFds;  // read handles and their sockets
    bool m_bTimedOut = false;
    bool m_bHoldsSigPipe = false;  // from mfn_b_Connect to mfn_v_Release
    std::string m_sUser;
    std::string m_sPassword;
};

// "YYYYMMDDHHMMSS" and a line feed (exactly 15 characters) as a time: the
// fields read with atoi and converted by mktime as a local time. False (time
// 0) for any other length or when mktime fails.
bool fn_b_TranFTPTime2UnixTime(const char* pcszText, CKTime& tTime);
