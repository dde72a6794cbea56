// CRecordPreWork: work on a record that depends only on the record and on
// options fixed for the run, done by the read-ahead worker right after the
// line was split, so that the engine's thread finds the results in the
// record (CKField::m_Prepared) instead of computing them.
//
// The analysis implements it; the log input only calls it. mfn_u64_Prepare
// runs on the worker thread while the engine counts earlier records: it may
// read nothing the engine changes during the run, and may change only the
// record (its prepared values and its own texts, in place, within their
// length). It must set m_Prepared.m_bDone. The word it returns is kept
// beside the record, where the engine may read it a few records early to
// ask for memory it will need (a hint only: any value is safe).
//
// mfn_u64_PrepareLean is the part the engine most needs ahead, with the same
// word: the worker takes it for the records of a batch while the engine has
// caught up with it (the worker is the slower side, so the rest is better
// done on the engine's thread). It must set m_bDone too; what it leaves out
// must read as not prepared (the engine computes it). By default the whole
// work.
#pragma once

#include <cstdint>

#include "loginput/LogField.h"

class CRecordPreWork {
public:
    virtual ~CRecordPreWork() = default;
    virtual uint64_t mfn_u64_Prepare(CKField& rRecord) const = 0;
    virtual uint64_t mfn_u64_PrepareLean(CKField& rRecord) const { return mfn_u64_Prepare(rRecord); }
};
