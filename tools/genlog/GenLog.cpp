// Record source, writers and tallies of kvsa-genlog (see GenLog.h).
#include "GenLog.h"

#include <cstdlib>
#include <cstring>

namespace {

// Generates synthetic access logs in combined or W3C form, reproducible from a seed.
// fn_b_ParseGenLogArgs fills the options; fn_b_GenerateLog builds a CGenLogSource from them, asks
// it for one SGenRecord at a time, formats it with the writer of the chosen form and tallies it.
// The source either draws independent fields from the small tables or, in the realistic mix, plays
// interleaved visits to a site built beforehand. Records hold pointers into the source, so each
// must be written before the next is requested. The order of draws decides the output bytes.
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMethods[] = {"GET", "GET", "GET", "GET", "GET", "GET", "POST", "HEAD"};
const char* const kPaths[] = {"/",
                              "/index.html",
                              "/blog/2024/03/parsing-logs-fast.html",
                              "/images/logo.png",
                              "/css/site.css",
                              "/js/app.min.js",
                              "/favicon.ico",
                              "/robots.txt",
                              "/downloads/kvsa-4.6.0.tar.gz",
                              "/search",
                              "/products/item",
                              "/feed.xml",
                              "/wp-login.php",
                              "/api/v2/items"};
const char* const kQueries[] = {
    "", "", "", "", "?q=log+analyser", "?page=2", "?id=1234&ref=home", "?utm_source=newsletter&utm_medium=email"};
// Repeats are weights: half of the 14 entries are 200 and one seventh 304. Changing the length or
// the order of a table changes the plain form's bytes.
const int kStatus[] = {200, 200, 200, 200, 200, 200, 200, 304, 304, 404, 301, 206, 500, 403};
const char* const kReferrers[] = {"-",
                                  "-",
                                  "https://www.google.com/search?q=web+log+analyser",
                                  "https://example.org/",
                                  "https://example.org/blog/",
                                  "https://www.bing.com/",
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

// Realistic mix: the visitors' browsers, the robots and what visitors search for.
const char* const kBrowsers[] = {
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/122.0.0.0 Safari/537.36",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/121.0.0.0 Safari/537.36 "
    "Edg/121.0.0.0",
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/122.0.0.0 Safari/537.36",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:123.0) Gecko/20100101 Firefox/123.0",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.3 "
    "Safari/605.1.15",
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_3 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/17.3 Mobile/15E148 Safari/604.1",
    "Mozilla/5.0 (Linux; Android 14; SM-S918B) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/122.0.0.0 Mobile "
    "Safari/537.36",
    "Mozilla/5.0 (Windows NT 6.1; Trident/7.0; rv:11.0) like Gecko",
};
// The position matters: visitor index modulo 6 picks the agent here and the kind of path in
// mfn_v_RobotPath. Reordering the entries gives the robots each other's crawling habits.
const char* const kRobots[] = {
    "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)",
    "Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)",
    "Mozilla/5.0 (compatible; YandexBot/3.0; +http://yandex.com/bots)",
    "Mozilla/5.0 (compatible; Baiduspider/2.0; +http://www.baidu.com/search/spider.html)",
    "Mozilla/5.0 (compatible; AhrefsBot/7.0; +http://ahrefs.com/robot/)",
    "DuckDuckBot/1.1; (+http://duckduckgo.com/duckduckbot.html)",
};
// Each entry ends in its query parameter so that the search words can be appended directly. The
// first one is listed twice to be picked twice as often.
const char* const kEngines[] = {
    "https://www.google.com/search?q=", "https://www.google.com/search?q=", "https://www.google.de/search?q=",
    "https://www.bing.com/search?q=",   "https://duckduckgo.com/?q=",       "https://search.yahoo.com/search?p="};
// What browsers put after the search words.
const char* const kEngineTails[] = {"",
                                    "",
                                    "&ie=UTF-8&oe=UTF-8",
                                    "&client=firefox-b-d&sca_esv=1",
                                    "&sourceid=chrome&ie=UTF-8",
                                    "&form=QBLH&sp=-1&lq=0&pq=",
                                    "&hl=en&source=hp&sclient=gws-wiz"};
// The hashed names in mfn_v_NextRealistic index this table with a literal "% 35", its present
// length, so the two must change together.
const char* const kWords[] = {"log",      "analyser", "web",     "server",  "statistics", "apache",  "iis",
                              "report",   "visitors", "traffic", "free",    "download",   "linux",   "how",
                              "to",       "read",     "access",  "logs",    "best",       "tool",    "hits",
                              "referrer", "robots",   "crawler", "country", "browser",    "monthly", "daily",
                              "cheap",    "hosting",  "nginx",   "parse",   "w3c",        "format",  "review"};
const char* const kSites[] = {"https://example.org/links.html",
                              "https://forum.example.net/thread/42",
                              "https://news.ycombinator.com/item?id=1",
                              "https://www.reddit.com/r/sysadmin/",
                              "https://t.co/abc123",
                              "https://www.facebook.com/"};
// The index of a section also selects the style sheet of its pages. mfn_v_BuildSite draws it with
// a literal 6, the length of this table.
const char* const kSections[] = {"/blog/", "/products/", "/docs/", "/news/", "/support/", "/shop/"};
const char* const kMissing[] = {"/wp-login.php",      "/xmlrpc.php",           "/.env",   "/old/index.htm",
                                "/images/spacer.gif", "/apple-touch-icon.png", "/admin/", "/cgi-bin/test.cgi"};
// The long tail of referring sites: host kinds, domains and page folders.
const char* const kTailHosts[] = {"blog", "forum", "news", "wiki", "www", "shop", "my", "community"};
// Referring sites pick their domain by site number modulo 5, and host kind and folder modulo 8 and
// 7. These literals are the table lengths.
const char* const kTailDomains[] = {"example.net", "example.org", "example.co.uk", "example.de", "example.info"};
const char* const kTailFolders[] = {"posts", "thread", "links", "articles", "t", "questions", "p"};
const char* const kCampaigns[] = {"newsletter", "twitter", "facebook", "partner", "adwords", "rss"};
const char* const kSorts[] = {"price", "name", "rating", "new"};
const char* const kColours[] = {"black", "white", "red", "blue", "green"};
constexpr int kSitePages = 20000;
constexpr uint32_t kCatalogItems = 400000;  // "/shop/item.php?id=N"
constexpr uint32_t kTailSites = 20000;  // referring hosts of the long tail
constexpr uint32_t kTailPages = 800;  // pages of each that link here
// Images fill the first kSiteImages places of m_vecAssets; style sheets and scripts follow, so
// this is also the index of the first style sheet.
constexpr int kSiteImages = 1500;
// Robots occupy the last kRobotAddresses entries of m_vecVisitors, behind all the people.
constexpr int kRobotAddresses = 300;
constexpr int kDefaultRealisticVisitors = 300000;
constexpr int kHumanVisits = 48;  // visits under way at any time
constexpr int kRobotVisits = 6;

// 64 bits wide so that products with a day count do not overflow: 36500 days are about 3.15e12 ms.
constexpr int64_t kDayMs = 86400000;

template <typename R, typename T, size_t N>
const T& Pick(R& r, const T (&a)[N]) {
    return a[r.Below(static_cast<uint32_t>(N))];
}

// Accepts a decimal number only if it fills the whole string and lies within llMin to llMax. "12x"
// fails because parsing stops at the x, and a number too large for long long is clamped by strtoll
// and then fails the range test.
bool ParseCount(const char* pcsz, long long llMin, long long llMax, long long& ll) {
    if (!pcsz || !*pcsz) return false;
    char* pEnd = nullptr;
    ll = std::strtoll(pcsz, &pEnd, 10);
    return *pEnd == 0 && ll >= llMin && ll <= llMax;
}

// "YYYY-MM-DD" (a day of 1996 to 2099) as the UTC seconds of 00:00:00 of
// that day.
bool ParseStartDay(const std::string& s, time_t& t) {
    int y = 0, m = 0, d = 0;
    char chEnd = 0;
    // The extra %c catches text after the day: "2024-4-1xx" has ten characters, but its x makes a
    // fourth conversion and so fails the test for exactly 3.
    if (s.size() != 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &chEnd) != 3) return false;
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool bLeap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month is tested before it indexes kDays. The table gives February 29 days, so the 29th
    // needs the separate leap year test.
    if (y < 1996 || y > 2099 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1] || (m == 2 && d == 29 && !bLeap))
        return false;
    // Days since 1970-01-01 of a Gregorian date, counted in 400-year eras
    // of years that begin in March (so a leap day ends its year).
    const int yy = m <= 2 ? y - 1 : y;
    // yoe is the year within its era, 0 to 399. For 2024-03-01 era is 5 and yoe is 24.
    const int era = yy / 400, yoe = yy - era * 400;
    // Months count from March as 0, so January is 10 and February 11. (153 * month + 2) / 5 is the
    // number of days before the month: 0 for March, 31 for April, 61 for May.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // 2024-03-01 gives 24 * 365 + 6 - 0 + 0 = 8766.
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 2024-03-01: 730485 + 8766 - 719468 = 19783 days, times 86400 is 1709251200. The cast comes
    // before the multiplication so that it is done in time_t.
    t = static_cast<time_t>(era * 146097 + doe - 719468) * 86400;
    return true;
}

}  // namespace

