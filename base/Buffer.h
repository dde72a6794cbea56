// Owners of one heap block each. A new size always means a fresh,
// uninitialised block: contents are never carried over.
#pragma once

// The general byte buffer (file read cache, reader buffers, scratch space).
class CBuffer {
public:
    CBuffer() = default;
    virtual ~CBuffer();
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;

    int mfn_i_GetBufferSize() const { return m_iSize; }
    unsigned char* pch() const { return m_pData; }
    operator unsigned char*() const { return m_pData; }
    operator char*() const { return reinterpret_cast<char*>(m_pData); }
    operator void*() const { return m_pData; }

    // Frees the block; for n > 0 allocates n uncleared bytes (std::bad_alloc
    // propagates and leaves the buffer empty). n <= 0 leaves it empty and
    // writes a debug line.
    void mfn_v_SetBufferSize(int n);
    // Keeps block and contents when n fits; otherwise as mfn_v_SetBufferSize.
    void mfn_v_SetGrowSize(int n);
    void mfn_v_ReleaseBuffer();

private:
    unsigned char* m_pData = nullptr;
    int m_iSize = 0;
};

// Scratch block of the archive member reader.
class CMemBuffer {
public:
    CMemBuffer() = default;
    ~CMemBuffer();
    CMemBuffer(const CMemBuffer&) = delete;
    CMemBuffer& operator=(const CMemBuffer&) = delete;

    // Frees the old block and returns n fresh uncleared bytes, or null for
    // n <= 0 or when the allocation fails (never throws).
    char* GetBufferSetLength(int n);
    void mfn_v_Release();

private:
    char* m_pData = nullptr;
};
