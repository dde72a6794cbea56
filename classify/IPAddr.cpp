/*
 * Holds, parses, formats and stores client addresses of both families in one 16-byte array, read
 * as a 32-bit value, eight groups or four words. Text enters through fn_b_Ascii2Addr, which picks
 * the family from the first separator and hands the work to the dotted parser or the IPv6 parser.
 * Config nodes use another form: dotted text for IPv4, four hexadecimal words otherwise, and a
 * range is two such addresses in child nodes. The family field decides how the bytes are compared
 * and printed, so it has to be set along with them.
 */
#include "classify/IPAddr.h"

#include <cstdio>
#include <cstring>

#include "base/KException.h"
#include "app/EventLogManager.h"
#include "config/ConfigFileManager.h"

void CIPAddr::mfn_v_Reset() {
    m_iFamily = emFamilyNone;
    std::memset(m_abyAddr, 0, sizeof(m_abyAddr));
}

uint32_t CIPAddr::mfn_dw_GetIPV4() const { return mfn_dw_GetWord(0); }
void CIPAddr::mfn_v_SetIPV4(uint32_t dw) { mfn_v_SetWord(0, dw); }

// The copy through memcpy avoids alignment and aliasing trouble on the byte array. The index is
// not checked, so callers must keep it within 0..7.
uint16_t CIPAddr::mfn_w_GetGroup(int i) const {
    uint16_t w;
    std::memcpy(&w, m_abyAddr + 2 * i, sizeof(w));
    return w;
}

void CIPAddr::mfn_v_SetGroup(int i, uint16_t w) { std::memcpy(m_abyAddr + 2 * i, &w, sizeof(w)); }

uint32_t CIPAddr::mfn_dw_GetWord(int k) const {
    uint32_t dw;
    std::memcpy(&dw, m_abyAddr + 4 * k, sizeof(dw));
    return dw;
}

void CIPAddr::mfn_v_SetWord(int k, uint32_t dw) { std::memcpy(m_abyAddr + 4 * k, &dw, sizeof(dw)); }

std::string CIPAddr::mfn_s_GetStr() const {
    if (m_iFamily == emFamilyIPV4) return fn_s_FormatIPAddress(mfn_dw_GetIPV4());
    if (m_iFamily == emFamilyIPV6) {
        // Eight groups of four digits, seven colons and the terminator need 40 characters at most.
        char sz[48];
        std::snprintf(sz, sizeof(sz), "%x:%x:%x:%x:%x:%x:%x:%x", mfn_w_GetGroup(0), mfn_w_GetGroup(1),
                      mfn_w_GetGroup(2), mfn_w_GetGroup(3), mfn_w_GetGroup(4), mfn_w_GetGroup(5), mfn_w_GetGroup(6),
                      mfn_w_GetGroup(7));
        return sz;
    }
    return std::string();
}

// The embedded IPv4 address comes out in the same host-order form as mfn_dw_GetIPV4:
// 2002:c000:204:: gives 0xc000 * 65536 + 0x204, which is 192.0.2.4. When the result is false,
// dwOut is left untouched.
bool CIPAddr::mfn_b_IsIPV6ToIPV4TunnelAddr(unsigned int& dwOut) const {
    if (mfn_w_GetGroup(0) != 0x2002) return false;
    dwOut = static_cast<unsigned int>(mfn_w_GetGroup(1)) * 65536u + mfn_w_GetGroup(2);
    return true;
}

// The XOR folds 128 bits into 32, so different IPv6 addresses can share a key; equal keys do not
// prove equal addresses.
CIPAddr::operator unsigned int() const {
    if (m_iFamily == emFamilyIPV4) return mfn_dw_GetIPV4();
    return mfn_dw_GetWord(0) ^ mfn_dw_GetWord(1) ^ mfn_dw_GetWord(2) ^ mfn_dw_GetWord(3);
}

int CIPAddr::mfn_i_Compare(const CIPAddr& other) const {
    if (m_iFamily == emFamilyIPV4) {
        uint32_t a = mfn_dw_GetIPV4(), b = other.mfn_dw_GetIPV4();
        return a > b ? 1 : (a < b ? -1 : 0);
    }
    for (int i = 0; i < 8; ++i) {
        uint16_t a = mfn_w_GetGroup(i), b = other.mfn_w_GetGroup(i);
        if (a != b) return a > b ? 1 : -1;
    }
    return 0;
}

// Stricter than operator==: for IPv4 the 12 bytes behind the value count too, so they must be
// zeroed for two equal addresses to match here.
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

uint32_t _h_addr_to_num(const unsigned char aby[4]) {
    // The casts come before the shifts because a byte of 128 or more, shifted by 24 as a signed
    // int, would run into the sign bit.
    return (static_cast<uint32_t>(aby[0]) << 24) | (static_cast<uint32_t>(aby[1]) << 16) |
           (static_cast<uint32_t>(aby[2]) << 8) | aby[3];
}