const char* const g_pcszGenLogUsage =
    "usage: kvsa-genlog [options] <lines> <output file> [seed]\n"
    "  --days N       spread the lines evenly over N days from 2024-03-01\n"
    "  --start DAY    begin at 00:00:00 of DAY (YYYY-MM-DD) instead of 2024-03-01, e.g. for a\n"
    "                 slice to append to an earlier log\n"
    "  --visitors N   draw client addresses (each with its own agent) from N returning visitors\n"
    "  --mix realistic  a site of thousands of pages with their images, style sheets and scripts,\n"
    "                 a catalogue and a search named by query strings, about 12% robot lines\n"
    "                 (each robot with paths of its own), 404s, search referrers, a long tail\n"
    "                 of referring sites and repeat visitors\n"
    "                 (300000 unless --visitors says otherwise)\n"
    "  --w3c          write the W3C extended form (#Fields header) instead of NCSA combined\n"
    "  --stats[=FILE] print records, bytes and the count per status code to stderr or FILE\n";

// Walks the arguments once, so options and positional arguments may be mixed in any order. An
// option given twice takes its last value. On failure it returns false with sError set, and
// options read before the bad one remain stored in opt. Fields that no argument names keep the
// values the caller passed in.
bool fn_b_ParseGenLogArgs(int argc, char** argv, SGenLogOptions& opt, std::string& sError) {
    std::vector<const char*> vecPositional;
    for (int i = 1; i < argc; ++i) {
        std::string sArg = argv[i];
        // Only a leading "--" marks an option; anything else, even with a single dash, is
        // positional.
        if (sArg.rfind("--", 0) != 0) {
            vecPositional.push_back(argv[i]);
            continue;
        }
        std::string sName = sArg, sValue;
        bool bHasValue = false;
        // The split is at the first "=", so a value may itself contain further ones.
        if (size_t nEq = sArg.find('='); nEq != std::string::npos) {
            sName = sArg.substr(0, nEq);
            sValue = sArg.substr(nEq + 1);
            bHasValue = true;
        }
        // "--w3c=1" does not match here and ends in the unknown option branch.
        if (sName == "--w3c" && !bHasValue) {
            opt.bW3C = true;
        } else if (sName == "--stats") {
            opt.bStats = true;
            // The file name is optional and therefore only taken from the "=" form. In "--stats
            // s.txt" the s.txt counts as a positional argument.
            opt.sStatsFile = sValue;
            if (bHasValue && sValue.empty()) {
                sError = "--stats= needs a file name";
                return false;
            }
        } else if (sName == "--mix") {
            if (!bHasValue) {
                if (i + 1 >= argc) {
                    sError = "--mix needs a name";
                    return false;
                }
                // Advancing i consumes the value, which would otherwise be taken for a positional
                // argument in the next round.
                sValue = argv[++i];
            }
            if (sValue != "realistic" && sValue != "plain") {
                sError = "unknown mix " + sValue;
                return false;
            }
            // An explicit "plain" also cancels an earlier "realistic".
            opt.bRealistic = sValue == "realistic";
        } else if (sName == "--start") {
            if (!bHasValue) {
                if (i + 1 >= argc) {
                    sError = "--start needs a day";
                    return false;
                }
                sValue = argv[++i];
            }
            if (!ParseStartDay(sValue, opt.tStart)) {
                sError = "bad day for --start (YYYY-MM-DD): " + sValue;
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
            // Both upper limits fit an int, which the cast below relies on.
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
    // A count of 0 or less passes here and gives a log without records, as the loop in
    // fn_b_GenerateLog then never runs.
    opt.nLines = std::atoll(vecPositional[0]);
    opt.sOutput = vecPositional[1];
    if (vecPositional.size() > 2) opt.u64Seed = std::strtoull(vecPositional[2], nullptr, 10);
    return true;
}

// Prepares everything before the first record. The realistic mix needs its site and its running
// visits; the plain form needs a visitor pool only when one was asked for, and an empty pool makes
// mfn_v_Next draw a fresh address for each line.
CGenLogSource::CGenLogSource(const SGenLogOptions& opt)
    : m_opt(opt), m_rng{opt.u64Seed}, m_tStart(opt.tStart), m_t(opt.tStart) {
    // The mean distance between lines: 3 days over 2000 lines give 259200000 / 2000 = 129600 ms.
    // The line count is tested first because it is the divisor.
    if (opt.nDays > 0 && opt.nLines > 0) m_i64StepMs = opt.nDays * kDayMs / opt.nLines;
    if (opt.bRealistic) {
        mfn_v_BuildSite();
    } else if (opt.nVisitors > 0) {
        // The pool comes from its own generator so the per-line draws stay
        // in step with the plain form.
        SRng rngPool{opt.u64Seed ^ 0x9e3779b97f4a7c15ULL};
        m_vecVisitors.resize(static_cast<size_t>(opt.nVisitors));
        for (SVisitor& v : m_vecVisitors) {
            // The same octet ranges as the addresses mfn_v_Next draws without a pool: 10 to 209 in
            // front, 1 to 254 at the end.
            v.auIP[0] = 10 + rngPool.Below(200);
            v.auIP[1] = rngPool.Below(256);
            v.auIP[2] = rngPool.Below(256);
            v.auIP[3] = 1 + rngPool.Below(254);
            v.pcszAgent = Pick(rngPool, kAgents);
        }
    }
}

// Sets the record's time in one of two ways. Without --days the clock m_t moves on by 0 to 2 whole
// seconds; with it, m_i64Ms gathers the milliseconds since the start. Neither ever goes back.
void CGenLogSource::mfn_v_AdvanceTime(SGenRecord& rec) {
    if (m_opt.nDays <= 0) {
        m_t += m_rng.Below(3);
        rec.t = m_t;
        return;
    }
    // Steps of 0 to twice the mean keep the lines in order and end them near
    // the end of the span; the last second of the span caps them.
    uint64_t u64Range = static_cast<uint64_t>(2 * m_i64StepMs + 1);
    // With a mean of 129600 ms the steps run from 0 to 259200 ms. Below takes a 32-bit bound, so
    // when the range is wider, at a mean of about 25 days or more, each step is the plain mean.
    m_i64Ms += u64Range > 0xffffffffULL ? m_i64StepMs : m_rng.Below(static_cast<uint32_t>(u64Range));
    // For 3 days the cap is 259199000 ms, which is 23:59:59 of the third day.
    int64_t i64Max = m_opt.nDays * kDayMs - 1000;
    if (m_i64Ms > i64Max) m_i64Ms = i64Max;
    rec.t = m_tStart + static_cast<time_t>(m_i64Ms / 1000);
}

// Builds the files, then the pages that refer to them by index, then the visitors and finally the
// visits. The order is needed: mfn_v_StartVisit divides by the number of people, so m_vecVisitors
// must be filled first. The starting visits already draw from m_rng, not from the local generator.
void CGenLogSource::mfn_v_BuildSite() {
    // The site and the pools come from their own generator: the same seed
    // gives the same site whatever the line count.
    SRng rng{m_opt.u64Seed ^ 0x5851f42d4c957f2dULL};
    char sz[256];
    for (int i = 0; i < kSiteImages; ++i) {
        // Every fifth image is an icon. Index 0 becomes the icon that all pages share as their
        // logo. mfn_v_NextRealistic recognises images by the "i" after the first slash, so both
        // patterns must keep it.
        std::snprintf(sz, sizeof(sz), i % 5 == 0 ? "/images/icons/icon-%d.png" : "/images/photo-%d.jpg", i);
        m_vecAssets.push_back(sz);
    }
    for (int i = 0; i < 12; ++i) {
        std::snprintf(sz, sizeof(sz), "/css/style-%d.css", i);
        m_vecAssets.push_back(sz);
    }
    for (int i = 0; i < 25; ++i) {
        std::snprintf(sz, sizeof(sz), "/js/module-%d.min.js", i);
        m_vecAssets.push_back(sz);
    }
    // First index of the style sheets and of the scripts; the 12 must match the loop that adds the
    // style sheets.
    const uint32_t uCss = kSiteImages, uJs = kSiteImages + 12;
    m_vecPages.resize(kSitePages);
    for (int i = 0; i < kSitePages; ++i) {
        SPage& page = m_vecPages[static_cast<size_t>(i)];
        uint32_t uSection = rng.Below(6);
        // Page 0 is the root and every 97th page a section index, so several pages can share one
        // index path. All other paths end in the page number and are therefore distinct.
        if (i == 0)
            page.sPath = "/";
        else if (i % 97 == 0)
            std::snprintf(sz, sizeof(sz), "%sindex.html", kSections[uSection]), page.sPath = sz;
        else
            std::snprintf(sz, sizeof(sz), "%s%d/%02u/%s-%s-%s-%s-%d.html", kSections[uSection], 2015 + i % 10,
                          1 + rng.Below(12), Pick(rng, kWords), Pick(rng, kWords), Pick(rng, kWords), Pick(rng, kWords),
                          i),
                page.sPath = sz;
        page.vecAssets.push_back(uCss + uSection);
        page.vecAssets.push_back(uJs + rng.Below(25));
        // Half of the pages name a second script, which may be the same as the first.
        if (rng.Below(2)) page.vecAssets.push_back(uJs + rng.Below(25));
        page.vecAssets.push_back(0);  // the logo
        // Marks where the shared files end and the page's own images begin. mfn_v_NextRealistic
        // starts behind it for later pages of a visit, so shared files must be added before this
        // line.
        page.nShared = page.vecAssets.size();
        // Adds 0 to 5 images; the same one may come up twice.
        for (uint32_t n = rng.Below(6); n > 0; --n) page.vecAssets.push_back(rng.Below(kSiteImages));
    }
    int nVisitors = m_opt.nVisitors > 0 ? m_opt.nVisitors : kDefaultRealisticVisitors;
    // People come first and robots last, an order mfn_v_StartVisit relies on when it picks from
    // either group.
    m_vecVisitors.resize(static_cast<size_t>(nVisitors + kRobotAddresses));
    for (size_t i = 0; i < m_vecVisitors.size(); ++i) {
        SVisitor& v = m_vecVisitors[i];
        bool bRobot = i >= static_cast<size_t>(nVisitors);
        v.auIP[0] = bRobot ? 66 : 11 + rng.Below(200);
        v.auIP[1] = bRobot ? 249 : rng.Below(256);
        v.auIP[2] = rng.Below(256);
        v.auIP[3] = 1 + rng.Below(254);
        // i counts through the whole pool, people included, so that mfn_v_RobotPath arrives at the
        // same robot from uVisitor % 6.
        if (bRobot)
            v.pcszAgent = kRobots[i % 6];
        else
            v.pcszAgent = Pick(rng, kBrowsers);
    }
    m_vecVisits.resize(kHumanVisits + kRobotVisits);
    for (size_t i = 0; i < m_vecVisits.size(); ++i) {
        // The first kHumanVisits visits belong to people and the rest to robots; a slot keeps its
        // kind when its visit is replaced.
        m_vecVisits[i].bRobot = i >= kHumanVisits;
        mfn_v_StartVisit(m_vecVisits[i]);
    }
}

// Puts a new visit into a slot: a visitor and the number of pages to follow the first. The page,
// address and file position of the old visit stay in place, but bStarted is false and keeps them
// from being used until a page sets them anew.
void CGenLogSource::mfn_v_StartVisit(SVisit& visit) {
    const uint32_t nHumans = static_cast<uint32_t>(m_vecVisitors.size()) - kRobotAddresses;
    if (visit.bRobot) {
        visit.uVisitor = nHumans + m_rng.Below(kRobotAddresses);
        // A robot makes 20 to 219 further requests.
        visit.nPagesLeft = 20 + static_cast<int>(m_rng.Below(200));
    } else {
        // Two draws multiplied lean towards the low indexes: some visitors
        // come back often, most rarely.
        uint64_t u = static_cast<uint64_t>(m_rng.Below(nHumans)) * m_rng.Below(nHumans) / nHumans;
        // For 1000 people, draws of 500 and 500 give 250. The result stays below nHumans because
        // both draws do, and so fits 32 bits again after the 64-bit product.
        visit.uVisitor = static_cast<uint32_t>(u);
        // Three visits in ten see a single page; the others see 1 to 9 more.
        visit.nPagesLeft = m_rng.Below(10) < 3 ? 0 : static_cast<int>(1 + m_rng.Below(9));
    }
    visit.bStarted = false;
}

// Appends 1 to nMaxWords words joined by "+" and keeps what s already holds. Search referrers use
// this to extend an engine's address, while callers that want the words alone clear the string
// first. nMaxWords must be at least 1.
void CGenLogSource::mfn_v_SearchWords(std::string& s, uint32_t nMaxWords) {
    for (uint32_t n = 1 + m_rng.Below(nMaxWords); n > 0; --n) {
        s += Pick(m_rng, kWords);
        if (n > 1) s += '+';
    }
}

// Robots crawl what people seldom see, each its own way: every catalogue item
// in every sort order, tag and archive pages, reply links, feeds.
void CGenLogSource::mfn_v_RobotPath(const SVisit& visit, SGenRecord& rec) {
    // The record points at the members' buffers, so the next request built in them overwrites its
    // text.
    rec.pcszPath = m_szPath;
    rec.pcszQuery = m_szQuery;
    // Some of the cases below set only a path; without this they would send the query of an
    // earlier request.
    m_szQuery[0] = 0;
    switch (visit.uVisitor % 6) {  // the robot's agent (mfn_v_BuildSite)
        case 0:
            std::snprintf(m_szPath, sizeof(m_szPath), "/shop/item.php");
            std::snprintf(m_szQuery, sizeof(m_szQuery), "?id=%u&sort=%s&view=grid&per_page=48",
                          m_rng.Below(kCatalogItems), Pick(m_rng, kSorts));
            break;
        case 1:
            std::snprintf(m_szPath, sizeof(m_szPath), "/tag/%s/page/%u/", Pick(m_rng, kWords), 1 + m_rng.Below(400));
            break;
        case 2:
            std::snprintf(m_szPath, sizeof(m_szPath), "/archive/%u/%02u/%u.html", 2010 + m_rng.Below(15),
                          1 + m_rng.Below(12), m_rng.Below(500));
            break;
        case 3: {
            std::snprintf(m_szPath, sizeof(m_szPath), "/search");
            m_sWords.clear();
            mfn_v_SearchWords(m_sWords, 3);
            // Offsets are multiples of 10 from 0 to 190, like result pages of ten hits.
            std::snprintf(m_szQuery, sizeof(m_szQuery), "?q=%s&start=%u", m_sWords.c_str(), 10 * m_rng.Below(20));
            break;
        }
        case 4:
            std::snprintf(m_szPath, sizeof(m_szPath), "%s", m_vecPages[m_rng.Below(kSitePages)].sPath.c_str());
            std::snprintf(m_szQuery, sizeof(m_szQuery), "?replytocom=%u", m_rng.Below(900000));
            break;
        default:
            std::snprintf(m_szPath, sizeof(m_szPath), "/feed/%s/%u.xml", Pick(m_rng, kWords), m_rng.Below(3000));
            break;
    }
}

// Produces one request of one of the 54 running visits, picked at random so that their lines
// interleave. A person's visit first fetches the files still open for its current page. Otherwise
// the request is, in 3 of 100 cases, for a missing file, and else the next page or robot path,
// with a new visit beginning when the old one has used up its pages.
void CGenLogSource::mfn_v_NextRealistic(SGenRecord& rec) {
    mfn_v_AdvanceTime(rec);
    // 12 draws in 100 go to the robots' slots, which gives their share of the lines.
    SVisit& visit = m_rng.Below(100) < 12 ? m_vecVisits[kHumanVisits + m_rng.Below(kRobotVisits)]
                                          : m_vecVisits[m_rng.Below(kHumanVisits)];
    const SVisitor& visitor = m_vecVisitors[visit.uVisitor];
    std::memcpy(rec.auIP, visitor.auIP, sizeof(rec.auIP));
    rec.pcszAgent = visitor.pcszAgent;
    rec.pcszUser = "-";
    rec.pcszMethod = "GET";
    rec.pcszQuery = "";
    rec.pcszReferrer = "-";
    rec.iStatus = 200;
    // Only the W3C form draws here, so the same seed yields different requests in the two forms.
    if (m_opt.bW3C) rec.iTimeTaken = static_cast<int>(m_rng.Below(800));

    const uint32_t nPages = static_cast<uint32_t>(m_vecPages.size());
    // The page is done once nAssetNext reaches the number of its files. Robots never enter, as
    // they fetch no embedded files.
    if (!visit.bRobot && visit.bStarted && visit.nAssetNext < m_vecPages[visit.uPage].vecAssets.size()) {
        // A file the page embeds; the browser often has it already.
        const std::string& sAsset = m_vecAssets[m_vecPages[visit.uPage].vecAssets[visit.nAssetNext++]];
        rec.pcszPath = sAsset.c_str();
        rec.pcszReferrer = visit.sUrl.c_str();
        rec.iStatus = m_rng.Below(100) < 25 ? 304 : 200;
        // -1 stands for no body. Images are sent with up to 180799 bytes, style sheets and scripts
        // with up to 40799.
        rec.iBytes =
            rec.iStatus == 304 ? -1 : 800 + static_cast<long long>(m_rng.Below(sAsset[1] == 'i' ? 180000 : 40000));
        return;
    }
    // Leaves the visit as it was, so its next request continues from the same page.
    if (m_rng.Below(100) < 3) {
        // A missing file: probes, old links, guessed icons.
        rec.pcszPath = Pick(m_rng, kMissing);
        rec.iStatus = 404;
        rec.iBytes = 196;
        return;
    }
    // The first page does not count, since bStarted is still false then. With nPagesLeft at 2, two
    // more pages follow; the third attempt finds 0 and starts a new visit, whose first page this
    // same record becomes.
    if (visit.bStarted && visit.nPagesLeft-- <= 0) mfn_v_StartVisit(visit);
    if (visit.bRobot) {
        // A robot opens its visit with robots.txt. After that about a third of its requests go to
        // pages of the site and the others to paths of its own kind.
        if (!visit.bStarted)
            rec.pcszPath = "/robots.txt";
        else if (m_rng.Below(100) < 35)
            rec.pcszPath = m_vecPages[m_rng.Below(nPages)].sPath.c_str();
        else
            mfn_v_RobotPath(visit, rec);
        visit.bStarted = true;
        // Tells robots.txt by its second character; no other path a robot asks for begins with
        // "/r". For the root page this reads the terminating null.
        rec.iBytes = rec.pcszPath[1] == 'r' ? 120 : 4000 + static_cast<long long>(m_rng.Below(60000));
        return;
    }
    // Pages lean towards the popular ones the same way the visitors do.
    visit.uPage =
        m_rng.Below(2)
            ? m_rng.Below(nPages)
            : static_cast<uint32_t>(static_cast<uint64_t>(m_rng.Below(nPages)) * m_rng.Below(nPages) / nPages);
    // The style sheets, scripts and logo come with the visit's first page;
    // later pages find them and some of their own images in the browser's
    // cache and fetch the rest.
    const SPage& page = m_vecPages[visit.uPage];
    // With 4 shared files out of 6 the start is 4, 5 or 6, where 6 fetches nothing. The + 1 allows
    // that case and also keeps the bound above 0 for pages without images of their own.
    visit.nAssetNext = visit.bStarted
                           ? page.nShared + m_rng.Below(static_cast<uint32_t>(page.vecAssets.size() - page.nShared + 1))
                           : 0;
    // Set for arrivals from another site, the only requests that may get a campaign tag below.
    bool bLanding = false;
    if (visit.bStarted) {
        m_sReferrer = visit.sUrl;  // a copy: sUrl becomes this page's below
        rec.pcszReferrer = m_sReferrer.c_str();
    } else {
        // Of 100 first pages about 45 come from a search engine, 5 from a well-known site and 15
        // from the long tail; the remaining 35 keep "-" as referrer.
        uint32_t uFrom = m_rng.Below(100);
        if (uFrom < 45) {
            m_sReferrer = Pick(m_rng, kEngines);
            mfn_v_SearchWords(m_sReferrer, 4);
            m_sReferrer += Pick(m_rng, kEngineTails);
            rec.pcszReferrer = m_sReferrer.c_str();
            bLanding = true;
        } else if (uFrom < 50) {
            rec.pcszReferrer = Pick(m_rng, kSites);
            bLanding = true;
        } else if (uFrom < 65) {
            // One of many small sites; the popular ones link more often.
            const uint32_t uSite = static_cast<uint32_t>(static_cast<uint64_t>(m_rng.Below(kTailSites)) *
                                                         m_rng.Below(kTailSites) / kTailSites);
            char sz[160];
            const uint32_t uPost = m_rng.Below(kTailPages);
            // Derives the title words from site and post, so a given link reads the same whenever
            // it recurs. The product wraps at 32 bits, which scatters neighbouring numbers.
            const uint32_t h = (uSite * kTailPages + uPost) * 2654435761u;
            std::snprintf(sz, sizeof(sz), "https://%s%u.%s/%s/%u/%s-%s-%s-%s.html", kTailHosts[uSite % 8], uSite,
                          kTailDomains[uSite % 5], kTailFolders[uSite % 7], uPost, kWords[h % 35],
                          kWords[(h >> 8) % 35], kWords[(h >> 16) % 35], kWords[(h >> 24) % 35]);
            m_sReferrer = sz;
            rec.pcszReferrer = m_sReferrer.c_str();
            bLanding = true;
        }
        visit.bStarted = true;
    }
    rec.pcszPath = m_vecPages[visit.uPage].sPath.c_str();
    // Below 34 is a catalogue item and below 42 a site search. From 42 to 59 a landing page gets a
    // campaign tag; otherwise the page drawn above stays without a query.
    uint32_t uWhat = m_rng.Below(100);
    if (uWhat < 34) {
        // A catalogue item: one page for all, the item in its query; some
        // items are looked at often, most now and then.
        const uint32_t uItem = m_rng.Below(4)
                                   ? m_rng.Below(kCatalogItems)
                                   : static_cast<uint32_t>(static_cast<uint64_t>(m_rng.Below(kCatalogItems)) *
                                                           m_rng.Below(kCatalogItems) / kCatalogItems);
        // Its name words come from the item, so that each item has one name.
        const uint32_t h = uItem * 2654435761u;
        rec.pcszPath = "/shop/item.php";
        int n = std::snprintf(m_szQuery, sizeof(m_szQuery), "?id=%u&name=%s-%s-%s&category=%s", uItem, kWords[h % 35],
                              kWords[(h >> 8) % 35], kWords[(h >> 16) % 35], kWords[(h >> 24) % 35]);
        // One item request in four also names a colour, written at n, just behind the text already
        // in the buffer.
        if (m_rng.Below(4) == 0)
            std::snprintf(m_szQuery + n, sizeof(m_szQuery) - static_cast<size_t>(n), "&colour=%s",
                          Pick(m_rng, kColours));
        rec.pcszQuery = m_szQuery;
    } else if (uWhat < 42) {
        // The site's own search.
        m_sWords.clear();
        mfn_v_SearchWords(m_sWords, 3);
        rec.pcszPath = "/search";
        std::snprintf(m_szQuery, sizeof(m_szQuery), "?q=%s", m_sWords.c_str());
        rec.pcszQuery = m_szQuery;
    } else if (bLanding && uWhat < 60) {
        // A link tagged with its campaign.
        std::snprintf(m_szQuery, sizeof(m_szQuery), "?utm_source=%s&utm_medium=referral&utm_campaign=%u",
                      Pick(m_rng, kCampaigns), m_rng.Below(5000));
        rec.pcszQuery = m_szQuery;
    }
    // One draw in thousandths settles the special cases: 10 redirects, 3 server errors, then
    // second pages and POSTs, and from 950 a logged-in user. As the ranges do not overlap, a
    // redirect or an error never carries the user name.
    uint32_t uKind = m_rng.Below(1000);
    if (uKind < 10) {
        rec.iStatus = 301;
        // A redirect or an error shows no page, so its files count as fetched already.
        visit.nAssetNext = m_vecPages[visit.uPage].vecAssets.size();
    } else if (uKind < 13) {
        rec.iStatus = 500;
        visit.nAssetNext = m_vecPages[visit.uPage].vecAssets.size();
    } else if (uKind < 40 && !*rec.pcszQuery) {
        // Only for requests without a query; one that has a query falls through to the next test
        // and becomes a POST.
        rec.pcszQuery = "?page=2";
    } else if (uKind < 55) {
        rec.pcszMethod = "POST";
    }
    if (uKind >= 950) rec.pcszUser = "alice";
    rec.iBytes = 3000 + static_cast<long long>(m_rng.Below(60000));
    // What the visit's next page and this page's files name as referrer.
    visit.sUrl.assign("https://www.example.com");
    // Path and query must be final by now, or the files of this page would name an address that
    // was never requested.
    visit.sUrl += rec.pcszPath;
    visit.sUrl += rec.pcszQuery;
}

// The draws come in the order the first version of the tool made them, so
// the plain form keeps its bytes.
void CGenLogSource::mfn_v_Next(SGenRecord& rec) {
    if (m_opt.bRealistic) {
        mfn_v_NextRealistic(rec);
        return;
    }
    mfn_v_AdvanceTime(rec);
    rec.iStatus = Pick(m_rng, kStatus);
    // A 304 skips the size draw. The -1 is written as "-" in the combined form and as 0 in the W3C
    // form.
    rec.iBytes = rec.iStatus == 304 ? -1 : 200 + static_cast<long long>(m_rng.Below(60000));
    rec.pcszAgent = Pick(m_rng, kAgents);
    // The fields are drawn from the end of the log line towards its front, agent first and address
    // last; a tidier order would change the bytes.
    rec.pcszReferrer = Pick(m_rng, kReferrers);
    rec.pcszQuery = Pick(m_rng, kQueries);
    rec.pcszPath = Pick(m_rng, kPaths);
    rec.pcszMethod = Pick(m_rng, kMethods);
    rec.pcszUser = m_rng.Below(50) == 0 ? "alice" : "-";
    if (m_vecVisitors.empty()) {
        // The octets too are drawn from last to first.
        rec.auIP[3] = 1 + m_rng.Below(254);
        rec.auIP[2] = m_rng.Below(256);
        rec.auIP[1] = m_rng.Below(256);
        rec.auIP[0] = 10 + m_rng.Below(200);
    } else {
        const SVisitor& v = m_vecVisitors[m_rng.Below(static_cast<uint32_t>(m_vecVisitors.size()))];
        std::memcpy(rec.auIP, v.auIP, sizeof(rec.auIP));
        // Replaces the agent drawn above, so a returning visitor keeps one browser. The earlier
        // draw is still made.
        rec.pcszAgent = v.pcszAgent;
    }
    // Drawn last and only for W3C, so it does not disturb the other fields of its own record.
    if (m_opt.bW3C) rec.iTimeTaken = static_cast<int>(m_rng.Below(2000));
}

// Writes one line and returns its length in bytes, or the negative result of fprintf on failure.
// Path and query are printed without a separator, as a query brings its own "?".
long long fn_i64_WriteCombined(FILE* f, const SGenRecord& rec) {
    struct tm tmValue;
    gmtime_r(&rec.t, &tmValue);
    char szBytes[24];
    if (rec.iBytes < 0)
        std::snprintf(szBytes, sizeof(szBytes), "-");
    else
        std::snprintf(szBytes, sizeof(szBytes), "%lld", rec.iBytes);
    return std::fprintf(
        f, "%u.%u.%u.%u - %s [%02d/%s/%04d:%02d:%02d:%02d +0000] \"%s %s%s HTTP/1.1\" %d %s \"%s\" \"%s\"\n",
        rec.auIP[0], rec.auIP[1], rec.auIP[2], rec.auIP[3], rec.pcszUser, tmValue.tm_mday, kMonths[tmValue.tm_mon],
        tmValue.tm_year + 1900, tmValue.tm_hour, tmValue.tm_min, tmValue.tm_sec, rec.pcszMethod, rec.pcszPath,
        rec.pcszQuery, rec.iStatus, szBytes, rec.pcszReferrer, rec.pcszAgent);
}

// The #Fields list must name the columns in the order fn_i64_WriteW3C prints them, because readers
// take their meaning from it. #Date is the start of the log's span, not the time of the run, so
// that equal arguments give equal bytes.
long long fn_i64_WriteW3CHeader(FILE* f, time_t tStart) {
    struct tm tmValue;
    gmtime_r(&tStart, &tmValue);
    return std::fprintf(f,
                        "#Software: kvsa-genlog\n#Version: 1.0\n#Date: %04d-%02d-%02d %02d:%02d:%02d\n"
                        "#Fields: date time s-ip cs-method cs-uri-stem cs-uri-query s-port cs-username c-ip "
                        "cs-version cs(user-agent) cs(referer) sc-status sc-substatus sc-win32-status sc-bytes "
                        "time-taken\n",
                        tmValue.tm_year + 1900, tmValue.tm_mon + 1, tmValue.tm_mday, tmValue.tm_hour, tmValue.tm_min,
                        tmValue.tm_sec);
}

long long fn_i64_WriteW3C(FILE* f, const SGenRecord& rec) {
    struct tm tmValue;
    gmtime_r(&rec.t, &tmValue);
    // W3C columns hold no spaces: the agent's spaces become "+" as IIS writes them.
    char szAgent[256];
    size_t n = 0;
    // Stops one short of the buffer's size to leave room for the null, so a longer agent is cut to
    // 255 characters.
    for (const char* p = rec.pcszAgent; *p && n + 1 < sizeof(szAgent); ++p) szAgent[n++] = *p == ' ' ? '+' : *p;
    szAgent[n] = 0;
    // The query loses its "?" here, and an empty one becomes "-", since an empty column would
    // shift those behind it. Server address, port and the two sub-status columns are constant.
    return std::fprintf(
        f, "%04d-%02d-%02d %02d:%02d:%02d 192.0.2.10 %s %s %s 80 %s %u.%u.%u.%u HTTP/1.1 %s %s %d 0 0 %lld %d\n",
        tmValue.tm_year + 1900, tmValue.tm_mon + 1, tmValue.tm_mday, tmValue.tm_hour, tmValue.tm_min, tmValue.tm_sec,
        rec.pcszMethod, rec.pcszPath, *rec.pcszQuery ? rec.pcszQuery + 1 : "-", rec.pcszUser, rec.auIP[0], rec.auIP[1],
        rec.auIP[2], rec.auIP[3], szAgent, rec.pcszReferrer, rec.iStatus, rec.iBytes < 0 ? 0 : rec.iBytes,
        rec.iTimeTaken);
}

// The map lists the status codes in ascending order, one "status code count" line each.
void SGenLogStats::mfn_v_Print(FILE* f) const {
    std::fprintf(f, "records %lld\nbytes %lld\nsent_bytes %lld\n", nRecords, nBytes, nSentBytes);
    for (const auto& [iStatus, n] : mapStatus) std::fprintf(f, "status %d %lld\n", iStatus, n);
}

// Returns false at the first failed write, with stats covering what was written before. The counts
// are added to those already in stats, so the caller passes a fresh object for each log. The
// stream is neither flushed nor closed here; errors in buffered data may appear only when the
// caller closes it.
bool fn_b_GenerateLog(const SGenLogOptions& opt, FILE* f, SGenLogStats& stats) {
    CGenLogSource source(opt);
    if (opt.bW3C) {
        long long n = fn_i64_WriteW3CHeader(f, opt.tStart);
        if (n < 0) return false;
        // Header bytes count towards the size of the log, but the header is no record.
        stats.nBytes += n;
    }
    SGenRecord rec;
    for (long long i = 0; i < opt.nLines; ++i) {
        source.mfn_v_Next(rec);
        long long n = opt.bW3C ? fn_i64_WriteW3C(f, rec) : fn_i64_WriteCombined(f, rec);
        if (n < 0) return false;
        stats.nBytes += n;
        // Tallied only after the write succeeded, so the counts match the lines handed to the
        // stream.
        stats.mfn_v_Add(rec);
    }
    return true;
}
