// Fuzz target of the project and profile loaders: parses arbitrary text,
// loads every "project" section as data of one of a few versions, copies the
// project, saves it, loads the saved text again and checks that the second
// save gives the same text. Parse errors are CKException and are expected;
// crashes, a changing round trip and sanitizer reports are not.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Globals.h"
#include "base/KException.h"
#include "config/ConfigFileManager.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"

namespace {

std::string gs_sSavePath;

void RemoveSaveFile() { unlink(gs_sSavePath.c_str()); }

// One scratch file per process, removed at exit.
const std::string& SavePath() {
    if (gs_sSavePath.empty()) {
        char name[] = "/tmp/kvsa-project-fuzz-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        gs_sSavePath = name;
        std::atexit(RemoveSaveFile);
    }
    return gs_sSavePath;
}

// The saved text of a project, or "" when it cannot be saved.
std::string SaveText(const CProjectData& project) {
    CConfigFileManager out;
    if (!out.mfn_b_BeginSave(SavePath())) return std::string();
    CConfigNode* p = out.mfn_p_GetRootNode()->mfn_p_AddChildNode("project");
    if (!project.mfn_b_Save(p) || !p->mfn_b_EndSaveChildNode() || !out.mfn_b_EndSave()) return std::string();
    std::string text;
    FILE* f = fopen(SavePath().c_str(), "rb");
    if (!f) return std::string();
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    fclose(f);
    return text;
}

// Profiles whose names differ only in case may change places in the
// (unstable) sort of a load, which changes the saved order, not the content.
bool NamesDistinct(const CProjectData& project) {
    std::vector<std::string> names;
    for (const CProfileData* p : project.m_vecProfiles) {
        std::string s = p->m_strName;
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names.push_back(s);
    }
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) == names.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_bQuiteMode = true;
    g_bDebugMode = false;
    if (size == 0) return 0;
    static const unsigned int kVersions[] = {0x10000, 0x10001, 0x30400, 0x31301, 0x40600};
    g_dwReadDatFileVer = kVersions[data[0] % 5];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    CConfigFileManager mgr;
    const char* p = text.c_str();
    try {
        mgr.mfn_p_GetRootNode()->mfn_b_Parse(p);
    } catch (const CKException&) {
    }
    CConfigNode* root = mgr.mfn_p_GetRootNode();
    for (CConfigNode* n = root->mfn_p_GetChildNode("project"); n; n = root->mfn_p_GetChildNode("project", n)) {
        try {
            CProjectData project;
            if (!project.mfn_b_Load(n)) continue;
            CProjectData copy(project);
            const std::string first = SaveText(project);
            if (first.empty()) continue;
            CConfigFileManager again;
            if (!again.mfn_b_Read(SavePath())) __builtin_trap();
            CProjectData back;
            g_dwReadDatFileVer = 0x40600;
            if (!back.mfn_b_Load(again.mfn_p_GetRootNode()->mfn_p_GetChildNode("project"))) __builtin_trap();
            if (NamesDistinct(back) && SaveText(back) != first) __builtin_trap();
        } catch (const CKException&) {
        }
    }
    return 0;
}
