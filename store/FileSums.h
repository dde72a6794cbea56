// "sums.dat", the checksum list of a data folder: the size and the 64-bit
// stripe hash (base/StripeHash64.h) of every file a save point wrote, so
// that a damaged file is found when it is read instead of giving other
// figures. The files keep their own layouts; the list is written in the
// same save point as the files it names, through the journal, so that both
// change together. A file the list does not name (the folder was written
// before the list existed, or the file was never written since) is read
// unchecked, as before.
//
// Layout (little-endian): version word 0x10000, entry count (uint32), per
// entry the file name (uint32 length, bytes), its size (int64) and hash
// (uint64), in name order; then the stripe hash of every byte before it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct SFileSum {
    int64_t i64Size = 0;
    uint64_t u64Hash = 0;
    bool operator==(const SFileSum&) const = default;
};

class CStoredFileSums {
public:
    static constexpr const char* kName = "sums.dat";

    // Reads the list at sPath. True with an empty list when there is no such
    // file; false, with the reason in sWhy and the list empty, when it cannot
    // be read or is damaged (its own hash, its end or a name).
    bool mfn_b_Load(const std::string& sPath, std::string& sWhy);
    // The bytes of the list as stored.
    std::string mfn_s_Bytes() const;

    // The entry of a file name (no folder); null when the list does not
    // name it.
    const SFileSum* mfn_p_Find(const std::string& sName) const;
    void mfn_v_Set(const std::string& sName, const SFileSum& sum) { m_mapSum[sName] = sum; }
    void mfn_v_Erase(const std::string& sName) { m_mapSum.erase(sName); }
    bool mfn_b_IsEmpty() const { return m_mapSum.empty(); }
    bool operator==(const CStoredFileSums&) const = default;

    // The size and hash of the file at sPath, read once in large pieces.
    // False when it cannot be opened or read.
    static bool fn_b_SumFile(const std::string& sPath, SFileSum& sum);
    // The size and hash of bytes held in memory.
    static SFileSum fn_x_SumBytes(const std::string& sBytes);
    // Reads the whole file at sPath into sBytes when it holds at most nMax
    // bytes. 0 on success; otherwise the errno (ENOENT: no such file), or
    // EFBIG when it is larger, and sBytes empty. sBytes may be a buffer
    // reused from file to file: its capacity is kept.
    static int fn_i_ReadWhole(const std::string& sPath, std::string& sBytes, int64_t nMax);
    // As mfn_b_Matches for the bytes of the file sName, read whole.
    bool mfn_b_BytesMatch(const std::string& sName, const std::string& sBytes, std::string& sWhy) const;
    // Whether the file at sPath is as the list says: true when the list does
    // not name sName or the file does not exist (its absence is the reader's
    // concern); otherwise its size and hash must match. The reason of a
    // mismatch goes to sWhy.
    bool mfn_b_Matches(const std::string& sPath, const std::string& sName, std::string& sWhy) const;
    // The error line's text for a stored file at sPath that does not match
    // (sWhy from mfn_b_Matches): what is wrong and what to do.
    static std::string fn_s_DamageText(const std::string& sPath, const std::string& sWhy);

private:
    std::map<std::string, SFileSum> m_mapSum;
};
