/*
 * Checks the XML text that CFlashChartGenerator builds, the JavaScript copy of it, and what
 * generating a chart leaves on disk, in the page and in the report option. The Chart fixture joins
 * a generator to a fake frame writer and a report option; a test sets type and X count, adds
 * names, series and values, then builds the text or writes the files. The fake records files
 * listed and failures reported, which tests compare with a temporary folder. Later steps of a test
 * often rely on the chart state that earlier ones left.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <vector>

#include "report/FlashChartGenerator.h"
#include "tests/report/FakeFrameWriter.h"
#include "tests/testutil/TestUtil.h"

namespace {

const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<chart>\n"
    "<axis_value font='Verdana' size='9' bold='false'/>\n"
    "<axis_ticks value_ticks='true' />\n"
    "<chart_grid_h alpha='10' thickness='1' type='solid' />\n"
    "<chart_grid_v alpha='10' thickness='1' type='solid' />\n";
const char kLegend[] = "<legend font='Verdana' size='9' bold='false' alpha='50'/>\n";
const char kNoLegend[] = "<legend layout='hide'/>\n";

// cAxis completes the attribute name, suffix_h or suffix_v, and a blank precedes the unit in its
// value. sUnit goes in as given, so pass it already escaped. A line chart closes the element
// without the blank, hence pcszEnd.
std::string Guide(char cAxis, const std::string& sUnit, const char* pcszEnd = " />\n") {
    return std::string(
               "<chart_guide decimals='0' radius='8' horizontal='true' text_h_alpha='80' text_v_alpha='80' "
               "vertical='true' color='FF0000' font='Verdana' size='14' bold='false' suffix_") +
           cAxis + "=' " + sUnit +
           "' background_color='B2FFBC' line_color='FF0000' line_alpha='75' line_thickness='2'" + pcszEnd;
}

std::string Draw(const std::string& sUnit) {
    return "<draw><text font='Verdana' size='9' bold='false'>" + sUnit + "</text></draw>\n";
}

const char kCategoryAxis[] = "<axis_category font='Verdana' size='9' bold='false' />\n";

// A limit on the size of the files the process writes, for its lifetime: a
// write past it fails (EFBIG) as on a full disk, instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t nBytes) {
        // The signal is ignored before the limit drops, so no write can meet the low limit while
        // the default action would still end the process.
        m_pfnOld = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_Old);
        rlimit lim = m_Old;
        // Only the soft limit is lowered. The hard one stays as it was, so the destructor can put
        // the old value back without special rights.
        lim.rlim_cur = nBytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_Old);
        signal(SIGXFSZ, m_pfnOld);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_Old{};
    void (*m_pfnOld)(int) = SIG_DFL;
};

class Chart : public ::testing::Test {
protected:
    Chart() : rpt("Top Pages", "Top Pages", emRIDDailyURLAccess, true) {
        chart.mfn_v_SetReportGenerator(&frame);
        chart.mfn_v_SetFont("Arial", 10);
        chart.mfn_v_Reset();
        chart.mfn_v_SetReportOption(&rpt);
        chart.mfn_v_SetYUnitName("Hits");
    }

    // Two categories, one series "Hits" with a value for the first only.
    void Small(int nType) {
        chart.mfn_v_SetType(nType);
        chart.mfn_v_SetXCount(2);
        EXPECT_TRUE(chart.mfn_b_SetXCoordinateName(0, "a&b"));
        EXPECT_TRUE(chart.mfn_b_SetXCoordinateName(1, "<script>alert(1)</script>"));
        EXPECT_EQ(chart.mfn_i_AddSeries("Hits"), 0);
        EXPECT_TRUE(chart.mfn_b_SetSeriesValue(0, 0, 3));
    }

    // Tail of the expected text after Small. The header row opens with an empty corner cell before
    // the names, and the second category, which has no value set, comes out as 0.000000.
    std::string Data() const {
        return "<chart_data>\n<row>\n<null />\n<string>a&amp;b</string>\n"
               "<string>&lt;script&gt;alert(1)&lt;/script&gt;</string>\n</row>\n"
               "<row>\n<string>Hits</string>\n<number>3.000000</number>\n<number>0.000000</number>\n</row>\n"
               "</chart_data>\n</chart>\n";
    }

    kvsatest::TempDir dir;
    // The generator is given the addresses of frame and rpt. Members are destroyed in reverse
    // order, so declared before chart they outlive it.
    CFakeFrameWriter frame;
    CReportOption rpt;
    CFlashChartGenerator chart;
};

}  // namespace

TEST_F(Chart, PieLineAndBarExactXml) {
    Small(emCTPie);
    chart.mfn_v_ShowLegend(false);  // a pie keeps its legend
    EXPECT_EQ(chart.mfn_s_BuildChartXml(),
              kHead + std::string(kLegend) + Guide('h', "Hits") +
                  "<chart_label font='Verdana' size='11' bold='false' as_percentage='true' />\n"
                  "<chart_type>3d pie</chart_type>\n" +
                  kCategoryAxis + Data());

    chart.mfn_v_SetType(emCTLine);
    // Undoes the false set for the pie. The flag stays true for the bar chart below, so the legend
    // hidden there follows from the type alone.
    chart.mfn_v_ShowLegend(true);
    EXPECT_EQ(chart.mfn_s_BuildChartXml(),
              kHead + std::string(kLegend) + Guide('h', "Hits", "/>\n") +
                  "<chart_type>line</chart_type>\n"
                  "<chart_pref line_thickness='2' point_shape='none' fill_shape='false' />\n"
                  "<axis_category font='Verdana' size='9' bold='false' skip='0' />\n" +
                  Draw("Hits") + Data());

    chart.mfn_v_SetType(emCTBar);  // a bar chart hides its legend
    // Unlike the other types here, a bar chart has the draw element before the guide and puts the
    // guide on the v axis. The height of 60 for two bars, and the 220 expected for ten in a later
    // test, both fit 20 per bar plus 20.
    EXPECT_EQ(chart.mfn_s_BuildChartXml(), kHead + std::string(kNoLegend) + Draw("Hits") + Guide('v', "Hits") +
                                               "<chart_type>bar</chart_type>\n" + kCategoryAxis +
                                               "<chart_rect x='200' y='20' width='300' height='60' />\n" + Data());

    // One category: a line chart is written as a column chart.
    chart.mfn_v_SetType(emCTLine);
    chart.mfn_v_SetXCount(1);
    const std::string one = chart.mfn_s_BuildChartXml();
    EXPECT_NE(one.find(Draw("Hits") + Guide('h', "Hits") + "<chart_type>column</chart_type>\n" + kCategoryAxis),
              std::string::npos)
        << one;
    EXPECT_EQ(one.find("skip="), std::string::npos);
}

TEST_F(Chart, HostileAndMalformedTexts) {
    chart.mfn_v_SetType(emCTColumn);
    chart.mfn_v_SetYUnitName("it's <b>");
    chart.mfn_v_SetXCount(2);
    // The lone byte \xe9 becomes one blank, which with the blank already in the name gives the two
    // blanks expected below.
    chart.mfn_b_SetXCoordinateName(0, "caf\xe9 \"q\"");  // Latin-1, not UTF-8
    chart.mfn_b_SetXCoordinateName(1, "caf\xc3\xa9\x01\x1f");  // UTF-8 with control bytes
    chart.mfn_i_AddSeries("s]]></string><x>");
    const std::string xml = chart.mfn_s_BuildChartXml();
    EXPECT_NE(xml.find("suffix_h=' it&#39;s &lt;b&gt;'"), std::string::npos);
    EXPECT_NE(xml.find(">it&#39;s &lt;b&gt;</text>"), std::string::npos);
    EXPECT_NE(xml.find("<string>caf  &quot;q&quot;</string>\n<string>caf\xc3\xa9</string>\n"), std::string::npos);
    EXPECT_NE(xml.find("<string>s]]&gt;&lt;/string&gt;&lt;x&gt;</string>\n</row>"), std::string::npos);  // no values
    // Overlong and surrogate forms are no well-formed UTF-8 either.
    EXPECT_EQ(CFlashChartGenerator::mfn_s_ProcesseString("\xc0\xbc"
                                                         "a"),
              "  a");
    // These bytes would encode the surrogate U+D800. Each bad byte gives its own blank: three
    // here, two for the overlong form above.
    EXPECT_EQ(CFlashChartGenerator::mfn_s_ProcesseString("\xed\xa0\x80"), "   ");
}

TEST_F(Chart, ValueRulesAndSkips) {
    // Two engines with one display name keep their own values.
    chart.mfn_v_SetXCount(3);
    // A series is known by the position returned, not by its name, so a value reaches just the one
    // meant among three called A.
    const int nFirst = chart.mfn_i_AddSeries("A");
    const int nSecond = chart.mfn_i_AddSeries("A");
    const int nEmpty = chart.mfn_i_AddSeries("A");
    EXPECT_EQ(std::vector<int>({nFirst, nSecond, nEmpty}), std::vector<int>({0, 1, 2}));
    EXPECT_TRUE(chart.mfn_b_SetSeriesValue(nFirst, 2, 1.5));
    EXPECT_TRUE(chart.mfn_b_SetSeriesValue(nSecond, 0, 7));
    EXPECT_FALSE(chart.mfn_b_SetSeriesValue(nFirst, 3, 1));
    EXPECT_FALSE(chart.mfn_b_SetSeriesValue(nFirst, -1, 1));
    EXPECT_FALSE(chart.mfn_b_SetSeriesValue(3, 0, 1));
    EXPECT_FALSE(chart.mfn_b_SetSeriesValue(-1, 0, 1));
    EXPECT_FALSE(chart.mfn_b_SetXCoordinateName(3, "x"));
    const std::string xml = chart.mfn_s_BuildChartXml();
    // The first series has only position 2 set and the second only position 0; the gaps before and
    // after a value are filled with 0.000000 up to the X count. A series with no value at all gets
    // no number cells.
    EXPECT_NE(xml.find("<row>\n<string>A</string>\n<number>0.000000</number>\n<number>0.000000</number>\n"
                       "<number>1.500000</number>\n</row>\n"
                       "<row>\n<string>A</string>\n<number>7.000000</number>\n<number>0.000000</number>\n"
                       "<number>0.000000</number>\n</row>\n<row>\n<string>A</string>\n</row>\n"),
              std::string::npos)
        << xml;
    chart.mfn_v_Reset();
    EXPECT_FALSE(chart.mfn_b_SetSeriesValue(nFirst, 0, 1));  // positions end with the chart
    EXPECT_EQ(chart.mfn_s_BuildChartXml().find("<chart_data>\n<row>\n<null />\n</row>\n</chart_data>"),
              chart.mfn_s_BuildChartXml().find("<chart_data>"));

    // Pairs of category count and expected skip, with steps checked from both sides: 9 gives 1 and
    // 10 gives 2, 39 gives 2 and 40 gives 4. From 40 on the skip doubles as the count doubles,
    // until it stays at 128.
    const std::pair<int, int> skips[] = {{0, 0},    {5, 0},    {6, 1},     {9, 1},      {10, 2},
                                         {39, 2},   {40, 4},   {79, 4},    {80, 8},     {160, 16},
                                         {320, 32}, {640, 64}, {1279, 64}, {1280, 128}, {100000, 128}};
    for (auto [n, skip] : skips) EXPECT_EQ(fn_i_GetLineChartSkip(n), skip) << n;

    chart.mfn_v_SetType(emCTLine);
    // Scrolling starts between 20 and 21 categories. The skip of 2 in the wide chart agrees with
    // the table above, where 10 and 39 both give 2.
    chart.mfn_v_SetXCount(20);
    EXPECT_EQ(chart.mfn_s_BuildChartXml().find("<scroll"), std::string::npos);
    chart.mfn_v_SetXCount(21);
    const std::string wide = chart.mfn_s_BuildChartXml();
    EXPECT_NE(
        wide.find("skip='2' />\n<chart_rect y='50' width='500' height='275' />\n<draw>\n<rect layer='background'"),
        std::string::npos);
    EXPECT_NE(wide.find("</draw>\n<scroll x='90' y='355'"), std::string::npos);
}

TEST_F(Chart, GenerateWritesFileAndScriptListsThemAndEmbeds) {
    Small(emCTBar);
    for (int i = 2; i < 10; ++i) chart.mfn_v_SetXCount(i + 1);
    const std::string sFolder = dir.path() + "/";
    const std::string sPage = dir.file("page.html");
    {
        CKFile page;
        ASSERT_TRUE(page.mfn_b_Open(sPage, "wb"));
        ASSERT_TRUE(chart.mfn_b_GenerateChart(sFolder, page));
    }
    const std::string sChart = sFolder + rpt.mfn_s_GetReportChartFileName();
    EXPECT_EQ(frame.m_aFiles, (std::vector<std::string>{sChart, sChart + ".js"}));
    EXPECT_TRUE(frame.m_aFailed.empty());
    EXPECT_EQ(rpt.mfn_x_GetChartSize(), CKSize(600, 280));  // 10 bars
    EXPECT_EQ(kvsatest::ReadFile(sPage), "[chart " + rpt.mfn_s_GetReportChartFileName() + " 600x280]\n[/chart]\n");
    const std::string bytes = kvsatest::ReadFile(sChart);
    // The chart file starts with a UTF-8 byte order mark that the built text lacks; the script is
    // made from the text without the mark.
    EXPECT_EQ(bytes, "\xEF\xBB\xBF" + chart.mfn_s_BuildChartXml());
    EXPECT_NE(bytes.find("height='220'"), std::string::npos);
    EXPECT_EQ(kvsatest::ReadFile(sChart + ".js"),
              fn_s_BuildChartScript(rpt.mfn_s_GetReportChartFileName(), chart.mfn_s_BuildChartXml()));

    // The page fragment fails: false, the data files stay listed.
    frame.m_bChartOk = false;
    chart.mfn_v_SetType(emCTPie);
    CKFile page;
    ASSERT_TRUE(page.mfn_b_Open(sPage, "wb"));
    EXPECT_FALSE(chart.mfn_b_GenerateChart(sFolder, page));
    // The list was not cleared, so two files from the first run and two from this one make 4. The
    // chart size is updated although the call returned false, and m_aFailed stays empty because
    // both data files were written.
    EXPECT_EQ(frame.m_aFiles.size(), 4u);
    EXPECT_EQ(rpt.mfn_x_GetChartSize(), CKSize(600, 400));
    EXPECT_TRUE(frame.m_aFailed.empty());
}

// Three failures, each further into the work: the chart file cannot be opened, it cannot be
// written, or it is complete and its script cannot be written. Each must return false, report just
// the failing path with its errno, and leave the page and the chart size alone.
TEST_F(Chart, FilesThatCannotBeWrittenFailTheChartInEveryMode) {
    Small(emCTColumn);
    const std::string sName = rpt.mfn_s_GetReportChartFileName();
    CKFile page;
    ASSERT_TRUE(page.mfn_b_Open(dir.file("page.html"), "wb"));
    struct Case {
        const char* what;
        std::string sFolder;
        std::string sFailed;  // the path reported to the frame writer
        const char* pcszLine;  // the chart's own line; none when the frame writer writes it
        int iErr;              // the errno the frame writer is told
        // How many files the frame writer has listed by then; a file that opened but could not be
        // written counts too.
        size_t nListed;
        rlim_t nSizeLimit;  // the file-size limit (not set for the missing folder)
    };
    // A folder that does not exist; a chart file, then a script, on a full
    // disk: a file-size limit of no bytes at all, then of the chart file's
    // size (the script holds the chart's text and more). Report files never
    // follow a link, so a link to /dev/full cannot stand for the disk.
    {
        ASSERT_EQ(mkdir(dir.file("good").c_str(), 0755), 0);
        CKFile goodPage;
        ASSERT_TRUE(goodPage.mfn_b_Open(dir.file("good/page.html"), "wb"));
        ASSERT_TRUE(chart.mfn_b_GenerateChart(dir.file("good/"), goodPage));
    }
    const rlim_t nChart = static_cast<rlim_t>(kvsatest::ReadFile(dir.file("good/" + sName)).size());
    // The third case needs this: with a limit of nChart the chart file just fits, and only a
    // script larger than that runs into the limit. The unlimited run above supplies the exact
    // size.
    ASSERT_GT(kvsatest::ReadFile(dir.file("good/" + sName + ".js")).size(), nChart);
    ASSERT_EQ(mkdir(dir.file("full").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("fullscript").c_str(), 0755), 0);
    const Case cases[] = {
        {"no folder", dir.file("missing/"), dir.file("missing/" + sName), "failed in saving image file", ENOENT, 0, 0},
        {"chart file", dir.file("full/"), dir.file("full/" + sName), nullptr, EFBIG, 1, 0},
        {"script", dir.file("fullscript/"), dir.file("fullscript/" + sName + ".js"), nullptr, EFBIG, 2, nChart},
    };
    for (const Case& c : cases) {
        // The fake keeps adding to its lists, and the run in good/ has already put entries there.
        frame.m_aFiles.clear();
        frame.m_aFailed.clear();
        frame.m_aFailedErr.clear();
        rpt.mfn_v_SetChartSize(CKSize(1, 1));
        kvsatest::CapturedRunLog log(false);
        bool bMade;
        {
            // The limit holds for the whole process, so it lives only for the one call; the checks
            // below may themselves write to a file.
            std::optional<FileSizeLimit> limit;
            // The folder decides, not nSizeLimit, because 0 is a real limit that stops even the
            // first byte.
            if (c.sFolder != dir.file("missing/")) limit.emplace(c.nSizeLimit);
            bMade = chart.mfn_b_GenerateChart(c.sFolder, page);
        }
        EXPECT_FALSE(bMade) << c.what;
        EXPECT_EQ(frame.m_aFailed, std::vector<std::string>{c.sFailed}) << c.what;
        EXPECT_EQ(frame.m_aFailedErr, std::vector<int>{c.iErr}) << c.what;
        EXPECT_EQ(frame.m_aFiles.size(), c.nListed) << c.what;
        if (c.pcszLine)
            EXPECT_NE(log.Text().find(std::string("ERROR! ") + c.pcszLine + " " + c.sFailed), std::string::npos)
                << c.what << ": " << log.Text();
        else
            EXPECT_EQ(log.Text().find("failed in writing"), std::string::npos) << c.what << ": " << log.Text();
        EXPECT_EQ(rpt.mfn_x_GetChartSize(), CKSize(1, 1)) << c.what;  // nothing embedded
    }
    page.mfn_v_Close();
    EXPECT_EQ(kvsatest::ReadFile(dir.file("page.html")), "");
}

// The bytes \xf0\x9f\x98\x80 are U+1F600, beyond 16 bits, so they go over as the surrogate pair
// d83d de00. Escaping < is enough to keep a closing script tag out of the text, so > and the
// apostrophe stay plain.
TEST(ChartScript, HandsTheXmlOverAsAsciiJavaScript) {
    // Every character that could end the string or a script element, every
    // control and everything beyond ASCII is an escape; invalid UTF-8
    // becomes U+FFFD.
    EXPECT_EQ(fn_s_BuildChartScript("a.xml", "<x a='1'>\"\\&\n\t\xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80\xff</x>"),
              "// Chart data for the report's chart player.\n"
              "(window.kvsaCharts = window.kvsaCharts || []).push([\"a.xml\", "
              "\"\\u003cx a='1'>\\u0022\\u005c&\\u000a\\u0009\\u00e9\\u2028"
              "\\ud83d\\ude00\\ufffd\\u003c/x>\"]);\n");
    EXPECT_EQ(fn_s_GetChartScriptFileName("Top_Pages.xml"), "Top_Pages.xml.js");
}

TEST(ChartScript, EscapesAtTheEdgesOfPlainRuns) {
    // Plain text goes over in runs: escapes first, last, back to back and
    // alone must still each come out once.
    const struct {
        const char* pcszXml;
        // Expected text between the quotes. A cut-off sequence such as \xe2\x82 gives one U+FFFD
        // per byte, and \x7f is escaped while ~, the character just below it, stays plain.
        const char* pcszInside;
    } kCases[] = {
        {"", ""},
        {"plain text only", "plain text only"},
        {"<", "\\u003c"},
        {"a\"", "a\\u0022"},
        {"<<\\", "\\u003c\\u003c\\u005c"},
        {"\xc3\xa9x\xff", "\\u00e9x\\ufffd"},
        {"x\xe2\x82", "x\\ufffd\\ufffd"},
        {"\x7f~ ", "\\u007f~ "},
    };
    const std::string sHead =
        "// Chart data for the report's chart player.\n(window.kvsaCharts = window.kvsaCharts || []).push([\"c\", \"";
    for (const auto& c : kCases)
        EXPECT_EQ(fn_s_BuildChartScript("c", c.pcszXml), sHead + c.pcszInside + "\"]);\n") << c.pcszXml;
    // Long texts: plain runs and escapes of every length across some
    // thousands of characters come out whole and in order.
    for (size_t nRun : {1u, 4089u, 4090u, 4095u, 4096u, 4097u, 5000u, 9000u}) {
        std::string sXml, sInside;
        for (int k = 0; k < 3; ++k) {
            // Each run has its own letter, so a lost, repeated or swapped run would show. The five
            // bytes after it become 18 characters: 6 for < and 12 for the surrogate pair.
            sXml += std::string(nRun, static_cast<char>('a' + k)) + "<\xf0\x9f\x98\x80";
            sInside += std::string(nRun, static_cast<char>('a' + k)) + "\\u003c\\ud83d\\ude00";
        }
        EXPECT_EQ(fn_s_BuildChartScript("c", sXml), sHead + sInside + "\"]);\n") << nRun;
    }
}
