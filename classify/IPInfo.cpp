/*
 * Loads an IP range database from one file and answers which range, country, city and names belong
 * to a host or address. The load walks the file once through a bounds-checked reader, validates
 * every table index, and only then hands the tables to the object. Range records are not copied:
 * they stay in the mapped file or its memory copy, which the object must keep as long as it uses
 * them. A lookup finds a range by its start address, then goes from range to city and from city to
 * country. Country entries built during the load serve host names and unknown hosts.
 */
#include "classify/IPInfo.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "app/ProgressCallbackData.h"
#include "base/KException.h"
#include "app/EventLogManager.h"
#include "classify/IPAddr.h"

namespace {
constexpr const char* kUnit = "IPInfo";
}  // namespace

const char* const g_pcszIPInfoFileName = "raruvo.ex";

namespace {

// Ranges are read straight into the table in blocks of this many records.
constexpr int kRangeBlock = 131072;
// Cities and strings report progress every this many records.
constexpr int kReportEvery = 1000;

// What every host gets while no database is loaded: no city, no names.
const CIPRangeData gs_NoDatabaseRange = {0, 0, CIPInfo::kNoString, CIPInfo::kNoString, CIPInfo::kNoString};

#define KVSA_IPINFO_BAD_FORMAT() KVSA_THROW_ERROR("wrong ipinfo data format")

// Reads from the file's bytes and keeps count of the offset and the bytes
// left, so every count can be checked against what the file can still hold.
class CLoadReader {
public:
    // Only pointers are kept, so the bytes and the path must outlive the reader.
    CLoadReader(const unsigned char* pBytes, size_t nSize, const char* pcszPath)
        : m_pBytes(pBytes), m_pcszPath(pcszPath), m_i64Size(static_cast<int64_t>(nSize)) {}

    int64_t Offset() const { return m_i64Offset; }
    int64_t Left() const { return m_i64Size - m_i64Offset; }

    // The next n bytes, passed over; a short file throws.
    const unsigned char* Take(size_t n, int iLine) {
        // Left() cannot be negative, as the offset moves only after this check; the unsigned
        // comparison is therefore exact even for a huge n.
        if (static_cast<uint64_t>(n) > static_cast<uint64_t>(Left()))
            fn_v_LogErrorAndThrow(kUnit, iLine, fn_s_Format("failed in reading %s", m_pcszPath));
        const unsigned char* p = m_pBytes + m_i64Offset;
        m_i64Offset += static_cast<int64_t>(n);
        return p;
    }
    void Bytes(void* p, size_t n, int iLine) {
        const unsigned char* pFrom = Take(n, iLine);
        if (n) std::memcpy(p, pFrom, n);
    }
    uint32_t U32(int iLine) {
        // Copied out because a number that follows strings of arbitrary length may lie at an
        // unaligned offset. The bytes are taken in the machine's own order.
        uint32_t v = 0;
        Bytes(&v, sizeof(v), iLine);
        return v;
    }
    // A signed count of records of iRecSize bytes that the rest of the file
    // must be able to hold.
    int32_t Count(size_t iRecSize, int iLine) {
        const int32_t n = static_cast<int32_t>(U32(iLine));
        // The product is formed in 64 bits, so a large count cannot wrap around. Checking it here
        // also keeps a bad count from causing a huge allocation before the first record is read.
        if (n < 0 || static_cast<int64_t>(n) * static_cast<int64_t>(iRecSize) > Left()) KVSA_IPINFO_BAD_FORMAT();
        return n;
    }

private:
    const unsigned char* m_pBytes;
    const char* m_pcszPath;
    int64_t m_i64Size;
    int64_t m_i64Offset = 0;
};

// Position report and cancel test; true when the load must stop.
bool Canceled(CProgressCallbackData& progress, const CLoadReader& r) {
    progress.mfn_v_SetPos(r.Offset());
    return progress.mfn_b_IsCanceled();
}

inline bool ValidString(uint32_t dw, size_t nStrings) { return dw == CIPInfo::kNoString || dw < nStrings; }

}  // namespace

