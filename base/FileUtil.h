// Files and folders: tests, creation, listing, copying and removal of the
// store's folders. No function throws; failures give false, -1, 0 or an
// empty list and, in debug mode, one run-log line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/KTime.h"

// True when stat succeeds (symbolic links are followed).
bool fn_b_IsFileExist(const char* pcszPath);
// Size in bytes; -1 on failure (with a debug error line).
int64_t fn_i64_GetFileSize(const char* pcszPath);
// Size in bytes, or -1 when the file is absent or cannot be stat-ed, without
// any line: for probes of files that may well not exist.
int64_t fn_i64_ProbeFileSize(const char* pcszPath);
// Modification time (file-system seconds since 1970, unconverted); 0 on failure.
CKTime fn_x_GetFileTime(const char* pcszPath);
// Length of the stream, found by seeking to its end (it stays positioned
// there); -1 when the stream cannot be measured.
int64_t fn_i64_GetFileLength(FILE* pFile);
// True when the path (less one trailing '/') is a folder. "" gives false.
bool fn_b_IsDir(const std::string& sPath);
bool fn_b_IsValidDir(const std::string& sPath);

// Makes sure a folder exists, creating missing levels (mode 0777, less the
// umask). True only when the path is a folder afterwards; an empty path
// counts as existing. Paths longer than 8191 characters are refused.
bool fn_b_CheckDirectory(const char* pcszPath);
// The same, appending every folder it creates to vecCreated; 0 on success,
// -1 on failure.
int CheckDirectory(const char* pcszPath, std::vector<std::string>& vecCreated);
// Makes sure the folder exists as fn_b_CheckDirectory does, then opens it
// read-only (close-on-exec), as a lock is taken on it; *pbCreated (when not
// null) says whether this call made it. The descriptor, or -1 with errno
// the cause: mkdir's when the folder could not be made (a parent the user
// may not write), not the open's "No such file or directory" after it.
int fn_i_OpenFolderMade(const std::string& sDir, bool* pbCreated = nullptr);

// Empties out, then appends folder + name for every entry of the pattern's
// folder whose name matches one of the patterns of its last component
// (case-sensitive, whole name). A relative or empty folder is taken under
// g_sAppDir. Names beginning with '.' are never listed; sub-folders are
// listed like files; nothing is recursed into; folder order, no sorting.
// False when the folder cannot be opened.
bool fn_b_FindFiles(const std::string& sPattern, std::vector<std::string>& out);

// Copies source to destination, creating the destination's folder first.
// With bFailIfExists an existing destination is refused. Every read, write
// and the close are checked; on any failure after the destination was
// opened, the partial copy is removed (when it is a plain file). Copying a
// file onto itself is refused.
bool fn_b_CopyFile(const std::string& sSrc, const std::string& sDst, bool bFailIfExists);
// As fn_b_CopyFile(sSrc, sDst, false), but a destination that is another
// plain file already holding exactly the source's bytes is left as it is
// (not truncated and written again); true then.
bool fn_b_CopyFileUnlessSame(const std::string& sSrc, const std::string& sDst);

// Removes a profile's store folder: deletes only the plain files the store
// writes ("main.dat", "live.dat", "tmp.dat", "ip.dat", "openday.dat",
// "sums.dat", "journal.dat", "unreported.dat", the day files "YYYYMMDD.dat",
// and any of them with ".pending" behind it), then removes the folder, which
// stays when anything else is left in it (a damaged file set aside as
// "<name>.bad" among them). Never follows a symbolic link (a linked folder
// is refused, linked entries stay) and never recurses. False for an empty
// path or a folder that cannot be opened.
bool fn_b_RemoveDir(const std::string& sFolder);

// Creates a new sub-folder of parent (created too when missing) named after
// name through fn_s_TranslateStrToFileName, with "1", "2", ... appended
// while that name is taken, and returns its path (parent + '/' + name).
std::string fn_s_NewSubDirName(const std::string& sParent, const std::string& sName);

// Opens a file for "rb", "wb" (created mode 0600 or truncated) or "ab"
// without following a symbolic link at its last component; null on failure
// (any other mode included). For files in the temporary and download folder.
FILE* fn_p_OpenFileNoFollow(const std::string& sPath, const char* pcszMode);
// open(2) of sPath with iFlags, which must hold O_CREAT, without following a
// symbolic link as its last part: a link there (dangling or not) is removed
// and the file made in its place, so nothing is written through it. The
// descriptor, or -1 with errno set.
int fn_i_OpenReplacingLink(const std::string& sPath, int iFlags, int iMode);

// True, no action.
bool fn_b_MakeFileWriteable(const std::string& sPath);
// True, no action.
bool fn_b_OpenURL(const std::string& sURL);
