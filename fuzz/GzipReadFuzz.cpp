// Fuzzes the gzip member reader against zlib's own gzread: the first byte
// picks how many bytes the reader takes from the file at a time, the rest is
// the file. Every read must give the count and bytes gzread gives with the
// log reader's error test; a difference aborts.
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/Globals.h"
#include "loginput/GZipFile.h"
#include "loginput/GzReadAhead.h"

namespace {

unsigned ReadSize(size_t i) { return i == 0 ? 1048576u : 1048576u - 16384u; }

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

    std::vector<char> a(1048576), b(1048576);
    gzFile gz = gzopen(path.c_str(), "rb");
    CGZipFile h;
    h.mfn_b_Init();
    if (gz && h.mfn_b_OpenCompressedFile(path)) {
        gzbuffer(gz, 65536);
        for (size_t i = 0; i < 64; ++i) {
            int n = gzread(gz, a.data(), ReadSize(i));
            int err = Z_OK;
            gzerror(gz, &err);
            if (n == 0 && err != Z_OK) n = -1;
            int m = h.mfn_i_Read(0, b.data(), ReadSize(i));
            if (n != m || (n > 0 && std::memcmp(a.data(), b.data(), static_cast<size_t>(n)) != 0)) abort();
            if (n <= 0) break;
        }
    }
    if (gz) gzclose(gz);
    h.mfn_v_CloseCompressedFile();
    unlink(path.c_str());
    return 0;
}
