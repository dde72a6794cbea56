// CCompressedFile: the abstract archive handler. A handler opens one archive
// at a time, lists its members and opens, reads and closes them through
// integer member handles (-1 means none or failure). What a handle is belongs
// to the handler: the tar handler uses the member's index in archive order,
// the zip handler the entry's index in the central directory, the gzip
// handler the constant 0 for its single member.
//
// Member names are texts from inside the archive: they are looked up and
// reported, never used as file-system paths. Sizes and positions are 64-bit.
// No operation throws; failures return false, -1 or 0 after a debug-mode
// run-log line (and damaged archive data is reported in every mode).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/KTime.h"

// One member as a handler describes it.
struct sCompressedFileInfo {
    std::string m_sFileName;  // path inside the archive, as the handler reports it
    int64_t m_i64UnCompressedSize = -1;  // bytes; -1 when the handler cannot tell
    CKTime m_tmLastModified;  // naive seconds
};

// Attribute word of a directory member.
constexpr unsigned int kCompressedFileAttrDirectory = 16;

class CCompressedFile {
public:
    CCompressedFile() = default;
    virtual ~CCompressedFile() = default;
    CCompressedFile(const CCompressedFile&) = delete;
    CCompressedFile& operator=(const CCompressedFile&) = delete;

    // True when the whole path, lower-cased, ends with "." and one of the
    // extensions, and the extension is shorter than the path.
    virtual bool mfn_b_IsExtMatched(const std::string& sPath);

    virtual bool mfn_b_OpenCompressedFile(const std::string& sPath) = 0;
    // Harmless when nothing is open.
    virtual void mfn_v_CloseCompressedFile() = 0;
    // First / next member that is not a directory, in archive order; -1 at the end.
    virtual int mfn_h_GetFirstFileHandle() = 0;
    virtual int mfn_h_GetNextFile(int hFile) = 0;
    // The named member (without opening it), or -1.
    virtual int mfn_h_GetHandleByPathName(const std::string& sName) = 0;
    virtual bool mfn_b_IsOpened(int hFile) = 0;
    virtual int mfn_h_IsOpened(const std::string& sName) = 0;
    // Finds and opens the named member; its handle or -1.
    virtual int mfn_h_Open(const std::string& sName) = 0;
    // Opens the member for reading from its first byte.
    virtual bool mfn_b_OpenByHandle(int hFile) = 0;
    virtual bool mfn_b_Close(int hFile) = 0;
    // Up to uCount bytes at the member's position: the count read, 0 at the
    // end, -1 on error (damaged data included).
    virtual int mfn_i_Read(int hFile, void* pBuf, unsigned int uCount) = 0;
    // Bytes of the member read since it was opened.
    virtual int64_t mfn_i64_Tell(int hFile) = 0;
    // Uncompressed size; -1 when the handler cannot tell.
    virtual int64_t mfn_i64_GetUnCompressedLength(int hFile) = 0;
    // Fills the extension list; sets the flag word to 1 and the block size to 65536.
    virtual bool mfn_b_Init() { return true; }
    // Whether an archive is open.
    virtual bool mfn_b_IsValid() = 0;
    // Walk of the members inside a folder of the archive (no caller in a run).
    virtual int mfn_h_FirstFindDirFile(const std::string& sFolder, bool bAll) = 0;
    virtual int mfn_h_NextFindDirFile(int hFile, const std::string& sFolder, bool bAll) = 0;
    virtual bool mfn_b_IsHaveSubFolder(const std::string& sFolder, bool& bHas) = 0;
    virtual bool mfn_b_GetFileAtrri(int hFile, unsigned int& dwAttr) = 0;
    virtual bool mfn_b_GetFileInfo(int hFile, sCompressedFileInfo& info) = 0;
    virtual bool mfn_b_GetFileName(int hFile, std::string& sName) = 0;

    // mfn_b_IsValid() and the stored archive path equals sPath exactly.
    bool mfn_b_IsOpenedCompressedFile(const std::string& sPath);
    // stat of the stored archive path into the modification time and size.
    bool mfn_b_GetLastModTimeandSize();
    void mfn_v_GetDefExtData(std::vector<std::string>& vExt) const { vExt = m_vDefExt; }
    unsigned int mfn_dw_GetFlags() const { return m_dwFlags; }
    int mfn_i_GetRecommendBlockSize() const { return m_iRecommendBlockSize; }

protected:
    std::string m_sCompressedFilePath;
    unsigned int m_dwFlags = 0;
    int m_iRecommendBlockSize = 0;
    std::vector<std::string> m_vDefExt;
    CKTime m_tmLastModified;
    int64_t m_i64Size = 0;
};
