// The top file tables: a row-number column, the file column and the
// report's measure columns; the leading files of one kind ranked by the
// node's sort field, a Subtotal row over them and (all but 201) a Total row
// over the period, or over the file kind for the plain access tables.
//
// Bases that can be 0 (no visits, no page views, no time taken) give 0.00%
// and divisions by 0 give 0, so no cell holds nan or inf. Visits are not
// additive over files: summary rows show them as "N/A".
#include <algorithm>
#include <string>

#include "base/Format.h"
#include "base/HtmlEscape.h"
#include "report/GridGenerator.h"
#include "report/LanguageManager.h"
#include "report/ReportGenerator.h"
#include "report/ReportOption.h"
#include "report/grids/GridShares.h"
#include "report/pages/FileRanking.h"
#include "report/pages/FileReports.h"
#include "report/pages/PageWriters.h"
#include "stats/WebReportData.h"
#include "store/LogDataManager.h"

namespace {

constexpr const char* kUnit = "ReportGenerator";

// The kind of row being written. The cell functions take the figures of a file or Subtotal row
// from their SFigures argument, but those of the Total row from STable, which is why the Total row
// can pass empty figures.
enum ERowKind { emFile, emSubtotal, emTotal };

// The figures of one file or of the listed files added up.
struct SFigures {
    // The same type serves a single file and the running Subtotal. Visits are added up too, but no
    // summary cell prints that sum.
    int64_t hits = 0, visits = 0, bandwidth = 0, stay = 0, timeTaken = 0;
    int64_t entries = 0, exits = 0, bounces = 0, searched = 0;

    void Add(const CWebFileStatData& f) {
        hits += f.m_i64Hits;
        visits += f.m_i64Visits;
        bandwidth += f.m_i64Bandwidth;
        stay += f.m_i64StayLength;
        timeTaken += f.m_i64TimeTaken;
        entries += f.m_dwEntries;
        exits += f.m_dwExits;
        bounces += f.m_dwBounces;
        searched += f.m_dwSearched;
    }
};

// Whole-number division that drops the fraction: 7 by 2 gives 3. A divisor below 1 gives 0.
int64_t Div(int64_t a, int64_t b) { return b >= 1 ? a / b : 0; }
std::string Hour(int64_t s) { return fn_s_FormatHour(static_cast<long>(s)); }

// One table being filled: the grid, the period, the kind's totals.
struct STable {
    CGridGenerator& grid;
    const CWebDailyStatData& P;
    int64_t periodBandwidth;
    CWebBaseStatData group;  // the kind's totals (zero when unlisted)
    int iReportID;
    bool bTimeColumn;  // 66 and 200: average time taken

