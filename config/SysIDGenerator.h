// The process-wide counter of 32-bit object ids for projects, profiles and
// search engines, stored as "idcount" in the section "sysid" of the program
// data file so that ids stay unique from run to run. Not thread-safe.
#pragma once

#include <cstdint>

class CConfigNode;

class CSysIDGenerator {
public:
    // The single instance; its construction (at the first call) sets the
    // counter to 0.
    static CSysIDGenerator& mfn_x_GetInstance();

    // The counter's value, after which the counter grows by one (wrapping at
    // 2^32).
    static uint32_t mfn_id_NewID() { return m_nIDCounter++; }
    static uint32_t mfn_id_GetIDCounter() { return m_nIDCounter; }
    static void mfn_v_SetIDCounter(uint32_t dwValue) { m_nIDCounter = dwValue; }

    // Reads "idcount"; false (counter unchanged) when it is missing.
    bool mfn_b_Load(CConfigNode* pNode);
    // Writes "idcount"; true.
    bool mfn_b_Save(CConfigNode* pNode) const;

    CSysIDGenerator(const CSysIDGenerator&) = delete;
    CSysIDGenerator& operator=(const CSysIDGenerator&) = delete;

private:
    CSysIDGenerator() { m_nIDCounter = 0; }

    // The next id to hand out; 0 at program start.
    static uint32_t m_nIDCounter;
};
