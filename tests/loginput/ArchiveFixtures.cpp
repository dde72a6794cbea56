/*
 * Supplies the archive tests with the expected log text, loaded from disk once, and with member
 * contents collected through a handler.
 */
#include "tests/loginput/ArchiveFixtures.h"

#include <vector>

namespace kvsatest {

const std::string& FixtureLog() {
    static const std::string log = ReadFile(Fixture("access.log"));
    return log;
}

std::string ReadMember(CCompressedFile& h, int hFile, unsigned int uChunk, bool* pbError) {
    std::string out;
    std::vector<char> buf(uChunk);
    if (pbError) *pbError = false;
    for (;;) {
        int n = h.mfn_i_Read(hFile, buf.data(), uChunk);
        if (n < 0 && pbError) *pbError = true;
        // Bytes gathered before a failed read are still returned.
        if (n <= 0) break;
        out.append(buf.data(), static_cast<size_t>(n));
    }
    return out;
}

}  // namespace kvsatest
