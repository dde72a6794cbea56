#include "base/FilesInWriting.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <cstring>

namespace {

// A few sets are written side by side, each with a few page writers: far
// fewer files are open for writing at once than there are slots.
constexpr int kSlots = 64;

enum ESlotState : int {
    emFree = 0,
    emFilling = 1,  // being claimed: the path is being copied in
    emOpening = 2,  // the path is complete; its file is being opened
    emOpen = 3,  // the file is open and may be half written
    emRemoved = 4,  // taken by the remover; never given back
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
    while (g_bRemoving.load()) pause();
    const size_t n = strlen(pcszPath);
    if (n >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = emFree;
        if (!g_aSlots[i].state.compare_exchange_strong(expected, emFilling)) continue;
        memcpy(g_aSlots[i].szPath, pcszPath, n + 1);
        g_aSlots[i].state.store(emOpening);
        return i;
    }
    return -1;
}

void fn_v_FileInWritingOpened(int iSlot) {
    if (iSlot < 0 || iSlot >= kSlots) return;
    int expected = emOpening;
    g_aSlots[iSlot].state.compare_exchange_strong(expected, emOpen);
    // Opened while the remover runs: it removes the file once it sees it
    // open; this writer goes no further.
    while (g_bRemoving.load()) pause();
}

void fn_v_UnmarkFileInWriting(int iSlot) {
    if (iSlot < 0 || iSlot >= kSlots) return;
    for (int expected : {emOpen, emOpening}) {
        if (g_aSlots[iSlot].state.compare_exchange_strong(expected, emFree)) return;
    }
}

void fn_v_RemoveFilesInWriting() {
    g_bRemoving.store(true);
    // A writer between taking a slot and having its file open finishes the
    // open first (its file may not exist yet), so the remover waits a
    // little for those; one that does not get there (the thread this
    // handler interrupted, say) has its path removed all the same.
    constexpr int kRounds = 200;
    const timespec kPause{0, 1000000};  // 1 ms
    for (int iRound = 0;; ++iRound) {
        bool bPending = false;
        for (SSlot& slot : g_aSlots) {
            int expected = emOpen;
            if (slot.state.compare_exchange_strong(expected, emRemoved)) {
                unlink(slot.szPath);
            } else if (expected == emOpening || expected == emFilling) {
                bPending = true;
            }
        }
        if (!bPending) return;
        if (iRound == kRounds) break;
        nanosleep(&kPause, nullptr);
    }
    for (SSlot& slot : g_aSlots) {
        int expected = emOpening;
        if (slot.state.compare_exchange_strong(expected, emRemoved)) unlink(slot.szPath);
    }
}
