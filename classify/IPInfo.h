// CIPInfo: the IP-to-location database in memory, read from "raruvo.ex"
// beside the program: IPv4 ranges ascending by start, each pointing to a
// city record (country, state, city) and to provider and domain names in a
// string table.
//
// The file, all numbers little-endian 32-bit:
//   magic 0x44495049 ("IPID"), version (0x10000),
//   N, N range records (start, end, city, provider, domain),
//   M, M city records (country, state, city),
//   K, K strings (byte count L, L bytes; the text ends at the first NUL),
//   and an optional trailing word when exactly 4 bytes remain.
// String indexes count from 0 in file order; 0xFFFFFFFF means none.
//
// After a load the tables hold the file's records followed by 243 entries
// of their own, one per country c: range N+c (start 0, end 0, city M+c, no
// provider or domain) and city M+c (country c, no state or city). The range
// of country 0 is the answer for a host that cannot be placed.
//
// Lookups allocate nothing (a host name's last label is at most a short
// in-place string) and never return null: with no database loaded every host
// gets one shared "unknown" record (country 0, no domain). Returned records
// stay valid until the next load or reset.
//
// The file's range records are used where they lie: the file is mapped
// read-only (its pages come from the page cache, with nothing copied or
// zeroed), and only when it cannot be mapped is it read into memory. The
// cities and strings are copied. Every lookup of a city or string checks its
// index against the copied table, so no range record can lead a lookup
// outside the tables.
#pragma once

#include <cstdint>
#include <string>

#include "base/KVector.h"
#include "classify/KavroCountry.h"
#include "classify/IPRangeIndex.h"

class CProgressCallbackData;

// One address range; 20 bytes, the file's layout.
struct CIPRangeData {
    uint32_t m_dwStart;  // first address, host order (a.b.c.d = a<<24 | ...)
    uint32_t m_dwEnd;  // last address; the lookups never consult it
    uint32_t m_dwCity;  // index into the city table
    uint32_t m_dwProvider;  // string index of the provider, or kNoString
    uint32_t m_dwDomain;  // string index of the domain, or kNoString
};
static_assert(sizeof(CIPRangeData) == 20, "range records are read straight from the file");

// One city; 12 bytes, the file's layout.
struct CCityData {
    uint32_t m_dwCountry;  // ECountryID, 0..242
    uint32_t m_dwState;  // string index, or kNoString
    uint32_t m_dwCity;  // string index, or kNoString
};
static_assert(sizeof(CCityData) == 12, "city records are read straight from the file");

// Name of the database file in the program directory.
extern const char* const g_pcszIPInfoFileName;

class CIPInfo {
public:
    static constexpr uint32_t kMagic = 0x44495049;
    static constexpr uint32_t kVersion = 0x10000;
    static constexpr uint32_t kNoString = 0xFFFFFFFF;
    // Longest string the loader accepts (the read cache less its NUL).
    static constexpr uint32_t kMaxStringLen = 1024 * 1024 + 16 * 1024;

    CIPInfo() = default;
    ~CIPInfo() { mfn_v_Reset(); }
    CIPInfo(const CIPInfo&) = delete;
    CIPInfo& operator=(const CIPInfo&) = delete;

    // Empties the three tables; the trailing word stays.
    void mfn_v_Reset();
    // True when the range table holds at least one entry.
    bool mfn_b_IsValid() const { return !m_vecCountryRange.empty(); }

    // Replaces the tables with the file's contents. False when the file does
    // not open or the progress object cancels. A damaged file (short read:
    // "failed in reading <path>"; anything else: "wrong ipinfo data format")
    // is logged and thrown as CKException. Every count and length is checked
    // against the bytes left before anything is allocated, and every index
    // against its table; after a false result or an exception the tables are
    // empty.
    bool mfn_b_Load(const char* pcszPath, CProgressCallbackData& progress);

    // Index of the last file range whose start is not above ip; -1 for an
    // empty table or an address below the first range. With no file ranges
    // (N = 0) it is 0, the appended range of country 0.
    int mfn_i_GetIPRangeIndexByIP(uint32_t ip) const;

