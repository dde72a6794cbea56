/*
 * Writes a two-column HTML table row by row straight into the page file, between a header and
 * footer supplied by the frame writer. Callers begin the table, add sections and values, then end
 * it; rows dereference the template that only the begin step checks, so a false result there must
 * stop the caller. The odd/even flag is the only state carried from row to row.
 */
#include "report/pages/SummaryTable.h"

#include "app/EventLogManager.h"
#include "base/KFile.h"
#include "report/GridGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportGenerator.h"
#include "report/ReportTemplate.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";

CReportFrameWriter& FrameOf(CReportGenerator& gen) {
    CReportFrameWriter* p = gen.m_pGridGenerator ? gen.m_pGridGenerator->mfn_p_GetReportGenerator() : nullptr;
    // The generator is itself a frame writer, so the result is never null; it is a reference and
    // must outlive the table writer.
    return p ? *p : gen;
}

std::string Field(const char* pcszLabel) {
    return CLanguageManager::mfn_x_GetInstance().mfn_s_Query("Field", pcszLabel);
}

}  // namespace

CSummaryTableWriter::CSummaryTableWriter(CReportGenerator& gen, CReportOption& rpt, CKFile& file)
    : m_Frame(FrameOf(gen)), m_pTemplate(gen.m_pReportTemplate), m_Rpt(rpt), m_File(file) {}

bool CSummaryTableWriter::mfn_b_Begin() {
    if (!m_pTemplate) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    if (!m_Frame.mfn_b_BeginGrid(m_Rpt, m_File)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    return true;
}

bool CSummaryTableWriter::mfn_b_End() {
    if (!m_Frame.mfn_b_EndGrid(m_Rpt, m_File)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    return true;
}

void CSummaryTableWriter::mfn_v_Section(const char* pcszLabel, bool bFirstOdd) {
    Put("<tr class=\"" + m_pTemplate->m_TableStyle.m_sSolidRowClass + "\">\n<td colspan=\"2\">&nbsp;" +
        Field(pcszLabel) + "</td>\n</tr>\n");
    m_bNextOdd = bFirstOdd;
}

void CSummaryTableWriter::mfn_v_Value(const char* pcszLabel, const std::string& sValueHtml) {
    const CTableStyle& style = m_pTemplate->m_TableStyle;
    const std::string& sClass = m_bNextOdd ? style.m_sOddRowClass : style.m_sEvenRowClass;
    // Flipped after the class is picked, so a section begun with false gives even, odd, even.
    m_bNextOdd = !m_bNextOdd;
    Put("<tr class=\"" + sClass + "\">\n<td width=\"100%\">&nbsp;" + Field(pcszLabel) +
        "&nbsp;</td>\n<td width=\"0%\" nowrap><p align=\"right\">&nbsp;" + sValueHtml + "&nbsp;</p></td>\n</tr>\n");
}

void CSummaryTableWriter::Put(const std::string& s) {
    // Write errors of the page are ignored here, as the table writer
    // ignores them.
    m_File.Write(s.data(), static_cast<unsigned>(s.size()));
}

int64_t fn_i64_GetPeriodDayCount(int64_t i64FirstTime, int64_t i64LastTime) {
    const int64_t i64Span = i64LastTime - i64FirstTime;
    int64_t nDays = i64Span / 86400 + 1;
    // An exact multiple has no partial day to count: 172,800 seconds gives 2 + 1, then back to 2.
    if (i64Span % 86400 == 0) --nDays;
    // A zero span reaches 0 here and is raised to 1, as are negative spans, so the result can be a
    // divisor.
    return nDays < 1 ? 1 : nDays;
}
