// CHTTPLogFileManager: the source manager of web-server logs; every source
// gets a CHTTPLogFileReader.
#pragma once

#include "loginput/LogFileManager.h"

class CHTTPLogFileManager : public CLogFileManager {
public:
    CHTTPLogFileManager() = default;
    ~CHTTPLogFileManager() override = default;

protected:
    // Deletes the old readers, then creates and initialises one reader per
    // source in order. The first failing one ends the call with false (debug
    // line); the readers made so far stay, the later entries stay null.
    bool mfn_b_InitLogReader(CProgressCallbackData& progress) override;
};
