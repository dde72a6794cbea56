/*
 * Reads an element count and checks it against the bytes left in the archive.
 */
#include "base/ArchiveCount.h"

#include <sys/stat.h>

#include <cstdio>

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "base/KException.h"

namespace {
constexpr const char* kUnit = "KArchive";
}  // namespace

int64_t fn_i64_GetArchiveBytesLeft(CKArchive& ar) { return ar.mfn_i64_GetBytesLeft(); }

int fn_i_ReadArchiveCount(CKArchive& ar, unsigned int nMinElementBytes) {
    int n = 0;
    ar >> n;
    if (n == 0) return 0;
    bool bBad = n < 0;
    if (!bBad) {
        int64_t nLeft = fn_i64_GetArchiveBytesLeft(ar);
        // Multiplied in 64 bits so a large count cannot wrap: 10 elements of 4 bytes need 40. An
        // unknown remainder (-1) skips this test.
        if (nLeft >= 0 && static_cast<int64_t>(n) * (nMinElementBytes ? nMinElementBytes : 1) > nLeft) bBad = true;
    }
    if (bBad) {
        KVSA_LOG_ERROR("invalid item count");
        throw CKException("invalid item count");
    }
    return n;
}
