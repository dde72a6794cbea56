// Names from settings and logs in the pages of a report set: escaped in the
// HTML, in menu.js and in the static menu, and inert when a browser opens
// the pages (headless Chromium, where installed).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "report/ReportGenerator.h"
#include "stats/WebReportData.h"
#include "tests/report/ReportRunFixture.h"

namespace fs = std::filesystem;
using kvsatest::ReportRun;

namespace {

// The first name closes an attribute and its tag, the second closes a script element, and the
// third holds a quote, a backslash and line breaks, among them U+2028, that would break a
// JavaScript string. The last literal is split because "b" is a hex digit and would otherwise be
// read as part of \xa8. The numbers set in data-pwned tell which name got through.
const char* const kHostileTracked[] = {
    "/x\"><img src=x onerror=\"document.documentElement.setAttribute('data-pwned','1')\">.zip",
    "/</script><script>document.documentElement.setAttribute('data-pwned','2')</script>.zip",
    "/a\\\"\r\n\xe2\x80\xa8"
    "b.zip",
};

void HostileRun(ReportRun& r) {
    r.m_project.m_ProjectInfo.m_strName = "<script>document.documentElement.setAttribute('data-pwned','3')</script>";
    r.m_profile.m_strName = "p\" onmouseover=\"alert(1)";
    r.m_profile.m_strReportTitle = "<svg onload=alert(1)>";
    r.AddDay(2024, 3, 4, 5, true, [](CExDayStatData& d) {
        for (const char* n : kHostileTracked) {
            auto& t = d.m_mapTrackedFile[n];
            t.m_i64Hits = 1;
            t.m_dwFlags |= kStatFlagSave;
        }
    });
    // ASSERT only leaves this helper, so a caller goes on after a failed run and its own checks
    // may fail too.
    ASSERT_TRUE(r.Run());
}

// The first bad fragment of the set's files, or "".
std::string FindRawMarkup(const std::string& sDir) {
    for (const auto& e : fs::recursive_directory_iterator(sDir)) {
        if (!e.is_regular_file()) continue;
        const std::string s = kvsatest::ReadFile(e.path().string());
        // The fragments are longer than a bare tag because "<script" alone would also match a
        // page's own scripts. Once quotes are escaped, onerror is followed by &quot; and no longer
        // matches.
        for (const char* bad : {"<script>document", "<img src=x", "onerror=\"", "<svg", "\" onmouseover=\""})
            if (s.find(bad) != std::string::npos) return e.path().string() + ": " + bad;
    }
    return "";
}

}  // namespace

TEST(ReportEscape, HostileNamesAreEscapedInEveryFile) {
    ReportRun r;
    HostileRun(r);
    EXPECT_EQ(FindRawMarkup(r.Out()), "");
    const std::string js = kvsatest::ReadFile(r.Out("menu.js"));
    // A raw line break inside a string literal is a syntax error in JavaScript, and U+2028 counted
    // as one before ES2019.
    EXPECT_EQ(js.find('\r'), std::string::npos);
    EXPECT_EQ(js.find("\xe2\x80\xa8"), std::string::npos);
    // node --check parses the file without running it. The step is passed over where node is not
    // installed.
    if (std::system("command -v node >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("node --check '" + r.Out("menu.js") + "'").c_str()), 0) << js;
    }
    // Tracked-file anchors are plain names.
    EXPECT_NE(js.find("track000.html#"), std::string::npos);
}

TEST(ReportEscape, NoInjectedScriptRunsInChromium) {
    std::string sBrowser;
    for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (fs::exists(p)) sBrowser = p;
    if (sBrowser.empty()) GTEST_SKIP() << "chromium is not installed: pages not opened in a browser";
    ReportRun r;
    HostileRun(r);
    // Chromium refuses to start as root with its sandbox on. The virtual time budget gives the
    // page's scripts time to run before the DOM is dumped.
    const std::string sFlags = std::string(geteuid() == 0 ? " --no-sandbox" : "") +
                               " --headless --disable-gpu --virtual-time-budget=3000 --dump-dom ";
    for (const char* pcszPage : {"left.html", "index.html", "track000.html", "track001.html", "track002.html"}) {
        SCOPED_TRACE(pcszPage);
        const std::string sOut = r.m_dir.file(std::string(pcszPage) + ".dom");
        const std::string sCmd = sBrowser + sFlags + "'file://" + r.Out(pcszPage) + "' >'" + sOut + "' 2>/dev/null";
        ASSERT_EQ(std::system(sCmd.c_str()), 0) << sCmd;
        const std::string sDom = kvsatest::ReadFile(sOut);
        // Shows that a page was really dumped; an empty file would pass the next check without
        // proving anything.
        EXPECT_NE(sDom.find("</html>"), std::string::npos);
        // The equals sign and quote appear only when the attribute was really set. The escaped
        // names still contain the word data-pwned as plain text.
        EXPECT_EQ(sDom.find("data-pwned=\""), std::string::npos) << sDom;
    }
    // The left page's script menu drew the tracked files as text.
    const std::string sLeft = kvsatest::ReadFile(r.m_dir.file("left.html.dom"));
    EXPECT_NE(sLeft.find("track000.html#"), std::string::npos) << sLeft;
}
