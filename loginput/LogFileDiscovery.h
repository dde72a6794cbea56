// Log file discovery: turns the settings of one log source into its file
// list (local wildcard patterns expanded, remote files fetched into local
// copies by an installed downloader, every archive member an entry, the list
// sorted), and opens one list item for reading.
//
// A source is read as its settings (CServerLogCfgData) say: its kind, and
// its file patterns (local paths with "*" and "?"; for remote kinds the
// paths the downloader fetches). Relative paths and patterns resolve against
// the program folder (g_sAppDir), never the working folder; the command line
// makes the paths it is given absolute from the working folder first.
#pragma once

#include <string>

#include "base/KVector.h"
#include "config/ServerLogCfgData.h"
#include "loginput/LogFileItem.h"
#include "loginput/LogFileOutcome.h"

class CCFFile;
class CCompressedFileManager;
class CProgressCallbackData;

// Fetches the files of a remote source into local copies and appends their
// local paths; 0 on success, anything else is a failure. A file the source
// names that is not fetched (a refused request, a transfer that broke off,
// a pattern that matches nothing) is appended to paUnfetched when it is not
// null: its shown name (no password) and why, in sOpenError; the download
// goes on with the next. When pasShown is not null, each local path
// appended gets the name its file is shown by (the address without a
// password) at the same index there. May throw CKException, which passes
// to the caller of the discovery unchanged.
using PFN_LogFileDownload = int (*)(const CServerLogCfgData& src, kvector<std::string>& asLocalPaths,
                                    CProgressCallbackData& progress, std::vector<SLogFileOutcome>* paUnfetched,
                                    kvector<std::string>* pasShown);

// Installs the downloader of FTP (type 1) or HTTP (type 2) sources; null
// removes it. Without one, a source of that kind fails to list its files.
// Installed from the start: fn_i_DownloadFTPLogFiles (FTPManager.h) and
// fn_i_DownloadHTTPLogFiles (URLFetcher.h).
void fn_v_SetLogFileDownloader(int iType, PFN_LogFileDownload pfn);

// The local paths of a source, out emptied first. Local patterns are
// expanded in order, the files of each pattern put in front of those found
// before; a pattern matching nothing adds nothing. A pattern whose folder
// cannot be read writes "failed in opening file <pattern>" (also outside
// debug mode) and throws CKException with that message. Remote kinds go to
// their downloader (false when it is missing or fails), which notes the
// files it could not fetch in paUnfetched and, in pasShown (emptied first),
// the shown name of each path it lists; ODBC lists nothing. A local path
// has no shown name: pasShown stays empty for a local source.
bool fn_b_CollectLogFilePaths(const CServerLogCfgData& src, kvector<std::string>& out, CProgressCallbackData& progress,
                              std::vector<SLogFileOutcome>* paUnfetched = nullptr,
                              kvector<std::string>* pasShown = nullptr);

// Appends the entries of one path: every member of an archive that a handler
// of the manager opens (path, member name, size and time of the member), or
// the plain file (size and modification time); nothing for a folder (true).
// A relative path is taken
// under the program folder. False for an empty path (debug message "log file
// name is empty") or a plain file that cannot be stat-ed.
bool fn_b_AddLogFile(const std::string& sPath, CCompressedFileManager& archives, kvector<CLogFileItem>& aItems);

// Builds a source's sorted file list into aItems (emptied first): 0, or -1
// when the paths cannot be collected. A path that cannot be added writes
// "failed in loading <path>" (also outside debug mode) and throws
// CKException with that message; so does a pattern that cannot be expanded.
// Remote files that could not be fetched go to paUnfetched (see
// PFN_LogFileDownload); the items of a fetched file carry its shown name.
int fn_i_BuildLogFileList(const CServerLogCfgData& src, CCompressedFileManager& archives, kvector<CLogFileItem>& aItems,
                          CProgressCallbackData& progress, std::vector<SLogFileOutcome>* paUnfetched = nullptr);

// Opens an item on file: a member through the archive manager, a plain file
// directly. False after a debug message.
bool fn_b_OpenLogFileItem(CCFFile& file, CCompressedFileManager& archives, const CLogFileItem& item);

// Up to the item's first 4096 bytes into sHead, read on a separate stream;
// false when the item cannot be opened.
bool fn_b_ReadLogFileHead(CCompressedFileManager& archives, const CLogFileItem& item, std::string& sHead);

// Hex MD5 of the item's first 4096 bytes (all, when shorter), read on a
// separate stream; "" when the item cannot be opened.
std::string fn_s_MD5HeadOfLogFile(CCompressedFileManager& archives, const CLogFileItem& item);
