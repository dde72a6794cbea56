// kvsa-genlog: deterministic access logs for measurements and tests.
//
// The generator is split in three steps so that a new mix or a new output
// form is one more function, not a rewrite:
//   CGenLogSource  draws one SGenRecord per line from a seeded generator,
//   a writer       prints that record in one log form (NCSA combined, W3C),
//   SGenLogStats   tallies what was written.
// The same options always give the same bytes. Without --days, --visitors,
// --w3c and --mix the output is the NCSA combined log the first version of the
// tool wrote, byte for byte (times start at 2024-03-01 00:00:00 +0000 and
// advance 0 to 2 seconds a line).
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

struct SGenLogOptions {
    long long nLines = 0;
    std::string sOutput;
    uint64_t u64Seed = 20240301ULL;
    int nDays = 0;  // 0: 0 to 2 seconds a line; N: the lines spread evenly over N days
    time_t tStart = 1709251200;  // time of the first line's day, UTC seconds (--start; 2024-03-01)
    int nVisitors = 0;  // 0: a fresh address a line; N: addresses drawn from a pool of N visitors
    bool bW3C = false;  // W3C extended form with a #Fields line instead of NCSA combined
    bool bRealistic = false;  // --mix realistic: a site with pages, their files, robots and visits
    bool bStats = false;  // print the tallies after writing
    std::string sStatsFile;  // empty: the tallies go to stderr
};

// Parses the command line (argv[0] is the program). False with a message in
// sError on a bad or missing argument.
bool fn_b_ParseGenLogArgs(int argc, char** argv, SGenLogOptions& opt, std::string& sError);

extern const char* const g_pcszGenLogUsage;

// One generated request. Texts point at static tables; iBytes < 0 is "-".
struct SGenRecord {
    time_t t = 0;
    unsigned auIP[4] = {0, 0, 0, 0};
    const char* pcszUser = "-";
    const char* pcszMethod = "";
    const char* pcszPath = "";
    const char* pcszQuery = "";  // "" or "?..."
    int iStatus = 0;
    long long iBytes = -1;
    const char* pcszReferrer = "-";
    const char* pcszAgent = "";
    int iTimeTaken = 0;  // milliseconds; drawn only for the W3C form
};

class CGenLogSource {
public:
    explicit CGenLogSource(const SGenLogOptions& opt);
    void mfn_v_Next(SGenRecord& rec);

private:
    struct SVisitor {
        unsigned auIP[4];
        const char* pcszAgent;
    };
    struct SRng {
        uint64_t s;
        uint32_t Next() {
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<uint32_t>(s >> 33);
        }
        uint32_t Below(uint32_t n) { return Next() % n; }
    };
    void mfn_v_AdvanceTime(SGenRecord& rec);
    void mfn_v_NextRealistic(SGenRecord& rec);
    void mfn_v_BuildSite();

    // Realistic mix: a site of pages, each with a few images, style sheets
    // and scripts, walked by interleaved visits of people and robots. Beside
    // the pages, a catalogue of items and a search named by query strings,
    // paths only robots crawl and a long tail of referring sites make most
    // days' pages, queries and referring URLs new ones.
    struct SPage {
        std::string sPath;
        std::vector<uint32_t> vecAssets;  // indexes into m_vecAssets
        size_t nShared = 0;  // the first nShared files are the site's own (style, scripts, logo)
    };
    struct SVisit {
        uint32_t uVisitor = 0;
        bool bRobot = false;
        int nPagesLeft = 0;
        uint32_t uPage = 0;
        size_t nAssetNext = 0;  // next embedded file of uPage to request
        bool bStarted = false;
        std::string sUrl;  // referrer form of the page the visit is on (with its query)
    };
    void mfn_v_StartVisit(SVisit& visit);
    // Path and query of a page a robot crawls; they land in m_szPath and m_szQuery.
    void mfn_v_RobotPath(const SVisit& visit, SGenRecord& rec);
    void mfn_v_SearchWords(std::string& s, uint32_t nMaxWords);
    char m_szPath[160] = {};
    char m_szQuery[160] = {};
    std::string m_sWords;  // search words of the current record
    std::vector<SPage> m_vecPages;
    std::vector<std::string> m_vecAssets;
    std::vector<SVisit> m_vecVisits;
    std::string m_sReferrer;  // the current record's referrer when it is built

    const SGenLogOptions& m_opt;
    SRng m_rng;
    time_t m_tStart;
    time_t m_t;
    int64_t m_i64Ms = 0;  // span mode: milliseconds since the start
    int64_t m_i64StepMs = 0;  // span mode: mean step between two lines
    std::vector<SVisitor> m_vecVisitors;
};

// Tallies of one run.
struct SGenLogStats {
    long long nRecords = 0;
    long long nBytes = 0;  // bytes of the log file, header lines included
    long long nSentBytes = 0;  // sum of the response sizes of the records
    std::map<int, long long> mapStatus;
    void mfn_v_Add(const SGenRecord& rec) {
        ++nRecords;
        if (rec.iBytes > 0) nSentBytes += rec.iBytes;
        ++mapStatus[rec.iStatus];
    }
    void mfn_v_Print(FILE* f) const;
};

// Writers: each returns the bytes written, or -1 on a write error.
long long fn_i64_WriteCombined(FILE* f, const SGenRecord& rec);
long long fn_i64_WriteW3CHeader(FILE* f, time_t tStart);
long long fn_i64_WriteW3C(FILE* f, const SGenRecord& rec);

// Writes opt.nLines records to f in the chosen form and tallies them.
// False on a write error.
bool fn_b_GenerateLog(const SGenLogOptions& opt, FILE* f, SGenLogStats& stats);
