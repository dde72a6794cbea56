// CLogFileReadState: the read state of one reader (its whole file list), as
// the profile's "main.dat" keeps it between runs, and the operations that
// carry read states between a run's file lists and the stored states: the
// merge of several stored states, the hand-over to a freshly built list, and
// the resume decision made when a file is opened.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/KTime.h"
#include "base/KVector.h"
#include "loginput/LogFileItem.h"

class CKArchive;

// Bytes of a file's head that its digest covers.
constexpr int kLogFileHeadDigestBytes = 4096;

class CLogFileReadState {
public:
    void mfn_v_Reset() { *this = CLogFileReadState(); }

    CKTime m_Time;  // always 0
    int64_t m_i64Value = 0;  // always 0
    kvector<CLogFileItem> m_aItems;
};

// Stored layout: time (8 bytes), value (8 bytes), item count (signed 32-bit),
// then the items. A vector of states is a 32-bit count and the states.
// Reading throws CKException on short or damaged data.
CKArchive& operator<<(CKArchive& ar, const CLogFileReadState& state);
CKArchive& operator>>(CKArchive& ar, CLogFileReadState& state);
CKArchive& operator<<(CKArchive& ar, const kvector<CLogFileReadState>& aStates);
CKArchive& operator>>(CKArchive& ar, kvector<CLogFileReadState>& aStates);

// Merges stored states into one: the items of all states in order, each key
// (path and member) once, the first occurrence winning.
void fn_v_CombineLogFileStateArray(const kvector<CLogFileReadState>& aStates, CLogFileReadState& out);

// Sets every item's base name (the text after the last '/' of its path) and
// sorts the list by fn_i_CompareLogFileItem.
void fn_v_SortLogFileItems(kvector<CLogFileItem>& aItems);

// Reads up to the first 4096 bytes of an item into the text; false when the
// item cannot be opened.
using FnReadLogFileHead = std::function<bool(const CLogFileItem&, std::string&)>;

// Hands a stored state to a freshly built list: every list item that the
// state names (same path and member) takes the stored modification time as
// its last modification time, the stored head digest, finished flag and
// size (as m_i64LastSize), position 0, and as resume offset the stored
// position when above 0, else the stored offset. Stored items the list
// lacks are dropped. Sorts the list afterwards.
//
// With a head reader, files that moved are followed: a list item that has
// no stored state by name, or whose head no longer matches the state of its
// name, takes the state of the one stored file that has its head and whose
// own name no longer holds it (a stored file this list does not name and
// that still exists belongs to another source and is left alone). So a rotated set (access.log renamed to
// access.log.1, a new access.log) keeps every file's state, and no line is
// read twice. Heads are read only of items without a state by name or with
// another modification time or size than stored, and of an item that looks
// unchanged but whose stored head a seeking item shows (a rotation within
// the second of the last read, the new file of the old size): an item whose
// head no longer matches the state of its name drops that state. A copy of a
// file that is still in place is read as a file of its own.
void fn_v_ApplyLogFileReadState(kvector<CLogFileItem>& aItems, const CLogFileReadState& state,
                                const FnReadLogFileHead& readHead = nullptr);

// True when the item needs no reading: finished last time, its
// modification time unchanged and (where both are known) its size too. Writes the debug line
// "<path> <member> is not modified from last analyzing " then.
bool fn_b_IsLogFileItemUnchanged(const CLogFileItem& item);

// The resume decision for an item whose file was just opened and whose first
// iValidLen bytes (from offset 0) are at pHead. Returns the offset reading
// resumes at, 0 for the start: the stored offset when it is above 0, not
// beyond the item's size (when known), and the stored head digest matches the new head
// (the first min(iValidLen, 4096) bytes, or, for a digest made while the
// file was shorter, as many leading bytes as the previous run recorded).
// The item's head digest becomes the digest of the new head in every case.
int64_t fn_i64_GetResumeOffset(CLogFileItem& item, const char* pHead, int64_t iValidLen);
