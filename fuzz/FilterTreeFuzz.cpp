// Fuzz target of filter trees read from a filter file: parses arbitrary text,
// loads the "hitsfilter" and "visitorfilter" trees, prepares their match data
// against small lookup tables, writes every summary, copies and compares the
// trees and saves them again. Parse errors are CKException and are expected;
// crashes, deep recursion and sanitizer reports are not.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/FilterNode.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "config/ConfigFileManager.h"

namespace {

const sFilterContext& Context() {
    static const char* const countries[kFilterCountryCount] = {"Unknown", "A", "B"};
    static const char* const regions[kFilterRegionCount] = {"R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8"};
    static const int32_t members[] = {1, 2, 242, 0};
    static const int32_t* const regionData[kFilterRegionCount] = {nullptr, members, members};
    static sFilterContext ctx = [] {
        sFilterContext c;
        c.apcszCountryName = countries;
        c.apcszRegionName = regions;
        c.apRegionCountryData = regionData;
        c.aAdvertNames = {"a", "b"};
        c.aOSDefs = {{"Linux", {"Linux"}}};
        c.aSpiderDefs = {{"bot", {"bot"}}};
        c.aBrowserDefs = {{"Firefox", {"Firefox/"}}};
        c.aFileTypeNames = {"Page Files", "Images", "Video", "Audio", "Flash", "Downloads"};
        return c;
    }();
    return ctx;
}

std::string gs_sSavePath;

void RemoveSaveFile() { unlink(gs_sSavePath.c_str()); }

// One scratch file per process, removed at exit.
const std::string& SavePath() {
    if (gs_sSavePath.empty()) {
        char name[] = "/tmp/kvsa-filter-fuzz-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        gs_sSavePath = name;
        std::atexit(RemoveSaveFile);
    }
    return gs_sSavePath;
}

void Exercise(CFilterNode& tree) {
    tree.mfn_v_InitTmpData(Context());
    std::vector<const CFilterNode*> todo{&tree};
    while (!todo.empty()) {
        const CFilterNode* n = todo.back();
        todo.pop_back();
        (void)n->m_FilterItem.mfn_s_GetSummaryStr(Context());
        if (n->m_pAndNode) todo.push_back(n->m_pAndNode);
        if (n->m_pOrNode) todo.push_back(n->m_pOrNode);
    }
    CFilterNode copy(tree);
    if (copy != tree) __builtin_trap();
    CConfigFileManager out;
    if (out.mfn_b_BeginSave(SavePath())) {
        CConfigNode* p = out.mfn_p_GetRootNode()->mfn_p_AddChildNode("hitsfilter");
        tree.mfn_b_Save(p);
        p->mfn_b_EndSaveChildNode();
        out.mfn_v_EndSave();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_bQuiteMode = true;
    std::string text(reinterpret_cast<const char*>(data), size);
    CConfigFileManager mgr;
    const char* p = text.c_str();
    try {
        mgr.mfn_p_GetRootNode()->mfn_b_Parse(p);
    } catch (const CKException&) {
    }
    for (const char* name : {"hitsfilter", "visitorfilter"}) {
        CConfigNode* node = mgr.mfn_p_GetRootNode()->mfn_p_GetChildNode(name);
        if (!node) continue;
        try {
            CFilterNode tree;
            if (tree.mfn_b_Load(node)) Exercise(tree);
        } catch (const CKException&) {
        }
    }
    return 0;
}
