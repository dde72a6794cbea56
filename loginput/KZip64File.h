// CKZip64File: the handler of zip archives over CZipArchive. A member handle
// is the entry's index in the central directory; one member is open at a
// time. Names are found without regard to case. Damaged or unsupported
// entries (encrypted, unknown methods) give an error line; a read that meets
// damaged data returns -1, after the bytes decoded before it.
#pragma once

#include <cstdint>
#include <string>

#include "loginput/CompressedFile.h"
#include "loginput/ZipArchive.h"

class CKZip64File : public CCompressedFile {
public:
    CKZip64File() = default;
    ~CKZip64File() override;

    // Does not check for an open archive: callers close the handler first.
    bool mfn_b_OpenCompressedFile(const std::string& sPath) override;
    void mfn_v_CloseCompressedFile() override;
    int mfn_h_GetFirstFileHandle() override { return mfn_h_NextNonDir(0); }
    int mfn_h_GetNextFile(int hFile) override { return hFile < -1 ? -1 : mfn_h_NextNonDir(hFile + 1); }
    int mfn_h_GetHandleByPathName(const std::string& sName) override;
    bool mfn_b_IsOpened(int hFile) override { return m_pCurEntry && m_hCurFile == hFile; }
    int mfn_h_IsOpened(const std::string& sName) override;
    int mfn_h_Open(const std::string& sName) override;
    // An open member is switched for the new one (logged).
    bool mfn_b_OpenByHandle(int hFile) override;
    bool mfn_b_Close(int hFile) override;
    int mfn_i_Read(int hFile, void* pBuf, unsigned int uCount) override;
    int64_t mfn_i64_Tell(int) override { return m_i64ReadBytes; }
    // The open member's size; 0 when none is open.
    int64_t mfn_i64_GetUnCompressedLength(int hFile) override;
    bool mfn_b_Init() override;
    bool mfn_b_IsValid() override { return !m_Archive.IsClosed(); }
    int mfn_h_FirstFindDirFile(const std::string& sFolder, bool bAll) override;
    int mfn_h_NextFindDirFile(int hFile, const std::string& sFolder, bool bAll) override;
    bool mfn_b_IsHaveSubFolder(const std::string& sFolder, bool& bHas) override;
    bool mfn_b_GetFileAtrri(int hFile, unsigned int& dwAttr) override;
    bool mfn_b_GetFileInfo(int hFile, sCompressedFileInfo& info) override;
    bool mfn_b_GetFileName(int hFile, std::string& sName) override;

private:
    int mfn_h_NextNonDir(int iFrom);

    CZipArchive m_Archive;
    const CZipFileHeader* m_pCurEntry = nullptr;
    int m_hCurFile = -1;
    int64_t m_i64ReadBytes = 0;
};
