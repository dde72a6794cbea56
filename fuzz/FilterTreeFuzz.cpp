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

CAgentSpecialData Def(const char* name) {
    CAgentSpecialData d;
    d.m_strName = name;
    d.m_vecIncStr.push_back(name);
    return d;
}

// Lookup lists of a few entries; the country and region tables are the
// classification tables.
const sFilterContext& Context() {
    static const kvector<CAgentSpecialData> os{Def("Linux")};
    static const kvector<CAgentSpecialData> spiders{Def("bot")};
    static const kvector<CAgentSpecialData> browsers{Def("Firefox")};
    static kvector<CAdvertisingDefinition> adverts(2);
    static kvector<CFileType> fileTypes(6);
    static sFilterContext ctx = [] {
        adverts[0].m_strName = "a";
        adverts[1].m_strName = "b";
        fileTypes[0].m_strName = "Page Files";
        sFilterContext c;
        c.pAdverts = &adverts;
        c.pOSDefs = &os;
        c.pSpiderDefs = &spiders;
        c.pBrowserDefs = &browsers;
        c.pFileTypes = &fileTypes;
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
    mgr.mfn_v_SetWarnOddValues(true);  // as the filter-file import reads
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
