#include "base/FilesInWriting.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

// A few sets are written side by side, each with a few page writers: far
// fewer files are open for writing at once than there are slots.
constexpr int kSlots = 64;

enum ESlotState : int {
    emFree = 0,
    emFilling = 1,  // being claimed: the path is being copied in
    emMarked = 2,  // the path is complete and its file may be half written
    emRemoved = 3,  // taken by the remover; never given back
};

struct SSlot {
    std::atomic<int> state{emFree};
    char szPath[PATH_MAX];
};

SSlot g_aSlots[kSlots];
std::atomic<bool> g_bRemoving{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the remover runs in a signal handler");

}  // namespace

int fn_i_MarkFileInWriting(const char* pcszPath) {
    if (!pcszPath) return -1;
    while (g_bRemoving.load(std::memory_order_acquire)) pause();
    const size_t n = strlen(pcszPath);
    if (n >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = emFree;
        if (!g_aSlots[i].state.compare_exchange_strong(expected, emFilling, std::memory_order_acquire)) continue;
        memcpy(g_aSlots[i].szPath, pcszPath, n + 1);
        g_aSlots[i].state.store(emMarked, std::memory_order_release);
        return i;
    }
    return -1;
}

void fn_v_UnmarkFileInWriting(int iSlot) {
    if (iSlot < 0 || iSlot >= kSlots) return;
    int expected = emMarked;
    g_aSlots[iSlot].state.compare_exchange_strong(expected, emFree, std::memory_order_acq_rel);
}

void fn_v_RemoveFilesInWriting() {
    g_bRemoving.store(true, std::memory_order_release);
    for (SSlot& slot : g_aSlots) {
        int expected = emMarked;
        if (slot.state.compare_exchange_strong(expected, emRemoved, std::memory_order_acq_rel)) unlink(slot.szPath);
    }
}
