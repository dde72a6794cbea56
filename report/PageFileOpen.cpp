#include "report/PageFileOpen.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/FileStepHook.h"
#include "base/FilesInWriting.h"
#include "base/KFile.h"

bool fn_b_OpenReportFile(CKFile& file, const std::string& sPath) {
    // Marked before it is opened, so that a run ended by a signal from here
    // until the file is closed removes it rather than leave it part written.
    const int iSlot = fn_i_MarkFileInWriting(sPath.c_str());
    // A link planted in the report folder is replaced by the page, not
    // written through (the folder may be one others can write into).
    const bool bOk = file.mfn_b_OpenRewriteNoFollow(sPath);
    if (bOk) {
        fn_v_FileInWritingOpened(iSlot);
        file.mfn_v_SetInWritingSlot(iSlot);
    } else {
        fn_v_UnmarkFileInWriting(iSlot);
    }
    return bOk;
}

bool fn_b_FinishReportFile(CKFile& file) {
    FILE* pFile = file;
    if (!pFile) return true;
    if (const int iErr = fn_i_InjectedFileFault(EFileOp::Write, file.mfn_s_GetFileName().c_str())) {
        file.mfn_v_SetLastError(iErr);
        return false;
    }
    file.mfn_v_Flush();  // a failed flush gives the file its cause
    if (std::ferror(pFile)) return false;
    const off_t nWritten = ftello(pFile);
    if (nWritten < 0) return file.mfn_v_SetLastError(errno), false;
    // Only a regular file longer than what was written is cut (a device or
    // pipe given as the path is written as "wb" writes it).
    struct stat st {};
    if (fstat(fileno(pFile), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= nWritten) return true;
    if (ftruncate(fileno(pFile), nWritten) == 0) return true;
    file.mfn_v_SetLastError(errno);
    return false;
}