    void N(int r, int c, int64_t v) const { grid.mfn_v_SetNumber(r, c, static_cast<long>(v)); }
    // The value is a fraction, not a percentage: Total rows pass 1.0 for the whole.
    void R(int r, int c, double d) const { grid.mfn_v_SetPercent(r, c, d); }
    void B(int r, int c, int64_t v) const { grid.mfn_v_SetBandWidth(r, c, static_cast<long>(v)); }
    void T(int r, int c, const std::string& s) const { grid.mfn_v_SetValue(r, c, s); }
};

// Sets only the arguments a column is added with; the cell functions choose the number format on
// their own.
enum EColStyle { emCount, emRatio };

struct SColumn {
    const char* pcszHead;
    EColStyle eStyle;
};

const char* FileHead(int iReportID) {
    switch (iReportID) {
        case 64:
        case 174:
        case 201: return "URLs";
        case 70:
        case 76:
        case 79:
        case 216: return "Files";
        case 73: return "Images";
        default: return "Pages";
    }
}

// The measure columns in grid order. Entry 0 becomes grid column 2, since the row number and the
// file take 0 and 1. The cell functions below address columns by these fixed numbers, so a column
// inserted or moved here needs the same change in the function that fills it.
kvector<SColumn> Columns(int iReportID, bool bTimeColumn) {
    switch (iReportID) {
        case 66:
        case 200: {
            kvector<SColumn> v = {{"Pageviews", emCount}, {"% of Total &nbsp;Pageviews", emRatio},
                                  {"Visits", emCount},    {"% of Total &nbsp;Visits", emRatio},
                                  {"Bandwidth", emCount}, {"Average Visit Length", emRatio}};
            // The six entries above fill columns 2 to 7, so this one is column 8, which PageCells
            // writes under the same flag. It has to stay last, or the other numbers would shift.
            if (bTimeColumn) v.push_back({"Average&nbsp;Time&nbsp;Taken(ms)", emRatio});
            return v;
        }
        case 84:
            return {{"Entries", emCount},
                    {"Bounces", emCount},
                    {"Bounce Rate", emRatio},
                    {"% of Total &nbsp;Bounces", emRatio}};
        case 87: return {{"Entries", emCount}, {"% of Total &nbsp;Entries", emRatio}};
        case 90: return {{"Exits", emCount}, {"% of Total &nbsp;Exits", emRatio}};
        case 174:
            return {{"Average&nbsp;Time&nbsp;Taken(ms)", emRatio},
                    {"Hits", emCount},
                    {"% of Total &nbsp;Hits", emRatio},
                    {"Total&nbsp;Time&nbsp;Taken", emRatio},
                    {"% of Total &nbsp;Time Taken", emRatio}};
        case 177:
            return {{"Average&nbsp;Time&nbsp;Taken(ms)", emRatio},
                    {"Pageviews", emCount},
                    {"% of Total &nbsp;Pageviews", emRatio},
                    {"Total&nbsp;Time&nbsp;Taken", emCount},
                    {"% of Total &nbsp;Page Time Taken", emRatio}};
        case 191:
            return {{"Stay Length", emCount},
                    {"% of Total Stay Length", emRatio},
                    {"Pageviews", emCount},
                    {"% of Total &nbsp;Pageviews", emRatio},
                    {"Stay Length per Pageview", emRatio}};
        case 201: return {{"Searched", emCount}};
        default:
            return {{"Hits", emCount},
                    {"Visits", emCount},
                    {"% of Total &nbsp;Visits", emRatio},
                    {"Bandwidth", emCount},
                    {"% of Total &nbsp;Bandwidth", emRatio}};
    }
}

// 64, 70, 73, 76, 79, 216.
void AccessCells(const STable& t, int r, ERowKind k, const SFigures& x) {
    // For 64 the Total row stands for the whole period; for the single-kind tables it holds the
    // kind's own totals, including files that are not listed.
    const bool bAll = t.iReportID == 64;
    if (k == emTotal) {
        t.N(r, 2, bAll ? t.P.m_i64Hits : t.group.m_i64Hits);
        t.B(r, 5, bAll ? t.periodBandwidth : t.group.m_i64Bandwidth);
        if (bAll)
            t.R(r, 6, t.periodBandwidth >= 1 ? 1.0 : 0.0);
        else
            t.R(r, 6, fn_d_BandwidthShare(t.group.m_i64Bandwidth, t.periodBandwidth));
    } else {
        t.N(r, 2, x.hits);
        t.B(r, 5, x.bandwidth);
        // Shares are of the whole period's bandwidth, in the single-kind tables too. If the period
        // moved 200 MB, 50 MB of it images, an image with 10 MB shows 5% and the Total row of 73
        // shows 25%.
        t.R(r, 6, fn_d_BandwidthShare(x.bandwidth, t.periodBandwidth));
    }
    if (k == emFile) {
        t.N(r, 3, x.visits);
        t.R(r, 4, fn_d_Share(x.visits, t.P.m_i64Visits));
    } else {
        // A visit that requested three listed files counts in each of them, so a sum would count
        // it three times.
        t.T(r, 3, "N/A");
        t.T(r, 4, "N/A");
    }
}

// 66 and 200.
void PageCells(const STable& t, int r, ERowKind k, const SFigures& x) {
    const CWebDailyStatData& P = t.P;
    if (k == emTotal) {
        // The Total row covers all page views of the period, so in 200 it also includes pages the
        // list leaves out.
        t.N(r, 2, P.m_i64PageViews);
        t.T(r, 3, "100%");
        t.B(r, 6, t.periodBandwidth);
    } else {
        t.N(r, 2, x.hits);
        t.R(r, 3, fn_d_Share(x.hits, P.m_i64PageViews));
        t.B(r, 6, x.bandwidth);
    }
    if (k == emFile) {
        t.N(r, 4, x.visits);
        t.R(r, 5, fn_d_Share(x.visits, P.m_i64Visits));
        // Average stay per visit: 600 seconds over 4 visits are shown as Hour(150).
        t.T(r, 7, x.visits == 0 ? "0:00" : Hour(Div(x.stay, x.visits)));
    } else {
        for (int c : {4, 5, 7}) t.T(r, c, "N/A");
    }
    if (!t.bTimeColumn) return;
    // In the Subtotal row this is summed time over summed views, not the mean of the averages
    // above it: 900 ms over 3 views and 100 ms over 1 view give 250, not 200.
    t.N(r, 8, k == emTotal ? Div(P.m_i64PageTimeTaken, P.m_i64PageViews) : Div(x.timeTaken, x.hits));
}

// 84.
void BounceCells(const STable& t, int r, ERowKind k, const SFigures& x) {
    const CWebDailyStatData& P = t.P;
    if (k == emTotal) {
        t.N(r, 2, P.m_i64Entries);
        t.N(r, 3, P.m_i64Bounces);
        t.R(r, 4, fn_d_Share(P.m_i64Bounces, P.m_i64Entries));
        t.T(r, 5, "100%");
        return;
    }
    t.N(r, 2, x.entries);
    t.N(r, 3, x.bounces);
    // Column 4 is measured against the row's own entries, column 5 against the period's bounces: 5
    // bounces from 20 entries give 25%, and 10% if the period had 50 bounces.
    t.R(r, 4, fn_d_Share(x.bounces, x.entries));
    t.R(r, 5, fn_d_Share(x.bounces, P.m_i64Bounces));
}

// 87 and 90: both shares are of the period's entries (no exit total).
void EntryExitCells(const STable& t, int r, ERowKind k, const SFigures& x) {
    if (k == emTotal) {
        t.N(r, 2, t.P.m_i64Entries);
        t.T(r, 3, "100%");
        return;
    }
    const int64_t v = t.iReportID == 87 ? x.entries : x.exits;
    t.N(r, 2, v);
    t.R(r, 3, fn_d_Share(v, t.P.m_i64Entries));
}

// 174 (every file) and 177 (pages).
void TimeTakenCells(const STable& t, int r, ERowKind k, const SFigures& x) {
    const bool bPages = t.iReportID == 177;
    const int64_t baseHits = bPages ? t.P.m_i64PageViews : t.P.m_i64Hits;
    const int64_t baseTime = bPages ? t.P.m_i64PageTimeTaken : t.P.m_i64TimeTaken;
    // In the Total row the figures are the bases themselves, so its shares below are written
    // directly as 1, or as 0 when the base is 0.
    const int64_t hits = k == emTotal ? baseHits : x.hits;
    const int64_t time = k == emTotal ? baseTime : x.timeTaken;
    t.N(r, 2, Div(time, hits));
    t.N(r, 3, hits);
    t.R(r, 4, k == emTotal ? (baseHits >= 1 ? 1.0 : 0.0) : fn_d_Share(hits, baseHits));
    // Hour takes seconds while time is in milliseconds: 90000 ms over 30 hits show an average of
    // 3000 in column 2 and 90 seconds here.
    t.T(r, 5, Hour(time / 1000));
    t.R(r, 6, k == emTotal ? (baseTime >= 1 ? 1.0 : 0.0) : fn_d_Share(time, baseTime));
}

// 191.
void StayCells(const STable& t, int r, ERowKind k, const SFigures& x) {
    const CWebDailyStatData& P = t.P;
    const int64_t stay = k == emTotal ? P.m_i64StayLength : x.stay;
    const int64_t hits = k == emTotal ? P.m_i64PageViews : x.hits;
    // A file row is tested by its views, a summary row by its stay, so a file without page views
    // shows 0:00 whatever stay it carries.
    const bool bZero = k == emFile ? x.hits == 0 : stay == 0;
    t.T(r, 2, bZero ? "0:00" : Hour(stay));
    t.N(r, 4, hits);
    t.T(r, 6, hits == 0 ? "0:00" : Hour(stay / hits));
    if (k == emTotal) {
        t.T(r, 3, "100%");
        t.T(r, 5, "100%");
    } else {
        t.R(r, 3, fn_d_Share(stay, P.m_i64StayLength));
        t.R(r, 5, fn_d_Share(hits, P.m_i64PageViews));
    }
}

// Chooses the cell function by report id. The cases have to match those of Columns, or values
// would land under the wrong headings. 201 has a single measure, written right here.
void SetMeasureCells(const STable& t, int r, ERowKind k, const SFigures& x) {
    switch (t.iReportID) {
        case 66:
        case 200: return PageCells(t, r, k, x);
        case 84: return BounceCells(t, r, k, x);
        case 87:
        case 90: return EntryExitCells(t, r, k, x);
        case 174:
        case 177: return TimeTakenCells(t, r, k, x);
        case 191: return StayCells(t, r, k, x);
        case 201: return t.N(r, 2, x.searched);
        default: return AccessCells(t, r, k, x);
    }
}

// The file cell: a link to the file on the site, or its path as text.
void SetFileCell(CGridGenerator& grid, int r, const std::string& sPath, const std::string& sSite, bool bLink) {
    if (bLink)
        grid.mfn_v_SetURL(r, 1, sPath, fn_s_SiteLinkTarget(sSite, sPath));
    else
        grid.mfn_v_SetValue(r, 1, fn_s_ReFormatRefererURL(sPath));
}

}  // namespace

