// A small location database for the visitor, region and address-class page
// tests, written to a temporary folder and loaded into the data manager for
// the life of the object (released again afterwards).
//
// Ranges (one /24 each unless noted) and their places:
//   192.0.2.0    United States, "California", "San Jose"  (fixture client 1)
//   198.51.100.0 United States, "Texas", "Austin"          (fixture client 2)
//   203.0.113.0  China, Guangdong and Shenzhen in GB2312 (client 3)
//   66.249.66.0  Germany, "Bayern", "Munich", domain "googlebot.com" (spider)
//   10.1.2.0/25  Germany; 10.1.2.128/25 France (one block, two countries
//                of West Europe)
#pragma once

#include "tests/testutil/TestUtil.h"

class CWebReportData;

namespace reportfixture {

class CLocationTestDb {
public:
    CLocationTestDb();
    ~CLocationTestDb();
    CLocationTestDb(const CLocationTestDb&) = delete;
    CLocationTestDb& operator=(const CLocationTestDb&) = delete;

    kvsatest::TempDir dir;
};

// The period's visitors placed by the loaded database (or the unknown
// record without one), then its network and region tables derived from
// them, as the analysis derives them.
void fn_v_PlaceVisitors(CWebReportData& period);

}  // namespace reportfixture
