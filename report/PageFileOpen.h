// Report files written over the ones of the previous run. fopen(path, "wb")
// cuts an existing file to nothing first, and ext4 (auto_da_alloc) then
// starts writing the file out to the disk when it is closed: for a set
// written again, one disk write per page, chart and script file. Opened
// here instead, an existing file is written over from its start and cut
// to what was written when it is finished, so nothing is cut to nothing.
// The file's bytes, permissions and identity are those "wb" leaves. A
// symbolic link in a file's place is replaced by the file, never followed.
#pragma once

#include <string>

class CKFile;

// Opens sPath for writing from its start: an existing file that can be
// read and written is kept (not cut), any other path is opened as "wb" is;
// a link there (dangling or not) is removed and a new file made instead.
// False when the file cannot be opened (as "wb" would fail).
bool fn_b_OpenReportFile(CKFile& file, const std::string& sPath);

// Flushes the file and cuts it to what was written; false on a write
// error, whose errno the file keeps when it is known (mfn_i_GetLastError).
// The file stays open (the caller closes it).
bool fn_b_FinishReportFile(CKFile& file);
