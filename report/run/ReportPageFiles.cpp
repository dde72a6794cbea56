// The index and left pages of a set, and what the page macros read of the
// report run.
#include <cerrno>
#include <cstdio>

#include "app/EventLogManager.h"
#include "base/ErrnoText.h"
#include "base/KFile.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "report/PageFileOpen.h"
#include "report/PageMacro.h"
#include "report/ReportGenerator.h"
#include "report/ReportOption.h"
#include "report/ReportTemplate.h"
#include "stats/WebReportData.h"
#include "store/StatDataManager.h"

namespace {
// Expands the template's index and left page texts through the page macros and writes each to its
// file. Both pages take the same path through WriteExpandedPage: list the file, open it, expand,
// write, finish. The small getters hand out values of the profile, the project and the report
// data.
constexpr const char* kUnit = "ReportGenerator";
}  // namespace

std::string CReportGenerator::mfn_s_GetProfileName() const { return mfn_x_GetProfile().m_strName; }
std::string CReportGenerator::mfn_s_GetProjectName() const { return mfn_x_GetProject().m_ProjectInfo.m_strName; }
std::string CReportGenerator::mfn_s_GetReportTitle() const { return mfn_x_GetProfile().m_strReportTitle; }
// Without report data a default CKTime is returned, so a caller need not check for the data first.
CKTime CReportGenerator::mfn_t_GetFirstRecordTime() const {
    return m_pReportData ? m_pReportData->m_tmFirst : CKTime();
}
CKTime CReportGenerator::mfn_t_GetLastRecordTime() const { return m_pReportData ? m_pReportData->m_tmLast : CKTime(); }

// Expands sText for the root into sPath; false (set failed) when the file
// cannot be written. A file that cannot be created throws.
static bool WriteExpandedPage(CReportGenerator& gen, CReportOption& root, const std::string& sPath,
                              const std::string& sText) {
    // Listed before it is opened, so the path is on record even if a later step fails.
    gen.mfn_v_AddRptFile(sPath);
    CKFile file;
    if (!fn_b_OpenReportFile(file, sPath))
        KVSA_THROW_ERROR(fn_s_WithErrnoText("Failed in creating " + sPath, file.mfn_i_GetLastError()));
    std::string sOut;
    // Nothing has been written at this point, so a failed expansion finishes an empty file; the
    // comma expression returns its last value, false.
    if (!fn_b_ParseHtmlStr(gen, root, sText, sOut)) return fn_b_FinishReportFile(file), KVSA_DEBUG_ERROR_HERE(), false;
    int iErr = 0;
    bool bOk = fwrite(sOut.data(), 1, sOut.size(), file) == sOut.size();
    // Saved at once, because finishing the file may change errno; this first error is the one
    // reported.
    if (!bOk) iErr = errno;
    // The finishing call stands on the left so that it runs even after a short write.
    bOk = fn_b_FinishReportFile(file) && bOk;
    if (iErr == 0) iErr = file.mfn_i_GetLastError();
    file.mfn_v_Close();
    if (!bOk) gen.mfn_v_OnFileWriteFailed(sPath, iErr);
    return bOk;
}

bool CReportGenerator::mfn_b_GenerateIndexHtmlFile(CReportOption& root) {
    if (!m_pReportTemplate) return KVSA_DEBUG_ERROR_HERE(), false;
    return WriteExpandedPage(*this, root, mfn_s_GetDefaultPagePathName(), m_pReportTemplate->m_sIndexFileContent);
}

bool CReportGenerator::mfn_b_GenerateLeftHtmFile(CReportOption& root) {
    if (!m_pReportTemplate) return KVSA_DEBUG_ERROR_HERE(), false;
    // A template without a left page is accepted: no file is written and the call succeeds.
    if (m_pReportTemplate->m_sLeftMenuPage.empty()) {
        KVSA_DEBUG_NOTICE("old template file, left html file is missed");
        return true;
    }
    return WriteExpandedPage(*this, root, m_sCurReportPath + m_pReportTemplate->m_sLeftMenuPage,
                             m_pReportTemplate->m_sLeftMenuPageContent);
}
