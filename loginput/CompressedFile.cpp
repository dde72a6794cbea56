/*
 * Holds the parts shared by the archive handlers: matching a path against the handler's extension
 * list, and checking or measuring the archive whose path the handler stored.
 */
#include "loginput/CompressedFile.h"

#include <sys/stat.h>

#include <cctype>

#include "app/EventLogManager.h"
#include "base/Globals.h"

namespace {
constexpr const char* kUnit = "CompressedFile";
}  // namespace

bool CCompressedFile::mfn_b_IsExtMatched(const std::string& sPath) {
    std::string sLower = sPath;
    for (char& c : sLower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    for (const std::string& sExt : m_vDefExt) {
        // Keeps the unsigned subtraction below from wrapping. For "a.gz" and "gz" it gives 4 - 2 -
        // 1 = 1, the index of the dot.
        if (sExt.size() >= sLower.size()) continue;
        size_t iDot = sLower.size() - sExt.size() - 1;
        if (sLower[iDot] == '.' && sLower.compare(iDot + 1, std::string::npos, sExt) == 0) return true;
    }
    return false;
}

bool CCompressedFile::mfn_b_IsOpenedCompressedFile(const std::string& sPath) {
    return mfn_b_IsValid() && sPath == m_sCompressedFilePath;
}

bool CCompressedFile::mfn_b_GetLastModTimeandSize() {
    struct stat st;
    if (stat(m_sCompressedFilePath.c_str(), &st) != 0) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    m_tmLastModified = CKTime(static_cast<long>(st.st_mtime));
    m_i64Size = static_cast<int64_t>(st.st_size);
    return true;
}
