// kvsa-readbench: reads each log file named on the command line (plain, or a
// tar, gzip or zip archive whose members are read one after the other)
// through the log file reader with format and date-order detection, and
// prints per file
//   <path> format=<n> records=<n> first=<time> last=<time>
// and at the end
//   total records=<n> seconds=<s> records_per_s=<n> MB_per_s=<n>
// Times are the records' wall-clock times; MB are 10^6 bytes of file size
// (of the archive, for an archive).
//
// --merge: the files in turn to two sources of one manager, merged by time.
// --source: all files as one source of a manager (the engine's view).
// --direct before either: without the read-ahead thread.
// --touch[=N] after --direct (or first): the consumer hashes every text of
// each record N times (default 1), as the engine reads them, so that what
// reading ahead saves the consuming thread shows (its cache misses included);
// with N large enough the consumer, not the reader, sets the pace.
//
// --inflate: only inflates each gzip file (zlib alone, in 1 MiB reads) and prints the uncompressed bytes: what
// inflating costs through zlib (the reader inflates with ISA-L, two to three times faster).
#include <sys/stat.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

#include "app/ProgressCallbackData.h"
#include "loginput/HTTPLogFileManager.h"
#include "loginput/HTTPLogFileReader.h"

namespace {

std::string FormatTime(int64_t t) {
    if (t == 0) return "-";
    time_t tt = static_cast<time_t>(t);
    struct tm tmValue;
    if (!gmtime_r(&tt, &tmValue)) return "-";
    char sz[32];
    std::strftime(sz, sizeof(sz), "%Y-%m-%d %H:%M:%S", &tmValue);
    return sz;
}

void PrintTotal(int64_t nTotal, int64_t nBytes, std::chrono::steady_clock::time_point tStart) {
    double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    double dRate = dSeconds > 0 ? static_cast<double>(nTotal) / dSeconds : 0;
    double dMB = dSeconds > 0 ? static_cast<double>(nBytes) / 1e6 / dSeconds : 0;
    std::printf("total records=%lld seconds=%.3f records_per_s=%.0f MB_per_s=%.1f\n", static_cast<long long>(nTotal),
                dSeconds, dRate, dMB);
}

// Through a manager: nSources sources, file i going to source i % nSources.
uint64_t TouchTexts(const CKField& rec, int nRounds) {
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < kLogFieldSlotCount * nRounds; ++i) {
        const int iSlot = i % kLogFieldSlotCount;
        if (g_aVarType[iSlot] != emVTString || !rec.m_aValue[iSlot].m_pch) continue;
        for (const char* p = rec.m_aValue[iSlot].m_pch; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
    }
    return h;
}

int ThroughManager(const std::vector<std::string>& asFiles, int nSources, bool bAhead, int nTouch) {
    CLogFileCfgData cfg;
    cfg.m_vecServerLogCfg.resize(static_cast<size_t>(nSources));
    int64_t nBytes = 0;
    for (int i = 0; i < nSources; ++i) {
        cfg.m_vecServerLogCfg[static_cast<size_t>(i)].m_strName = "s" + std::to_string(i);
        cfg.m_vecServerLogCfg[static_cast<size_t>(i)].m_iType = emSLTLocal;
    }
    for (size_t i = 0; i < asFiles.size(); ++i) {
        cfg.m_vecServerLogCfg[i % static_cast<size_t>(nSources)].m_vecFiles.push_back(asFiles[i]);
        struct stat st;
        if (::stat(asFiles[i].c_str(), &st) == 0) nBytes += static_cast<int64_t>(st.st_size);
    }
    auto tStart = std::chrono::steady_clock::now();
    int64_t nTotal = 0;
    try {
        CUnixProgressCallbackData progress;
        CHTTPLogFileManager manager;
        if (!manager.mfn_b_Init(cfg, progress)) return 1;
        manager.mfn_v_SetReadAhead(bAhead);
        uint64_t h = 0;
        while (CKField* p = manager.mfn_p_ReadNextRecord()) {
            ++nTotal;
            if (nTouch > 0) h += TouchTexts(*p, nTouch);
        }
        if (nTouch > 0) std::printf("hash=%llx\n", static_cast<unsigned long long>(h));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    PrintTotal(nTotal, nBytes, tStart);
    return 0;
}

int InflateOnly(int argc, char** argv) {
    auto tStart = std::chrono::steady_clock::now();
    int64_t nOut = 0;
    std::vector<char> aBuf(1 << 20);
    for (int i = 2; i < argc; ++i) {
        // zlib alone, with the stream buffer the gzip handler gives it.
        gzFile gz = gzopen(argv[i], "rb");
        if (!gz) {
            std::fprintf(stderr, "%s: cannot open\n", argv[i]);
            return 1;
        }
        gzbuffer(gz, 65536);
        int64_t nFile = 0;
        for (int n; (n = gzread(gz, aBuf.data(), static_cast<unsigned>(aBuf.size()))) > 0;) nFile += n;
        gzclose(gz);
        nOut += nFile;
        std::printf("%s inflated=%lld\n", argv[i], static_cast<long long>(nFile));
    }
    double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    std::printf("total inflated=%lld seconds=%.3f MB_per_s=%.1f\n", static_cast<long long>(nOut), dSeconds,
                dSeconds > 0 ? static_cast<double>(nOut) / 1e6 / dSeconds : 0.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kvsa-readbench [[--direct] [--touch[=N]] --merge | [--direct] [--touch[=N]] --source | --inflate] <log file>...\n");
        return 2;
    }
    int iArg = 1;
    const bool bDirect = std::string(argv[iArg]) == "--direct";
    if (bDirect && iArg + 1 < argc) ++iArg;
    int nTouch = 0;
    if (std::string(argv[iArg]).rfind("--touch", 0) == 0) {
        nTouch = argv[iArg][7] == '=' ? std::atoi(argv[iArg] + 8) : 1;
        if (iArg + 1 < argc) ++iArg;
    }
    const std::string sMode = argv[iArg];
    if (sMode == "--merge" || sMode == "--source")
        return ThroughManager(std::vector<std::string>(argv + iArg + 1, argv + argc), sMode == "--merge" ? 2 : 1,
                              !bDirect, nTouch);
    if (std::string(argv[1]) == "--inflate") return InflateOnly(argc, argv);
    int64_t nTotal = 0;
    int64_t nBytes = 0;
    auto tStart = std::chrono::steady_clock::now();
    for (int i = 1; i < argc; ++i) {
        std::string sPath = argv[i];
        struct stat st;
        if (::stat(sPath.c_str(), &st) == 0) nBytes += static_cast<int64_t>(st.st_size);
        CHTTPLogFileReader reader;
        int64_t nRecords = 0, tFirst = 0, tLast = 0;
        int iFormat = -1;
        try {
            reader.mfn_b_Init(sLogFormatSettings(), {sPath});
            while (reader.mfn_b_ReadNormalizedRecord()) {
                int64_t t = reader.mfn_x_GetRecord().mfn_i64_GetValue(emLFFTCLFTime);
                if (nRecords == 0) {
                    tFirst = t;
                    iFormat = reader.mfn_e_GetFormat();
                }
                tLast = t;
                ++nRecords;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", sPath.c_str(), e.what());
        }
        nTotal += nRecords;
        std::printf("%s format=%d records=%lld first=%s last=%s\n", sPath.c_str(), iFormat,
                    static_cast<long long>(nRecords), FormatTime(tFirst).c_str(), FormatTime(tLast).c_str());
    }
    PrintTotal(nTotal, nBytes, tStart);
    return 0;
}
