// The dispatch rows of the file reports: the top file tables
// (FileTopGrid.cpp) and the top and daily file charts (FileCharts.cpp),
// each with the file kind it lists (-2 every file, 0 pages, 1 downloads,
// 2 images, 3 video, 4 audio, 5 flash).
#include "report/ReportPresence.h"
#include "report/pages/FileReports.h"
#include "report/pages/PageRows.h"

namespace {

// Daily chart, top chart and top table of each kind.
constexpr SReportDispatchRow kRows[] = {
    {62, fn_b_GenerateFileDailyChartReport, -2, fn_b_HasURLs},
    {63, fn_b_GenerateFileTopChartReport, -2, fn_b_HasURLs},
    {64, fn_b_GenerateFileTopGridReport, -2, fn_b_HasURLs},
    {67, fn_b_GenerateFileDailyChartReport, 0, fn_b_HasPages},
    {65, fn_b_GenerateFileTopChartReport, 0, fn_b_HasPages},
    {66, fn_b_GenerateFileTopGridReport, 0, fn_b_HasPages},
    {68, fn_b_GenerateFileDailyChartReport, 1, fn_b_HasDownloads},
    {69, fn_b_GenerateFileTopChartReport, 1, fn_b_HasDownloads},
    {70, fn_b_GenerateFileTopGridReport, 1, fn_b_HasDownloads},
    {71, fn_b_GenerateFileDailyChartReport, 2, fn_b_HasImages},
    {72, fn_b_GenerateFileTopChartReport, 2, fn_b_HasImages},
    {73, fn_b_GenerateFileTopGridReport, 2, fn_b_HasImages},
    {74, fn_b_GenerateFileDailyChartReport, 3, fn_b_HasVideos},
    {75, fn_b_GenerateFileTopChartReport, 3, fn_b_HasVideos},
    {76, fn_b_GenerateFileTopGridReport, 3, fn_b_HasVideos},
    {77, fn_b_GenerateFileDailyChartReport, 4, fn_b_HasAudios},
    {78, fn_b_GenerateFileTopChartReport, 4, fn_b_HasAudios},
    {79, fn_b_GenerateFileTopGridReport, 4, fn_b_HasAudios},
    {214, fn_b_GenerateFileDailyChartReport, 5, fn_b_HasFlashes},
    {215, fn_b_GenerateFileTopChartReport, 5, fn_b_HasFlashes},
    {216, fn_b_GenerateFileTopGridReport, 5, fn_b_HasFlashes},
    {85, fn_b_GenerateFileDailyChartReport, 0, fn_b_HasPages},
    {86, fn_b_GenerateFileTopChartReport, 0, fn_b_HasPages},
    {87, fn_b_GenerateFileTopGridReport, 0, fn_b_HasPages},
    {88, fn_b_GenerateFileDailyChartReport, 0, fn_b_HasPages},
    {89, fn_b_GenerateFileTopChartReport, 0, fn_b_HasPages},
    {90, fn_b_GenerateFileTopGridReport, 0, fn_b_HasPages},
    {172, fn_b_GenerateFileDailyChartReport, -2, fn_b_HasFileTimeTaken},
    {173, fn_b_GenerateFileTopChartReport, -2, fn_b_HasFileTimeTaken},
    {174, fn_b_GenerateFileTopGridReport, -2, fn_b_HasFileTimeTaken},
    {175, fn_b_GenerateFileDailyChartReport, 0, fn_b_HasPageTimeTaken},
    {176, fn_b_GenerateFileTopChartReport, 0, fn_b_HasPageTimeTaken},
    {177, fn_b_GenerateFileTopGridReport, 0, fn_b_HasPageTimeTaken},
    {189, fn_b_GenerateFileDailyChartReport, 0, fn_b_HasPagesAndStayLength},
    {190, fn_b_GenerateFileTopChartReport, 0, fn_b_HasPagesAndStayLength},
    {191, fn_b_GenerateFileTopGridReport, 0, fn_b_HasPagesAndStayLength},
    {83, fn_b_GenerateFileTopChartReport, 0, fn_b_HasPagesAndBounces},
    {84, fn_b_GenerateFileTopGridReport, 0, fn_b_HasPagesAndBounces},
    {206, fn_b_GenerateFileDailyChartReport, 0, fn_b_HasPagesAndBounces},
    {200, fn_b_GenerateFileTopGridReport, 0, fn_b_HasPagesNeverSpidered},
    {201, fn_b_GenerateFileTopGridReport, -2, fn_b_HasSearchedFiles},
};

}  // namespace

// Several ids share builder, kind and presence test: 65, 86 and 89 are all the top chart of pages,
// and only what the builder reads from the report's options, such as the sort field, can set them
// apart. For tables the id itself counts too, since the builder picks its columns by it; a table
// id added here without a case of its own there gets the Hits, Visits and Bandwidth columns. The
// rows are not in id order (67 stands before 65), so a lookup must not assume it. The array has
// static storage, so it outlives the call.
CReportDispatchRows fn_x_GetFileRows() { return kRows; }
