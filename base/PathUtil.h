// Folders of the process and path pieces. Paths use '/' throughout. No
// function throws; failures give "" (or null) and, in debug mode, one
// run-log line.
#pragma once

#include <string>

// The program's start name (its first argument), kept by the run driver;
// fn_s_GetAppDir may replace it by its absolute form.
extern std::string g_sAppRunPath;
// The program folder (trailing '/') against which fn_b_FindFiles resolves
// relative folders. The run driver sets it at start-up together with the
// data manager's program directory; empty until then (relative folders then
// resolve against the working folder).
extern std::string g_sAppDir;

// The folder of the running executable with a trailing '/' (from
// "/proc/self/exe", else from g_sAppRunPath, else along "PATH"); "" when it
// cannot be found or the executable lies in the root folder.
std::string fn_s_GetAppDir();
// out = path up to (not including) its last '/' that is not the path's last
// character; "" when there is none.
void fn_v_GetDirFromPath(const char* pcszPath, std::string& out);
// folder + '/' (unless it ends in one or is empty) + "data/".
std::string fn_s_GetDataDir(const std::string& sFolder);
// "./tmp", created first when missing (mode 0700, owner only; the outcome
// is ignored). Open files in it with fn_p_OpenFileNoFollow.
std::string fn_s_GetTmpDir();
// The download folder of a source's cache setting: type 0 is the temporary
// folder (created as above), any other type the location unchanged.
std::string fn_s_GetDownloadDir(int iCacheType, const std::string& sLocation);

// Absolute form of a path: null gives ""; a path starting with '/' or
// holding ':' is returned as is; '~' is replaced by $HOME; otherwise the
// path is resolved against the working folder, folding leading "./" and
// "../" steps (a leading '.' that starts neither, and a path that is only
// such steps, come back unchanged).
std::string fn_s_GetAbsPath(const char* pcszPath);
// The same rules against a given working folder (for callers that know it).
std::string fn_s_GetAbsPathIn(const char* pcszPath, const std::string& sWorkDir);
// The path before its last '/' when that '/' is not the first character,
// else "".
std::string fn_s_GetParentDir(const char* pcszPath);

// The last component: just after the last separator or ':' that is
// followed by a character other than NUL and the separator; the start when
// there is none. Points into the argument.
const char* fn_pch_cfPathFindFileName(const char* pcszPath, char cSep);
const char* fn_cp_cfPathFindFileName(const char* pcszPath);
char* fn_p_cfPathFindFileName(char* pszPath);
// Just after the last '.' of the last component (a trailing '.' gives "");
// null when a '/' or the start comes first. Points into the argument.
const char* fn_psz_GetExtFromFileName(const char* pcszPath);
// Splits after the last separator or ':' that is the path's last character
// or is not followed by the separator: the folder keeps that character, the
// name is the rest. Without one the folder is "" and the name the path.
void fn_v_SplitPath2DirFileName(const std::string& sPath, std::string& sDir, std::string& sName, char cSep = '/');
// Folder and name joined by exactly one separator; an empty folder gives the
// name, an empty name the folder with a trailing separator.
std::string fn_s_CombineDirFile(const std::string& sDir, const std::string& sName, char cSep = '/');
// Leaves the text unchanged (paths already use '/').
void fn_v_ChangeSlashToBackSlash(std::string& s);
// A copy with every '\' turned into '/'.
std::string fn_s_TranslateStrToJaveMenuStr(const std::string& s);
