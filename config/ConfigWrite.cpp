// The streaming writer of CConfigNode: every call writes its lines to the
// owner's open file at once.
#include <cerrno>

#include "app/EventLogManager.h"
#include "base/ErrnoText.h"
#include "base/KException.h"
#include "config/ConfigFileManager.h"
#include "config/ConfigUtil.h"

namespace {
constexpr const char* kUnit = "ConfigFileManager";
}  // namespace

// With bChecked a failure is logged and thrown as CKLoggedException, so a checked call returns
// true or not at all; an unchecked one reports the failure through the return value alone.
bool CConfigNode::WriteLine(const std::string& sLine, bool bChecked) {
    FILE* f = m_pOwner ? m_pOwner->OutFile() : nullptr;
    bool bOk = f && fputs(sLine.c_str(), f) >= 0;
    if (!bOk && bChecked) {
        // Without an open file errno belongs to some earlier call, so 0 is passed instead.
        const std::string sMsg = fn_s_WithErrnoText("failed in writing config file", f ? errno : 0);
        KVSA_LOG_ERROR(sMsg);
        throw CKLoggedException(sMsg);
    }
    return bOk;
}

void CConfigNode::mfn_v_PrepareSave() {
    // A negative level cast to size_t would be a huge count, so it gives no tabs. Level 2 puts two
    // tabs before the section lines and three before the node's keys.
    m_sIndent.assign(static_cast<size_t>(m_iLevel > 0 ? m_iLevel : 0), '\t');
    WriteLine(m_sIndent + "<" + m_sName + ">\n", false);
}

// The parent keeps the node in m_Children and the caller gets a borrowed pointer. The start line
// goes out at once, so the child has to be filled and closed before anything more is written to
// the parent.
CConfigNode* CConfigNode::mfn_p_AddChildNode(const char* pcszName) {
    m_Children.emplace_back(new CConfigNode(m_pOwner, m_iLevel + 1, pcszName ? pcszName : ""));
    CConfigNode* pChild = m_Children.back().get();
    pChild->mfn_v_PrepareSave();
    return pChild;
}

// Returns true even when the unchecked write of the end line failed.
bool CConfigNode::mfn_b_EndSaveChildNode() {
    WriteLine(m_sIndent + "</" + m_sName + ">\n", false);
    return true;
}

// The text goes out as given, without quotes or encoding, so a line break in it would split the
// entry.
bool CConfigNode::mfn_b_AddUnCheckStr(const char* pcszKey, const char* pcszText) {
    std::string line = m_sIndent;
    line += '\t';
    line += pcszKey ? pcszKey : "";
    line += '=';
    line += pcszText ? pcszText : "";
    line += '\n';
    return WriteLine(line, true);
}

bool CConfigNode::mfn_b_AddComment(const char* pcszText) {
    const std::string prefix = m_sIndent + "# ";
    std::string out = prefix;
    for (const char* p = pcszText ? pcszText : ""; *p; ++p) {
        out += *p;
        // At level 0 the text "a", line break, "b" becomes "# a" and "# b"; a break at the very
        // end adds one more empty comment line.
        if (*p == '\n') out += prefix;
    }
    out += '\n';
    WriteLine(out, false);
    return true;
}

bool CConfigNode::mfn_b_AddValue(const char* pcszKey, bool bValue) {
    return mfn_b_AddUnCheckStr(pcszKey, bValue ? "1" : "0");
}

bool CConfigNode::mfn_b_AddValue(const char* pcszKey, int iValue) {
    return mfn_b_AddUnCheckStr(pcszKey, std::to_string(iValue).c_str());
}

// Unsigned values are written as the int of the same bits, as the int getter
// reads them back.
bool CConfigNode::mfn_b_AddValue(const char* pcszKey, unsigned int dwValue) {
    // For example, 4294967295 is written as -1.
    return mfn_b_AddValue(pcszKey, static_cast<int>(dwValue));
}

bool CConfigNode::mfn_b_AddValue(const char* pcszKey, long lValue) {
    return mfn_b_AddValue(pcszKey, static_cast<long long>(lValue));
}

bool CConfigNode::mfn_b_AddValue(const char* pcszKey, long long i64Value) {
    return mfn_b_AddUnCheckStr(pcszKey, std::to_string(i64Value).c_str());
}

bool CConfigNode::mfn_b_AddValue(const char* pcszKey, const double& dValue) {
    // Six decimals are kept: 0.12345678 is stored as 0.123457 and 0.0000001 as 0.000000.
    return mfn_b_AddUnCheckStr(pcszKey, fn_s_Format("%f", dValue).c_str());
}

bool CConfigNode::mfn_b_AddValue(const char* pcszKey, const CKTime& tValue) {
    return mfn_b_AddValue(pcszKey, static_cast<long long>(tValue.GetTime()));
}

bool CConfigNode::mfn_b_AddValue(const char* pcszKey, const CKTimeSpan& tsValue) {
    return mfn_b_AddValue(pcszKey, static_cast<long long>(tsValue.GetTimeSpan()));
}

// One quoted item of the string and string-list forms. A line is written as
// a C string, so an item ends at an embedded NUL; cutting it here keeps the
// closing quote.
static void AppendQuoted(std::string& out, const std::string& sItem) {
    out += '"';
    out += fn_s_EncodeStr(std::string(sItem.c_str()));
    out += "\" ";
}

// A character pointer converts to bool in preference to std::string, so without this overload a
// literal such as "" would be written as 1. Null is stored like an empty text.
bool CConfigNode::mfn_b_AddValue(const char* pcszKey, const char* pcszValue) {
    return mfn_b_AddValue(pcszKey, std::string(pcszValue ? pcszValue : ""));
}

bool CConfigNode::mfn_b_AddValue(const char* pcszKey, const std::string& sValue) {
    std::string text;
    AppendQuoted(text, sValue);
    return mfn_b_AddUnCheckStr(pcszKey, text.c_str());
}

// The values 1, 2 and 3 give "1 2 3 " with a closing blank; an empty list leaves nothing after the
// equals sign.
bool CConfigNode::mfn_b_AddArray(const char* pcszKey, const kvector<int>& values) {
    std::string text;
    for (int v : values) {
        text += std::to_string(v);
        text += ' ';
    }
    return mfn_b_AddUnCheckStr(pcszKey, text.c_str());
}

bool CConfigNode::mfn_b_AddArray(const char* pcszKey, const kvector<unsigned int>& values) {
    std::string text;
    for (unsigned int v : values) {
        text += std::to_string(static_cast<int>(v));
        text += ' ';
    }
    return mfn_b_AddUnCheckStr(pcszKey, text.c_str());
}

bool CConfigNode::mfn_b_AddArray(const char* pcszKey, const kvector<std::string>& values) {
    std::string text;
    // Each item brings its own quotes, so a list with one empty item still differs from an empty
    // list.
    for (const std::string& s : values) AppendQuoted(text, s);
    return mfn_b_AddUnCheckStr(pcszKey, text.c_str());
}
