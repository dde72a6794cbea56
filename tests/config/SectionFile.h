// Writing one configuration object into a section of a fresh file and
// reading a section back from text, for the tests of the stored objects.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "config/ConfigFileManager.h"
#include "config/DatFileVersion.h"
#include "tests/testutil/TestUtil.h"

namespace kvsatest {

class SectionFile {
public:
    // Streams a file whose root holds one section sName filled by fn, and
    // returns the file's text ("" with *pOk false when fn or the save fails).
    std::string Save(const char* pcszName, const std::function<bool(CConfigNode*)>& fn, bool* pOk = nullptr) {
        CConfigFileManager mgr;
        bool ok = mgr.mfn_b_BeginSave(m_dir.file("save.ml"));
        CConfigNode* pNode = ok ? mgr.mfn_p_GetRootNode()->mfn_p_AddChildNode(pcszName) : nullptr;
        ok = ok && fn(pNode) && pNode->mfn_b_EndSaveChildNode();
        ok = ok && mgr.mfn_b_EndSave();
        if (pOk) *pOk = ok;
        return ok ? ReadFile(m_dir.file("save.ml")) : std::string();
    }

    // Parses the text and returns its section sName (null when absent, or
    // the root for ""). The section lives until the next Parse.
    CConfigNode* Parse(const std::string& text, const char* pcszName) {
        WriteFile(m_dir.file("load.ml"), text);
        m_pMgr = std::make_unique<CConfigFileManager>();
        if (!m_pMgr->mfn_b_Read(m_dir.file("load.ml"))) return nullptr;
        CConfigNode* pRoot = m_pMgr->mfn_p_GetRootNode();
        return *pcszName ? pRoot->mfn_p_GetChildNode(pcszName) : pRoot;
    }

    const TempDir& dir() const { return m_dir; }

private:
    TempDir m_dir;
    std::unique_ptr<CConfigFileManager> m_pMgr;
};

// The text without every section sName (from its start-tag line to its
// end-tag line, both included).
inline std::string DropSection(std::string text, const std::string& sName) {
    for (;;) {
        size_t pos = text.find("<" + sName + ">");
        if (pos == std::string::npos) return text;
        size_t begin = text.rfind('\n', pos);
        begin = begin == std::string::npos ? 0 : begin + 1;
        size_t close = text.find("</" + sName + ">", pos);
        if (close == std::string::npos) return text;
        size_t end = text.find('\n', close);
        end = end == std::string::npos ? text.size() : end + 1;
        text.erase(begin, end - begin);
    }
}

// Number of times sNeedle occurs in text.
inline int CountOf(const std::string& text, const std::string& sNeedle) {
    int n = 0;
    for (size_t pos = text.find(sNeedle); pos != std::string::npos; pos = text.find(sNeedle, pos + 1)) ++n;
    return n;
}

// Sets g_dwReadDatFileVer for one scope.
class ScopedDatVer : public ScopedValue<unsigned int> {
public:
    explicit ScopedDatVer(unsigned int dwVer) : ScopedValue<unsigned int>(g_dwReadDatFileVer, dwVer) {}
};

// Saves obj as section sName and loads the text into out as data of the
// current release; true when both steps succeed. The file text is left in
// *pText when given.
template <typename T>
bool RoundTrip(const T& obj, T& out, const char* pcszName, std::string* pText = nullptr) {
    SectionFile f;
    bool ok = false;
    std::string text = f.Save(
        pcszName, [&](CConfigNode* p) { return obj.mfn_b_Save(p); }, &ok);
    if (pText) *pText = text;
    ScopedDatVer ver(kdwCurDatFileVer);
    return ok && out.mfn_b_Load(f.Parse(text, pcszName));
}

// The text with the first line that contains sKey removed.
inline std::string DropLine(const std::string& text, const std::string& sKey) {
    size_t pos = text.find(sKey);
    if (pos == std::string::npos) return text;
    size_t begin = text.rfind('\n', pos);
    begin = begin == std::string::npos ? 0 : begin + 1;
    size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    return text.substr(0, begin) + text.substr(end);
}

}  // namespace kvsatest
