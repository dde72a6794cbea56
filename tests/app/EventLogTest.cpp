#include <gtest/gtest.h>

#include <string>

#include "app/EventLogManager.h"

TEST(Format, CutsAtLimit) {
    std::string big(20000, 'x');
    EXPECT_EQ(fn_s_Format("%s", big.c_str()).size(), 16383u);
}
