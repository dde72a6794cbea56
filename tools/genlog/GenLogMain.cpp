// kvsa-genlog: writes a deterministic access log for measurements; see
// GenLog.h for the forms and g_pcszGenLogUsage for the options.
#include <cstdio>
#include <string>

#include "GenLog.h"

// Exit status is 2 for bad arguments, before the output is opened and truncated, and 1 when
// generating, opening or closing fails.
int main(int argc, char** argv) {
    SGenLogOptions opt;
    std::string sError;
    if (!fn_b_ParseGenLogArgs(argc, argv, opt, sError)) {
        // A bare call prints only the usage text.
        if (argc > 1) std::fprintf(stderr, "kvsa-genlog: %s\n", sError.c_str());
        std::fputs(g_pcszGenLogUsage, stderr);
        return 2;
    }
    FILE* f = std::fopen(opt.sOutput.c_str(), "wb");
    if (!f) {
        std::perror(opt.sOutput.c_str());
        return 1;
    }
    // Static, since 1 MiB could overflow the stack; setvbuf must precede the first write.
    static char aOut[1 << 20];
    std::setvbuf(f, aOut, _IOFBF, sizeof(aOut));
    SGenLogStats stats;
    bool bOk = fn_b_GenerateLog(opt, f, stats);
    // fclose comes first so it runs even after a failed generation; it also flushes, so late write
    // errors surface here.
    if (std::fclose(f) != 0 || !bOk) {
        std::perror(opt.sOutput.c_str());
        return 1;
    }
    if (opt.bStats) {
        FILE* fStats = opt.sStatsFile.empty() ? stderr : std::fopen(opt.sStatsFile.c_str(), "w");
        if (!fStats) {
            std::perror(opt.sStatsFile.c_str());
            return 1;
        }
        stats.mfn_v_Print(fStats);
        if (fStats != stderr && std::fclose(fStats) != 0) {
            std::perror(opt.sStatsFile.c_str());
            return 1;
        }
    }
    return 0;
}
