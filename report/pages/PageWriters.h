// The start of a hand-written report: the run's grid or chart writer,
// reset and bound to the report node. A generator without a period or
// without that writer gives null and a debug line of the builder's unit at
// the builder's line, and the builder returns false.
#pragma once

class CChartGenerator;
class CGridGenerator;
class CReportGenerator;
class CReportOption;

CGridGenerator* fn_p_StartPageGrid(CReportGenerator& gen, CReportOption& rpt, const char* pcszUnit, int iLine);
CChartGenerator* fn_p_StartPageChart(CReportGenerator& gen, CReportOption& rpt, const char* pcszUnit, int iLine);
