// Which days may have a file in a database folder: a day is surely without
// one only when the folder's listing held no name starting with its number
// and no close job noted it since; a folder that cannot be listed knows
// nothing.
#include <gtest/gtest.h>

#include <string>

#include "store/DayFilePresence.h"
#include "tests/testutil/TestUtil.h"

namespace {

TEST(DayFilePresence, OnlyDaysNeitherListedNorWrittenAreSurelyAbsent) {
    kvsatest::TempDir dir;
    for (const char* name : {"20240301.dat", "20240302.dat.pending", "main.dat", "ip.dat", "x20240305.dat"})
        kvsatest::WriteFile(dir.file(name), "x");
    CDayFilePresence presence;
    presence.mfn_v_NoteWritten(20240306);  // noted before the listing: kept
    const struct {
        int iDay;
        bool bAbsent;
    } cases[] = {
        {20240301, false}, {20240302, false}, {20240303, true}, {20240305, true}, {20240306, false},
    };
    for (const auto& c : cases) EXPECT_EQ(presence.mfn_b_SurelyAbsent(dir.path(), c.iDay), c.bAbsent) << c.iDay;

    // A file made after the listing is not seen, but the store notes every
    // day it may write before it writes it.
    kvsatest::WriteFile(dir.file("20240303.dat"), "x");
    EXPECT_TRUE(presence.mfn_b_SurelyAbsent(dir.path(), 20240303));
    presence.mfn_v_NoteWritten(20240303);
    EXPECT_FALSE(presence.mfn_b_SurelyAbsent(dir.path(), 20240303));

    // Another folder, or a reset, is listed anew.
    kvsatest::TempDir other;
    EXPECT_TRUE(presence.mfn_b_SurelyAbsent(other.path(), 20240301));
    presence.mfn_v_Reset();
    kvsatest::WriteFile(dir.file("20240304.dat"), "x");
    EXPECT_FALSE(presence.mfn_b_SurelyAbsent(dir.path(), 20240304));
    EXPECT_TRUE(presence.mfn_b_SurelyAbsent(dir.path(), 20240306));
}

TEST(DayFilePresence, AFolderThatCannotBeListedKnowsNothing) {
    kvsatest::TempDir dir;
    CDayFilePresence presence;
    EXPECT_FALSE(presence.mfn_b_SurelyAbsent(dir.file("missing"), 20240301));
    kvsatest::WriteFile(dir.file("plain"), "x");
    EXPECT_FALSE(presence.mfn_b_SurelyAbsent(dir.file("plain"), 20240301));
}

}  // namespace
