// The parser of the tagged configuration format. It walks the NUL-terminated
// text once; names, keys and values are copied once into the tree. Nesting is
// followed with an explicit stack, so the call stack never limits the depth;
// kMaxNestingDepth does.
#include "app/EventLogManager.h"
#include "base/KException.h"
#include "config/ConfigFileManager.h"
#include "config/ConfigUtil.h"

namespace {

bool IsKeyChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// The '>' that closes a tag opened before p, if it stands on the same line.
const char* FindTagClose(const char* p) {
    for (; *p && *p != '\n'; ++p) {
        if (*p == '>') return p;
    }
    return nullptr;
}

// Tag name between pBegin and pEnd: trimmed of blanks, lower-cased.
std::string TagName(const char* pBegin, const char* pEnd) {
    return configutil::Lower(configutil::TrimBlanks(pBegin, pEnd));
}

}  // namespace

const char* CConfigNode::mfn_pch_NextLine(const char* p) {
    while (*p && *p != '\n') ++p;
    if (!*p) return p;
    if (m_pOwner) m_pOwner->mfn_i_IncLineCount();
    return p + 1;
}

CConfigNode* CConfigNode::AddParsedChild(const std::string& sName) {
    auto it = m_ChildIndex.find(sName);
    if (it != m_ChildIndex.end()) {
        CConfigNode* pLast = m_ChainTails[it->second];
        pLast->m_pNext.reset(new CConfigNode(m_pOwner, pLast->m_iLevel, sName));
        m_ChainTails[it->second] = pLast->m_pNext.get();
        return pLast->m_pNext.get();
    }
    m_Children.emplace_back(new CConfigNode(m_pOwner, m_iLevel + 1, sName));
    m_ChainTails.push_back(m_Children.back().get());
    m_ChildIndex.emplace(sName, static_cast<int>(m_Children.size()) - 1);
    return m_Children.back().get();
}

void CConfigNode::AddPair(std::string sKey, std::string sEncoded) {
    std::string sValue = fn_s_DecodeStr(sEncoded);
    m_KeyIndex[sKey] = static_cast<int>(m_Values.size());
    // The owner counts the line feeds before the line being parsed.
    const int iLine = m_pOwner ? m_pOwner->mfn_i_GetLineCount() + 1 : 0;
    m_Values.push_back(sConfigPair{std::move(sKey), std::move(sValue), std::move(sEncoded), iLine});
}

void CConfigNode::ParseContentLine(const char*& p) {
    bool bKeyValue = !m_pOwner || m_pOwner->mfn_e_GetConfigFileMode() == emCFMKeyValue;
    if (!bKeyValue) {
        // A text line: up to a tag, the line end or the end of the text.
        const char* pBegin = p;
        while (*p && *p != '<' && *p != '\r' && *p != '\n') {
            bool bEscape = *p == '\\' && p[1] && p[1] != '\r' && p[1] != '\n';
            p += bEscape ? 2 : 1;
        }
        AddPair(std::string(), configutil::TrimBlanks(pBegin, p));
        return;
    }

    const char* pKey = p;
    while (IsKeyChar(*p)) ++p;
    const char* pKeyEnd = p;
    if (*p != ' ' && *p != '\t' && *p != '=') ReportError("Invalid char", true);
    // Whatever stands between the key and '=' is ignored.
    while (*p != '=') {
        if (*p == '#' || *p == '\r' || *p == '\n' || *p == '\0') ReportError("miss '='", true);
        ++p;
    }
    ++p;
    const char* pValue = p;
    while (*p && *p != '#' && *p != '\r' && *p != '\n') {
        bool bEscape = *p == '\\' && p[1] && p[1] != '\r' && p[1] != '\n';
        p += bEscape ? 2 : 1;
    }
    const char* pValueEnd = p;
    if (*p == '#') {
        while (*p && *p != '\n') ++p;  // the rest of the line is a comment
    }
    AddPair(configutil::Lower(std::string(pKey, pKeyEnd)), configutil::TrimBlanks(pValue, pValueEnd));
}

bool CConfigNode::mfn_b_Parse(const char*& p) {
    std::vector<CConfigNode*> open{this};
    for (;;) {
        CConfigNode* pCur = open.back();
        p = fn_pch_SkipBlank(p);
        const char c = *p;
        if (c == '\0') return true;  // the end of the text closes every section
        if (c == '\r') {
            ++p;
            continue;
        }
        if (c == '\n' || c == '#') {
            p = mfn_pch_NextLine(p);
            continue;
        }
        if (c != '<') {
            pCur->ParseContentLine(p);
            continue;
        }
        const char* pClose = FindTagClose(p + 1);
        if (p[1] == '/') {
            if (!pClose) pCur->ReportError("<> is not match", true);
            std::string sName = TagName(p + 2, pClose);
            if (sName != pCur->m_sName) {
                pCur->ReportError(
                    fn_s_Format("node name %s and %s are not match", sName.c_str(), pCur->m_sName.c_str()), true);
            }
            p = pClose + 1;
            if (open.size() == 1) return true;
            open.pop_back();
            continue;
        }
        if (p[1] == '?' || p[1] == '!') {
            if (!pClose) pCur->ReportError("<> is not match", true);
            p = pClose + 1;
            continue;
        }
        if (!pClose) {
            pCur->ReportError("<> is not match", false);
            return false;
        }
        if (open.size() > kMaxNestingDepth) {
            pCur->ReportError("sections are nested too deep", false);
            return false;
        }
        CConfigNode* pChild = pCur->AddParsedChild(TagName(p + 1, pClose));
        p = pClose + 1;
        open.push_back(pChild);
    }
}
