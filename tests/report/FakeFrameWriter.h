// A frame writer for the table and chart writer tests: it marks where the
// template fragments would go and remembers the files it is told about.
#pragma once

#include <string>
#include <vector>

#include "base/KFile.h"
#include "report/ReportFrameWriter.h"
#include "report/ReportOption.h"

class CFakeFrameWriter : public CReportFrameWriter {
public:
    bool mfn_b_BeginGrid(CReportOption& rpt, CKFile& file) override {
        return Put(file, "[table " + rpt.mfn_s_GetEngName() + "]\n");
    }
    bool mfn_b_EndGrid(CReportOption&, CKFile& file) override { return Put(file, "[/table]\n"); }
    bool mfn_b_NewChart(CReportOption& rpt, CKFile& file) override {
        const CKSize sz = rpt.mfn_x_GetChartSize();
        Put(file, "[chart " + rpt.mfn_s_GetReportChartFileName() + " " + std::to_string(sz.cx) + "x" +
                      std::to_string(sz.cy) + "]\n");
        return m_bChartOk;
    }
    bool mfn_b_EndChart(CReportOption&, CKFile& file) override { return Put(file, "[/chart]\n"); }
    void mfn_v_AddRptFile(const std::string& sPath) override { m_aFiles.push_back(sPath); }
    void mfn_v_OnFileWriteFailed(const std::string& sPath, int iErr) override {
        m_aFailed.push_back(sPath);
        m_aFailedErr.push_back(iErr);
    }

    std::vector<std::string> m_aFiles;
    std::vector<std::string> m_aFailed;
    std::vector<int> m_aFailedErr;  // the errno told with each of m_aFailed
    bool m_bChartOk = true;

private:
    static bool Put(CKFile& file, const std::string& s) {
        return file.Write(s.data(), static_cast<unsigned>(s.size())) == s.size();
    }
};