// Adds the columns, ranks the files, then sizes the grid and fills it row by row. The report id
// picks headings and cells while iKind picks the files, so a dispatch row has to pair the two
// sensibly. False means the grid could not be started; an empty list still returns true.
bool fn_b_GenerateFileTopGridReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iKind) {
    CGridGenerator* pGrid = fn_p_StartPageGrid(gen, rpt, kUnit, __LINE__);
    if (!pGrid) return false;
    CGridGenerator& grid = *pGrid;
    CWebReportData& data = *gen.m_pReportData;
    const int iID = rpt.mfn_e_GetReportID();
    STable t{grid,
             data.m_TotalData,
             fn_i64_PeriodBandwidth(data.m_TotalData),
             {},
             iID,
             (iID == 66 || iID == 200) && data.m_TotalData.m_i64PageTimeTaken >= 1};
    // Slots are shifted by one: kind 2 reads slot 3. Kind -2 fails the test and leaves the group
    // at zero, which 64 can afford because its Total row uses the period's figures.
    if (iKind >= -1 && static_cast<size_t>(iKind + 1) < data.m_vecFileType.size())
        t.group = data.m_vecFileType[static_cast<size_t>(iKind + 1)];

    grid.mfn_v_AddCol("", "", "", true, true);
    grid.mfn_v_AddCol(FileHead(iID), "", "left", false, true);
    for (const SColumn& c : Columns(iID, t.bTimeColumn)) {
        if (c.eStyle == emRatio)
            grid.mfn_v_AddCol(c.pcszHead, "", "right", true, false);
        else
            grid.mfn_v_AddCol(c.pcszHead, "", "", true, true);
    }

    const ERptSortFieldType eSort = rpt.mfn_e_GetSortFieldType();
    // A negative item count becomes 0, which skips the ranking and ends in the empty case below.
    const size_t nWanted = static_cast<size_t>(std::max(rpt.mfn_i_GetItemCount(), 0));
    kvector<CWebFileMap::CAssoc*> vec;
    if (nWanted > 0) fn_v_RankFiles(data.m_mapFile, iKind, eSort, nWanted, vec);
    // vec may hold more files than asked for, and only its first nWanted are in order.
    size_t nRanked = std::min(nWanted, vec.size());
    // Files no spider requested come first; the table ends before the first
    // file a spider requested.
    if (eSort == emRSFTSpiderAccesses) {
        size_t nClean = 0;
        while (nClean < nRanked && (vec[nClean]->value.m_dwFileFlags & CWebFileStatData::kFileFlagSpider) == 0)
            ++nClean;
        nRanked = nClean;
    }
    const int n = static_cast<int>(nRanked);
    if (n < 1) {
        // The columns were already added, so the grid is reset before leaving.
        grid.mfn_v_Reset();
        return true;
    }

    const bool bTotal = iID != 201;
    // Rows 0 to n - 1 hold the files, row n the Subtotal and row n + 1 the Total: 10 files use
    // rows 0 to 11. 201 gets the Subtotal row alone.
    grid.mfn_v_InitData(n, bTotal ? 2 : 1);
    const std::string sSite = fn_s_GetReportSiteURL(gen);
    const bool bLink = g_pDataManager->mfn_x_GetWebLogOption().m_ReportExportOption.m_bDisplayFileAsLink;
    SFigures sub;
    for (int r = 0; r < n; ++r) {
        const CWebFileMap::CAssoc* p = vec[static_cast<size_t>(r)];
        SFigures x;
        x.Add(p->value);
        // Only listed files are added, so the Subtotal is the sum of the rows above it and can be
        // less than the Total.
        sub.Add(p->value);
        grid.mfn_v_SetNumber(r, 0, r + 1);
        SetFileCell(grid, r, p->key.c_str(), sSite, bLink);
        SetMeasureCells(t, r, emFile, x);
    }
    const CLanguageManager& lang = CLanguageManager::mfn_x_GetInstance();
    grid.mfn_v_SetValue(n, 0, "");
    grid.mfn_v_SetValue(n, 1, lang.mfn_s_Query("Field", "Subtotal"));
    SetMeasureCells(t, n, emSubtotal, sub);
    if (bTotal) {
        grid.mfn_v_SetValue(n + 1, 0, "");
        grid.mfn_v_SetValue(n + 1, 1, lang.mfn_s_Query("Field", "Total"));
        SetMeasureCells(t, n + 1, emTotal, {});
    }
    grid.mfn_b_GenerateGrid(file);
    return true;
}
