// Record source, writers and tallies of kvsa-genlog (see GenLog.h).
#include "GenLog.h"

#include <cstdlib>
#include <cstring>

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMethods[] = {"GET", "GET", "GET", "GET", "GET", "GET", "POST", "HEAD"};
const char* const kPaths[] = {"/", "/index.html", "/blog/2024/03/parsing-logs-fast.html", "/images/logo.png",
                              "/css/site.css", "/js/app.min.js", "/favicon.ico", "/robots.txt",
                              "/downloads/kvsa-4.6.0.tar.gz", "/search", "/products/item", "/feed.xml",
                              "/wp-login.php", "/api/v2/items"};
const char* const kQueries[] = {"", "", "", "", "?q=log+analyser", "?page=2", "?id=1234&ref=home",
                                "?utm_source=newsletter&utm_medium=email"};
const int kStatus[] = {200, 200, 200, 200, 200, 200, 200, 304, 304, 404, 301, 206, 500, 403};
const char* const kReferrers[] = {"-", "-", "https://www.google.com/search?q=web+log+analyser",
                                  "https://example.org/", "https://example.org/blog/", "https://www.bing.com/",
                                  "https://news.ycombinator.com/item?id=1"};
const char* const kAgents[] = {
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/122.0.0.0 Safari/537.36",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:123.0) Gecko/20100101 Firefox/123.0",
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_3 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/17.3 Mobile/15E148 Safari/604.1",
    "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)",
    "Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)",
    "curl/8.5.0",
};

constexpr time_t kStart = 1709251200;  // 2024-03-01 00:00:00
constexpr int64_t kDayMs = 86400000;

template <typename R, typename T, size_t N>
const T& Pick(R& r, const T (&a)[N]) {
    return a[r.Below(static_cast<uint32_t>(N))];
}

bool ParseCount(const char* pcsz, long long llMin, long long llMax, long long& ll) {
    if (!pcsz || !*pcsz) return false;
    char* pEnd = nullptr;
    ll = std::strtoll(pcsz, &pEnd, 10);
    return *pEnd == 0 && ll >= llMin && ll <= llMax;
}

}  // namespace

const char* const g_pcszGenLogUsage =
    "usage: kvsa-genlog [options] <lines> <output file> [seed]\n"
    "  --days N       spread the lines evenly over N days from 2024-03-01\n"
    "  --visitors N   draw client addresses (each with its own agent) from N returning visitors\n"
    "  --w3c          write the W3C extended form (#Fields header) instead of NCSA combined\n"
    "  --stats[=FILE] print records, bytes and the count per status code to stderr or FILE\n";

bool fn_b_ParseGenLogArgs(int argc, char** argv, SGenLogOptions& opt, std::string& sError) {
    std::vector<const char*> vecPositional;
    for (int i = 1; i < argc; ++i) {
        std::string sArg = argv[i];
        if (sArg.rfind("--", 0) != 0) {
            vecPositional.push_back(argv[i]);
            continue;
        }
        std::string sName = sArg, sValue;
        bool bHasValue = false;
        if (size_t nEq = sArg.find('='); nEq != std::string::npos) {
            sName = sArg.substr(0, nEq);
            sValue = sArg.substr(nEq + 1);
            bHasValue = true;
        }
        if (sName == "--w3c" && !bHasValue) {
            opt.bW3C = true;
        } else if (sName == "--stats") {
            opt.bStats = true;
            opt.sStatsFile = sValue;
            if (bHasValue && sValue.empty()) {
                sError = "--stats= needs a file name";
                return false;
            }
        } else if (sName == "--days" || sName == "--visitors") {
            if (!bHasValue) {
                if (i + 1 >= argc) {
                    sError = sName + " needs a number";
                    return false;
                }
                sValue = argv[++i];
            }
            long long ll = 0;
            if (!ParseCount(sValue.c_str(), 1, sName == "--days" ? 36500 : 100000000, ll)) {
                sError = "bad number for " + sName + ": " + sValue;
                return false;
            }
            (sName == "--days" ? opt.nDays : opt.nVisitors) = static_cast<int>(ll);
        } else {
            sError = "unknown option " + sArg;
            return false;
        }
    }
    if (vecPositional.size() < 2 || vecPositional.size() > 3) {
        sError = "need <lines> <output file> [seed]";
        return false;
    }
    opt.nLines = std::atoll(vecPositional[0]);
    opt.sOutput = vecPositional[1];
    if (vecPositional.size() > 2) opt.u64Seed = std::strtoull(vecPositional[2], nullptr, 10);
    return true;
}

