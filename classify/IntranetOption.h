// Intranet address ranges: CIPRecord names the department, domain, provider
// and location of one range; CIntranetOption is the list of them kept in the
// program-wide options under the section "intranet".
#pragma once

#include <string>

#include "base/KVector.h"
#include "classify/IPAddr.h"
#include "classify/KavroCountry.h"

class CConfigNode;

class CIPRecord {
public:
    CIPRecord() = default;

    // Child node "iprange", then "deptname", "domain", "isp" (read only from
    // data of version 0x1000A on), "country", "state", "city". Stops at the
    // first missing key with false; fields read before keep their values.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    CIPRange m_IPRange;
    std::string m_strDeptName;
    std::string m_strDomain;
    std::string m_strISP;
    int32_t m_eCountry = emCIDUnitedStates;
    std::string m_strState;
    std::string m_strCity;
};

class CIntranetOption {
public:
    void mfn_v_Reset() {
        m_vecRecord.clear();
        m_vecOverlapping.clear();
    }

    // Empties the list, then reads one record per child "iprecord" in file
    // order; a failing record ends the load with false, the records before it
    // stay. The records read are then ordered for the lookup (see
    // mfn_v_OrderForLookup).
    bool mfn_b_Load(CConfigNode* pNode);
    // An explanatory comment, then one child "iprecord" per record: the
    // looked-up records in address order, then those left out as overlapping.
    bool mfn_b_Save(CConfigNode* pNode) const;

    // Sorts m_vecRecord by family, then start address, so that records given
    // in any order are all found. A record whose range overlaps one that comes
    // earlier in the current order (file order after a load) is moved to
    // m_vecOverlapping with the warning "intranet ranges <a>-<b> (<dept>) and
    // <c>-<d> (<dept>) overlap; the second is not used"; it is still saved.
    void mfn_v_OrderForLookup();

    // Binary search over m_vecRecord (ascending and not overlapping after a
    // load): the record whose range holds the address, both ends included, or
    // null. The record's family decides how the addresses compare.
    const CIPRecord* mfn_p_GetIPRecordDataByIP(const CIPAddr& addr) const;

    kvector<CIPRecord> m_vecRecord;
    // Records that overlap an earlier one: not looked up, kept for the save.
    kvector<CIPRecord> m_vecOverlapping;
};
