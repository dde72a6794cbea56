// CGZipFile: a gzip-compressed file seen as an archive of one member (handle
// 0) named after the file without its ".gz". zlib passes data that is not
// gzip-compressed through unchanged, so such a file reads as it is. The
// member's size is unknown in advance (-1). Damaged or truncated compressed
// data ends the member with an error line and -1 from mfn_i_Read.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

#include "loginput/CompressedFile.h"
#include "loginput/GzReadAhead.h"

class CGZipFile : public CCompressedFile {
public:
    CGZipFile() = default;
    ~CGZipFile() override;

    bool mfn_b_OpenCompressedFile(const std::string& sPath) override;
    void mfn_v_CloseCompressedFile() override;
    int mfn_h_GetFirstFileHandle() override { return m_gz ? 0 : -1; }
    int mfn_h_GetNextFile(int) override { return -1; }
    int mfn_h_GetHandleByPathName(const std::string& sName) override;
    bool mfn_b_IsOpened(int hFile) override;
    int mfn_h_IsOpened(const std::string& sName) override;
    int mfn_h_Open(const std::string& sName) override { return mfn_h_GetHandleByPathName(sName); }
    bool mfn_b_OpenByHandle(int hFile) override { return mfn_b_IsOpened(hFile); }
    // Rewinds the stream, whatever the handle.
    bool mfn_b_Close(int hFile) override;
    int mfn_i_Read(int hFile, void* pBuf, unsigned int uCount) override;
    int64_t mfn_i64_Tell(int hFile) override;
    int64_t mfn_i64_GetUnCompressedLength(int) override { return -1; }
    bool mfn_b_Init() override;
    bool mfn_b_IsValid() override { return m_gz != nullptr; }
    int mfn_h_FirstFindDirFile(const std::string&, bool) override { return -1; }
    int mfn_h_NextFindDirFile(int hFile, const std::string&, bool) override { return hFile == -1 ? 0 : -1; }
    bool mfn_b_IsHaveSubFolder(const std::string&, bool&) override { return false; }
    bool mfn_b_GetFileAtrri(int hFile, unsigned int& dwAttr) override;
    bool mfn_b_GetFileInfo(int hFile, sCompressedFileInfo& info) override;
    bool mfn_b_GetFileName(int hFile, std::string& sName) override;

    // Last path component ("/" or ":" separate) less a final ".gz" (any case)
    // when the component is at least 4 characters long.
    static std::string mfn_v_GetGZippedFileName(const std::string& sPath);

private:
    bool mfn_b_Member(int hFile, int iLine);

    gzFile m_gz = nullptr;
    std::string m_sMemberName;
    // Inflates ahead of the reads from the first read on; stopped before
    // the stream is rewound or closed.
    CGzReadAhead m_ReadAhead;
};
