// The chart builder of the report run: every chart becomes an XML chart data
// file "<link-up name>.xml" in the folder of the report set, and beside it
// "<link-up name>.xml.js", a script that hands the same text to the
// template's chart player (pages opened from disk cannot fetch the XML
// itself). The template's chart fragment embeds the player and names the
// file; the data files are complete without a player.
//
// Every text from the data (category and series names) and the unit word is
// written as XML character data: a text that is not well-formed UTF-8 has
// its bytes from 128 up turned into blanks, then & < > " ' become entity
// references and control bytes XML cannot hold are dropped. The script holds
// the XML as one JavaScript string of ASCII only (\uXXXX escapes), so it
// reads the same whatever character set the page declares.
#pragma once

#include <string>
#include <vector>

#include "report/ChartGenerator.h"

struct CFlashChartSeries {
    std::string m_sName;
    // Empty until the first value is set; then one value per category of
    // that moment, 0 where none was set.
    std::vector<double> m_Values;
};

class CFlashChartGenerator : public CChartGenerator {
public:
    CFlashChartGenerator() = default;
    ~CFlashChartGenerator() override = default;

    // Every chart field back to its initial value (legend on, pie, no
    // categories or series); the frame writer, the report node and the
    // template's font stay.
    void mfn_v_Reset() override;
    void mfn_v_SetType(int nType) override { m_nType = nType; }
    void mfn_v_ShowLegend(bool bShow) override { m_bShowLegend = bShow; }
    void mfn_v_ShowXName(bool bShow) override { m_bShowXName = bShow; }
    void mfn_v_SetXName(const std::string& s) override { m_sXName = s; }
    void mfn_v_SetYName(const std::string& s) override { m_sYName = s; }
    void mfn_v_SetYUnitName(const std::string& s) override { m_sYUnitName = s; }
    // Keeps the first names, adds empty ones up to the count.
    void mfn_v_SetXCount(int nCount) override;
    int mfn_i_AddSeries(const std::string& sName) override;
    bool mfn_b_SetXCoordinateName(int nIndex, const std::string& sName) override;
    bool mfn_b_SetSeriesValue(int nSeries, int nIndex, double dValue) override;
    void mfn_v_SetHorzBarCoordinateNameCropMode(EHorzBarCoordinateNameCropMode eMode) override { m_eCropMode = eMode; }

    // Writes sFolder + the report node's chart file name (the UTF-8 mark,
    // then the chart lines) and its script beside it, adds each to the
    // report set's files once it is open, stores the chart size on the node
    // (600 x 400; bars 600 x 20 per category + 80) and has the frame writer
    // embed it into the page. False when no report node is set, when a file
    // cannot be created, written or closed (an error line in every mode: the
    // frame writer, told through mfn_v_OnFileWriteFailed with the cause,
    // writes the one of a failed write; the size and the page left alone) or when the embedding fails (the files stay). Without
    // a frame writer the files are written and the page is left alone.
    bool mfn_b_GenerateChart(const std::string& sFolder, CKFile& file) override;

    // The chart file's text without its UTF-8 mark (what mfn_b_GenerateChart
    // writes after it).
    std::string mfn_s_BuildChartXml() const;
    // A text that is not well-formed UTF-8 with its bytes from 128 up as
    // blanks; other texts unchanged (escaping comes after).
    static std::string mfn_s_ProcesseString(const std::string& s);

private:
    // Creates sPath, lists it with the report set, writes sBytes and closes
    // it; on a failure logs it, tells the frame writer and returns false.
    bool mfn_b_WriteChartFile(const std::string& sPath, const std::string& sBytes);

    bool m_bShowLegend = true;
    bool m_bShowXName = false;
    int m_nType = emCTPie;
    int m_nXCount = 0;
    std::string m_sYUnitName;
    std::string m_sXName;
    std::string m_sYName;
    std::string m_sXmlFontName = "Verdana";
    std::vector<CFlashChartSeries> m_Series;
    std::vector<std::string> m_aXCoordinateNames;
    EHorzBarCoordinateNameCropMode m_eCropMode = emHBCNCMNone;
};

// The script written beside a chart file: its name (the chart file name
// followed by ".js") and its text, which queues [sChartFile, sXml] on
// window.kvsaCharts for the player.
std::string fn_s_GetChartScriptFileName(const std::string& sChartFile);
std::string fn_s_BuildChartScript(const std::string& sChartFile, const std::string& sXml);

// Category labels a line chart leaves out between two shown ones, by the
// number of categories (0 up to 5, 1 up to 9, 2 up to 39, then doubling).
int fn_i_GetLineChartSkip(int nCategories);
