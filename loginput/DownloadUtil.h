// Pieces the FTP and HTTP log downloads share: network time-outs, the
// checks on names a server sends, texts with the account taken out, the
// folder of one source's downloads, local names made from remote paths and
// the write of one downloaded copy that only lands when it is complete.
#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "base/KTime.h"

// Limits of every network wait of the downloads, in seconds. Process-wide so
// that tests can shorten them; a run keeps the defaults.
struct SNetTimeouts {
    int iConnectSec = 30;  // TCP connect (and, for FTP, the server's greeting)
    int iIdleSec = 60;  // longest time without a reply or a data byte
};
extern SNetTimeouts g_NetTimeouts;

// True when a name a server listed may be used as one local or remote path
// component: not empty, not "." or "..", no '/', '\\', NUL or control
// character (below 0x20 and 0x7f), at most 255 bytes.
bool fn_b_IsSafePathComponent(const std::string& sName);

// The address with any "user[:password]@" before the host removed
// ("ftp://u:p@host/x" -> "ftp://host/x", "u@host" -> "host"), for texts shown
// on the console or written to the run log.
std::string fn_s_HideAccount(const std::string& sAddress);
// The text with every occurrence of the user name and of the password
// (when not empty) replaced by "***"; for server replies that are logged.
std::string fn_s_MaskAccount(const std::string& sText, const std::string& sUser, const std::string& sPassword);

// Name of the folder that holds one source's downloads inside the download
// folder: scheme, host and port made file-name safe, and, when the source
// logs in with a user name, eight hex digits of that name's MD5 digest (two
// accounts on one server may see different files under one path; the name
// itself never shows in a path).
std::string fn_s_SourceFolderName(const std::string& sScheme, const std::string& sHost, int iPort,
                                  const std::string& sUser);

// Makes sure the source's download folder exists: the download root (the
// temporary folder for cache type 0, the cache location otherwise, created
// with missing levels) and the source folder inside it, created mode 0700
// (an existing one is set to 0700). Returns its absolute path, or "" when a
// level cannot be created or the source folder is not a real folder (a
// symbolic link is refused); sFailed then names the folder that failed.
std::string fn_s_PrepareSourceFolder(int iCacheType, const std::string& sLocation, const std::string& sFolderName,
                                     std::string& sFailed);

// Local names for the remote files of one download: the whole remote path
// made file-name safe (leading '/' dropped, so "/a/access.log" gives
// "a_access.log"), shortened with a digest past 200 bytes. Two different
// remote paths that would get one name are told apart by a digest suffix
// on the later one, so no copy overwrites another within a run.
class CDownloadNamer {
public:
    std::string mfn_s_LocalName(const std::string& sRemotePath);

private:
    std::set<std::string> m_setUsed;
    std::set<std::string> m_setRemote;
};

// One downloaded copy in the making: the bytes go to a temporary file beside
// the final path (created 0600 without following a symbolic link) and reach
// the final path only through mfn_b_Commit, which gives the copy the
// server's time and renames it into place. An abandoned or destroyed
// uncommitted copy removes its temporary file and leaves any earlier copy at
// the final path untouched. A symbolic link at the final path is replaced,
// never followed.
class CDownloadTarget {
public:
    CDownloadTarget() = default;
    ~CDownloadTarget() { mfn_v_Abandon(); }
    CDownloadTarget(const CDownloadTarget&) = delete;
    CDownloadTarget& operator=(const CDownloadTarget&) = delete;

    // False when the temporary file cannot be created.
    bool mfn_b_Open(const std::string& sFinalPath);
    // False when the bytes cannot be written; the copy should be abandoned.
    bool mfn_b_Write(const void* p, size_t n);
    // Flushes, sets access and modification time to tTime, closes and renames
    // over the final path. False (temporary file removed) when any step fails.
    bool mfn_b_Commit(const CKTime& tTime);
    void mfn_v_Abandon();
    uint64_t mfn_u64_Written() const { return m_u64Written; }

private:
    FILE* m_pFile = nullptr;
    std::string m_sFinal;
    std::string m_sTemp;
    uint64_t m_u64Written = 0;
    bool m_bWriteFailed = false;
};

// True when the path is a plain file (not a link) whose modification time is
// tTime and whose size is llSize: a cached copy that is still current.
bool fn_b_IsCurrentCopy(const std::string& sPath, const CKTime& tTime, long long llSize);
