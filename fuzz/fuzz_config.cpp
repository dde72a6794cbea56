// Fuzz target of the configuration reader: parses arbitrary text in both
// modes, walks the tree and calls every getter on a few keys. Parse errors
// and getter errors are CKException and are expected; crashes, hangs and
// sanitizer reports are not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Globals.h"
#include "base/KException.h"
#include "config/ConfigFileManager.h"

namespace {

void Probe(CConfigNode* n) {
    static const char* const keys[] = {"", "k", "a", "0", "_"};
    for (const char* key : keys) {
        try {
            bool b;
            int i;
            unsigned int u;
            long long ll;
            double d;
            CKTime t;
            std::string s;
            kvector<std::string> strs;
            kvector<int> ints;
            kvector<unsigned int> uints;
            n->mfn_b_GetValue(key, b);
            n->mfn_b_GetValue(key, i);
            n->mfn_b_GetValue(key, u);
            n->mfn_b_GetValue(key, d);
            n->mfn_b_GetValue(key, s);
            n->mfn_b_GetOrigValue(key, s);
            n->mfn_b_GetArray(key, strs);
            n->mfn_b_GetArray(key, ints);
            n->mfn_b_GetArray(key, uints);
            n->mfn_b_IsNodeExist(key);
            n->mfn_p_GetChildNode(key);
            n->mfn_b_GetValue(key, ll);
            n->mfn_b_GetValue(key, t);
        } catch (const CKException&) {
        }
    }
}

void Walk(CConfigNode* root) {
    std::vector<CConfigNode*> todo{root};
    while (!todo.empty()) {
        CConfigNode* n = todo.back();
        todo.pop_back();
        Probe(n);
        for (int i = 0; i < n->mfn_i_GetChildNodeCount(); ++i) {
            for (CConfigNode* c = n->mfn_p_GetChildNode(i); c; c = n->mfn_p_GetChildNode(i, c)) todo.push_back(c);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_bQuiteMode = true;
    // The reader parses a NUL-terminated copy of the file, as here.
    std::string text(reinterpret_cast<const char*>(data), size);
    for (EConfigFileMode mode : {emCFMKeyValue, emCFMRawText}) {
        CConfigFileManager mgr;
        mgr.mfn_v_SetConfigFileMode(mode);
        const char* p = text.c_str();
        try {
            mgr.mfn_p_GetRootNode()->mfn_b_Parse(p);
        } catch (const CKException&) {
        }
        if (p < text.c_str() || p > text.c_str() + size) __builtin_trap();
        Walk(mgr.mfn_p_GetRootNode());
    }
    if (fn_s_DecodeStr(fn_s_EncodeStr(text)) != text) __builtin_trap();
    return 0;
}
