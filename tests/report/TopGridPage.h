// A report run over a fixture period for builder tests: a report generator
// holding the period, a store bound to the fixture project, a template that
// names the row classes, a grid writer framed by the fake frame writer (the
// frame of the pages that write their rows themselves, too), and helpers that run one dispatch row's
// builder into a fresh page and read its table back.
#pragma once

#include <string>
#include <vector>

#include "report/GridGenerator.h"
#include "report/ReportDispatch.h"
#include "report/ReportGenerator.h"
#include "report/ReportID.h"
#include "report/ReportOption.h"
#include "report/ReportTemplate.h"
#include "store/StatDataManager.h"
#include "tests/report/FakeFrameWriter.h"
#include "tests/report/ReportFixture.h"
#include "tests/testutil/TestUtil.h"

namespace reportfixture {

// The cells of every row of a written table, the head row first, each
// cell's text without the writer's "&nbsp;" padding.
using CTableCells = std::vector<std::vector<std::string>>;
CTableCells fn_x_ParseTable(const std::string& sHtml);
// The cells of one row joined with "|".
std::string fn_s_JoinCells(const std::vector<std::string>& cells);

class CBuilderPage {
public:
    explicit CBuilderPage(EReportFixtureLog e = emRFLTwoDay, bool bSiteURL = true);

    // Runs the builder of the row of iReportID in rows into a fresh page
    // and returns the page text; bResult receives the builder's result.
    std::string Render(CReportDispatchRows rows, int iReportID, int nItems = 50, ERptSortFieldType eSort = emRSFTHits,
                       bool* pbResult = nullptr);

    SFixtureSetup setup;
    CWebReportData period;
    CStatDataManager store;
    CFakeFrameWriter frame;
    CReportTemplate tmpl;  // row classes "solid", "odd", "even", "sum", "weekend"
    CReportGenerator gen;
    kvsatest::TempDir dir;
};

}  // namespace reportfixture
