// Helpers of the archive tests over the fixtures of kvsatest::ArchiveFixture.
#pragma once

#include <string>

#include "loginput/CompressedFile.h"
#include "tests/testutil/TestUtil.h"

namespace kvsatest {

inline std::string Fixture(const std::string& name) { return ArchiveFixture(name); }
// The log every archive holds (member "logs/access.log").
const std::string& FixtureLog();

// Reads a member through its handler in reads of uChunk bytes until 0 or
// -1; *pbError tells whether a read failed.
std::string ReadMember(CCompressedFile& h, int hFile, unsigned int uChunk, bool* pbError = nullptr);

}  // namespace kvsatest
