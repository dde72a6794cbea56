// Fuzzes the gzip member reader: the first byte picks how many bytes the
// ISA-L path takes from the file at a time, the rest is the file. The file is
// read through the read-ahead once with ISA-L and once through zlib alone,
// with the log reader's read sizes; any difference in a count, the bytes, the
// position or the error text aborts.
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Globals.h"
#include "loginput/GzReadAhead.h"

namespace {

unsigned ReadSize(size_t i) { return i == 0 ? 1048576u : 1048576u - 16384u; }

struct SRead {
    int n;
    std::string sData, sErr;
    int64_t i64Pos;
    bool operator!=(const SRead& o) const {
        return n != o.n || sData != o.sData || sErr != o.sErr || i64Pos != o.i64Pos;
    }
};

std::vector<SRead> ReadAll(const std::string& sPath, bool bIsal) {
    std::vector<SRead> a;
    CGzReadAhead::mfn_v_UseIsal(bIsal);
    gzFile gz = gzopen(sPath.c_str(), "rb");
    if (!gz) return a;
    gzbuffer(gz, 65536);
    std::vector<char> buf(1048576);
    {
        CGzReadAhead ahead;
        ahead.mfn_v_Start(gz, 0, sPath);
        for (size_t i = 0; i < 16; ++i) {
            std::string sErr;
            int n = ahead.mfn_i_Read(buf.data(), ReadSize(i), sErr);
            a.push_back({n, n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : "", sErr, ahead.mfn_i64_Tell()});
            if (n <= 0) break;
        }
    }
    gzclose(gz);
    return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    g_bQuiteMode = true;
    static const size_t kFileRead[] = {1, 2, 3, 7, 10, 64, 1000, 256 * 1024};
    CGzReadAhead::mfn_v_SetFileReadSize(kFileRead[data[0] % 8]);
    std::string path = "/dev/shm/kvsa-fuzz-gz-" + std::to_string(getpid()) + ".gz";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fwrite(data + 1, 1, size - 1, f);
    fclose(f);
    std::vector<SRead> aZlib = ReadAll(path, false), aIsal = ReadAll(path, true);
    unlink(path.c_str());
    if (aZlib.size() != aIsal.size()) abort();
    for (size_t i = 0; i < aZlib.size(); ++i) {
        if (aZlib[i] != aIsal[i]) abort();
    }
    return 0;
}
