// The two-column summary tables of the general statistics and activity
// summary pages: rows written straight into the page between the template's
// table header and footer fragments. A section row spans both columns in the
// template's solid-row class; a value row holds a label cell 100% wide and a
// right-aligned, unwrapped value cell 0% wide, alternating between the odd
// and even row classes.
#pragma once

#include <cstdint>
#include <string>

class CKFile;
class CReportFrameWriter;
class CReportGenerator;
class CReportOption;
class CReportTemplate;

class CSummaryTableWriter {
public:
    // The frame comes from the writer the run's grid generator is framed by
    // (the generator itself in a run), else from the generator.
    CSummaryTableWriter(CReportGenerator& gen, CReportOption& rpt, CKFile& file);

    // Writes the table header fragment. False (nothing written, debug line)
    // without a report template or when the fragment cannot be written.
    bool mfn_b_Begin();
    // Writes the table footer fragment; false (debug line) when it fails.
    bool mfn_b_End();

    // A section row; the value rows after it start again with bFirstOdd
    // (odd class when true).
    void mfn_v_Section(const char* pcszLabel, bool bFirstOdd = true);
    // A value row in the next class of the alternation. The label is an
    // English "Field" text; the value is HTML made by the caller from
    // formatted numbers only.
    void mfn_v_Value(const char* pcszLabel, const std::string& sValueHtml);

private:
    void Put(const std::string& s);

    CReportFrameWriter& m_Frame;
    const CReportTemplate* m_pTemplate;
    CReportOption& m_Rpt;
    CKFile& m_File;
    bool m_bNextOdd = true;
};

// The period's length in days for per-day averages: the span from first to
// last record rounded up to whole days, at least 1 (0 to 86,400 seconds give
// 1, 86,401 give 2).
int64_t fn_i64_GetPeriodDayCount(int64_t i64FirstTime, int64_t i64LastTime);
