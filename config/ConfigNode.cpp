// CConfigNode: lifetime, navigation and the typed getters.
#include <cstdlib>

#include "app/EventLogManager.h"
#include "base/KException.h"
#include "config/ConfigFileManager.h"
#include "config/ConfigUtil.h"

namespace {
// Looks up and converts the contents of a parsed section, and takes whole section trees apart. The
// getters find their pair through FindPair, which turns a lower-cased key into a position in
// m_Values; the 64-bit and time getters share GetInt64 on top of that. Conversion works on the
// decoded text, except for string lists, which are split in the encoded form. Sections of one name
// form a chain through m_pNext, and m_Children holds just the head of each chain.
constexpr const char* kUnit = "ConfigFileManager";
}  // namespace

using configutil::Lower;

CConfigNode::CConfigNode(CConfigFileManager* pOwner, int iLevel, std::string sName)
    : m_iLevel(iLevel), m_sName(std::move(sName)), m_pOwner(pOwner) {}

CConfigNode::~CConfigNode() { mfn_v_Release(); }

// Also runs from the destructor. Pointers to sections below this one, or to its followers, dangle
// afterwards.
void CConfigNode::mfn_v_Release() {
    // Frees the subtree without recursion: a long chain of same-name
    // sections or a deeply nested file must not exhaust the stack.
    std::vector<std::unique_ptr<CConfigNode>> pending;
    // Moves a section's direct links into pending, which leaves the section without children or
    // follower.
    auto take = [&pending](CConfigNode& n) {
        for (auto& c : n.m_Children) pending.push_back(std::move(c));
        n.m_Children.clear();
        if (n.m_pNext) pending.push_back(std::move(n.m_pNext));
    };
    take(*this);
    while (!pending.empty()) {
        std::unique_ptr<CConfigNode> n = std::move(pending.back());
        pending.pop_back();
        // The section is emptied before n goes out of scope, so its destructor's own call of
        // mfn_v_Release finds nothing to descend into.
        take(*n);
    }
    m_ChainTails.clear();
    m_Values.clear();
    m_ChildIndex.clear();
    m_KeyIndex.clear();
    m_sName.clear();
    m_sIndent.clear();
    m_iLevel = 0;
    // Without an owner, ReportError logs by itself and the value warnings stay silent.
    m_pOwner = nullptr;
}

// With bThrow false this returns normally, so the caller has to stop and return its own failure.
void CConfigNode::ReportError(const std::string& sMsg, bool bThrow) {
    if (m_pOwner) {
        m_pOwner->mfn_v_ReportErrMsg(sMsg, bThrow);
        return;
    }
    if (bThrow) {
        KVSA_LOG_ERROR(sMsg);
        throw CKLoggedException(sMsg);
    }
    KVSA_DEBUG_ERROR_MSG(sMsg);
}

CConfigNode* CConfigNode::mfn_p_GetChildNode(const char* pcszName, CConfigNode* pPrev) {
    // The name and this section play no part here; a loop passes the last result back as pPrev
    // until it gets null.
    if (pPrev) return pPrev->m_pNext.get();
    auto it = m_ChildIndex.find(Lower(pcszName));
    if (it == m_ChildIndex.end()) return nullptr;
    if (it->second < 0 || it->second >= static_cast<int>(m_Children.size())) {
        KVSA_LOG_ERROR("wrong index");
        throw CKException("wrong index");
    }
    return m_Children[it->second].get();
}

// Indexes follow the first appearance of each name: sections a, b, a give 0 for a and 1 for b, and
// the second a is reached through pPrev.
CConfigNode* CConfigNode::mfn_p_GetChildNode(int iIndex, CConfigNode* pPrev) {
    if (pPrev) return pPrev->m_pNext.get();
    if (iIndex < 0 || iIndex >= static_cast<int>(m_Children.size())) {
        KVSA_LOG_ERROR("wrong index");
        throw CKException("wrong index");
    }
    return m_Children[iIndex].get();
}

bool CConfigNode::mfn_b_IsNodeExist(const char* pcszName, CConfigNode* pPrev) {
    if (pPrev) return pPrev->m_pNext != nullptr;
    return m_ChildIndex.count(Lower(pcszName)) != 0;
}

// For a repeated key the index holds the last pair, so "a=1" followed by "A=2" yields 2. The
// result points into m_Values and is valid until a pair is added or the section is released.
const CConfigNode::sConfigPair* CConfigNode::FindPair(const char* pcszKey) {
    auto it = m_KeyIndex.find(Lower(pcszKey));
    if (it == m_KeyIndex.end()) {
        KVSA_DEBUG_NOTICE(fn_s_Format("value %s is not exist", pcszKey ? pcszKey : ""));
        return nullptr;
    }
    if (it->second < 0 || it->second >= static_cast<int>(m_Values.size())) {
        KVSA_LOG_ERROR("wrong index");
        throw CKException("wrong index");
    }
    return &m_Values[it->second];
}

