// CKArchive: the binary serializer of every data file (main.dat, ip.dat, day
// files, live.dat, tmp.dat). Scalars are raw little-endian at their natural
// width, bool one byte, CKTime 8 bytes; a string is a signed 32-bit length word
// n = length + 1, the text and a NUL, cut to 4095 characters; the word 0 alone
// is a null text or an empty map key.
//
// Buffering: the archive owns a buffer of kBufferSize bytes and moves data
// between it and the file in large blocks; values are encoded into and
// decoded from that memory. A storing archive hands its buffered bytes to the
// file when the buffer is full, at mfn_v_Flush, at Close, when it is
// destroyed, and whenever the file itself writes, flushes, commits or closes
// (the archive registers with its file, see CKFilePendingOutput), so bytes
// land in order; use the FILE* of the file only after Close. A loading
// archive reads ahead of its position: read the file directly only after
// Close or destruction, which put the file back at the archive's read
// position (when the stream can seek).
//
// Failures (each logged "ERROR! %s", with unit and line in debug mode, then
// thrown as CKException, whatever the file's error switch): a short read
// throws "end of file"; a short write throws "failed in writing <file>" when
// the buffered bytes reach the file (at a full buffer, mfn_v_Flush or Close;
// stdio buffers too, so a full disk may show only when the file is flushed:
// write data files through CKFile::mfn_b_OpenSafeWrite and
// mfn_b_CommitSafeWrite, which check that too). The destructor never throws:
// bytes it cannot hand over leave the stream's error flag set, which the
// commit reports. A string length word outside 0..4096 throws
// "invalid string length <n> in <file>" and a damaged element count (see
// mfn_i_ReadCount) "invalid count <n> in <file>", both before anything is
// read into a buffer. The archive does not own its file.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "base/KFile.h"
#include "base/KTime.h"

class CKArchive : private CKFilePendingOutput {
public:
    enum { store = 0, load = 1 };
    // Longest length word a string may carry (4095 characters and the NUL).
    static constexpr int kMaxStringWord = 4096;
    // Bytes the archive buffers between the file and its values.
    static constexpr unsigned int kBufferSize = 64 * 1024;

    // The buffer is allocated here when a file is given.
    CKArchive(CKFile* pFile, unsigned int nMode);
    // Storing: hands the buffered bytes to the file (a failure leaves the
    // stream's error flag set). Loading: puts the file back at the read
    // position. Never throws.
    virtual ~CKArchive();
    CKArchive(const CKArchive&) = delete;
    CKArchive& operator=(const CKArchive&) = delete;

    bool IsLoading() const { return m_nMode == load; }
    bool IsStoring() const { return m_nMode == store; }
    CKFile* GetFile() const { return m_pFile; }
    // Storing: hands the buffered bytes to the file (throws on a short
    // write). Loading: puts the file back at the read position. Then forgets
    // the file; the file stays open.
    void Close();
    // Storing: hands the buffered bytes to the file (throws on a short
    // write); nothing otherwise.
    void mfn_v_Flush();

    // Writes all n bytes or throws; nothing happens without a file.
    void Write(const void* pBuf, unsigned int n) {
        if (n != 0 && static_cast<ptrdiff_t>(n) <= WriteRoom()) {
            std::memcpy(m_pCur, pBuf, n);
            m_pCur += n;
            return;
        }
        WriteSlow(pBuf, n);
    }
    // Reads exactly n bytes or throws "end of file"; returns 0 without a file.
    unsigned int Read(void* pBuf, unsigned int n) {
        if (n != 0 && static_cast<ptrdiff_t>(n) <= ReadAvail()) {
            std::memcpy(pBuf, m_pCur, n);
            m_pCur += n;
            return n;
        }
        return ReadSlow(pBuf, n);
    }

    void WriteString(const std::string& s);
    void WriteString(const char* psz);
    bool ReadString(std::string& s);
    // Reads a string into pBuf (size + 1 bytes); at most nSize bytes of the
    // text are read, the rest stays in the stream. Null without a file.
    char* ReadString(char* pBuf, unsigned int nSize);
    // Reads a string form without copying it: pText points at its text (up
    // to the first NUL, NUL-ended) inside the archive's memory, valid until
    // the next read from this archive, or until nThen more bytes have been
    // read: those are read ahead with the string (at most 64), and a file
    // that ends before them throws "end of file" here. Returns the text's
    // length; an empty text (length word 0 or 1) gives "" and 0. Without a
    // file pText is "" and the result -1 (debug-mode line). Throws like
    // ReadStringWord and on a short read.
    int mfn_i_ReadStringInPlace(const char*& pText, unsigned int nThen = 0);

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
    // that cannot be known (no file, not a regular file). A loading archive
    // asks the file's size once and counts its own position from then on.
    long long mfn_i64_GetBytesLeft() const;
    // Offset in the file of the next byte this archive reads or writes; -1
    // without a file or when the stream cannot tell.
    long long mfn_i64_GetPosition() const;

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
        if (WriteRoom() >= static_cast<ptrdiff_t>(sizeof(T))) {
            std::memcpy(m_pCur, &v, sizeof(T));
            m_pCur += sizeof(T);
            return *this;
        }
        WriteSlow(&v, sizeof(T));
        return *this;
    }
    template <typename T>
    CKArchive& Get(T& v) {
        if (ReadAvail() >= static_cast<ptrdiff_t>(sizeof(T))) {
            std::memcpy(&v, m_pCur, sizeof(T));
            m_pCur += sizeof(T);
            return *this;
        }
        ReadSlow(&v, sizeof(T));
        return *this;
    }
    // Bytes free in the buffer of a storing archive (0 or less otherwise).
    ptrdiff_t WriteRoom() const { return m_pWriteEnd - m_pCur; }
    // Bytes read ahead and not yet taken by a loading archive (0 or less
    // otherwise).
    ptrdiff_t ReadAvail() const { return m_pReadEnd - m_pCur; }

    void WriteSlow(const void* pBuf, unsigned int n);
    unsigned int ReadSlow(void* pBuf, unsigned int n);
    // Hands the buffered bytes of a storing archive to the file.
    void FlushBuffer();
    // Makes n (at most kBufferSize) unread bytes lie together in the buffer
    // and returns the first; throws "end of file" when the file ends first.
    const char* Contiguous(unsigned int n);
    // Puts the file of a loading archive back at the read position.
    void SeekBack();
    void mfn_v_HandOver() noexcept override;
    void mfn_v_ForgetFile() noexcept override;
    // Ends the registration with the file, when it is this archive's.
    void Unregister();
    bool NoFile(int iLine) const;

    unsigned int m_nMode;
    CKFile* m_pFile;
    std::unique_ptr<char[]> m_pBuf;
    char* m_pCur = nullptr;  // next byte to read or write
    char* m_pReadEnd = nullptr;  // end of the bytes read ahead; buffer start when storing
    char* m_pWriteEnd = nullptr;  // end of the buffer; buffer start when loading
    long long m_i64FilePos = 0;  // loading: file offset of m_pReadEnd
    mutable long long m_i64FileSize = -2;  // loading: -2 not asked yet, -1 unknown
};
