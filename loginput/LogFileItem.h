// CLogFileItem: one log file (or archive member) of a reader's file list,
// with the facts the resumed reading of a later run is decided by. The same
// record, gathered per reader into a CLogFileReadState, is what the profile's
// "main.dat" keeps between runs (see operator<< below for its layout).
// Sizes, positions and offsets are 64-bit byte counts.
#pragma once

#include <cstdint>
#include <string>

#include "base/KTime.h"

class CKArchive;

class CLogFileItem {
public:
    void mfn_v_Reset() { *this = CLogFileItem(); }

    std::string m_sPath;  // the file, or the archive holding the member
    std::string m_sMember;  // member name inside the archive; "" for a plain file
    int64_t m_i64Size = 0;  // size when listed; negative when unknown (member)
    CKTime m_ModTime;  // modification time when listed
    CKTime m_LastModTime;  // modification time the previous run recorded
    std::string m_sHeadDigest;  // hex MD5 of the first 4096 bytes (all, when shorter)
    int64_t m_i64Position = 0;  // file offset of the line handed out next
    int64_t m_i64Offset = 0;  // offset at which reading resumes when opened
    bool m_bFinished = false;  // the reader went past the end of this file
    std::string m_sBaseName;  // text after the last '/' of the path (set by sorting)
    // Not stored: a downloaded file's address (no password), by which the
    // run's lines name it beside its local copy; "" for a local file.
    std::string m_sShownName;

    // Not stored: the size the previous run recorded (-1 when there was no
    // stored item). A head digest covers min(4096, that size) bytes, which
    // lets a file shorter than 4096 bytes that grew be recognised.
    int64_t m_i64LastSize = -1;
};

// The order of a file list: base names without regard to case, then the
// paths, then the member names. A strict "less".
bool fn_i_CompareLogFileItem(const CLogFileItem& a, const CLogFileItem& b);

// The key a read state matches a list item by: path and member joined by a
// NUL byte, which neither can hold, so ("/a/x.tar", "b") and ("/a/x.tarb", "")
// stay apart.
std::string fn_s_LogFileItemKey(const std::string& sPath, const std::string& sMember);
inline std::string fn_s_LogFileItemKey(const CLogFileItem& item) {
    return fn_s_LogFileItemKey(item.m_sPath, item.m_sMember);
}

// Stored layout: path, member (strings), size, modification time, last
// modification time (8 bytes each), head digest (string), position, offset
// (8 bytes each), base name (string), finished (1 byte). The base name comes
// before the finished flag. Reading throws CKException on short or damaged
// data (the archive's own checks).
CKArchive& operator<<(CKArchive& ar, const CLogFileItem& item);
CKArchive& operator>>(CKArchive& ar, CLogFileItem& item);
