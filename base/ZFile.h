// CZFile: a self-contained read-only zip reader over a stdio stream and
// zlib's raw inflate, for archives below 4 GiB without zip64 records. It
// reads the central directory into a member list sorted by lower-cased name,
// adds the folder entries an archive leaves implicit, and reads stored or
// deflated members by handle (the index in the sorted list). Failures set
// an error code (mfn_dw_GetErrorCode, mfn_s_GetErrString) and return false
// or -1; nothing throws. Member names are never used as file-system paths.
//
// fn_b_PackFilesIntoZipFile writes local files into a new zip archive.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/Buffer.h"
#include "base/KTime.h"

enum EZFileError {
    emZFENone = 0,
    emZFEBadZipFile = 1,
    emZFEErrorFuncCall = 2,
    emZFEUnsupportedMethod = 3,
    emZFEInvalidHandle = 4,
    emZFEEndOfFile = 5,
    emZFEFileIO = 6,
    emZFEUnknown = 7,
};

struct sZipLocalHeader {
    uint32_t signature = 0;
    uint16_t version = 0, flags = 0, method = 0, time = 0, date = 0;
    uint32_t crc32 = 0, compressedSize = 0, uncompressedSize = 0;
    uint16_t nameLength = 0, extraLength = 0;
};

struct sZipCentralHeader {
    uint32_t signature = 0;
    uint16_t versionMadeBy = 0, version = 0, flags = 0, method = 0, time = 0, date = 0;
    uint32_t crc32 = 0, compressedSize = 0, uncompressedSize = 0;
    uint16_t nameLength = 0, extraLength = 0, commentLength = 0, diskStart = 0, internalAttr = 0;
    uint32_t externalAttr = 0, localHeaderOffset = 0;
};

struct sZipEndRecord {
    uint32_t signature = 0;
    uint16_t disk = 0, centralDirDisk = 0, entriesOnDisk = 0, entriesTotal = 0;
    uint32_t centralDirSize = 0, centralDirOffset = 0;
    uint16_t commentLength = 0;
};

class CZipFileItem {
public:
    CZipFileItem() = default;
    virtual ~CZipFileItem();
    CZipFileItem(const CZipFileItem&) = delete;
    CZipFileItem& operator=(const CZipFileItem&) = delete;

    std::string m_sName;  // lower-cased; a folder's name ends with "/"
    sZipLocalHeader m_Local;
    sZipCentralHeader m_Central;
    z_stream* m_pInflate = nullptr;  // non-null while the member is open
    CBuffer m_InBuf;
    uint32_t m_dwDataOffset = 0;
    uint32_t m_dwConsumed = 0;  // compressed bytes taken from the archive
    uint32_t m_dwPos = 0;  // uncompressed bytes delivered
    uint32_t m_dwFlags = 0;  // bit 0: folder entry

    void mfn_v_EndInflate();
};

class CZFile {
public:
    // Longest member name read (bytes); longer names make the archive bad.
    static constexpr int kMaxNameLen = 4095;

    CZFile() = default;
    virtual ~CZFile();
    CZFile(const CZFile&) = delete;
    CZFile& operator=(const CZFile&) = delete;

    bool mfn_b_InitZipFile(const std::string& sPath);
    void mfn_v_CloseZipFile();
    bool mfn_b_OpenZFile(const std::string& sPath);
    bool mfn_b_IsValid() const { return m_pFile != nullptr; }
    unsigned int mfn_dw_GetErrorCode() const { return m_dwError; }
    void mfn_v_PrepareErrorCode() { m_dwError = emZFENone; }
    std::string mfn_s_GetErrString() const;
    void mfn_v_SortFileItem();
    bool mfn_b_ExtractZFileToDir(const std::string&) { return true; }
    int mfn_n_GetCount() const { return static_cast<int>(m_vItems.size()); }

