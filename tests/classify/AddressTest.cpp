/*
 * Checks how address text becomes a CIPAddr, what can be read back from it, how addresses and
 * ranges compare, and which intranet record an address falls into. Expected IPv4 values are built
 * with V4. Texts that should parse mostly go through Parse, which reports a failure and still
 * returns the address, while texts that should be refused go straight to the parser so that the
 * refusal itself is the expected result. Record and Lookup do the same work for the range tests,
 * turning text into records and a lookup result into a plain string.
 */
#include <gtest/gtest.h>

#include "classify/IPAddr.h"
#include "classify/IntranetOption.h"

namespace {

// The first octet lands in the top byte, so V4(10, 0, 200, 1) is 0x0A00C801. Nothing is masked: an
// argument above 255 would spill into the octet to its left.
uint32_t V4(unsigned a, unsigned b, unsigned c, unsigned d) { return (a << 24) | (b << 16) | (c << 8) | d; }

// EXPECT_TRUE is needed here because the ASSERT macros return without a value, which a function
// returning CIPAddr cannot do. After a failed parse the test goes on with whatever the address
// then holds.
CIPAddr Parse(const char* text) {
    CIPAddr a;
    EXPECT_TRUE(fn_b_Ascii2Addr(text, a)) << text;
    return a;
}

}  // namespace

// The parser is lenient in some ways and strict in others: a fifth part is ignored and an empty
// part counts as 0, but three parts, a value above 255, a four-digit part and the all-zero address
// are refused.
TEST(AddressParse, DottedQuads) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    } cases[] = {
        {"192.168.1.10", true, V4(192, 168, 1, 10)},
        {"1.2.3.4.5", true, V4(1, 2, 3, 4)},
        {"1..2.3", true, V4(1, 0, 2, 3)},
        {"255.255.255.255", true, 0xFFFFFFFFu},
        {"192.168.1.256", false, 0},
        {"192.168.1", false, 0},
        {"192.168.1.1x", false, 0},
        {"1.2.3.0001", false, 0},
        {"0.0.0.0", false, 0},
        {"www.example.com", false, 0},
        {"localhost", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        CIPAddr a;
        EXPECT_EQ(fn_b_Ascii2Addr(c.text, a), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(a.mfn_i_GetFamily(), CIPAddr::emFamilyIPV4) << c.text;
            EXPECT_EQ(a.mfn_dw_GetIPV4(), c.value) << c.text;
        }
        EXPECT_EQ(_addr_to_num(c.text), c.value) << c.text;
    }
    CIPAddr a;
    EXPECT_FALSE(fn_b_Ascii2Addr(nullptr, a));
    EXPECT_EQ(fn_s_FormatIPAddress(V4(10, 0, 200, 1)), "10.0.200.1");
}

TEST(AddressParse, IPv6Forms) {
    struct Case {
        const char* text;
        // Groups are listed from left to right as plain numbers. "2001:DB8::8:800:200C:417A"
        // writes six groups, so "::" stands for two zeros; a dotted tail fills the last two
        // groups, 192.168 giving 0xc0a8 and 1.1 giving 0x0101.
        uint16_t groups[8];
    } cases[] = {
        {"::1", {0, 0, 0, 0, 0, 0, 0, 1}},
        {"::ffff:192.168.1.1", {0, 0, 0, 0, 0, 0xffff, 0xc0a8, 0x0101}},
        {"1:2:3:4:5:6:7:8", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"2001:DB8::8:800:200C:417A", {0x2001, 0xdb8, 0, 0, 8, 0x800, 0x200c, 0x417a}},
        {"fe80::", {0xfe80, 0, 0, 0, 0, 0, 0, 0}},
        {"::", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"1:2:3:4:5:6:7:8 trailing", {1, 2, 3, 4, 5, 6, 7, 8}},
        // An invalid dotted tail leaves the last two groups at 0.
        {"::ffff:1.2.3.999", {0, 0, 0, 0, 0, 0xffff, 0, 0}},
    };
    for (const auto& c : cases) {
        CIPAddr a = Parse(c.text);
        EXPECT_EQ(a.mfn_i_GetFamily(), CIPAddr::emFamilyIPV6) << c.text;
        for (int i = 0; i < 8; ++i) EXPECT_EQ(a.mfn_w_GetGroup(i), c.groups[i]) << c.text << " group " << i;
    }
    // The text form writes out the eight groups without "::", so it differs from the text that was
    // parsed.
    EXPECT_EQ(Parse("::1").mfn_s_GetStr(), "0:0:0:0:0:0:0:1");
}

TEST(AddressParse, MalformedIPv6IsRejected) {
    const char* bad[] = {
        "1:2:3:4:5:6:7:8:9",  // nine groups
        "1:2:3:4:5:6:7:8:9:a:b:c:d",  // far too many
        "1::2::3",  // two "::"
        "::1::",
        "12345::1",  // over-long group
        "1:2:3:4:5:6:7:00000",
        "1:2:3",  // too few without "::"
        "1:2:3:4:5:6:7::8",  // "::" standing for no group
        ":1:2:3:4:5:6:7",  // lone leading ':'
        "1:2:3:4:5:6:7:",  // lone trailing ':'
        ":::1",
        "1:g::2",
        "1.2.3.4::",  // dotted part not last
        "::1.2.3.4:5",
        "1:2:3:4:5:6:7:1.2.3.4",  // dotted tail past group 7
    };
    for (const char* text : bad) {
        CIPAddr a;
        // The IPv6 parser is called directly, so the result does not depend on how fn_b_Ascii2Addr
        // chooses between the two families.
        EXPECT_FALSE(fn_b_Ascii2IPV6Addr(text, a)) << text;
    }
}

