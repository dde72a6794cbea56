// CCFFile: the read-only byte stream through which every log file is read,
// either a plain file (mode 0) or one member of an archive (mode 1) reached
// through a CCompressedFile handler that the caller keeps open and owns.
// Positions, lengths and seek offsets are 64-bit in both modes.
// Nothing is thrown; failures return false, 0 or -1 after a debug-mode line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class CCompressedFile;

class CCFFile {
public:
    // Size of the scratch block a member seek reads forward with.
    static constexpr unsigned int kSeekChunk = 4 * 1024 * 1024;

    CCFFile() = default;
    ~CCFFile();
    CCFFile(const CCFFile&) = delete;
    CCFFile& operator=(const CCFFile&) = delete;

    // Closes what is open, then opens the plain file "rb".
    virtual bool mfn_b_Open(const std::string& sPath);
    // Closes what is open, then opens the named member through the handler
    // (not owned; its archive must stay open while the member is read).
    virtual bool mfn_b_Open(CCompressedFile* pHandler, const std::string& sMember);
    // Bytes read, 0 at the end, the all-ones value (-1) on error.
    virtual unsigned int mfn_n_Read(void* pBuf, unsigned int uCount);
    // Ends the member or closes the stream; mode and name stay.
    virtual void mfn_v_Close();
    // Bytes from the start; 0 on failure.
    virtual int64_t mfn_i64_GetPosition();
    // Plain: the file size (the read position is kept). Member: the handler's
    // uncompressed length (-1 when it cannot tell). 0 without a file.
    virtual int64_t mfn_i64_GetLength();

    // fseek origins (0 start, 1 current, 2 end). A member reads forward to the
    // target; a target before the current position or past the end is false.
    bool mfn_b_Seek(int64_t i64Offset, int iOrigin);
    bool mfn_b_IsValid();
    unsigned int mfn_dw_GetMode() const { return m_dwMode; }
    const std::string& mfn_s_GetName() const { return m_sName; }

private:
    unsigned int m_dwMode = 0;
    std::string m_sName;
    CCompressedFile* m_pHandler = nullptr;
    int m_hFile = -1;
    FILE* m_pFile = nullptr;
};
