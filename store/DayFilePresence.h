// CDayFilePresence: which days of a database folder may have a day file, so
// that the close of a day that cannot have one needs no look-up of its name
// (on a site of small days the look-up of a name the folder does not hold,
// one per day closed, was 8% of the record loop).
//
// The folder is listed once, at the first question after a reset. A day may
// have a file when the folder held a name starting with its number then
// (its day file, a pending copy), or when a close job may have written it
// since (mfn_v_NoteWritten: every job, for its day and the earlier day its
// carried visits amend). Any other day has none, since only the store
// writes day files in its folder, and the caller asks only while it holds
// the folder's lock. A listing that fails knows nothing: every day may have
// a file. Not thread-safe: the store's thread alone uses it.
#pragma once

#include <string>
#include <unordered_set>

class CDayFilePresence {
public:
    // Forgets the listing and the days written (a new folder or run).
    void mfn_v_Reset();
    // True when day iDay (YYYYMMDD) surely has no file in sFolder (listed
    // now when it was not; a folder other than the one listed starts anew,
    // as after mfn_v_Reset).
    bool mfn_b_SurelyAbsent(const std::string& sFolder, int iDay);
    // A close job may write day iDay's file.
    void mfn_v_NoteWritten(int iDay) { m_setMayHave.insert(iDay); }

private:
    void List(const std::string& sFolder);

    std::string m_sListed;  // the folder listed; "" before
    bool m_bListed = false;
    bool m_bKnown = false;  // the listing succeeded
    std::unordered_set<int> m_setMayHave;
};
