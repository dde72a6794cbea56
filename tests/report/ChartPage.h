// Chart builders over a fixture period: a report generator holding the
// period with a chart writer framed by the fake frame writer, a helper that
// runs one dispatch row's builder for a node named as in the report
// catalogue, and a reader of the chart file it wrote.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "report/FlashChartGenerator.h"
#include "tests/report/TopGridPage.h"

namespace reportfixture {

// What a chart file holds.
struct SChartData {
    std::string sType;  // text of <chart_type>
    bool bLegend = false;  // false for <legend layout='hide'/>
    std::string sUnit;  // suffix of the chart guide, without its blank
    int nDecimals = -1;
    std::vector<std::string> aLabels;
    std::vector<std::pair<std::string, std::vector<double>>> aSeries;
};
SChartData fn_x_ParseChart(const std::string& sXml);

// xmllint --noout on a file: 1 well-formed, 0 not, -1 xmllint absent.
int fn_i_XmlLint(const std::string& sPath);

struct SChartOptions {
    int nItems = 50;
    ERptSortFieldType eSort = emRSFTHits;
    EReportType eType = emRTNone;  // none: the identifier's default
};

class CChartPage : public CBuilderPage {
public:
    explicit CChartPage(EReportFixtureLog e = emRFLTwoDay, bool bSiteURL = true);

    // Runs the builder of iReportID's row in rows for a node with the
    // identifier's English name; returns the chart file's path ("" when
    // the builder wrote none). pbResult receives the builder's result.
    std::string Run(CReportDispatchRows rows, int iReportID, const SChartOptions& o = {}, bool* pbResult = nullptr);
    // Run, then the parsed chart (empty when none was written).
    SChartData Chart(CReportDispatchRows rows, int iReportID, const SChartOptions& o = {});

    CFlashChartGenerator* pChart = nullptr;  // owned by gen
};

}  // namespace reportfixture
