// Base of every stored row that carries an object id (projects, profiles,
// schedule items, file types, search engines, agent pattern sets). The id is
// 0 until the owner or the id counter gives one; derived classes copy it.
#pragma once

#include <cstdint>

class CIDObj {
public:
    CIDObj() = default;
    CIDObj(const CIDObj&) = default;
    CIDObj& operator=(const CIDObj&) = default;
    virtual ~CIDObj() = default;

    uint32_t mfn_id_GetID() const { return m_dwID; }
    void mfn_v_SetID(uint32_t dwID) { m_dwID = dwID; }

protected:
    uint32_t m_dwID = 0;
};
