// CCompressedFileManager: owns one handler per archive format (tar, zip,
// gzip, in this order) and picks, for an archive path, the first whose
// extensions match and which opens the file. The handler returned stays
// owned by the manager; the caller closes its archive when done.
#pragma once

#include <string>
#include <vector>

class CCompressedFile;
class CCFFile;

class CCompressedFileManager {
public:
    CCompressedFileManager();
    // Closes every archive and deletes every handler.
    ~CCompressedFileManager();
    CCompressedFileManager(const CCompressedFileManager&) = delete;
    CCompressedFileManager& operator=(const CCompressedFileManager&) = delete;

    // Releases what is installed, then installs tar, zip and gzip handlers.
    void mfn_v_InstallCompressFilesIO();
    void mfn_v_Release();
    // Closes every handler's archive; the handlers stay installed.
    void mfn_v_CloseCompressFilesIO();
    // The handler that matched and opened sPath, or null (a plain file). A
    // handler that failed on the same file (path, size and modification
    // time) before is not tried again, so its error line is written once.
    CCompressedFile* mfn_p_GetCompressedFile(const std::string& sPath);
    // pcszArchive null: opens sMember as a plain file. Otherwise opens the
    // member sMember of the archive through the handler that opens it.
    bool mfn_b_OpenCFFile(CCFFile& file, const char* pcszArchive, const std::string& sMember);

    size_t mfn_n_GetHandlerCount() const { return m_vHandlers.size(); }

private:
    // A file one handler could not open.
    struct SFailedOpen {
        size_t iHandler;
        std::string sPath;
        long long i64Size;
        long long i64ModNs;
    };
    std::vector<CCompressedFile*> m_vHandlers;
    std::vector<SFailedOpen> m_vFailed;
};
