// CTarStream: the uncompressed byte stream of a tar archive, read forward
// with repositioning. A gzip-compressed or uncompressed file goes through
// zlib's gzip reader (which passes data that is not gzip-compressed through
// unchanged); a bzip2-compressed file is decoded with libbz2, concatenated
// streams included. Seeking backwards decompresses again from the start.
// Offsets are 64-bit. Damaged or truncated compressed data is reported as an
// error (mfn_s_GetError), never as a clean end.
#pragma once

#include <bzlib.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// zlib's error text of a gzip stream without the path zlib puts in front;
// "" while the stream is sound. *pErr (when given) gets zlib's code.
std::string fn_s_GzError(gzFile gz, const std::string& sPath, int* pErr);

class CTarStream {
public:
    CTarStream() = default;
    ~CTarStream();
    CTarStream(const CTarStream&) = delete;
    CTarStream& operator=(const CTarStream&) = delete;

    // Opens the path; bBzip2 selects the bzip2 decoder.
    bool mfn_b_Open(const std::string& sPath, bool bBzip2);
    void mfn_v_Close();
    bool mfn_b_IsOpen() const { return m_gz != nullptr || m_pFile != nullptr; }

    // Up to n bytes at the current offset: the count (short only at the end
    // or on an error), -1 when nothing could be read because of an error.
    // After a short count, mfn_s_GetError tells whether the data was damaged.
    int64_t mfn_i64_Read(void* pBuf, unsigned int n);
    // Moves to an absolute offset of the uncompressed stream. The gzip reader
    // may defer the move, so a target past the end shows at the next read.
    bool mfn_b_Seek(int64_t i64Offset);
    int64_t mfn_i64_Tell() const;
    // "" while the data read so far is sound; else what went wrong.
    std::string mfn_s_GetError() const;

private:
    bool mfn_b_BzOpen();
    void mfn_v_BzEnd();
    int64_t mfn_i64_BzRead(char* pBuf, unsigned int n);

    std::string m_sPath;
    gzFile m_gz = nullptr;
    // bzip2 state
    FILE* m_pFile = nullptr;
    bz_stream m_bz{};
    bool m_bBzInit = false;
    bool m_bBzEnd = false;  // the last stream ended and no further one follows
    std::vector<char> m_vIn;
    int64_t m_i64Pos = 0;
    std::string m_sError;
};