bool CConfigNode::mfn_b_GetOrigValue(const char* pcszKey, std::string& sOut) {
    const sConfigPair* p = FindPair(pcszKey);
    if (!p) {
        sOut.clear();
        return false;
    }
    sOut = p->sValue;
    return true;
}

namespace {

// A value as a warning line shows it: cut, control bytes as '?'.
std::string ShownValue(const std::string& s) {
    std::string v = s.size() > 64 ? s.substr(0, 64) + "..." : s;
    // Decoding can put real line feeds into a value, which would break the warning into several
    // lines. The unsigned cast keeps bytes above 0x7F from counting as negative, and so as control
    // bytes, where char is signed.
    for (char& c : v)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return v;
}

// Whether the whole text is one number as strtol (bInteger) or strtod reads it.
bool IsNumberText(const std::string& s, bool bInteger) {
    if (s.empty()) return false;
    char* pEnd = nullptr;
    if (bInteger)
        (void)strtol(s.c_str(), &pEnd, 10);
    else
        (void)strtod(s.c_str(), &pEnd);
    // Both tests are needed: "abc" stops at its start and "12x" stops before its end. "1.5" fails
    // as an integer but passes as a double.
    return pEnd != s.c_str() && *pEnd == '\0';
}

}  // namespace

void CConfigNode::WarnIfNotBool(const sConfigPair& pair, bool bTaken) {
    if (!m_pOwner || !m_pOwner->m_bWarnOddValues || pair.sValue == "0" || pair.sValue == "1") return;
    KVSA_LOG_WARNING(fn_s_Format("%s, line %d: %s = %s is not 0 or 1; read as %d", m_pOwner->m_sReadPath.c_str(),
                                 pair.iLine, pair.sKey.c_str(), ShownValue(pair.sValue).c_str(), bTaken ? 1 : 0));
}

// Does not test the text itself; callers do that with IsNumberText first.
void CConfigNode::WarnIfNotNumber(const sConfigPair& pair, const std::string& sTaken) {
    if (!m_pOwner || !m_pOwner->m_bWarnOddValues) return;
    KVSA_LOG_WARNING(fn_s_Format("%s, line %d: %s = %s is not a number; read as %s", m_pOwner->m_sReadPath.c_str(),
                                 pair.iLine, pair.sKey.c_str(), ShownValue(pair.sValue).c_str(), sTaken.c_str()));
}

bool CConfigNode::mfn_b_GetValue(const char* pcszKey, bool& bOut) {
    const sConfigPair* p = FindPair(pcszKey);
    if (!p) return false;
    bOut = p->sValue == "1";
    WarnIfNotBool(*p, bOut);
    return true;
}

// atoi without its undefined overflow: glibc's atoi is strtol cut to int.
static int ToInt(const std::string& s) { return static_cast<int>(strtol(s.c_str(), nullptr, 10)); }

bool CConfigNode::mfn_b_GetValue(const char* pcszKey, int& iOut) {
    const sConfigPair* p = FindPair(pcszKey);
    if (!p) return false;
    // Text without a number still stores 0 and returns true, so a default the caller put in iOut
    // is lost.
    iOut = ToInt(p->sValue);
    if (!IsNumberText(p->sValue, true)) WarnIfNotNumber(*p, std::to_string(iOut));
    return true;
}

bool CConfigNode::mfn_b_GetValue(const char* pcszKey, unsigned int& dwOut) {
    const sConfigPair* p = FindPair(pcszKey);
    if (!p) return false;
    // "-1" gives 4294967295. Where long has 64 bits, "4294967295" is cut to -1 and comes back as
    // the same unsigned value.
    dwOut = static_cast<unsigned int>(ToInt(p->sValue));
    if (!IsNumberText(p->sValue, true)) WarnIfNotNumber(*p, std::to_string(dwOut));
    return true;
}

long long CConfigNode::GetInt64(const char* pcszKey, bool& bFound) {
    const sConfigPair* p = FindPair(pcszKey);
    bFound = p != nullptr;
    if (!p) return 0;
    const char* pcsz = p->sValue.c_str();
    char* pEnd = nullptr;
    long long v = strtoll(pcsz, &pEnd, 10);
    // No digits were read. "12x" passes and gives 12 without a warning, and a number out of range
    // is clamped by strtoll to the nearest limit.
    if (pEnd == pcsz) {
        std::string msg = fn_s_Format("failed in reading %s->%s", m_sName.c_str(), pcszKey);
        KVSA_LOG_ERROR(msg);
        throw CKLoggedException(msg);
    }
    return v;
}