TEST(AddressValue, StringsKeysAndOrder) {
    CIPAddr none;
    EXPECT_EQ(none.mfn_s_GetStr(), "");
    EXPECT_EQ(Parse("10.1.2.3").mfn_s_GetStr(), "10.1.2.3");
    EXPECT_GT(Parse("200.0.0.1"), Parse("10.0.0.1"));
    EXPECT_EQ(Parse("200.0.0.1").mfn_i_Compare(Parse("10.0.0.1")), 1);
    EXPECT_EQ(Parse("10.0.0.1").mfn_i_Compare(Parse("10.0.0.1")), 0);
    EXPECT_LT(Parse("::1"), Parse("::2"));
    EXPECT_LT(Parse("1::"), Parse("2::"));
    EXPECT_EQ(static_cast<unsigned int>(Parse("1.2.3.4")), V4(1, 2, 3, 4));

    // In a 2002: address the embedded IPv4 address is in groups 1 and 2, here c0a8 and 0101,
    // giving 192.168.1.1. A 32-bit word holds its earlier group in the low half, so word 0 is
    // 0xc0a82002. The conversion to unsigned int then gives 0xc0a82002 ^ 0x101 = 0xc0a82103.
    CIPAddr t = Parse("2002:c0a8:101::");
    unsigned int dw = 0;
    EXPECT_TRUE(t.mfn_b_IsIPV6ToIPV4TunnelAddr(dw));
    EXPECT_EQ(dw, 0xc0a80101u);
    EXPECT_EQ(t.mfn_dw_GetWord(0), 0xc0a82002u);
    EXPECT_EQ(t.mfn_dw_GetWord(1), 0x101u);
    EXPECT_EQ(static_cast<unsigned int>(t), 0xc0a82002u ^ 0x101u);
    EXPECT_FALSE(Parse("::1").mfn_b_IsIPV6ToIPV4TunnelAddr(dw));
}

TEST(AddressValue, RangeEqualityComparesAllBytes) {
    CIPRange a, b;
    a.m_Start = Parse("10.0.0.1");
    a.m_End = Parse("10.0.0.9");
    b = a;
    EXPECT_TRUE(a == b);
    b.m_End.mfn_v_SetWord(2, 7);  // same IPv4 value, different unused bytes
    EXPECT_FALSE(a == b);
}

namespace {

CIPRecord Record(const char* start, const char* end, const char* dept) {
    CIPRecord r;
    r.m_IPRange.m_Start = Parse(start);
    r.m_IPRange.m_End = Parse(end);
    r.m_strDeptName = dept;
    return r;
}

const char* Lookup(const CIntranetOption& opt, const char* ip) {
    // The returned text belongs to the found record, so it is valid only as long as that record
    // is. "-" stands for no match and must not be used as a department name.
    const CIPRecord* p = opt.mfn_p_GetIPRecordDataByIP(Parse(ip));
    return p ? p->m_strDeptName.c_str() : "-";
}

}  // namespace

TEST(Intranet, LookupWithInclusiveEnds) {
    CIntranetOption opt;
    EXPECT_STREQ(Lookup(opt, "10.0.0.1"), "-");
    opt.m_vecRecord.push_back(Record("10.0.0.10", "10.0.0.20", "A"));
    struct Case {
        const char* ip;
        const char* dept;
    } one[] = {{"10.0.0.9", "-"}, {"10.0.0.10", "A"}, {"10.0.0.15", "A"}, {"10.0.0.20", "A"}, {"10.0.0.21", "-"}};
    for (const auto& c : one) EXPECT_STREQ(Lookup(opt, c.ip), c.dept) << c.ip;

    // The list stays in ascending order without overlaps. C and E start and end on the same
    // address, so they hold one address each, and the rows below probe both ends, the gaps between
    // ranges, and addresses before the first and after the last.
    opt.m_vecRecord.push_back(Record("10.0.1.0", "10.0.1.255", "B"));
    opt.m_vecRecord.push_back(Record("10.0.2.0", "10.0.2.0", "C"));
    opt.m_vecRecord.push_back(Record("192.168.0.0", "192.168.255.255", "D"));
    opt.m_vecRecord.push_back(Record("200.0.0.1", "200.0.0.1", "E"));
    struct Case many[] = {
        {"10.0.0.10", "A"},       {"10.0.0.20", "A"}, {"10.0.0.255", "-"}, {"10.0.1.0", "B"},
        {"10.0.1.255", "B"},      {"10.0.2.0", "C"},  {"10.0.2.1", "-"},   {"192.168.0.0", "D"},
        {"192.168.255.255", "D"}, {"200.0.0.1", "E"}, {"200.0.0.2", "-"},  {"1.1.1.1", "-"},
    };
    for (const auto& c : many) EXPECT_STREQ(Lookup(opt, c.ip), c.dept) << c.ip;
}
