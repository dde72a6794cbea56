// How a report set is cut into page files (a profile's "pagebreakmode").
#pragma once

#include <cstdint>

enum EPageBreakMode : int32_t {
    emPBMPerGroup = 0,  // one page file per report group (and any unknown value)
    emPBMPerCategory = 1,  // one page file per category
    emPBMSinglePage = 2,  // one single page for the whole set
};
