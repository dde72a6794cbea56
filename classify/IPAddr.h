// Client addresses: CIPAddr (IPv4 or IPv6) with its text parsers, ordering and
// stored form, and CIPRange, a start and an end address.
//
// Storage: 16 address bytes. IPv4 keeps one host-order 32-bit value in the
// first 4 bytes (a.b.c.d = a*2^24 + b*2^16 + c*2^8 + d); the other 12 bytes
// are no part of the value. IPv6 keeps eight 16-bit groups in text order,
// group 0 first. The same bytes read as four 32-bit words (little-endian)
// give the stored form "%x %x %x %x".
#pragma once

#include <cstdint>
#include <string>

class CConfigNode;

class CIPAddr {
public:
    enum { emFamilyNone = -1, emFamilyIPV4 = 0, emFamilyIPV6 = 1 };

    CIPAddr() { mfn_v_Reset(); }

    // Family none, all 16 bytes zero.
    void mfn_v_Reset();

    int mfn_i_GetFamily() const { return m_iFamily; }
    void mfn_v_SetFamily(int iFamily) { m_iFamily = iFamily; }

    // IPv4 value (first 4 bytes); meaningful for family 0.
    uint32_t mfn_dw_GetIPV4() const;
    void mfn_v_SetIPV4(uint32_t dw);
    // IPv6 group i (0..7); meaningful for family 1.
    uint16_t mfn_w_GetGroup(int i) const;
    void mfn_v_SetGroup(int i, uint16_t w);
    // 32-bit word k (0..3) of the address bytes.
    uint32_t mfn_dw_GetWord(int k) const;
    void mfn_v_SetWord(int k, uint32_t dw);
    const unsigned char* mfn_p_GetBytes() const { return m_abyAddr; }

    // "%d.%d.%d.%d" for IPv4, eight "%x" groups joined by ':' (no "::"
    // shortening) for IPv6, "" for none.
    std::string mfn_s_GetStr() const;

    // True when group 0 is 0x2002 (a 6to4 address); out = group1*65536 +
    // group2. Reads the groups whatever the family.
    bool mfn_b_IsIPV6ToIPV4TunnelAddr(unsigned int& dwOut) const;

    // A 32-bit key: the IPv4 value, or for other families the XOR of the four
    // words.
    operator unsigned int() const;

    // 1 greater, 0 equal, -1 smaller, compared as operator< does.
    int mfn_i_Compare(const CIPAddr& other) const;

    // The left operand's family decides: family 0 compares the 32-bit values
    // unsigned, any other the eight groups in order.
    bool operator==(const CIPAddr& o) const { return mfn_i_Compare(o) == 0; }
    bool operator<(const CIPAddr& o) const { return mfn_i_Compare(o) < 0; }
    bool operator<=(const CIPAddr& o) const { return mfn_i_Compare(o) <= 0; }
    bool operator>(const CIPAddr& o) const { return mfn_i_Compare(o) > 0; }
    bool operator>=(const CIPAddr& o) const { return mfn_i_Compare(o) >= 0; }

    // Keys "type" (families other than 0) and "addr". Load: false when "addr"
    // is missing; throws CKException "failed in reading ip address" when a
    // hexadecimal form holds fewer than four numbers.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    // True when both the family and all 16 bytes agree (used by CIPRange).
    bool mfn_b_SameBytes(const CIPAddr& o) const;

private:
    int32_t m_iFamily;
    unsigned char m_abyAddr[16];
};

// Start and end address; equality compares both byte for byte.
class CIPRange {
public:
    CIPRange() = default;

    void mfn_v_Reset();
    bool operator==(const CIPRange& o) const;
    bool operator!=(const CIPRange& o) const { return !(*this == o); }

    // Child nodes "startip" then "endip".
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    CIPAddr m_Start;
    CIPAddr m_End;
};

// Placeholder type of the address unit; nothing creates it.
class CIPV6 {
public:
    virtual ~CIPV6() = default;
};

// The dotted IPv4 rule on its own: parts of at most three digits (an empty
// part counts 0) ended by '.' or the end, each at most 255; the fourth part
// ends the parse. The value, or 0 for invalid text.
uint32_t _addr_to_num(const char* pcszText);
// Four bytes taken highest first.
uint32_t _h_addr_to_num(const unsigned char aby[4]);
// "%d.%d.%d.%d", highest byte first.
std::string fn_s_FormatIPAddress(uint32_t dwIP);

// Parses an IPv4 or IPv6 address text; the first '.' or ':' within the first
// five characters picks the family. IPv4 0.0.0.0 and invalid text give false.
bool fn_b_Ascii2Addr(const char* pcszText, CIPAddr& out);
// IPv6 text (RFC 4291, 2.2), ended by the end of the text or any character
// below '!'. Rejects more than eight groups, a second "::", a group of more
// than four digits or a non-hexadecimal character, and a dotted part that is
// not the last; never writes past the eight groups. An invalid dotted tail
// leaves groups 6 and 7 at 0 and still succeeds.
bool fn_b_Ascii2IPV6Addr(const char* pcszText, CIPAddr& out);
