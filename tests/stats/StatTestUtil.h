// Byte builders and round trips for the statistics record tests.
#pragma once

#include <string>

#include "base/FixedStrMapAllocator.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "base/KFile.h"
#include "base/KArchive.h"
#include "tests/testutil/TestUtil.h"

namespace statstest {

using kvsatest::Le32;
using kvsatest::Le64;

// A key in the map-key form: the word 0 for "", else length + 1, text, NUL.
inline std::string Key(const std::string& s) {
    return s.empty() ? Le32(0) : Le32(static_cast<uint32_t>(s.size() + 1)) + s + '\0';
}
// A text in the string form: length + 1, text, NUL ("" is 01 00 00 00 00).
inline std::string Str(const std::string& s) { return Le32(static_cast<uint32_t>(s.size() + 1)) + s + '\0'; }
// The base form: hits, visits, pageviews, bandwidth.
inline std::string Base(int64_t hits, int64_t visits = 0, int64_t pageviews = 0, int64_t bandwidth = 0) {
    return Le64(hits) + Le64(visits) + Le64(pageviews) + Le64(bandwidth);
}
// The referrer form: base, single-page and multi-page visits, stay.
inline std::string Ref(int64_t hits, int64_t visits = 0, int64_t pageviews = 0, int64_t bandwidth = 0,
                       uint32_t single = 0, uint32_t multi = 0, int64_t stay = 0) {
    return Base(hits, visits, pageviews, bandwidth) + Le32(single) + Le32(multi) + Le64(stay);
}
inline std::string Bool(bool b) { return std::string(1, b ? '\1' : '\0'); }

template <class T>
std::string Bytes(const T& rec) {
    return kvsatest::ArchiveBytes([&](CKArchive& ar) { ar << rec; });
}
// Reads `bytes` into rec and expects every byte consumed.
template <class T>
void Load(const std::string& bytes, T& rec) {
    kvsatest::ScopedValue<bool> quiet(g_bQuiteMode, true);
    kvsatest::LoadArchiveBytes(bytes, [&](CKArchive& ar) {
        ar >> rec;
        char c;
        EXPECT_THROW(ar >> c, std::exception) << "bytes left after the record";
    });
}
// Arena items still live (keys, tables, node blocks).
inline uint64_t LiveArenaItems() {
    return g_FixedStrMapAllocator.mfn_n_GetItemCount() - g_FixedStrMapAllocator.mfn_n_GetFreedItemCount();
}
// Prefixes of `bytes` shorter than the whole (every one for short records,
// else the first and last 64 and every 8th between) must throw CKException
// when read into a fresh T, and the partly read records must give back every
// arena item (the sanitizer run checks the heap).
template <class T>
void ExpectEveryTruncationThrows(const std::string& bytes) {
    kvsatest::ScopedValue<bool> quiet(g_bQuiteMode, true);
    kvsatest::TempDir dir;
    const std::string path = dir.file("cut.dat");
    const uint64_t nLive = LiveArenaItems();
    for (size_t n = 0; n < bytes.size(); ++n) {
        if (n >= 64 && n + 64 < bytes.size() && n % 8 != 0) continue;
        kvsatest::WriteFile(path, bytes.substr(0, n));
        CKFile f;
        ASSERT_TRUE(f.mfn_b_Open(path, "rb"));
        CKArchive ar(&f, CKArchive::load);
        T rec;
        EXPECT_THROW(ar >> rec, CKException) << "cut at " << n;
    }
    EXPECT_EQ(LiveArenaItems(), nLive);
}

}  // namespace statstest