    // The range record of a client host text: an IPv4 address, a 6to4 IPv6
    // address (its embedded IPv4 address), or a host name whose last label
    // is a two-letter country code. Ranges in "Europe" (241) or
    // "Asia/Pacific Region" (242), and anything unplaceable, give the
    // unknown record. Never null.
    const CIPRangeData* mfn_p_GetIPRangeData(const char* pcszHost) const;

    // Country of a range's city; 0 for null or the no-database record.
    ECountryID mfn_e_GetCountryID(const CIPRangeData* pRange) const;
    // Country of the range of an address (241 and 242 as they are); 0 when
    // none is found.
    ECountryID mfn_e_GetCountryID(uint32_t ip) const;
    // For the block that dwMask cuts from ip: its country when the block lies
    // in one country, the common ERegionID when its countries share a world
    // region, else 0.
    int32_t mfn_e_GetCountryID(uint32_t ip, uint32_t dwMask) const;

    // Domain text of a range, or null when it has none.
    const char* mfn_psz_GetDomainName(const CIPRangeData* pRange) const;
    // Provider text of a range, or null when it has none.
    const char* mfn_psz_GetProviderName(const CIPRangeData* pRange) const;
    // City record of a range, or null (no-database record).
    const CCityData* mfn_p_GetCityData(const CIPRangeData* pRange) const;
    // String-table entry, or null for kNoString or an index out of range.
    const char* mfn_psz_GetString(uint32_t dwIndex) const;

    // The record every unplaceable host gets (see mfn_p_GetIPRangeData).
    const CIPRangeData* mfn_p_GetUnknownRange() const;

    // The file's ranges followed by the appended country ones; 0 when empty.
    size_t mfn_n_GetRangeCount() const { return m_nFileRanges + m_vecCountryRange.size(); }
    size_t mfn_n_GetCityCount() const { return m_vecCity.size(); }
    size_t mfn_n_GetStringCount() const { return m_vecString.size(); }
    const CIPRangeData& mfn_x_GetRange(size_t i) const {
        return i < m_nFileRanges ? m_pFileRange[i] : m_vecCountryRange[i - m_nFileRanges];
    }
    uint32_t mfn_dw_GetTrailingWord() const { return m_dwTrailing; }

private:
    // Number of range records that came from the file.
    int FileRangeCount() const { return static_cast<int>(m_nFileRanges); }
    ECountryID CountryOfRange(size_t i) const;

    kvector<std::string> m_vecString;
    // The file's ranges: in the mapping (or the read copy) of the file.
    const CIPRangeData* m_pFileRange = nullptr;
    size_t m_nFileRanges = 0;
    // The appended range of each country; empty while nothing is loaded.
    kvector<CIPRangeData> m_vecCountryRange;
    kvector<CCityData> m_vecCity;
    // The file's bytes: a read-only mapping of m_nMapSize bytes, or, when the
    // file could not be mapped, a copy read into m_vecFileCopy.
    void* m_pMap = nullptr;
    size_t m_nMapSize = 0;
    kvector<unsigned char> m_vecFileCopy;
    // Over the file ranges; rebuilt by every load, emptied by mfn_v_Reset.
    CIPRangeIndex m_RangeIndex;
    uint32_t m_dwTrailing = 0;
};

// The data manager's load and release of the location database; its
// mfn_b_InitIPInfoData and mfn_v_ReleaseIPInfoData call these.
//
// Init: empties the database, builds the four country maps
// (CCountryMaps::X().mfn_v_BuildAll) and loads sProgramDir (ending with '/')
// + "raruvo.ex". A false load writes the debug line of unit
// "LogDataManager" and returns false (the run goes on without location data:
// every host is "Unknown"); a damaged file's CKException passes through.
bool fn_b_InitIPInfoData(CIPInfo& info, const std::string& sProgramDir, CProgressCallbackData& progress);
void fn_v_ReleaseIPInfoData(CIPInfo& info);
