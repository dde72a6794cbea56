// CHTTPLogFileReader: the web-server log reader. Decides the format of every
// file it opens (when the configured format is 0), builds the layout of the
// active format, and skips comment lines while reading, taking a new layout
// (and, when the configured date order is 0, a new date order) from every
// "#Fields:" line it passes.
#pragma once

#include "loginput/LogFileReader.h"

class CHTTPLogFileReader : public CLogFileReader {
public:
    CHTTPLogFileReader() = default;
    ~CHTTPLogFileReader() override = default;

protected:
    bool mfn_b_OnOpen() override { return true; }
    void mfn_v_OnRefreshCurFileData() override {}
    bool mfn_b_BuildFieldArray() override;
    bool mfn_b_CheckLogFileFormat(ELogFileFormat& eFormat) override;
    bool mfn_b_SkipComments(char*& p) override;
};
