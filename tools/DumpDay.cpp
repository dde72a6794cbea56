// kvsa-dumpday: prints a profile's day file, main.dat, ip.dat or live.dat as
// "name=value" lines, so that stored statistics can be checked from outside.
#include <cstdio>
#include <exception>

#include "store/StoreDump.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: kvsa-dumpday <day file | main.dat | ip.dat | live.dat> ...\n", stderr);
        return 2;
    }
    int iStatus = 0;
    for (int i = 1; i < argc; ++i) {
        try {
            if (argc > 2) std::printf("file=%s\n", argv[i]);
            std::fputs(fn_s_DumpStoreFile(argv[i]).c_str(), stdout);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kvsa-dumpday: %s: %s\n", argv[i], e.what());
            iStatus = 1;
        }
    }
    return iStatus;
}
