/*
 * Spreads work over short-lived threads. fn_v_ForEachIndex lays a shared counter over
 * fn_n_ForkJoin, which takes its extra threads from a CThreadGroup and does a share on the calling
 * thread. An exception waits in its thread's slot until the join is done.
 */
#include "base/ForkJoin.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>

size_t CThreadGroup::mfn_n_Start(size_t n, const std::function<void(size_t)>& fnRun) {
    size_t nStarted = 0;
    try {
        // With the room reserved first, a failure in the loop leaves the threads already started
        // in the vector, where the join finds them.
        m_vecThreads.reserve(m_vecThreads.size() + n);
        for (; nStarted < n; ++nStarted) {
            // Counts on from earlier calls: with 2 threads in the group the next gets 2.
            const size_t k = m_vecThreads.size();
            m_vecThreads.emplace_back([fnRun, k] { fnRun(k); });
        }
    } catch (const std::system_error&) {
        // No more threads: those started take the rest.
    } catch (const std::bad_alloc&) {
    }
    return nStarted;
}

void CThreadGroup::mfn_v_Join() {
    for (std::thread& t : m_vecThreads) t.join();
    m_vecThreads.clear();
}

size_t fn_n_ForkJoin(size_t nThreads, const std::function<void(size_t)>& fnWork) {
    const size_t n = std::max<size_t>(nThreads, 1);
    // One slot per thread, each written by its own thread only.
    std::vector<std::exception_ptr> vecError(n);
    const auto run = [&fnWork, &vecError](size_t k) {
        try {
            fnWork(k);
        } catch (...) {
            vecError[k] = std::current_exception();
        }
    };
    size_t nRan = 1;
    {
        // The group's destructor joins at the end of this block, so every slot is final before
        // vecError is read.
        CThreadGroup group;
        // The group numbers its threads from 0; the caller is thread 0 here.
        nRan += group.mfn_n_Start(n - 1, [&run](size_t k) { run(k + 1); });
        run(0);
    }
    for (const std::exception_ptr& p : vecError)
        if (p) std::rethrow_exception(p);
    return nRan;
}

void fn_v_ForEachIndex(size_t nItems, size_t nThreads, const std::function<void(size_t)>& fnItem) {
    if (nItems == 0) return;
    std::atomic<size_t> nNext{0};
    std::atomic<bool> bFailed{false};
    fn_n_ForkJoin(std::min(nItems, std::max<size_t>(nThreads, 1)), [&](size_t) {
        // Relaxed order is enough because the indices need only be distinct.
        for (size_t i; !bFailed.load(std::memory_order_relaxed) &&
                       (i = nNext.fetch_add(1, std::memory_order_relaxed)) < nItems;) {
            try {
                fnItem(i);
            } catch (...) {
                bFailed.store(true, std::memory_order_relaxed);
                // Passed on so that fn_n_ForkJoin stores it in this thread's slot.
                throw;
            }
        }
    });
}
