// The name of a day file in a database folder: "YYYYMMDD.dat".
#pragma once

#include <cstring>

inline bool fn_b_IsDayFileName(const char* p) {
    if (std::strlen(p) != 12 || std::strcmp(p + 8, ".dat") != 0) return false;
    for (int i = 0; i < 8; ++i)
        if (p[i] < '0' || p[i] > '9') return false;
    return true;
}
