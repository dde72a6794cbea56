// Work shared out to a few threads that are started together and joined
// together before the caller goes on.
//
// CThreadGroup keeps the threads of a pool whose owner does other work while
// they run (it joins them in mfn_v_Join or its destructor). fn_n_ForkJoin
// runs one piece of work on each of n threads, the calling thread's among
// them, and returns when all have ended; fn_v_ForEachIndex hands the items
// 0 .. n-1 out in turn, through an atomic index, to such threads. Where the
// system gives no more threads, the threads started (the caller at least) do
// the rest: nothing is left undone for want of a thread.
//
// Exceptions: fn_n_ForkJoin and fn_v_ForEachIndex catch what a thread's work
// throws and, once every thread has been joined, rethrow the exception of
// the lowest-numbered thread that threw (the caller is thread 0); nothing
// keeps running after they return or throw. A thread of a CThreadGroup must
// not let an exception out (as for std::thread, that ends the process).
#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

class CThreadGroup {
public:
    CThreadGroup() = default;
    ~CThreadGroup() { mfn_v_Join(); }
    CThreadGroup(const CThreadGroup&) = delete;
    CThreadGroup& operator=(const CThreadGroup&) = delete;

    // Starts fnRun(k) on up to n more threads, k counting the group's
    // threads from 0; returns how many started (fewer when the system has no
    // more threads to give, or no memory for one).
    size_t mfn_n_Start(size_t n, const std::function<void(size_t)>& fnRun);
    size_t mfn_n_GetCount() const { return m_vecThreads.size(); }
    // Waits for every thread started; the group may then start others.
    void mfn_v_Join();

private:
    std::vector<std::thread> m_vecThreads;
};

// Runs fnWork(k) for k = 1 .. nThreads - 1 on threads of their own and
// fnWork(0) on the calling thread, and returns the number of threads that
// ran (at least 1; nThreads 0 counts as 1) once all have ended.
size_t fn_n_ForkJoin(size_t nThreads, const std::function<void(size_t)>& fnWork);

// Calls fnItem(i) once for each i in 0 .. nItems - 1 on up to nThreads
// threads (the caller's among them; never more threads than items), each
// taking the next index as it is free. After an item throws no further item
// starts.
void fn_v_ForEachIndex(size_t nItems, size_t nThreads, const std::function<void(size_t)>& fnItem);