CGenLogSource::CGenLogSource(const SGenLogOptions& opt) : m_opt(opt), m_rng{opt.u64Seed}, m_tStart(kStart), m_t(kStart) {
    if (opt.nDays > 0 && opt.nLines > 0) m_i64StepMs = opt.nDays * kDayMs / opt.nLines;
    if (opt.nVisitors > 0) {
        // The pool comes from its own generator so the per-line draws stay
        // in step with the plain form.
        SRng rngPool{opt.u64Seed ^ 0x9e3779b97f4a7c15ULL};
        m_vecVisitors.resize(static_cast<size_t>(opt.nVisitors));
        for (SVisitor& v : m_vecVisitors) {
            v.auIP[0] = 10 + rngPool.Below(200);
            v.auIP[1] = rngPool.Below(256);
            v.auIP[2] = rngPool.Below(256);
            v.auIP[3] = 1 + rngPool.Below(254);
            v.pcszAgent = Pick(rngPool, kAgents);
        }
    }
}

void CGenLogSource::mfn_v_AdvanceTime(SGenRecord& rec) {
    if (m_opt.nDays <= 0) {
        m_t += m_rng.Below(3);
        rec.t = m_t;
        return;
    }
    // Steps of 0 to twice the mean keep the lines in order and end them near
    // the end of the span; the last second of the span caps them.
    uint64_t u64Range = static_cast<uint64_t>(2 * m_i64StepMs + 1);
    m_i64Ms += u64Range > 0xffffffffULL ? m_i64StepMs : m_rng.Below(static_cast<uint32_t>(u64Range));
    int64_t i64Max = m_opt.nDays * kDayMs - 1000;
    if (m_i64Ms > i64Max) m_i64Ms = i64Max;
    rec.t = m_tStart + static_cast<time_t>(m_i64Ms / 1000);
}

// The draws come in the order the first version of the tool made them, so
// the plain form keeps its bytes.
void CGenLogSource::mfn_v_Next(SGenRecord& rec) {
    mfn_v_AdvanceTime(rec);
    rec.iStatus = Pick(m_rng, kStatus);
    rec.iBytes = rec.iStatus == 304 ? -1 : 200 + static_cast<long long>(m_rng.Below(60000));
    rec.pcszAgent = Pick(m_rng, kAgents);
    rec.pcszReferrer = Pick(m_rng, kReferrers);
    rec.pcszQuery = Pick(m_rng, kQueries);
    rec.pcszPath = Pick(m_rng, kPaths);
    rec.pcszMethod = Pick(m_rng, kMethods);
    rec.pcszUser = m_rng.Below(50) == 0 ? "alice" : "-";
    if (m_vecVisitors.empty()) {
        rec.auIP[3] = 1 + m_rng.Below(254);
        rec.auIP[2] = m_rng.Below(256);
        rec.auIP[1] = m_rng.Below(256);
        rec.auIP[0] = 10 + m_rng.Below(200);
    } else {
        const SVisitor& v = m_vecVisitors[m_rng.Below(static_cast<uint32_t>(m_vecVisitors.size()))];
        std::memcpy(rec.auIP, v.auIP, sizeof(rec.auIP));
        rec.pcszAgent = v.pcszAgent;
    }
    if (m_opt.bW3C) rec.iTimeTaken = static_cast<int>(m_rng.Below(2000));
}

