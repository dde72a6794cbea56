/*
 * Hands a page builder the generator's own grid or chart writer, reset first so that settings of
 * an earlier report do not carry over.
 */
#include "report/pages/PageWriters.h"

#include "app/EventLogManager.h"
#include "report/ChartGenerator.h"
#include "report/GridGenerator.h"
#include "report/ReportGenerator.h"

CGridGenerator* fn_p_StartPageGrid(CReportGenerator& gen, CReportOption& rpt, const char* pcszUnit, int iLine) {
    // The period is tested along with the writer, so a builder given a non-null result can read
    // m_pReportData directly.
    if (!gen.m_pReportData || !gen.m_pGridGenerator) {
        fn_v_DebugErrorHere(pcszUnit, iLine);
        return nullptr;
    }
    gen.m_pGridGenerator->mfn_v_Reset();
    gen.m_pGridGenerator->mfn_v_SetReportOption(&rpt);
    return gen.m_pGridGenerator;
}

CChartGenerator* fn_p_StartPageChart(CReportGenerator& gen, CReportOption& rpt, const char* pcszUnit, int iLine) {
    if (!gen.m_pReportData || !gen.m_pChartGenerator) {
        fn_v_DebugErrorHere(pcszUnit, iLine);
        return nullptr;
    }
    gen.m_pChartGenerator->mfn_v_Reset();
    gen.m_pChartGenerator->mfn_v_SetReportOption(&rpt);
    return gen.m_pChartGenerator;
}
