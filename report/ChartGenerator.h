// The chart builder of the report pages. A report builder names the
// categories along the x axis, adds named series, sets one value per series
// and category, picks the chart type and asks for the chart; the
// implementation writes it where the report set keeps its charts and has the
// report run embed it into the page. A chart file that cannot be written is
// reported to the frame writer (mfn_v_OnFileWriteFailed) and fails the chart.
//
// One builder serves a whole report run, chart after chart, each started by
// mfn_v_Reset. The frame writer, the report node and the chart font survive
// the reset.
#pragma once

#include <cstdint>
#include <string>

class CKFile;
class CReportFrameWriter;
class CReportOption;

// Chart types given to mfn_v_SetType (the report type minus one).
enum EChartType {
    emCTPie = 0,
    emCTLine = 1,
    emCTColumn = 2,
    emCTBar = 3,
};

// How long horizontal-bar category names are cut (stored, not used).
enum EHorzBarCoordinateNameCropMode : int32_t {
    emHBCNCMNone = 0,
    emHBCNCMCropLeft = 1,
    emHBCNCMCropRight = 2,
};

class CChartGenerator {
public:
    CChartGenerator() = default;
    virtual ~CChartGenerator() = default;
    CChartGenerator(const CChartGenerator&) = delete;
    CChartGenerator& operator=(const CChartGenerator&) = delete;

    // Decimals back to 0; implementations reset their own fields too.
    virtual void mfn_v_Reset() { m_nDecimals = 0; }
    virtual void mfn_v_SetType(int nType) = 0;
    virtual void mfn_v_ShowLegend(bool bShow) = 0;
    virtual void mfn_v_ShowXName(bool bShow) = 0;
    virtual void mfn_v_SetXName(const std::string& s) = 0;
    virtual void mfn_v_SetYName(const std::string& s) = 0;
    // The word or unit of the values, in the report language.
    virtual void mfn_v_SetYUnitName(const std::string& s) = 0;
    // The number of categories (0 or more); call before names and values.
    virtual void mfn_v_SetXCount(int nCount) = 0;
    // Appends a series without values and returns its position (0, 1, ...),
    // by which its values are set; names may repeat, each series keeps its
    // own values.
    virtual int mfn_i_AddSeries(const std::string& sName) = 0;
    // False for an index outside the categories.
    virtual bool mfn_b_SetXCoordinateName(int nIndex, const std::string& sName) = 0;
    // False for a series position that was not returned by mfn_i_AddSeries
    // since the last reset, or an index outside the categories.
    virtual bool mfn_b_SetSeriesValue(int nSeries, int nIndex, double dValue) = 0;
    virtual void mfn_v_SetHorzBarCoordinateNameCropMode(EHorzBarCoordinateNameCropMode eMode) = 0;
    // Writes the chart into sFolder (ending with '/') and its embedding into
    // the page file; true on success.
    virtual bool mfn_b_GenerateChart(const std::string& sFolder, CKFile& file) = 0;

    // The frame writer (the report run; not owned).
    void mfn_v_SetReportGenerator(CReportFrameWriter* p) { m_pReportGenerator = p; }
    // The report node of the chart (not owned): its chart file name, and
    // where the chart size is stored.
    void mfn_v_SetReportOption(CReportOption* p) { m_pReportOption = p; }
    void mfn_v_SetDecimals(int n) { m_nDecimals = n; }
    // The template's chart font.
    void mfn_v_SetFont(const std::string& sName, int nSize) {
        m_sFontName = sName;
        m_nFontSize = nSize;
    }

protected:
    int m_nFontSize = 0;
    int m_nDecimals = 0;
    std::string m_sFontName;
    CReportFrameWriter* m_pReportGenerator = nullptr;
    CReportOption* m_pReportOption = nullptr;
};