    bool mfn_b_OpenByHandle(int hFile);
    bool mfn_b_Read(int hFile, void* pBuf, int iSize, int& iRead);
    void mfn_v_Close(int hFile);
    bool mfn_b_Eof(int hFile);
    int64_t mfn_i64_Tell(int hFile);
    int64_t mfn_i64_GetUnCompressedLength(int hFile);
    int mfn_i_GetFileSize(int hFile);
    int mfn_i_GetFileSize(const std::string& sName) {
        return mfn_i_GetFileSize(mfn_i_GetFileItemIndexByFileName(sName));
    }
    // 1 stored, 0 deflated, 2 invalid handle.
    int mfn_i_IsCompressed(int hFile);
    int mfn_i_IsCompressed(const std::string& sName) {
        return mfn_i_IsCompressed(mfn_i_GetFileItemIndexByFileName(sName));
    }
    bool mfn_b_IsOpened(int hFile);
    bool mfn_b_GetFileAtrri(int hFile, unsigned int& dwAttr);
    bool mfn_b_GetFileName(int hFile, std::string& sName);
    CZipFileItem* mfn_p_GetZipFileItemPointer(int hFile);

    int mfn_i_GetFileItemIndexByFileName(const std::string& sName) const;
    int mfn_h_GetHandleByPathName(const std::string& sName) const { return mfn_i_GetFileItemIndexByFileName(sName); }
    int mfn_b_Open(const std::string& sName);
    int mfn_h_IsOpened(const std::string& sName);

    int mfn_h_FirstFile();
    int mfn_h_NextFile(int hFile);
    int mfn_h_FirstFindDirFile(const std::string& sFolder, bool bAll);
    int mfn_h_NextFindDirFile(int hFile, const std::string& sFolder, bool bAll);
    bool mfn_b_IsHaveSubFolder(const std::string& sFolder, bool& bHas);

private:
    bool mfn_b_LoadZipFileInfo();
    int64_t mfn_i_SearchCentralDirPos();
    bool mfn_b_CheckDirectory();
    bool mfn_b_ReadAt(uint64_t uPos, void* pBuf, size_t n);
    bool mfn_b_Valid(int hFile) const { return hFile >= 0 && hFile < mfn_n_GetCount(); }
    bool mfn_b_Fail(unsigned int dwCode, int iLine, const char* pcszMsg = nullptr);

    std::string m_sPath;
    FILE* m_pFile = nullptr;
    uint32_t m_dwLength = 0;
    int64_t m_iPrefixLength = 0;
    std::vector<std::unique_ptr<CZipFileItem>> m_vItems;
    sZipEndRecord m_End;
    int64_t m_iEndPos = 0;
    unsigned int m_dwError = emZFENone;
    bool m_bLoaded = false;
};

// Last component of a path ("/" and ":" separate).
const char* fn_p_PathFindFileName(const char* pcszPath);
// Parent folder of a member name with its trailing "/"; "" at the top level.
void fn_v_GetZDirFromZFileName(const std::string& sName, std::string& sDir);
// Creates the folder part of a file path; true when there is none.
bool fn_b_CreateDirectoryByFileName(const std::string& sPath);
void fn_v_CheckDirName(std::string& sDir);
int fn_i_FindStringInSortedStringaArray(const std::vector<std::string>& v, const std::string& s);
bool fn_b_CheckSubStrIsExistStrArray(const std::vector<std::string>& v, const std::string& s);
void fn_v_CheckSubStrInStrArray(std::vector<std::string>& v, const std::string& s);
// Byte order of the names, the shorter first on a common prefix.
int fn_i_CompareZFileItem(const CZipFileItem& a, const CZipFileItem& b);
CKTime fn_x_DosTime2TimeT(uint16_t wTime, uint16_t wDate);
uint32_t fn_ul_ConvertTimeToDosTime(const CKTime& t);

// Packs the files (each under its last path component) into a new archive,
// deflated at level 9 with the files' modification times. On any failure the
// archive is removed and false returned.
bool fn_b_PackFilesIntoZipFile(const std::string& sZipPath, const std::vector<std::string>& vFiles);
