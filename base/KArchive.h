// CKArchive: the binary serializer of every data file (main.dat, ip.dat, day
// files, live.dat, tmp.dat). Scalars are raw little-endian at their natural
// width, bool one byte, CKTime 8 bytes; a string is a signed 32-bit length word
// n = length + 1, the text and a NUL, cut to 4095 characters; the word 0 alone
// is a null text or an empty map key.
//
// Failures (each logged "ERROR! %s", with unit and line in debug mode, then
// thrown as CKException, whatever the file's error switch): a short read
// throws "end of file"; a short write throws "failed in writing <file>"
// (stdio buffers writes, so a full disk may show only when the file is
// flushed: write data files through CKFile::mfn_b_OpenSafeWrite and
// mfn_b_CommitSafeWrite, which check that too); a string length word outside 0..4096 throws
// "invalid string length <n> in <file>" and a damaged element count (see
// mfn_i_ReadCount) "invalid count <n> in <file>", both before anything is
// read into a buffer. The archive does not own its file.
#pragma once

#include <string>

#include "base/KFile.h"
#include "base/KTime.h"

class CKArchive {
public:
    enum { store = 0, load = 1 };
    // Longest length word a string may carry (4095 characters and the NUL).
    static constexpr int kMaxStringWord = 4096;

    CKArchive(CKFile* pFile, unsigned int nMode) : m_nMode(nMode), m_pFile(pFile) {}
    virtual ~CKArchive() { m_pFile = nullptr; }
    CKArchive(const CKArchive&) = delete;
    CKArchive& operator=(const CKArchive&) = delete;

    bool IsLoading() const { return m_nMode == load; }
    bool IsStoring() const { return m_nMode == store; }
    CKFile* GetFile() const { return m_pFile; }
    // Forgets the file; the file stays open.
    void Close() { m_pFile = nullptr; }

    // Writes all n bytes or throws; nothing happens without a file.
    void Write(const void* pBuf, unsigned int n);
    // Reads exactly n bytes or throws "end of file"; returns 0 without a file.
    unsigned int Read(void* pBuf, unsigned int n);

    void WriteString(const std::string& s);
    void WriteString(const char* psz);
    bool ReadString(std::string& s);
    // Reads a string into pBuf (size + 1 bytes); at most nSize bytes of the
    // text are read, the rest stays in the stream. Null without a file.
    char* ReadString(char* pBuf, unsigned int nSize);

    // Reads a string length word and checks it lies in 0..kMaxStringWord.
    int ReadStringWord();
    // Reads a signed 32-bit element count of a container form and checks it
    // before the caller allocates from it: a negative count throws, and so
    // does a count above kCheckedCount whose elements (at least nMinBytes
    // each) could not fit in the rest of a regular file. Small counts cost no
    // system call. 0 without a file.
    static constexpr int kCheckedCount = 65536;
    int mfn_i_ReadCount(unsigned int nMinBytes = 1);
    // Bytes between the read position and the end of the file, or -1 when
    // that cannot be known (no file, not a regular file).
    long long mfn_i64_GetBytesLeft() const;

    CKArchive& operator<<(char v) { return Put(v); }
    CKArchive& operator<<(unsigned char v) { return Put(v); }
    CKArchive& operator<<(short v) { return Put(v); }
    CKArchive& operator<<(unsigned short v) { return Put(v); }
    CKArchive& operator<<(int v) { return Put(v); }
    CKArchive& operator<<(unsigned int v) { return Put(v); }
    CKArchive& operator<<(long v) { return Put(v); }
    CKArchive& operator<<(float v) { return Put(v); }
    CKArchive& operator<<(double v) { return Put(v); }
    CKArchive& operator<<(bool v) {
        unsigned char c = v ? 1 : 0;
        return Put(c);
    }
    CKArchive& operator<<(const CKTime& v) { return Put(v.GetTime()); }
    CKArchive& operator<<(const std::string& s) {
        WriteString(s);
        return *this;
    }

    CKArchive& operator>>(char& v) { return Get(v); }
    CKArchive& operator>>(unsigned char& v) { return Get(v); }
    CKArchive& operator>>(short& v) { return Get(v); }
    CKArchive& operator>>(unsigned short& v) { return Get(v); }
    CKArchive& operator>>(int& v) { return Get(v); }
    CKArchive& operator>>(unsigned int& v) { return Get(v); }
    CKArchive& operator>>(long& v) { return Get(v); }
    CKArchive& operator>>(float& v) { return Get(v); }
    CKArchive& operator>>(double& v) { return Get(v); }
    CKArchive& operator>>(bool& v) {
        unsigned char c = 0;
        Get(c);
        v = c != 0;
        return *this;
    }
    CKArchive& operator>>(CKTime& v) {
        long l = 0;
        Get(l);
        v = CKTime(l);
        return *this;
    }
    CKArchive& operator>>(std::string& s) {
        ReadString(s);
        return *this;
    }

private:
    template <typename T>
    CKArchive& Put(const T& v) {
        Write(&v, sizeof(T));
        return *this;
    }
    template <typename T>
    CKArchive& Get(T& v) {
        Read(&v, sizeof(T));
        return *this;
    }
    bool NoFile(int iLine) const;

    unsigned int m_nMode;
    CKFile* m_pFile;
};
