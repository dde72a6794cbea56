// Log lines in, day tables out: each input is written as one log file and
// analysed into a fresh database folder by the whole record loop (reader,
// day switches, visits, saves). Nothing may crash, and every record read
// must reach exactly one stored day. The first byte picks the file's form:
// bit 0 clear, the rest as a plain log; set, the rest gzip-compressed, and
// with bit 1 set too the compressed bytes cut to (byte >> 2) / 64 of their
// length, so that the reader meets data that breaks off.
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "analysis/LogFileAnalyzer.h"
#include "app/LogSourceAddress.h"
#include "app/ProgressCallbackData.h"
#include "base/Globals.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/DayFile.h"

namespace {

class QuietProgress : public CProgressCallbackData {
public:
    void mfn_v_SetStatusText(const std::string&) override {}
    void mfn_v_SetRange64(long long, long long) override {}
    void mfn_v_SetPos(long long) override {}
    bool mfn_b_Init() override { return true; }
};

// The scratch folder of the process, removed at exit (a plain buffer, so it
// outlives every static object the exit handler could otherwise outlive).
char g_szFolder[64] = "/tmp/kvsa-record-fuzz-XXXXXX";

std::string Folder() {
    static const bool bMade = [] {
        if (!mkdtemp(g_szFolder)) std::abort();
        std::atexit([] { std::filesystem::remove_all(g_szFolder); });
        return true;
    }();
    (void)bMade;
    return g_szFolder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_bQuiteMode = true;
    if (size == 0) return 0;
    const uint8_t form = data[0];
    ++data;
    --size;
    const bool bGzip = (form & 1) != 0;
    const std::string sLog = Folder() + (bGzip ? "/access.log.gz" : "/access.log");
    const std::string sDb = Folder() + "/db";
    std::filesystem::remove_all(sDb);
    if (bGzip) {
        if (gzFile gz = gzopen(sLog.c_str(), "wb1")) {
            if (size) gzwrite(gz, data, static_cast<unsigned>(size));
            gzclose(gz);
        }
        if (form & 2) {
            std::error_code ec;
            const auto n = std::filesystem::file_size(sLog, ec);
            if (!ec) std::filesystem::resize_file(sLog, n * (form >> 2) / 64, ec);
        }
    } else if (FILE* f = std::fopen(sLog.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    auto project = std::make_unique<CProjectData>();
    CServerLogCfgData source;
    source.m_strName = "Server1";
    if (!fn_b_ParseLogFileStr(sLog, source)) return 0;
    project->m_LogFileCfgData.m_vecServerLogCfg.push_back(source);
    project->mfn_v_AddGeneralProfile(sDb.c_str(), false);
    QuietProgress progress;
    long long nRead = 0;
    {
        CLogFileAnalyzer engine;
        try {
            if (engine.mfn_i_Analyze(*project, *project->m_vecProfiles.back(), progress) != 0) return 0;
        } catch (const std::exception&) {
            return 0;  // a store write refused: reported, never a crash
        }
        nRead = engine.mfn_i64_GetStatHits();
    }
    long long nStored = 0;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(sDb, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() != 12 || name.substr(8) != ".dat") continue;
        CExDayStatData d;
        fn_v_LoadDayFile(e.path().string(), d);
        nStored += d.m_TotalData.m_i64Hits;
    }
    if (nStored != nRead) std::abort();
    return 0;
}
