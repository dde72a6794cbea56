/*
 * Hands out day statistics objects by day index, creating the slot and its object on the first
 * request and keeping both in a map. Ownership is manual: a slot holds a raw pointer, freed only
 * through the release methods, which the destructor also runs. A pointer given to a caller dangles
 * once its day is released.
 */
#include "store/ProfileStatDataManager.h"

#include "app/EventLogManager.h"
#include "base/KTime.h"
#include "stats/DayStatData.h"

namespace {
constexpr const char* kUnit = "ProfileStatDataManager";
constexpr const char* kInvalidDayIndex = "invalid day index";
}  // namespace

void CDayDataInfo::mfn_v_ReleaseData() {
    delete m_pDayData;
    // Null marks the slot as empty and makes a second release harmless.
    m_pDayData = nullptr;
}

void CDayDataInfo::mfn_v_Reset() {
    mfn_v_ReleaseData();
    m_iDayIdx = 0;
}

bool CDayDataInfo::mfn_b_LoadData(const std::string&) { return true; }
bool CDayDataInfo::mfn_b_SaveData(const std::string&) { return true; }

CProfileStatDataManager::~CProfileStatDataManager() { mfn_v_ReleaseData(); }

CDayStatData* CProfileStatDataManager::mfn_p_GetDayData(int iDayIdx) {
    if (!fn_b_IsValidDayIdx(iDayIdx)) KVSA_THROW_ERROR(kInvalidDayIndex);
    if (m_iCurDayIdx != 0 && m_iCurDayIdx != iDayIdx) mfn_v_CloseCurDayData();
    // An existing slot is reused; one emptied by a release gets a fresh object below.
    CDayDataInfo& slot = m_mapSlot.try_emplace(iDayIdx, iDayIdx).first->second;
    if (!slot.mfn_b_IsDataValid()) slot.mfn_v_SetData(new CDayStatData());
    return slot.mfn_p_GetData();
}

void CProfileStatDataManager::mfn_v_CloseCurDayData() {
    auto it = m_mapSlot.find(m_iCurDayIdx);
    if (it == m_mapSlot.end()) KVSA_THROW_ERROR(kInvalidDayIndex);
    CDayDataInfo& slot = it->second;
    if (slot.mfn_b_IsDataValid() && !slot.mfn_b_SaveData(mfn_s_GetDayDataFileName(m_iCurDayIdx))) {
        KVSA_DEBUG_ERROR_HERE();
        return;
    }
    slot.mfn_v_ReleaseData();
    m_iCurDayIdx = 0;
}

std::string CProfileStatDataManager::mfn_s_GetDayDataFileName(int iDayIdx) const {
    // An empty folder still gets the slash: day 20240131 gives "/20240131.dat".
    return m_sFolder + '/' + std::to_string(iDayIdx) + ".dat";
}

void CProfileStatDataManager::mfn_v_ReleaseData() {
    // Clearing the map alone would leak, since destroying a slot leaves its day object allocated.
    for (auto& kv : m_mapSlot) kv.second.mfn_v_ReleaseData();
    m_mapSlot.clear();
}

void CProfileStatDataManager::mfn_v_Reset() {
    mfn_v_ReleaseData();
    m_sFolder.clear();
    m_iCurDayIdx = 0;
}

void CProfileStatDataManager::mfn_v_LoadMainData(const std::string&) {}
void CProfileStatDataManager::mfn_v_SaveMainData(const std::string&) {}
