#include "store/DayFilePresence.h"

#include <dirent.h>

#include <cerrno>

void CDayFilePresence::mfn_v_Reset() {
    m_sListed.clear();
    m_bListed = false;
    m_bKnown = false;
    m_setMayHave.clear();
}

bool CDayFilePresence::mfn_b_SurelyAbsent(const std::string& sFolder, int iDay) {
    // Days noted for another folder say nothing of this one.
    if (m_bListed && sFolder != m_sListed) mfn_v_Reset();
    if (!m_bListed) List(sFolder);
    return m_bKnown && m_setMayHave.count(iDay) == 0;
}

void CDayFilePresence::List(const std::string& sFolder) {
    // The days noted as written stay: their files may not be there yet
    // (a queued write).
    m_sListed = sFolder;
    m_bListed = true;
    m_bKnown = false;
    DIR* pDir = opendir(sFolder.empty() ? "." : sFolder.c_str());
    if (!pDir) return;
    errno = 0;
    bool bReadAll = true;
    for (;;) {
        const dirent* e = readdir(pDir);
        if (!e) {
            bReadAll = errno == 0;
            break;
        }
        // Any name that starts with a day's number counts for that day.
        int iDay = 0, nDigits = 0;
        for (const char* p = e->d_name; *p >= '0' && *p <= '9' && nDigits < 9; ++p, ++nDigits)
            iDay = iDay * 10 + (*p - '0');
        if (nDigits > 0) m_setMayHave.insert(iDay);
    }
    m_bKnown = closedir(pDir) == 0 && bReadAll;
}