std::string fn_s_FormatIPAddress(uint32_t dwIP) {
    char sz[16];
    std::snprintf(sz, sizeof(sz), "%u.%u.%u.%u", (dwIP >> 24) & 0xFF, (dwIP >> 16) & 0xFF, (dwIP >> 8) & 0xFF,
                  dwIP & 0xFF);
    return sz;
}

uint32_t _addr_to_num(const char* p) {
    if (!p) return 0;
    unsigned char aby[4];
    for (int iPart = 0; iPart < 4; ++iPart) {
        unsigned int v = 0;
        int nDigits = 0;
        while (*p >= '0' && *p <= '9') {
            // Three digits at most keep v at 999 or below, so it cannot overflow before the range
            // check.
            if (++nDigits > 3) return 0;
            v = v * 10 + static_cast<unsigned int>(*p - '0');
            ++p;
        }
        if (v > 255) return 0;
        aby[iPart] = static_cast<unsigned char>(v);
        if (iPart < 3) {
            if (*p != '.') return 0;  // another character, or the end before the fourth part
            ++p;
        } else if (*p != '.' && *p != '\0') {
            return 0;  // anything after a fourth '.' is ignored
        }
    }
    return _h_addr_to_num(aby);
}

bool fn_b_Ascii2Addr(const char* pcszText, CIPAddr& out) {
    if (!pcszText) {
        fn_v_DebugErrorHere("IPV6", __LINE__);
        return false;
    }
    // Five characters are enough: an IPv4 part has at most three digits and an IPv6 group at most
    // four, so the first separator stands at index 4 or earlier.
    for (int i = 0; i < 5; ++i) {
        char c = pcszText[i];
        if (c == '\0') return false;
        if (c == '.') {
            out.mfn_v_SetFamily(CIPAddr::emFamilyIPV4);
            uint32_t v = _addr_to_num(pcszText);
            out.mfn_v_SetIPV4(v);
            return v != 0;
        }
        if (c == ':') return fn_b_Ascii2IPV6Addr(pcszText, out);
    }
    return false;
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool fn_b_Ascii2IPV6Addr(const char* pcszText, CIPAddr& out) {
    // The output becomes an all-zero IPv6 address before anything is checked. Parsed groups are
    // stored only after the whole text has passed, so a failure leaves zeros, not half an address.
    out.mfn_v_SetFamily(CIPAddr::emFamilyIPV6);
    for (int i = 0; i < 8; ++i) out.mfn_v_SetGroup(i, 0);
    if (!pcszText) return false;

    const char* pEnd = pcszText;
    while (static_cast<unsigned char>(*pEnd) >= '!') ++pEnd;

    // Groups before and after "::"; at most eight in all, counted before
    // every store so that no text can reach past the arrays.
    uint16_t awHead[8], awTail[8];
    int nHead = 0, nTail = 0;
    bool bDouble = false;
    bool bDotted = false;
    uint32_t dwDotted = 0;

    const char* p = pcszText;
    // A leading "::" is taken here because the loop expects each round to start on a group. The
    // text "::" alone then skips the loop and gives all zeros.
    if (p + 1 < pEnd && p[0] == ':' && p[1] == ':') {
        bDouble = true;
        p += 2;
        if (p < pEnd && *p == ':') return false;
    } else if (p < pEnd && *p == ':') {
        return false;
    }
    while (p < pEnd) {
        const char* q = p;
        bool bDot = false;
        while (q < pEnd && *q != ':') {
            if (*q == '.') bDot = true;
            ++q;
        }
        if (nHead + nTail >= 8) return false;
        if (bDot) {
            // A dotted IPv4 address may only take the place of the last two groups.
            if (q != pEnd || nHead + nTail > 6) return false;
            char szDotted[16];
            size_t n = static_cast<size_t>(q - p);
            // A part too long for the buffer is not parsed, and dwDotted keeps its 0.
            if (n < sizeof(szDotted)) {
                std::memcpy(szDotted, p, n);
                szDotted[n] = '\0';
                dwDotted = _addr_to_num(szDotted);
            }
            bDotted = true;
            break;
        }
        if (q - p < 1 || q - p > 4) return false;
        unsigned int v = 0;
        for (const char* r = p; r < q; ++r) {
            int d = HexDigit(*r);
            if (d < 0) return false;
            v = v * 16 + static_cast<unsigned int>(d);
        }
        if (bDouble)
            awTail[nTail++] = static_cast<uint16_t>(v);
        else
            awHead[nHead++] = static_cast<uint16_t>(v);
        p = q;
        if (p == pEnd) break;
        // Here p stands on the ':' after a group. A second ':' switches later groups to the tail
        // array, and "1::" may end right there.
        if (p + 1 < pEnd && p[1] == ':') {
            if (bDouble) return false;
            bDouble = true;
            p += 2;
            if (p < pEnd && *p == ':') return false;
        } else {
            ++p;
            if (p == pEnd) return false;  // a single ':' at the end
        }
    }

    int nTotal = nHead + nTail + (bDotted ? 2 : 0);
    // With "::" at most seven groups may be written out, since it must stand for at least one;
    // without it exactly eight are needed. A dotted part counts as two.
    if (bDouble ? nTotal > 7 : nTotal != 8) return false;
    for (int i = 0; i < nHead; ++i) out.mfn_v_SetGroup(i, awHead[i]);
    int iLast = bDotted ? 5 : 7;
    for (int i = 0; i < nTail; ++i) out.mfn_v_SetGroup(iLast - nTail + 1 + i, awTail[i]);
    if (bDotted) {
        out.mfn_v_SetGroup(6, static_cast<uint16_t>(dwDotted >> 16));
        out.mfn_v_SetGroup(7, static_cast<uint16_t>(dwDotted & 0xFFFF));
    }
    return true;
}

bool CIPAddr::mfn_b_Load(CConfigNode* pNode) {
    int iType = 0;
    // A missing type means IPv4, which matches mfn_b_Save: it writes the key for other families
    // only.
    if (!pNode->mfn_b_GetValue("type", iType)) iType = emFamilyIPV4;
    std::string strAddr;
    if (!pNode->mfn_b_GetValue("addr", strAddr)) {
        fn_v_DebugErrorHere("IPV6", __LINE__);
        return false;
    }
    m_iFamily = iType;
    // Type 0 without a dot in the text is also read as four hexadecimal words.
    if (iType != emFamilyIPV4 || strAddr.find('.') == std::string::npos) {
        unsigned int aw[4];
        if (std::sscanf(strAddr.c_str(), "%x %x %x %x", &aw[0], &aw[1], &aw[2], &aw[3]) < 4) {
            static const char s_szMsg[] = "failed in reading ip address";
            fn_v_LogError("IPV6", __LINE__, s_szMsg);
            throw CKException(s_szMsg);
        }
        for (int k = 0; k < 4; ++k) mfn_v_SetWord(k, aw[k]);
    } else {
        // Clears the bytes behind the IPv4 value, which mfn_b_SameBytes compares; the other branch
        // overwrites all 16 bytes itself.
        std::memset(m_abyAddr, 0, sizeof(m_abyAddr));
        mfn_v_SetIPV4(_addr_to_num(strAddr.c_str()));
    }
    return true;
}

bool CIPAddr::mfn_b_Save(CConfigNode* pNode) const {
    if (m_iFamily == emFamilyIPV4) {
        if (!pNode->mfn_b_AddValue("addr", fn_s_FormatIPAddress(mfn_dw_GetIPV4()))) {
            fn_v_DebugErrorHere("IPV6", __LINE__);
            return false;
        }
        return true;
    }
    // Four words of eight digits, three spaces and the terminator take 36 characters. On a
    // little-endian machine 2001:db8::1 is written as "db82001 0 0 10000", the second group of
    // each pair being the high half.
    char sz[48];
    std::snprintf(sz, sizeof(sz), "%x %x %x %x", mfn_dw_GetWord(0), mfn_dw_GetWord(1), mfn_dw_GetWord(2),
                  mfn_dw_GetWord(3));
    if (!pNode->mfn_b_AddValue("type", static_cast<int>(m_iFamily)) || !pNode->mfn_b_AddValue("addr", sz)) {
        fn_v_DebugErrorHere("IPV6", __LINE__);
        return false;
    }
    return true;
}

// The start address is loaded in place first, so a failure at "endip" leaves m_Start already
// changed.
bool CIPRange::mfn_b_Load(CConfigNode* pNode) {
    CConfigNode* pStart = pNode->mfn_p_GetChildNode("startip");
    if (!pStart || !m_Start.mfn_b_Load(pStart)) {
        fn_v_DebugErrorHere("FilterData", __LINE__);
        return false;
    }
    CConfigNode* pEnd = pNode->mfn_p_GetChildNode("endip");
    if (!pEnd || !m_End.mfn_b_Load(pEnd)) {
        fn_v_DebugErrorHere("FilterData", __LINE__);
        return false;
    }
    return true;
}

bool CIPRange::mfn_b_Save(CConfigNode* pNode) const {
    CConfigNode* pStart = pNode->mfn_p_AddChildNode("startip");
    // The start node is closed before the end node is opened, so the two sections are written one
    // after the other.
    if (!pStart || !m_Start.mfn_b_Save(pStart) || !pStart->mfn_b_EndSaveChildNode()) {
        fn_v_DebugErrorHere("FilterData", __LINE__);
        return false;
    }
    CConfigNode* pEnd = pNode->mfn_p_AddChildNode("endip");
    if (!pEnd || !m_End.mfn_b_Save(pEnd) || !pEnd->mfn_b_EndSaveChildNode()) {
        fn_v_DebugErrorHere("FilterData", __LINE__);
        return false;
    }
    return true;
}
