// The object id counter: ids after a load, the stored next value, a missing
// key.
#include <gtest/gtest.h>

#include "config/SysIDGenerator.h"
#include "tests/config/SectionFile.h"

namespace {

using kvsatest::SectionFile;

TEST(SysIDGenerator, IdsContinueFromTheStoredCounter) {
    CSysIDGenerator& gen = CSysIDGenerator::mfn_x_GetInstance();
    SectionFile f;
    ASSERT_TRUE(gen.mfn_b_Load(f.Parse("<sysid>\nidcount=41\n</sysid>\n", "sysid")));
    EXPECT_EQ(CSysIDGenerator::mfn_id_NewID(), 41u);
    EXPECT_EQ(CSysIDGenerator::mfn_id_NewID(), 42u);
    std::string text = f.Save("sysid", [&](CConfigNode* p) { return gen.mfn_b_Save(p); });
    EXPECT_NE(text.find("idcount=43\n"), std::string::npos) << text;

    // Missing key: false, counter unchanged. Wrap at 2^32.
    EXPECT_FALSE(gen.mfn_b_Load(f.Parse("<sysid>\n</sysid>\n", "sysid")));
    EXPECT_EQ(CSysIDGenerator::mfn_id_GetIDCounter(), 43u);
    CSysIDGenerator::mfn_v_SetIDCounter(0xFFFFFFFFu);
    EXPECT_EQ(CSysIDGenerator::mfn_id_NewID(), 0xFFFFFFFFu);
    EXPECT_EQ(CSysIDGenerator::mfn_id_NewID(), 0u);
}

}  // namespace
