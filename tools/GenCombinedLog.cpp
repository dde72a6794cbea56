// kvsa-genlog: writes a deterministic NCSA combined access log for
// measurements. Usage: kvsa-genlog <lines> <output file> [seed]
// The same arguments always give the same bytes. Times start at
// 2024-03-01 00:00:00 +0000 and advance 0 to 2 seconds a line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Writes a combined access log whose lines all come from one seeded generator, a 64-bit linear
// congruential one. main reads the arguments, then for each line advances the clock and draws
// status, size, address and text fields, the latter through Pick from the fixed tables. Because
// everything shares one Rng, a draw added, dropped or moved changes all bytes after it.
struct Rng {
    uint64_t s;
    uint32_t Next() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift keeps the top 31 bits; the low bits of such a generator repeat in short
        // cycles.
        return static_cast<uint32_t>(s >> 33);
    }
    // n must not be 0, since it is the divisor.
    uint32_t Below(uint32_t n) { return Next() % n; }
};

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMethods[] = {"GET", "GET", "GET", "GET", "GET", "GET", "POST", "HEAD"};
const char* const kPaths[] = {"/", "/index.html", "/blog/2024/03/parsing-logs-fast.html", "/images/logo.png",
                              "/css/site.css", "/js/app.min.js", "/favicon.ico", "/robots.txt",
                              "/downloads/kvsa-4.6.0.tar.gz", "/search", "/products/item", "/feed.xml",
                              "/wp-login.php", "/api/v2/items"};
// Half of the entries are empty, so about half the requests carry no query. The others bring their
// own "?" because they are printed straight after the path.
const char* const kQueries[] = {"", "", "", "", "?q=log+analyser", "?page=2", "?id=1234&ref=home",
                                "?utm_source=newsletter&utm_medium=email"};
// Repeats act as weights: 7 of the 14 entries are 200 and 2 are 304.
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

template <typename T, size_t N>
const T& Pick(Rng& r, const T (&a)[N]) {
    return a[r.Below(static_cast<uint32_t>(N))];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kvsa-genlog <lines> <output file> [seed]\n");
        return 2;
    }
    long long nLines = std::atoll(argv[1]);
    Rng rng{argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 20240301ULL};
    FILE* f = std::fopen(argv[2], "wb");
    if (!f) {
        std::perror(argv[2]);
        return 1;
    }
    // The buffer is static because 1 MiB is large for a stack and the stream uses it until fclose.
    static char aOut[1 << 20];
    std::setvbuf(f, aOut, _IOFBF, sizeof(aOut));
    time_t t = 1709251200;  // 2024-03-01 00:00:00
    for (long long i = 0; i < nLines; ++i) {
        // Steps of 0, 1 or 2 seconds never go back, so the lines stay in time order.
        t += rng.Below(3);
        struct tm tmValue;
        gmtime_r(&t, &tmValue);
        int iStatus = Pick(rng, kStatus);
        // A 304 draws no size, so the number of draws per line depends on the status.
        long long iBytes = iStatus == 304 ? 0 : 200 + rng.Below(60000);
        char szBytes[24];
        if (iStatus == 304)
            std::snprintf(szBytes, sizeof(szBytes), "-");
        else
            std::snprintf(szBytes, sizeof(szBytes), "%lld", iBytes);
        std::fprintf(f, "%u.%u.%u.%u - %s [%02d/%s/%04d:%02d:%02d:%02d +0000] \"%s %s%s HTTP/1.1\" %d %s \"%s\" \"%s\"\n",
                     10 + rng.Below(200), rng.Below(256), rng.Below(256), 1 + rng.Below(254),
                     rng.Below(50) == 0 ? "alice" : "-", tmValue.tm_mday, kMonths[tmValue.tm_mon],
                     tmValue.tm_year + 1900, tmValue.tm_hour, tmValue.tm_min, tmValue.tm_sec, Pick(rng, kMethods),
                     Pick(rng, kPaths), Pick(rng, kQueries), iStatus, szBytes, Pick(rng, kReferrers),
                     Pick(rng, kAgents));
    }
    // fclose writes out what is still buffered, so a full disk may show up only here.
    if (std::fclose(f) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
