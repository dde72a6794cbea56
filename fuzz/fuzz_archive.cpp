// Fuzzes the archive listings and member reads: the first byte picks tar
// (plain or gzip), bzip2 tar, zip through the zip handler, or the base zip
// reader; the rest is the archive. Every listed member is read to its end.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Globals.h"
#include "base/ZFile.h"
#include "loginput/KZip64File.h"
#include "loginput/TarFile.h"

namespace {

// The process id keeps parallel fuzz processes apart.
std::string TempPath(const char* ext) { return "/dev/shm/kvsa-fuzz-" + std::to_string(getpid()) + ext; }

// Walks the listing by handle until -1, but stops after 64 members to bound the time one input can
// take. The base class reference lets the tar and the zip handler share the loop.
void ReadAll(CCompressedFile& h) {
    std::vector<char> buf(65536);
    int n = 0;
    for (int i = h.mfn_h_GetFirstFileHandle(); i != -1 && n < 64; i = h.mfn_h_GetNextFile(i), ++n) {
        std::string name;
        sCompressedFileInfo info;
        h.mfn_b_GetFileName(i, name);
        h.mfn_b_GetFileInfo(i, info);
        // Members are opened by the listed name, not by i. The handle returned is a separate one,
        // and reading and closing must use it.
        int hOpen = h.mfn_h_Open(info.m_sFileName);
        if (hOpen == -1) continue;
        // Both the end of the data (0) and a negative result end the loop.
        while (h.mfn_i_Read(hOpen, buf.data(), static_cast<unsigned int>(buf.size())) > 0) {
        }
        h.mfn_b_Close(hOpen);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    g_bQuiteMode = true;
    static const char* const kExt[] = {".tar", ".tar.bz2", ".zip", ".zip"};
    // A first byte of 6 gives 2, the zip handler; 7 gives 3, the base zip reader. Kinds 0 and 1
    // both go to CTarFile and differ only in the file's suffix.
    const int kind = data[0] % 4;
    std::string path = TempPath(kExt[kind]);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fwrite(data + 1, 1, size - 1, f);
    fclose(f);

    if (kind < 2) {
        CTarFile tar;
        tar.mfn_b_Init();
        if (tar.mfn_b_OpenCompressedFile(path)) {
            ReadAll(tar);
            bool has = false;
            tar.mfn_b_IsHaveSubFolder("", has);
            // Passing -1 starts the search, and each handle found is passed back in to get the
            // next one.
            for (int h = tar.mfn_h_NextFindDirFile(-1, "", false); h != -1;
                 h = tar.mfn_h_NextFindDirFile(h, "", false)) {
            }
        }
    } else if (kind == 2) {
        CKZip64File zip;
        zip.mfn_b_Init();
        if (zip.mfn_b_OpenCompressedFile(path)) ReadAll(zip);
        zip.mfn_v_CloseCompressedFile();
    } else {
        CZFile z;
        if (z.mfn_b_InitZipFile(path)) {
            std::vector<char> buf(65536);
            // Unlike ReadAll, this loop has no limit on the number of members.
            for (int h = z.mfn_h_FirstFile(); h != -1; h = z.mfn_h_NextFile(h)) {
                if (!z.mfn_b_OpenByHandle(h)) continue;
                int got = 0;
                // Success and byte count are reported separately, so both are tested: a successful
                // read of 0 bytes must end the loop too.
                while (z.mfn_b_Read(h, buf.data(), static_cast<int>(buf.size()), got) && got > 0) {
                }
                z.mfn_v_Close(h);
            }
            bool has = false;
            z.mfn_b_IsHaveSubFolder("", has);
        }
    }
    // By now the readers have gone out of scope, so the file is removed only after their
    // destructors have run.
    unlink(path.c_str());
    return 0;
}
