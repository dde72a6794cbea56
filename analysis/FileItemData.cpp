/*
 * Splits a path at its last slash, copying the directory but only pointing at the name, so the
 * path's text must outlive the name's use.
 */
#include "analysis/FileItemData.h"

#include <cstring>
#include <exception>

#include "app/EventLogManager.h"

namespace {
constexpr const char* kUnit = "FileItemData";
}  // namespace

bool CFileItemData::mfn_b_ParseFileURL(const char* pcszPath) {
    // Reset first, so that a null path does not leave the previous path's result behind.
    m_pcszFileName = nullptr;
    m_strDirectory.clear();
    if (!pcszPath) return false;
    try {
        const char* pSlash = std::strrchr(pcszPath, '/');
        if (!pSlash) {
            m_strDirectory.assign("/");
            m_pcszFileName = pcszPath;
        } else {
            // Without this case "/a.gif" would copy zero characters and leave the directory empty.
            if (pSlash == pcszPath)
                m_strDirectory.assign("/");
            else
                m_strDirectory.assign(pcszPath, static_cast<size_t>(pSlash - pcszPath));
            // For "/a/" the name is an empty string, not null.
            m_pcszFileName = pSlash + 1;
        }
        return true;
    } catch (const std::exception&) {
        KVSA_DEBUG_NOTICE(std::string("URL: ") + pcszPath);
        KVSA_DEBUG_ERROR_MSG("Exception is catched in ParseFileURL");
        m_pcszFileName = nullptr;
        m_strDirectory.clear();
        return false;
    }
}
