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
#pragma once

#include <cstdint>

#include "loginput/LogField.h"

class CRecordPreWork {
public:
    virtual ~CRecordPreWork() = default;
    virtual uint64_t mfn_u64_Prepare(CKField& rRecord) const = 0;
};
