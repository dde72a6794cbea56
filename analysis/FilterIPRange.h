// The address range of the "Client Host IP" filter condition, CFilterIPRange.
//
// It holds two addresses (family -1 none, 0 IPv4, 1 IPv6; 16 address bytes,
// IPv4 as one host-order 32-bit value in the first four) and keeps them in the
// stored form of the classification unit's CIPRange: child node "startip",
// then child node "endip", each with "type" (families other than 0) and
// "addr" ("a.b.c.d" for IPv4, else the four 32-bit words as "%x %x %x %x").
// The filter code reaches the type only through the name CFilterIPRange, so
// the classification unit's CIPRange can take its place without a change to
// stored files.
#pragma once

#include <cstdint>
#include <string>

class CConfigNode;

namespace filteraddr {

class CIPAddr {
public:
    enum { emFamilyNone = -1, emFamilyIPV4 = 0, emFamilyIPV6 = 1 };

    CIPAddr() { mfn_v_Reset(); }
    // Family none, all bytes zero.
    void mfn_v_Reset();

    int mfn_i_GetFamily() const { return m_iFamily; }
    void mfn_v_SetFamily(int iFamily) { m_iFamily = iFamily; }
    uint32_t mfn_dw_GetIPV4() const { return mfn_dw_GetWord(0); }
    void mfn_v_SetIPV4(uint32_t dw) { mfn_v_SetWord(0, dw); }
    // 32-bit word k (0..3) of the address bytes, little-endian.
    uint32_t mfn_dw_GetWord(int k) const;
    void mfn_v_SetWord(int k, uint32_t dw);

    // "%d.%d.%d.%d" for IPv4, the eight groups as "%x" joined by ':' for
    // IPv6, "" for none.
    std::string mfn_s_GetStr() const;

    // Load: "type" (missing: 0), then "addr" (required: debug error line and
    // false). IPv4 text with a '.' is read by the dotted rule (invalid text
    // gives 0.0.0.0 and still loads); other text must hold four hexadecimal
    // words, fewer throw CKException "failed in reading ip address".
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    // Family and all 16 bytes equal.
    bool mfn_b_SameBytes(const CIPAddr& o) const;

private:
    int32_t m_iFamily;
    unsigned char m_abyAddr[16];
};

class CIPRange {
public:
    // Both addresses family none.
    void mfn_v_Reset();
    bool operator==(const CIPRange& o) const;
    bool operator!=(const CIPRange& o) const { return !(*this == o); }

    // Child nodes "startip" then "endip"; a missing child or a failing
    // address gives a debug error line and false.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    CIPAddr m_Start;
    CIPAddr m_End;
};

// The dotted IPv4 rule: up to four parts of at most three digits ended by
// '.' or the end (an empty part is 0), each at most 255; the fourth part ends
// the parse. The value, or 0 for invalid text.
uint32_t fn_dw_DottedToNum(const char* pcszText);

}  // namespace filteraddr

using CFilterIPRange = filteraddr::CIPRange;
