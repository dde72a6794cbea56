// What the table and chart writers need of the report run that owns them:
// the template's framing fragments written around a table or a chart, and
// the list of files of the report set being written. The report generator
// implements it and hands itself to the writers; tests give a small fake.
#pragma once

#include <string>

class CKFile;
class CReportOption;

class CReportFrameWriter {
public:
    virtual ~CReportFrameWriter() = default;

    // Write the template's table header and footer fragment, expanded for
    // the node, into the page file; false when the fragment cannot be
    // expanded or written.
    virtual bool mfn_b_BeginGrid(CReportOption& rpt, CKFile& file) = 0;
    virtual bool mfn_b_EndGrid(CReportOption& rpt, CKFile& file) = 0;
    // Writes the template's chart fragment (which embeds the node's chart
    // data file) into the page file; false on failure.
    virtual bool mfn_b_NewChart(CReportOption& rpt, CKFile& file) = 0;
    // Ends a chart; writes nothing in the report run.
    virtual bool mfn_b_EndChart(CReportOption& rpt, CKFile& file) = 0;
    // Adds a file to the list of files of the report set in progress.
    virtual void mfn_v_AddRptFile(const std::string& sPath) = 0;
    // Called by a writer when a page or chart file of the set cannot be
    // opened, written or closed, with the errno of the failed step (0 when
    // not known); the set then fails.
    virtual void mfn_v_OnFileWriteFailed(const std::string& sPath, int iErr) {
        (void)sPath;
        (void)iErr;
    }
};
