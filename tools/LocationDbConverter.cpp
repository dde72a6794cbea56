// kvsa_make_location_db: writes the location database "raruvo.ex" from a
// GeoIP country database (Debian's geoip-database, IPv4).
//
//   kvsa_make_location_db <GeoIP.dat> <output file>
//
// The output holds ranges ascending and contiguous from 0.0.0.0 to
// 255.255.255.255 (neighbouring blocks of one country merged, country 0 for
// unassigned and private space), one city record per country id 0..242 with
// no state or city, and no strings (no provider or domain names). The same
// input always gives the same bytes. Exit code 0 on success, 1 on failure.
//
// Country codes are looked up among the two-letter codes of the country
// table; codes the table predates follow these rules:
//   TL -> TP (Timor-Leste, formerly East Timor)
//   RS, ME, XK -> YU (the states of former Serbia and Montenegro)
//   CW, SX, BQ -> AN (the former Netherlands Antilles)
//   SS -> SD (South Sudan, part of Sudan before 2011)
//   AX -> FI (Aland Islands), GG, JE, IM -> GB (Crown dependencies),
//   BL, MF -> GP (Saint-Barthelemy and Saint-Martin, formerly Guadeloupe)
//   A1, A2, O1 (anonymous proxy, satellite provider, other) -> unknown (0)
// Any other code unknown to the table also becomes 0 and is reported on
// standard error.
#include <GeoIP.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/KFile.h"
#include "classify/KavroCountry.h"

namespace {

struct SRange {
    uint32_t dwStart;
    uint32_t dwEnd;
    int32_t iCountry;
};

const char* const gs_aCodeRules[][2] = {
    {"TL", "TP"}, {"RS", "YU"}, {"ME", "YU"}, {"XK", "YU"}, {"CW", "AN"}, {"SX", "AN"},
    {"BQ", "AN"}, {"SS", "SD"}, {"AX", "FI"}, {"GG", "GB"}, {"JE", "GB"}, {"IM", "GB"},
    {"BL", "GP"}, {"MF", "GP"}, {"A1", "--"}, {"A2", "--"}, {"O1", "--"},
};

class CCountryCodeMapper {
public:
    CCountryCodeMapper() {
        for (int i = 0; i < kCountryCount; ++i) m_map[g_apcszCountryA2Name[i]] = i;
        for (const auto& rule : gs_aCodeRules) m_map[rule[0]] = m_map.at(rule[1]);
    }

    int32_t Map(const char* pcszCode) {
        if (!pcszCode || !*pcszCode) return 0;
        const auto it = m_map.find(pcszCode);
        if (it != m_map.end()) return it->second;
        m_setUnmapped.insert(pcszCode);
        return 0;
    }

    const std::set<std::string>& Unmapped() const { return m_setUnmapped; }

private:
    std::map<std::string, int32_t> m_map;
    std::set<std::string> m_setUnmapped;
};

// Looks up the leaf block holding ip: its last address and its country code.
// The library answers nothing for 0.0.0.0 itself, so the block of 0.0.0.1 is
// taken when it reaches down to 0.
uint32_t LookupBlock(GeoIP* gi, uint32_t ip, const char*& pcszCode) {
    GeoIPLookup gl{};
    int id = GeoIP_id_by_ipnum_gl(gi, ip, &gl);
    int mask = gl.netmask;
    if (ip == 0 && mask <= 0) {
        gl = GeoIPLookup{};
        id = GeoIP_id_by_ipnum_gl(gi, 1, &gl);
        mask = gl.netmask;
        if (mask <= 0 || mask >= 32) {
            pcszCode = "--";
            return 0;
        }
    }
    pcszCode = id > 0 ? GeoIP_code_by_id(id) : "--";
    if (mask <= 0) return 0xFFFFFFFFu;
    if (mask >= 32) return ip;
    return ip | (0xFFFFFFFFu >> mask);
}

bool Write(CKFile& f, const void* p, size_t n) { return f.Write(p, static_cast<unsigned int>(n)) == n; }
bool WriteU32(CKFile& f, uint32_t v) { return Write(f, &v, 4); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <GeoIP.dat> <output file>\n", argv[0]);
        return 1;
    }
    GeoIP* gi = GeoIP_open(argv[1], GEOIP_MEMORY_CACHE);
    if (!gi) {
        std::fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[1]);
        return 1;
    }
    if (GeoIP_database_edition(gi) != GEOIP_COUNTRY_EDITION) {
        std::fprintf(stderr, "%s: %s is no IPv4 country database\n", argv[0], argv[1]);
        GeoIP_delete(gi);
        return 1;
    }

    CCountryCodeMapper mapper;
    std::vector<SRange> vecRange;
    uint32_t ip = 0;
    for (;;) {
        const char* pcszCode = nullptr;
        const uint32_t end = LookupBlock(gi, ip, pcszCode);
        const int32_t country = mapper.Map(pcszCode);
        if (!vecRange.empty() && vecRange.back().iCountry == country)
            vecRange.back().dwEnd = end;
        else
            vecRange.push_back({ip, end, country});
        if (end == 0xFFFFFFFFu) break;
        ip = end + 1;
    }
    GeoIP_delete(gi);
    for (const std::string& code : mapper.Unmapped())
        std::fprintf(stderr, "%s: country code %s is unknown, written as 0\n", argv[0], code.c_str());

    CKFile f;
    f.mfn_v_EnableLogErr(false);
    if (!f.mfn_b_OpenSafeWrite(argv[2])) {
        std::fprintf(stderr, "%s: cannot create %s\n", argv[0], argv[2]);
        return 1;
    }
    bool ok = WriteU32(f, 0x44495049) && WriteU32(f, 0x10000) && WriteU32(f, static_cast<uint32_t>(vecRange.size()));
    for (size_t i = 0; ok && i < vecRange.size(); ++i) {
        // City record c holds country c.
        const uint32_t rec[5] = {vecRange[i].dwStart, vecRange[i].dwEnd, static_cast<uint32_t>(vecRange[i].iCountry),
                                 0xFFFFFFFFu, 0xFFFFFFFFu};
        ok = Write(f, rec, sizeof(rec));
    }
    ok = ok && WriteU32(f, kCountryCount);
    for (int c = 0; ok && c < kCountryCount; ++c) {
        const uint32_t rec[3] = {static_cast<uint32_t>(c), 0xFFFFFFFFu, 0xFFFFFFFFu};
        ok = Write(f, rec, sizeof(rec));
    }
    ok = ok && WriteU32(f, 0);
    if (!ok || !f.mfn_b_CommitSafeWrite()) {
        std::fprintf(stderr, "%s: failed in writing %s\n", argv[0], argv[2]);
        return 1;
    }
    std::printf("%s: %zu ranges written to %s\n", argv[0], vecRange.size(), argv[2]);
    return 0;
}
