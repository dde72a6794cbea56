// CZipArchive: a small read-only zip reader for the zip handler, built on
// minizip's directory parsing and raw entry reads. It lists the central
// directory once at open, finds entries by name without regard to case and
// decodes one entry at a time: stored, deflate (zlib) and bzip2 (libbz2).
// Every decoded entry is checked against its size and CRC-32 at its end.
// Encrypted entries and other methods are refused at open of the entry.
// Failures are thrown as CZipException; nothing else escapes.
// Entry names are data, never file-system paths.
#pragma once

#include <bzlib.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/KTime.h"

struct inflate_state;

class CZipException : public std::runtime_error {
public:
    explicit CZipException(const std::string& sWhat) : std::runtime_error(sWhat) {}
};

// One entry of the central directory.
class CZipFileHeader {
public:
    const std::string& GetFileName() const { return m_sFileName; }
    bool IsDirectory() const;
    // The entry's MS-DOS date and time as naive seconds (no time zone).
    CKTime GetTime() const;

    std::string m_sFileName;
    uint64_t m_uUncomprSize = 0;
    uint64_t m_uComprSize = 0;
    unsigned int m_uMethod = 0;
    unsigned int m_uFlag = 0;
    unsigned int m_uCrc32 = 0;
    unsigned int m_uExternalAttr = 0;
    unsigned int m_uYear = 1980, m_uMonth = 1, m_uDay = 1, m_uHour = 0, m_uMinute = 0, m_uSecond = 0;
    uint64_t m_uDirPos = 0;  // where minizip finds the entry again
    uint64_t m_uDirIndex = 0;
};

class CZipArchive {
public:
    static constexpr int kNotFound = -1;

    CZipArchive();
    ~CZipArchive();
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;

    // Opens the archive and reads its whole central directory. Throws on an
    // archive that cannot be opened or whose directory is damaged; an
    // archive that is already open is kept and false returned.
    bool Open(const std::string& sPath);
    // Closes the entry being read and the archive; never throws.
    void Close();
    bool IsClosed() const { return m_uf == nullptr; }

    int GetCount() const { return static_cast<int>(m_vHeaders.size()); }
    // The entry's header, or null for an index out of range.
    const CZipFileHeader* GetFileInfo(int iIndex) const;
    // Index of the entry named sName (case ignored), or kNotFound.
    int FindFile(const std::string& sName) const;

    // Starts decoding the entry; false when the index is out of range or
    // minizip cannot position on it. Throws for an encrypted entry or an
    // unsupported method. Ends the entry read before, if any.
    bool OpenFile(int iIndex);
    // Up to n decoded bytes (fewer only at the end); 0 at the end. Throws on
    // damaged data, a truncated entry or a size or CRC-32 mismatch.
    //
    // Deflate entries are decoded with ISA-L, which is two to three times
    // faster than zlib. When ISA-L finds anything wrong with the entry (or
    // the entry's size or CRC-32 does not match), zlib decodes the entry again
    // from its start, skips what was handed out and redoes the read, so that
    // what a damaged entry gives and the error it throws are zlib's.
    unsigned int ReadFile(void* pBuf, unsigned int n);
    void CloseFile();

    // Whether deflate entries opened from now on may be decoded with ISA-L
    // (they are unless a test compares them with zlib alone).
    static void mfn_v_UseIsal(bool bUse);

private:
    // OpenFile with the decoder for deflate chosen: ISA-L unless bZlib.
    bool mfn_b_OpenEntry(int iIndex, bool bZlib);
    unsigned int mfn_u_ReadDecoded(unsigned char* pOut, unsigned int n);
    unsigned int mfn_u_Decode(unsigned char* pOut, unsigned int n);
    void mfn_v_EndDecoder();
    bool mfn_b_Refill();

    void* m_uf = nullptr;  // unzFile
    std::string m_sPath;
    std::vector<CZipFileHeader> m_vHeaders;
    std::vector<int> m_vSorted;  // entry indexes by name, case ignored

    // The entry being decoded.
    const CZipFileHeader* m_pCur = nullptr;
    int m_iCur = -1;
    bool m_bInflate = false, m_bBzip2 = false;
    bool m_bIsal = false;  // the deflate decoder is ISA-L's, not m_z
    std::unique_ptr<inflate_state> m_pIsal;
    z_stream m_z{};
    bz_stream m_bz{};
    std::vector<unsigned char> m_vIn;
    unsigned int m_uInLen = 0, m_uInPos = 0;
    bool m_bInEnd = false;  // minizip delivered the last raw byte
    bool m_bStreamEnd = false;  // the decoder reached its end
    uint64_t m_uOut = 0;
    unsigned long m_uCrc = 0;
};