// Swapping with an empty temporary gives the memory back, which clear() need not do. Every record
// or string pointer handed out earlier is invalid afterwards.
void CIPInfo::mfn_v_Reset() {
    kvector<std::string>().swap(m_vecString);
    // This points into the mapping or the file copy, so it is dropped along with them.
    m_pFileRange = nullptr;
    m_nFileRanges = 0;
    kvector<CIPRangeData>().swap(m_vecCountryRange);
    kvector<CCityData>().swap(m_vecCity);
    m_RangeIndex.mfn_v_Reset();
    if (m_pMap) munmap(m_pMap, m_nMapSize);
    m_pMap = nullptr;
    m_nMapSize = 0;
    kvector<unsigned char>().swap(m_vecFileCopy);
}

// Returns false when the file cannot be opened or the user cancels, and throws on malformed data.
// The old database is released first, so after either outcome the object is empty and lookups
// report unknown.
bool CIPInfo::mfn_b_Load(const char* pcszPath, CProgressCallbackData& progress) {
    mfn_v_Reset();
    if (!pcszPath) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    const int fd = open(pcszPath, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < 0) {
        if (fd >= 0) close(fd);
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    // The bytes are read from a private read-only mapping, its pages set up
    // at once (they are all read below); a file that cannot be mapped is
    // read into memory instead.
    const size_t nSize = static_cast<size_t>(st.st_size);
    // A mapping of length 0 is an error, so an empty file goes the copy way and fails at the first
    // read from it.
    void* pMap = nSize ? mmap(nullptr, nSize, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0) : MAP_FAILED;
    kvector<unsigned char> vecCopy;
    const unsigned char* pBytes = nullptr;
    size_t nBytes = 0;
    if (pMap != MAP_FAILED) {
        pBytes = static_cast<const unsigned char*>(pMap);
        nBytes = nSize;
    } else {
        // Null tells both the guard and mfn_v_Reset that there is nothing to unmap.
        pMap = nullptr;
        vecCopy.resize(nSize);
        size_t nRead = 0;
        // One read may deliver less than was asked for. If the file ends early, nBytes holds what
        // really arrived and the reader's bounds follow it.
        while (nRead < nSize) {
            const ssize_t r = read(fd, vecCopy.data() + nRead, nSize - nRead);
            if (r <= 0) break;
            nRead += static_cast<size_t>(r);
        }
        pBytes = vecCopy.data();
        nBytes = nRead;
    }
    // A mapping stays valid after its descriptor is closed.
    close(fd);
    // The mapping is let go on every way out unless the tables keep it.
    struct CMapGuard {
        void* p;
        size_t n;
        ~CMapGuard() {
            if (p) munmap(p, n);
        }
    } mapGuard{pMap, nSize};

    progress.mfn_v_SetRange64(0, static_cast<int64_t>(nSize));
    CLoadReader r(pBytes, nBytes, pcszPath);

    if (r.U32(__LINE__) != kMagic) KVSA_IPINFO_BAD_FORMAT();
    // Another version is only noted; the data is still read with the same layout and has to pass
    // the same checks.
    if (r.U32(__LINE__) != kVersion) KVSA_DEBUG_NOTICE("different ipinfo data version");

    // Everything is checked before the object takes it, so no failure leaves
    // a partial database.
    kvector<CIPRangeData> vecCountryRange;
    kvector<CCityData> vecCity;
    kvector<std::string> vecString;

    const int32_t n = r.Count(sizeof(CIPRangeData), __LINE__);
    const CIPRangeData* pRange = nullptr;
    // The blocks serve only progress and cancelling: Take moves on without copying, and
    // consecutive blocks adjoin in memory. With 300000 ranges they hold 131072, 131072 and 37856
    // records.
    for (int32_t i = 0; i < n; i += kRangeBlock) {
        if (Canceled(progress, r)) return false;
        const int32_t nBlock = n - i < kRangeBlock ? n - i : kRangeBlock;
        const unsigned char* p = r.Take(sizeof(CIPRangeData) * static_cast<size_t>(nBlock), __LINE__);
        // The first record lies at offset 12, after three 4-byte words. The file is used directly
        // as an array, so the layout of CIPRangeData must equal the stored one.
        if (i == 0) pRange = reinterpret_cast<const CIPRangeData*>(p);
    }
    // The binary search relies on ascending starts; equal neighbours are accepted.
    for (int32_t i = 1; i < n; ++i)
        if (pRange[i].m_dwStart < pRange[i - 1].m_dwStart) KVSA_IPINFO_BAD_FORMAT();

    const int32_t m = r.Count(sizeof(CCityData), __LINE__);
    // Room for one extra city per country, placed behind the m cities of the file.
    vecCity.resize(static_cast<size_t>(m) + kCountryCount);
    for (int32_t i = 0; i < m; i += kReportEvery) {
        if (Canceled(progress, r)) return false;
        const int32_t nBlock = m - i < kReportEvery ? m - i : kReportEvery;
        r.Bytes(&vecCity[static_cast<size_t>(i)], sizeof(CCityData) * static_cast<size_t>(nBlock), __LINE__);
    }
    vecCountryRange.resize(kCountryCount);
    for (int c = 0; c < kCountryCount; ++c) {
        // Links each country entry to its own nameless city, so it resolves like a file range:
        // with m = 1000, country 5 uses city 1005.
        vecCountryRange[static_cast<size_t>(c)] = {0, 0, static_cast<uint32_t>(m + c), kNoString, kNoString};
        vecCity[static_cast<size_t>(m) + c] = {static_cast<uint32_t>(c), kNoString, kNoString};
    }

    // Each string takes at least its 4-byte length.
    const int32_t k = r.Count(4, __LINE__);
    vecString.resize(static_cast<size_t>(k));
    for (int32_t i = 0; i < k; ++i) {
        if (i % kReportEvery == 0 && Canceled(progress, r)) return false;
        const uint32_t len = r.U32(__LINE__);
        if (len > kMaxStringLen || static_cast<int64_t>(len) > r.Left()) KVSA_IPINFO_BAD_FORMAT();
        const char* p = reinterpret_cast<const char*>(r.Take(len, __LINE__));
        // The text ends at the first zero byte within len, so a stored terminator or padding does
        // not become part of the string.
        vecString[static_cast<size_t>(i)].assign(p, strnlen(p, len));
    }
    // Without exactly four bytes left over, the object keeps the value it had.
    uint32_t dwTrailing = m_dwTrailing;
    if (r.Left() == 4) dwTrailing = r.U32(__LINE__);

    // The lookups index the tables with these without further checks.
    const size_t nStrings = vecString.size();
    for (int32_t i = 0; i < n; ++i) {
        const CIPRangeData& rd = pRange[i];
        // The limit is m, not the size of vecCity: file ranges may refer to file cities only,
        // never to the country entries added behind them.
        if (rd.m_dwCity >= static_cast<uint32_t>(m) || !ValidString(rd.m_dwProvider, nStrings) ||
            !ValidString(rd.m_dwDomain, nStrings))
            KVSA_IPINFO_BAD_FORMAT();
    }
    for (int32_t i = 0; i < m; ++i) {
        const CCityData& cd = vecCity[static_cast<size_t>(i)];
        if (cd.m_dwCountry >= static_cast<uint32_t>(kCountryCount) || !ValidString(cd.m_dwState, nStrings) ||
            !ValidString(cd.m_dwCity, nStrings))
            KVSA_IPINFO_BAD_FORMAT();
    }

    // Nothing below rejects the file any more, so ownership moves now. pRange points into the
    // mapping or into vecCopy, and whichever holds the records must go to the object with it.
    m_pMap = pMap;
    m_nMapSize = nSize;
    // Disarms the guard; otherwise the mapping would be released on return while m_pFileRange
    // still points into it.
    mapGuard.p = nullptr;
    m_vecFileCopy.swap(vecCopy);
    m_pFileRange = n > 0 ? pRange : nullptr;
    m_nFileRanges = static_cast<size_t>(n);
    m_vecCountryRange.swap(vecCountryRange);
    m_vecCity.swap(vecCity);
    m_vecString.swap(vecString);
    m_dwTrailing = dwTrailing;
    // Built last, since it needs the final range pointer and count.
    m_RangeIndex.mfn_v_Build(m_pFileRange, m_nFileRanges);
    return true;
}

// Finds the range with the largest start not above ip, or -1 when ip lies before the first one.
// The search does not look at range ends. With starts 10, 20, 30 and ip 25 it probes 20, then 30,
// and returns 1.
int CIPInfo::mfn_i_GetIPRangeIndexByIP(uint32_t ip) const {
    // The country entries exist exactly while a database is loaded, so their absence marks the
    // unloaded state.
    if (m_vecCountryRange.empty()) return -1;
    if (m_RangeIndex.mfn_b_IsBuilt()) return m_RangeIndex.mfn_i_Find(m_pFileRange, ip);
    int lo = 0, hi = FileRangeCount() - 1, mid = 0;
    while (lo <= hi) {
        mid = lo + (hi - lo) / 2;
        const uint32_t start = mfn_x_GetRange(static_cast<size_t>(mid)).m_dwStart;
        if (ip < start)
            hi = mid - 1;
        else if (ip == start)
            return mid;
        else
            lo = mid + 1;
    }
    // The last probe is either the range wanted or the one just after it, which this comparison
    // settles.
    return ip < mfn_x_GetRange(static_cast<size_t>(mid)).m_dwStart ? mid - 1 : mid;
}

// Never null, so callers can use the result without a check, even before any load.
const CIPRangeData* CIPInfo::mfn_p_GetUnknownRange() const {
    if (m_vecCountryRange.empty()) return &gs_NoDatabaseRange;
    return &m_vecCountryRange[0];
}

// Tries the text as an address first, and as a host name when that fails. The pointer returned
// belongs to the tables and lasts until the next load or reset, except for the static record used
// without a database.
const CIPRangeData* CIPInfo::mfn_p_GetIPRangeData(const char* pcszHost) const {
    const CIPRangeData* pUnknown = mfn_p_GetUnknownRange();
    if (!pcszHost) return pUnknown;

    CIPAddr addr;
    if (fn_b_Ascii2Addr(pcszHost, addr)) {
        uint32_t ip = 0;
        // IPv6 addresses are looked up only in their 6to4 form, by the IPv4 address they carry;
        // others are unknown.
        if (addr.mfn_i_GetFamily() == CIPAddr::emFamilyIPV4)
            ip = addr.mfn_dw_GetIPV4();
        else if (!addr.mfn_b_IsIPV6ToIPV4TunnelAddr(ip))
            return pUnknown;
        if (ip == 0) {
            KVSA_DEBUG_ERROR_MSG(fn_s_Format("%s invalid client IP!!", pcszHost));
            return pUnknown;
        }
        const int i = mfn_i_GetIPRangeIndexByIP(ip);
        if (i < 0 || static_cast<size_t>(i) >= mfn_n_GetRangeCount()) return pUnknown;
        const ECountryID c = CountryOfRange(static_cast<size_t>(i));
        // These two ids name a whole region rather than a country, so such a range counts as
        // unknown.
        if (c == emCIDEurope || c == emCIDAsiaPacific) return pUnknown;
        return &mfn_x_GetRange(static_cast<size_t>(i));
    }

    // A host name: its last label may be a country code ("de", "UK").
    const char* pDot = std::strrchr(pcszHost, '.');
    if (!pDot || m_vecCountryRange.empty()) return pUnknown;
    const std::string_view label(pDot + 1);
    // The codes are two letters: a longer label is no code, and a short one
    // stays within the string's in-place buffer (no allocation).
    if (label.size() > 3) return pUnknown;
    std::string key(label);
    // The map is searched with capital letters; only ASCII is changed, independent of the locale.
    for (char& ch : key)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    const auto& map = CCountryMaps::X().m_mapCountryA2ToID;
    const auto it = map.find(key);
    // The id becomes an index into the country entries, so it must lie within 0..kCountryCount -
    // 1.
    if (it == map.end() || it->second < 0 || it->second >= kCountryCount) return pUnknown;
    return &m_vecCountryRange[static_cast<size_t>(it->second)];
}

ECountryID CIPInfo::CountryOfRange(size_t i) const { return mfn_e_GetCountryID(&mfn_x_GetRange(i)); }

ECountryID CIPInfo::mfn_e_GetCountryID(const CIPRangeData* pRange) const {
    const CCityData* pCity = mfn_p_GetCityData(pRange);
    return pCity ? static_cast<ECountryID>(pCity->m_dwCountry) : emCIDUnknown;
}

ECountryID CIPInfo::mfn_e_GetCountryID(uint32_t ip) const {
    const int i = mfn_i_GetIPRangeIndexByIP(ip);
    if (i < 0 || static_cast<size_t>(i) >= mfn_n_GetRangeCount()) return emCIDUnknown;
    return CountryOfRange(static_cast<size_t>(i));
}

int32_t CIPInfo::mfn_e_GetCountryID(uint32_t ip, uint32_t dwMask) const {
    const int i = mfn_i_GetIPRangeIndexByIP(ip);
    if (i < 0) return emCIDUnknown;
    const auto& regions = CCountryMaps::X().m_mapCountry2Region;
    auto regionOf = [&regions](ECountryID c) -> int32_t {
        const auto it = regions.find(c);
        // Countries without an entry in the map share region 0.
        return it == regions.end() ? 0 : it->second;
    };
    const uint32_t block = ip & dwMask;
    const ECountryID country = CountryOfRange(static_cast<size_t>(i));
    const int32_t region = regionOf(country);
    const size_t nRanges = mfn_n_GetRangeCount();
    size_t j = static_cast<size_t>(i);
    for (; j < nRanges; ++j) {
        // The range that reaches past the block's end is not compared.
        if ((mfn_x_GetRange(j).m_dwEnd & dwMask) != block) return country;
        if (CountryOfRange(j) != country) break;
    }
    if (j == nRanges) return region;
    // Starts at the range where the country changed; the earlier ones have the first country and
    // so its region.
    for (size_t k = j; k < nRanges; ++k) {
        if ((mfn_x_GetRange(k).m_dwEnd & dwMask) != block) return region;
        if (regionOf(CountryOfRange(k)) != region) return emCIDUnknown;
    }
    return region;
}

const CCityData* CIPInfo::mfn_p_GetCityData(const CIPRangeData* pRange) const {
    // Also covers the record used without a database: its city index 0 lies outside the empty
    // table, so the country comes out as unknown.
    if (!pRange || pRange->m_dwCity >= m_vecCity.size()) return nullptr;
    return &m_vecCity[pRange->m_dwCity];
}

const char* CIPInfo::mfn_psz_GetString(uint32_t dwIndex) const {
    // An index outside the table means no name and gives null, not an empty string.
    if (dwIndex >= m_vecString.size()) return nullptr;
    return m_vecString[dwIndex].c_str();
}

const char* CIPInfo::mfn_psz_GetDomainName(const CIPRangeData* pRange) const {
    return pRange ? mfn_psz_GetString(pRange->m_dwDomain) : nullptr;
}

const char* CIPInfo::mfn_psz_GetProviderName(const CIPRangeData* pRange) const {
    return pRange ? mfn_psz_GetString(pRange->m_dwProvider) : nullptr;
}

// The country maps are built here because the lookups read them for host names and regions. A
// malformed file leaves this function as an exception, not as false.
bool fn_b_InitIPInfoData(CIPInfo& info, const std::string& sProgramDir, CProgressCallbackData& progress) {
    info.mfn_v_Reset();
    CCountryMaps::X().mfn_v_BuildAll();
    // The name is appended as it is, so sProgramDir must already end with a path separator.
    const std::string sPath = sProgramDir + g_pcszIPInfoFileName;
    if (!info.mfn_b_Load(sPath.c_str(), progress)) {
        fn_v_DebugErrorHere("LogDataManager", __LINE__);
        return false;
    }
    return true;
}

void fn_v_ReleaseIPInfoData(CIPInfo& info) { info.mfn_v_Reset(); }
