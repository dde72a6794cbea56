// One log file (or archive member) of a reader's file list, with the facts
// the resumed reading of a later run is decided by.
#pragma once

#include <cstdint>
#include <string>

#include "base/KTime.h"

class CLogFileItem {
public:
    void mfn_v_Reset() { *this = CLogFileItem(); }

    std::string m_sPath;        // the file, or the archive holding the member
    std::string m_sMember;      // member name inside the archive; "" for a plain file
    int64_t m_i64Size = 0;      // size when listed; negative when unknown (member)
    CKTime m_ModTime;           // modification time when listed
    CKTime m_LastModTime;       // modification time the previous run recorded
    std::string m_sHeadDigest;  // hex MD5 of the first 4096 bytes
    int64_t m_i64Position = 0;  // file offset of the line handed out next
    int64_t m_i64Offset = 0;    // offset at which reading resumes when opened
    bool m_bFinished = false;   // the reader went past the end of this file
    std::string m_sBaseName;    // text after the last '/' of the path (set by sorting)
};

// The order of a file list: base names without regard to case, then the
// paths, then the member names. A strict "less".
bool fn_i_CompareLogFileItem(const CLogFileItem& a, const CLogFileItem& b);
