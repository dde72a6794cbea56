#include "loginput/HTTPLogFileReader.h"

#include <cstring>

#include "app/EventLogManager.h"
#include "base/Globals.h"

namespace {
constexpr const char* kUnit = "HTTPLogFileReader";
}  // namespace

bool CHTTPLogFileReader::mfn_b_BuildFieldArray() {
    const char* p = nullptr;
    int n = 0;
    if (m_eFormat == emLFFApache || m_eFormat == emLFFW3C) {
        p = mfn_pch_GetCurDataPointer();
        n = mfn_i_GetValidDataLenFromCurPointer();
    }
    return fn_b_BuildFieldArray(m_eFormat, p, n, m_Cfg.m_sCustomFormat, m_aLayout);
}

bool CHTTPLogFileReader::mfn_b_CheckLogFileFormat(ELogFileFormat& eFormat) {
    eFormat = emLFFUnknown;
    if (!m_File.mfn_b_IsValid()) return false;
    const char* p = mfn_pch_GetCurDataPointer();
    return fn_b_CheckLogFileFormat(p, mfn_i_GetValidDataLenFromCurPointer(), eFormat);
}

bool CHTTPLogFileReader::mfn_b_SkipComments(char*& p) {
    // The file's position is the line after the last record handed out
    // until a read state asks for it; a header block after that record may
    // end the data read so far (a "#Fields:" line with no record behind it
    // yet): the position is noted at the block's first line, so that a run
    // that stops there resumes there, not where the buffer began.
    if (p && *p == '#') mfn_v_UpdateCurItemPosition(p);
    for (;;) {
        if (!p) {
            if (!mfn_b_OpenNextFile()) return false;
            p = mfn_pch_RefreshCurDataPointer(mfn_pch_GetCurDataPointer(), true);
            continue;
        }
        if (*p != '#') {
            // A UTF-8 byte-order mark before a header line (a log saved by a
            // Windows tool) is passed over with it, not read as a line that
            // is no record. The buffer's data ends in an LF, so the look
            // ahead stops inside it.
            if (p[0] == '\xEF' && p[1] == '\xBB' && p[2] == '\xBF' && p[3] == '#') {
                p += 3;
                continue;
            }
            return true;
        }
        int n = mfn_i_GetValidDataLenFromCurPointer();
        if (std::strncmp(p, "#Fields:", 8) == 0) {
            fn_b_BuildFieldArrayFromIISLogFile(p, n, m_aLayout);
            m_bProgramStale = true;
            if (m_Cfg.m_iDateFormat == emLDFAutoDetect &&
                !fn_b_CheckLogFileDateFormat(p, n, m_aLayout, m_eDateFormat)) {
                fn_v_DebugLine("Failed in checking date format");
                p = nullptr;  // the rest of this file is not read
                continue;
            }
        }
        const char* q = p;
        if (!fn_b_NextLine(q, n)) {
            // A comment line without a line end: the data of this buffer ends
            // here. Go on with the file's next buffer; at its end the next
            // file is opened, so later files of the source are still read.
            KVSA_DEBUG_ERROR_HERE();
            mfn_pch_RefreshCurDataPointer(nullptr, false);
            p = mfn_pch_RefreshCurDataPointer(mfn_pch_GetCurDataPointer(), true);
            continue;
        }
        p = mfn_pch_RefreshCurDataPointer(const_cast<char*>(q), true);
    }
}
