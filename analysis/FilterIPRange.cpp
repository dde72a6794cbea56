/*
 * Reads, writes, compares and prints an address range made of two addresses. Each address is a
 * family number plus 16 bytes that are accessed as four 32-bit words, and an IPv4 address uses
 * word 0 alone. CIPRange hands its child nodes to CIPAddr, which picks the dotted or the four-word
 * text form by family. Bad input shows up in three ways: a false result, a CKException, or a zero
 * address for malformed dotted text.
 */
#include "analysis/FilterIPRange.h"

#include <cstdio>
#include <cstring>

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "config/ConfigFileManager.h"

namespace filteraddr {

namespace {

void LogErrorHere(const char* pcszUnit, int iLine) {
    if (g_bDebugMode) LOGDEBUG("%s(%d) : ERROR! ", pcszUnit, iLine);
}

}  // namespace

uint32_t fn_dw_DottedToNum(const char* pcszText) {
    if (!pcszText) return 0;
    uint32_t dwValue = 0;
    const char* p = pcszText;
    for (int iPart = 0; iPart < 4; ++iPart) {
        unsigned uPart = 0;
        int nDigits = 0;
        while (*p >= '0' && *p <= '9') {
            // Three digits keep uPart at 999 or less, so it cannot overflow before the range test
            // below.
            if (++nDigits > 3) return 0;
            uPart = uPart * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        if (uPart > 255) return 0;
        dwValue = (dwValue << 8) | uPart;
        if (iPart == 3) break;  // whatever follows the fourth part is ignored
        if (*p != '.') return 0;  // another character, or the end too early
        ++p;
    }
    if (*p != '\0' && *p != '.') return 0;
    return dwValue;
}

void CIPAddr::mfn_v_Reset() {
    m_iFamily = emFamilyNone;
    std::memset(m_abyAddr, 0, sizeof(m_abyAddr));
}

// Assembles the word byte by byte, so the result does not depend on the byte order of the machine.
// The index k is not checked and must be 0 to 3.
uint32_t CIPAddr::mfn_dw_GetWord(int k) const {
    const unsigned char* p = m_abyAddr + 4 * k;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void CIPAddr::mfn_v_SetWord(int k, uint32_t dw) {
    unsigned char* p = m_abyAddr + 4 * k;
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(dw >> (8 * i));
}

std::string CIPAddr::mfn_s_GetStr() const {
    if (m_iFamily == emFamilyIPV4) {
        const uint32_t v = mfn_dw_GetIPV4();
        return fn_s_Format("%u.%u.%u.%u", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    if (m_iFamily == emFamilyIPV6) {
        std::string s;
        for (int g = 0; g < 8; ++g) {
            const uint32_t w = mfn_dw_GetWord(g / 2);
            // Each word holds two groups, the low half first: a word of 0x0DB82001 prints as
            // "2001:db8". Runs of zero groups are written out, not shortened to "::".
            const unsigned uGroup = (g % 2 == 0) ? (w & 0xFFFF) : (w >> 16);
            if (g) s += ':';
            s += fn_s_Format("%x", uGroup);
        }
        return s;
    }
    return "";
}

bool CIPAddr::mfn_b_Load(CConfigNode* pNode) {
    if (!pNode) {
        LogErrorHere("IPV6", __LINE__);
        return false;
    }
    int iFamily = 0;
    // Matches mfn_b_Save, which writes no "type" for IPv4.
    if (!pNode->mfn_b_GetValue("type", iFamily)) iFamily = emFamilyIPV4;
    std::string sAddr;
    if (!pNode->mfn_b_GetValue("addr", sAddr)) {
        LogErrorHere("IPV6", __LINE__);
        return false;
    }
    m_iFamily = iFamily;
    if (iFamily == emFamilyIPV4 && sAddr.find('.') != std::string::npos) {
        // mfn_v_SetIPV4 writes only word 0. Clearing the other twelve bytes first keeps
        // mfn_b_SameBytes from seeing leftovers of an earlier address as a difference.
        std::memset(m_abyAddr, 0, sizeof(m_abyAddr));
        mfn_v_SetIPV4(fn_dw_DottedToNum(sAddr.c_str()));
        return true;
    }
    unsigned int w[4] = {0, 0, 0, 0};
    // Also reached by IPv4 text without a '.'. The family has already been stored at this point,
    // so after the exception the object holds the new family with its old bytes.
    if (std::sscanf(sAddr.c_str(), "%x %x %x %x", &w[0], &w[1], &w[2], &w[3]) != 4) {
        const char* pcszMsg = "failed in reading ip address";
        if (g_bDebugMode)
            LOGDEBUG("%s(%d) : ERROR! %s", "IPV6", __LINE__, pcszMsg);
        else
            LOGDEBUG("ERROR! %s", pcszMsg);
        throw CKException(pcszMsg);
    }
    for (int k = 0; k < 4; ++k) mfn_v_SetWord(k, w[k]);
    return true;
}

bool CIPAddr::mfn_b_Save(CConfigNode* pNode) const {
    if (!pNode) {
        LogErrorHere("IPV6", __LINE__);
        return false;
    }
    bool bOk;
    if (m_iFamily == emFamilyIPV4) {
        bOk = pNode->mfn_b_AddValue("addr", mfn_s_GetStr());
    } else {
        // Family none takes this branch too: it is stored as type -1 with four words and loads
        // back through the hexadecimal path.
        bOk = pNode->mfn_b_AddValue("type", static_cast<int>(m_iFamily)) &&
              pNode->mfn_b_AddValue("addr", fn_s_Format("%x %x %x %x", mfn_dw_GetWord(0), mfn_dw_GetWord(1),
                                                        mfn_dw_GetWord(2), mfn_dw_GetWord(3)));
    }
    if (!bOk) LogErrorHere("IPV6", __LINE__);
    return bOk;
}

bool CIPAddr::mfn_b_SameBytes(const CIPAddr& o) const {
    return m_iFamily == o.m_iFamily && std::memcmp(m_abyAddr, o.m_abyAddr, sizeof(m_abyAddr)) == 0;
}

void CIPRange::mfn_v_Reset() {
    m_Start.mfn_v_Reset();
    m_End.mfn_v_Reset();
}

bool CIPRange::operator==(const CIPRange& o) const {
    return m_Start.mfn_b_SameBytes(o.m_Start) && m_End.mfn_b_SameBytes(o.m_End);
}

bool CIPRange::mfn_b_Load(CConfigNode* pNode) {
    // A null pNode is treated as a missing "startip" and returns below, so pNode can be used
    // freely for "endip".
    CConfigNode* pStart = pNode ? pNode->mfn_p_GetChildNode("startip") : nullptr;
    if (!pStart || !m_Start.mfn_b_Load(pStart)) {
        LogErrorHere("FilterData", __LINE__);
        return false;
    }
    CConfigNode* pEnd = pNode->mfn_p_GetChildNode("endip");
    if (!pEnd || !m_End.mfn_b_Load(pEnd)) {
        LogErrorHere("FilterData", __LINE__);
        return false;
    }
    return true;
}

bool CIPRange::mfn_b_Save(CConfigNode* pNode) const {
    if (!pNode) {
        LogErrorHere("FilterData", __LINE__);
        return false;
    }
    CConfigNode* pStart = pNode->mfn_p_AddChildNode("startip");
    if (!m_Start.mfn_b_Save(pStart)) {
        LogErrorHere("FilterData", __LINE__);
        return false;
    }
    // The address save rejects a null node, so pStart is non-null here. The node is closed before
    // "endip" is added.
    pStart->mfn_b_EndSaveChildNode();
    CConfigNode* pEnd = pNode->mfn_p_AddChildNode("endip");
    if (!m_End.mfn_b_Save(pEnd)) {
        LogErrorHere("FilterData", __LINE__);
        return false;
    }
    pEnd->mfn_b_EndSaveChildNode();
    return true;
}

}  // namespace filteraddr
