// A read-only byte stream over one plain file, with the operations (and the
// names) of the archive member reader through which the log file reader will
// also read members of tar, gzip and zip archives. Positions are 64-bit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class CLogPlainFile {
public:
    CLogPlainFile() = default;
    ~CLogPlainFile();
    CLogPlainFile(const CLogPlainFile&) = delete;
    CLogPlainFile& operator=(const CLogPlainFile&) = delete;

    // Closes what is open, then opens the path for reading; false (after a
    // debug line) when it cannot be opened.
    bool mfn_b_Open(const std::string& sPath);
    // Bytes read into pBuf (at most n), 0 at the end of the data, and
    // 0xFFFFFFFF on error or when nothing is open.
    uint32_t mfn_n_Read(void* pBuf, uint32_t n);
    void mfn_v_Close();
    // Read position from the start of the file; 0 when nothing is open.
    int64_t mfn_i64_GetPosition();
    // fseek semantics (origin 0 start, 1 current, 2 end); false on failure.
    bool mfn_b_Seek(int64_t iOffset, int iOrigin);
    bool mfn_b_IsValid() const { return m_pFile != nullptr; }
    const std::string& mfn_s_GetName() const { return m_sName; }

private:
    FILE* m_pFile = nullptr;
    std::string m_sName;
};
