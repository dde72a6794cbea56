// CDayDataInfo and CProfileStatDataManager: a cache of day statistics
// objects keyed by day index (YYYYMMDD), one slot per day asked for, with day
// files named "<folder>/<day>.dat". Nothing in a run uses it (the run's store
// is CStatDataManager); its slots load and save nothing and it reads and
// writes no file.
#pragma once

#include <string>

#include "base/KHashMap.h"

class CDayStatData;

// One slot of the cache. Copies share the day object: exactly one holder may
// release it. Destruction leaves the day object alone.
class CDayDataInfo {
public:
    CDayDataInfo() = default;
    explicit CDayDataInfo(int iDayIdx) : m_iDayIdx(iDayIdx) {}

    int mfn_i_GetDayIdx() const { return m_iDayIdx; }
    bool mfn_b_IsDataValid() const { return m_pDayData != nullptr; }
    CDayStatData* mfn_p_GetData() const { return m_pDayData; }
    void mfn_v_SetData(CDayStatData* pData) { m_pDayData = pData; }
    const std::string& mfn_s_GetPath() const { return m_sPath; }

    // Deletes the day object; the day index stays.
    void mfn_v_ReleaseData();
    // Deletes the day object and sets the day index to 0; the path stays.
    void mfn_v_Reset();
    // Read and write nothing; true.
    bool mfn_b_LoadData(const std::string& sPath);
    bool mfn_b_SaveData(const std::string& sPath);

private:
    int m_iDayIdx = 0;
    std::string m_sPath;
    CDayStatData* m_pDayData = nullptr;
};

class CProfileStatDataManager {
public:
    CProfileStatDataManager() = default;
    CProfileStatDataManager(const CProfileStatDataManager&) = delete;
    CProfileStatDataManager& operator=(const CProfileStatDataManager&) = delete;
    // Removes the slots, deleting the day objects they still hold (the cache
    // owns them; nothing else releases them).
    virtual ~CProfileStatDataManager();

    // The day object of a valid day index, created empty on the first ask;
    // asking again for the same day gives the same object. An invalid index
    // is logged and throws CKException("invalid day index"), changing
    // nothing. When another day is open, that day is closed first.
    CDayStatData* mfn_p_GetDayData(int iDayIdx);
    // Saves the open day's object through its slot and releases it; the open
    // day becomes 0. A save that fails keeps the day open (debug-mode line).
    // Throws CKException("invalid day index") when the open day has no slot.
    void mfn_v_CloseCurDayData();
    // "<folder>/<day>.dat".
    std::string mfn_s_GetDayDataFileName(int iDayIdx) const;
    // Deletes every slot's day object, then removes all slots.
    void mfn_v_ReleaseData();
    // mfn_v_ReleaseData, then the folder becomes empty and the open day 0.
    void mfn_v_Reset();
    // Do nothing.
    void mfn_v_LoadMainData(const std::string& sPath);
    void mfn_v_SaveMainData(const std::string& sPath);

    size_t mfn_n_GetSlotCount() const { return m_mapSlot.size(); }
    int mfn_i_GetCurDayIdx() const { return m_iCurDayIdx; }
    const std::string& mfn_s_GetFolder() const { return m_sFolder; }

private:
    khash_map<int, CDayDataInfo> m_mapSlot;
    std::string m_sFolder;
    int m_iCurDayIdx = 0;
};
