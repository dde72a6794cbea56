// CTarFile: the handler of tar archives, uncompressed, gzip-compressed
// (tgz, tar.gz) or bzip2-compressed (tbz2, tbz, tar.bz, tar.bz2). Opening
// lists the members once; a member handle is its index in archive order.
// Several members may be open at once: each read repositions the stream.
//
// The listing checks every header's checksum and applies GNU long names, pax
// "path" and "size" records and the ustar prefix. It lists regular files and
// directories (attribute 16); links, devices and extension headers are not
// members. A damaged or truncated archive ends the listing with an error
// line; the members before the damage stay readable, and an archive with
// none fails to open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/KTime.h"
#include "loginput/CompressedFile.h"
#include "loginput/TarStream.h"

struct sTARFileItem {
    std::string m_sName;  // path as stored, "/" separators
    int64_t m_i64Size = 0;  // data bytes
    CKTime m_tmModify;
    unsigned int m_dwAttr = 0;  // 16 for a directory
    int64_t m_i64ReadState = -1;  // -1 while not open, else bytes read
    int64_t m_i64Pos = 0;  // bytes read since opened
    int64_t m_i64DataOffset = 0;  // first data byte in the uncompressed stream
};

class CTarFile : public CCompressedFile {
public:
    enum ETarType { emTTNone = 0, emTTBzip2 = 1 };

    CTarFile() = default;
    ~CTarFile() override;

    bool mfn_b_OpenCompressedFile(const std::string& sPath) override;
    void mfn_v_CloseCompressedFile() override;
    int mfn_h_GetFirstFileHandle() override;
    int mfn_h_GetNextFile(int hFile) override;
    int mfn_h_GetHandleByPathName(const std::string& sName) override;
    bool mfn_b_IsOpened(int hFile) override;
    int mfn_h_IsOpened(const std::string& sName) override;
    int mfn_h_Open(const std::string& sName) override;
    bool mfn_b_OpenByHandle(int hFile) override;
    bool mfn_b_Close(int hFile) override;
    int mfn_i_Read(int hFile, void* pBuf, unsigned int uCount) override;
    int64_t mfn_i64_Tell(int hFile) override;
    int64_t mfn_i64_GetUnCompressedLength(int hFile) override;
    bool mfn_b_Init() override;
    bool mfn_b_IsValid() override { return m_Stream.mfn_b_IsOpen(); }
    int mfn_h_FirstFindDirFile(const std::string& sFolder, bool bAll) override;
    int mfn_h_NextFindDirFile(int hFile, const std::string& sFolder, bool bAll) override;
    bool mfn_b_IsHaveSubFolder(const std::string& sFolder, bool& bHas) override;
    bool mfn_b_GetFileAtrri(int hFile, unsigned int& dwAttr) override;
    bool mfn_b_GetFileInfo(int hFile, sCompressedFileInfo& info) override;
    bool mfn_b_GetFileName(int hFile, std::string& sName) override;

    // The compression kind from the last extension of the path's last component.
    static ETarType mfn_e_CheckTARType(const std::string& sPath);
    const std::vector<sTARFileItem>& mfn_v_GetItems() const { return m_vItems; }

private:
    bool mfn_b_ReadFileList();
    void mfn_v_CreateSortedIndexArray();
    int mfn_i_GetFileSortedItemIndexByFileName(const std::string& sName);
    bool mfn_b_ValidHandle(int hFile) const { return hFile >= 0 && static_cast<size_t>(hFile) < m_vItems.size(); }
    bool mfn_b_Inside(const std::string& sName, const std::string& sFolder) const;

    int m_eType = emTTNone;
    CTarStream m_Stream;
    std::vector<sTARFileItem> m_vItems;
    std::vector<unsigned int> m_vSortedIndex;
};

// Reads a numeric tar header field: octal digits (leading spaces skipped,
// ended by NUL or space) or the base-256 form (first byte 0x80 or 0xff).
// False for anything else, or a value that does not fit 63 bits.
bool fn_b_ParseTarNumber(const char* pField, int iLen, int64_t& i64Value);
