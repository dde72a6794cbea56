// Names the report run turns into paths: one plain component, or a
// relative path of such components for a template's resource files.
#include <gtest/gtest.h>

#include "report/run/ReportNames.h"

TEST(ReportNames, SafeComponentsAndRelativePaths) {
    const struct {
        const char* pcsz;
        bool bComponent;
        bool bRelative;
    } cases[] = {
        {"index", true, true},  {"style.css", true, true}, {"img/logo.gif", false, true},
        {"", false, false},     {".", false, false},       {"..", false, false},
        {"../x", false, false}, {"a/../b", false, false},  {"/etc/passwd", false, false},
        {"a//b", false, false}, {"a/", false, false},      {"c:x", false, false},
        {"a\\b", false, false}, {"a\nb", false, false},    {"..html", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fn_b_IsSafeNameComponent(c.pcsz), c.bComponent) << c.pcsz;
        EXPECT_EQ(fn_b_IsSafeRelativePath(c.pcsz), c.bRelative) << c.pcsz;
    }
    EXPECT_FALSE(fn_b_IsSafeNameComponent(std::string(256, 'a')));
}
