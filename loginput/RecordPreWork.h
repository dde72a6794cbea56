// CRecordPreWork: work on a record that depends only on the record and on
// options fixed for the run, done by the read-ahead worker right after the
// line was split, so that the engine's thread finds the results in the
// record (CKField::m_Prepared) instead of computing them.
//
// The analysis implements it; the log input only calls it. mfn_v_Prepare
// runs on the worker thread while the engine counts earlier records: it may
// read nothing the engine changes during the run, and may change only the
// record (its prepared values and its own texts, in place, within their
// length). It must set m_Prepared.m_bDone.
#pragma once

#include "loginput/LogField.h"

class CRecordPreWork {
public:
    virtual ~CRecordPreWork() = default;
    virtual void mfn_v_Prepare(CKField& rRecord) const = 0;
};