bool CConfigNode::mfn_b_GetValue(const char* pcszKey, long& lOut) {
    bool bFound = false;
    long long v = GetInt64(pcszKey, bFound);
    if (bFound) lOut = static_cast<long>(v);
    return bFound;
}

bool CConfigNode::mfn_b_GetValue(const char* pcszKey, long long& i64Out) {
    bool bFound = false;
    long long v = GetInt64(pcszKey, bFound);
    if (bFound) i64Out = v;
    return bFound;
}

bool CConfigNode::mfn_b_GetValue(const char* pcszKey, CKTime& tOut) {
    bool bFound = false;
    long long v = GetInt64(pcszKey, bFound);
    if (bFound) tOut = CKTime(static_cast<long>(v));
    return bFound;
}

bool CConfigNode::mfn_b_GetValue(const char* pcszKey, CKTimeSpan& tsOut) {
    bool bFound = false;
    long long v = GetInt64(pcszKey, bFound);
    if (bFound) tsOut = CKTimeSpan(static_cast<long>(v));
    return bFound;
}

bool CConfigNode::mfn_b_GetValue(const char* pcszKey, double& dOut) {
    const sConfigPair* p = FindPair(pcszKey);
    if (!p) return false;
    // strtod takes the decimal point from the current C locale.
    dOut = strtod(p->sValue.c_str(), nullptr);
    if (!IsNumberText(p->sValue, false)) WarnIfNotNumber(*p, fn_s_Format("%g", dOut));
    return true;
}

bool CConfigNode::mfn_b_GetValue(const char* pcszKey, std::string& sOut) {
    const sConfigPair* p = FindPair(pcszKey);
    if (!p) {
        sOut.clear();
        return false;
    }
    const std::string& v = p->sValue;
    // The size test keeps a lone quote from being taken as both ends of a pair. A value of two
    // quotes gives an empty string and true, unlike a missing key.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        sOut.assign(v, 1, v.size() - 2);
    else
        sOut = v;
    return true;
}

bool CConfigNode::mfn_b_GetArray(const char* pcszKey, kvector<std::string>& out) {
    out.clear();
    const sConfigPair* p = FindPair(pcszKey);
    if (!p) return false;
    // The items are split in their encoded form, where a quote inside an item
    // is escaped, and decoded one by one; so an item may hold a quote.
    const std::string& s = p->sEncoded;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        // Outside an item, an escaped quote must not open one. Other text between items is passed
        // over.
        if (s[i] == '\\') {
            i += 2;
            continue;
        }
        if (s[i] != '"') {
            ++i;
            continue;
        }
        size_t start = ++i;
        while (i < n && s[i] != '"') i += s[i] == '\\' ? 2 : 1;
        // A backslash as the last character moves i to n + 1, hence >= and not ==.
        if (i >= n) {
            ReportError("miss right \"  ", false);
            return false;
        }
        // With "a" "b\"c" as the value, the items are a and b"c; decoding before the cut would
        // have ended the second item at its inner quote.
        out.push_back(fn_s_DecodeStr(s.substr(start, i - start)));
        ++i;
    }
    return true;
}

// Pieces of a number list: the value is cut before every blank and tab; a
// piece that is one blank alone is skipped, every other piece is read like
// atoi. An empty value is an empty list.
template <typename T>
static void SplitNumbers(const std::string& s, kvector<T>& out) {
    // Without this return the loop would add one 0 for the empty piece.
    if (s.empty()) return;
    size_t start = 0;
    // Runs one step past the last character so that the final piece is added too.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i < s.size() && s[i] != ' ' && s[i] != '\t') continue;
        // "10 20  30" is cut into "10", " 20", " " and " 30"; the third is skipped and the list is
        // 10, 20, 30.
        if (!(i - start == 1 && s[start] == ' ')) out.push_back(static_cast<T>(ToInt(s.substr(start, i - start))));
        // The separator stays at the front of the next piece, where strtol skips it.
        start = i;
    }
}

bool CConfigNode::mfn_b_GetArray(const char* pcszKey, kvector<unsigned int>& out) {
    out.clear();
    const sConfigPair* p = FindPair(pcszKey);
    if (!p) return false;
    // Works on the decoded value and logs no odd-value warnings; a piece that is no number becomes
    // 0.
    SplitNumbers(p->sValue, out);
    return true;
}

bool CConfigNode::mfn_b_GetArray(const char* pcszKey, kvector<int>& out) {
    out.clear();
    const sConfigPair* p = FindPair(pcszKey);
    if (!p) return false;
    SplitNumbers(p->sValue, out);
    return true;
}