long long fn_i64_WriteCombined(FILE* f, const SGenRecord& rec) {
    struct tm tmValue;
    gmtime_r(&rec.t, &tmValue);
    char szBytes[24];
    if (rec.iBytes < 0)
        std::snprintf(szBytes, sizeof(szBytes), "-");
    else
        std::snprintf(szBytes, sizeof(szBytes), "%lld", rec.iBytes);
    return std::fprintf(f, "%u.%u.%u.%u - %s [%02d/%s/%04d:%02d:%02d:%02d +0000] \"%s %s%s HTTP/1.1\" %d %s \"%s\" \"%s\"\n",
                        rec.auIP[0], rec.auIP[1], rec.auIP[2], rec.auIP[3], rec.pcszUser, tmValue.tm_mday,
                        kMonths[tmValue.tm_mon], tmValue.tm_year + 1900, tmValue.tm_hour, tmValue.tm_min,
                        tmValue.tm_sec, rec.pcszMethod, rec.pcszPath, rec.pcszQuery, rec.iStatus, szBytes,
                        rec.pcszReferrer, rec.pcszAgent);
}

long long fn_i64_WriteW3CHeader(FILE* f, time_t tStart) {
    struct tm tmValue;
    gmtime_r(&tStart, &tmValue);
    return std::fprintf(f,
                        "#Software: kvsa-genlog\n#Version: 1.0\n#Date: %04d-%02d-%02d %02d:%02d:%02d\n"
                        "#Fields: date time s-ip cs-method cs-uri-stem cs-uri-query s-port cs-username c-ip "
                        "cs-version cs(user-agent) cs(referer) sc-status sc-substatus sc-win32-status sc-bytes "
                        "time-taken\n",
                        tmValue.tm_year + 1900, tmValue.tm_mon + 1, tmValue.tm_mday, tmValue.tm_hour,
                        tmValue.tm_min, tmValue.tm_sec);
}

long long fn_i64_WriteW3C(FILE* f, const SGenRecord& rec) {
    struct tm tmValue;
    gmtime_r(&rec.t, &tmValue);
    // W3C columns hold no spaces: the agent's spaces become "+" as IIS writes them.
    char szAgent[256];
    size_t n = 0;
    for (const char* p = rec.pcszAgent; *p && n + 1 < sizeof(szAgent); ++p) szAgent[n++] = *p == ' ' ? '+' : *p;
    szAgent[n] = 0;
    return std::fprintf(f, "%04d-%02d-%02d %02d:%02d:%02d 192.0.2.10 %s %s %s 80 %s %u.%u.%u.%u HTTP/1.1 %s %s %d 0 0 %lld %d\n",
                        tmValue.tm_year + 1900, tmValue.tm_mon + 1, tmValue.tm_mday, tmValue.tm_hour, tmValue.tm_min,
                        tmValue.tm_sec, rec.pcszMethod, rec.pcszPath, *rec.pcszQuery ? rec.pcszQuery + 1 : "-",
                        rec.pcszUser, rec.auIP[0], rec.auIP[1], rec.auIP[2], rec.auIP[3], szAgent, rec.pcszReferrer,
                        rec.iStatus, rec.iBytes < 0 ? 0 : rec.iBytes, rec.iTimeTaken);
}

void SGenLogStats::mfn_v_Print(FILE* f) const {
    std::fprintf(f, "records %lld\nbytes %lld\nsent_bytes %lld\n", nRecords, nBytes, nSentBytes);
    for (const auto& [iStatus, n] : mapStatus) std::fprintf(f, "status %d %lld\n", iStatus, n);
}

bool fn_b_GenerateLog(const SGenLogOptions& opt, FILE* f, SGenLogStats& stats) {
    CGenLogSource source(opt);
    if (opt.bW3C) {
        long long n = fn_i64_WriteW3CHeader(f, kStart);
        if (n < 0) return false;
        stats.nBytes += n;
    }
    SGenRecord rec;
    for (long long i = 0; i < opt.nLines; ++i) {
        source.mfn_v_Next(rec);
        long long n = opt.bW3C ? fn_i64_WriteW3C(f, rec) : fn_i64_WriteCombined(f, rec);
        if (n < 0) return false;
        stats.nBytes += n;
        stats.mfn_v_Add(rec);
    }
    return true;
}
