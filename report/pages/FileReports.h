// The builders of the file reports, for the dispatch rows of the file and
// search-engine families (PFN_ReportBuilder; iArg is the file kind).
//
// - fn_b_GenerateFileTopGridReport: the top file tables (64, 66, 70, 73, 76,
//   79, 84, 87, 90, 174, 177, 191, 200, 201, 216); the report id chooses the
//   columns, the kind the files. Nothing ranked writes no table. True.
// - fn_b_GenerateFileTopChartReport: one bar per leading file, valued with
//   its period measure; fn_b_GenerateFileDailyChartReport: one series per
//   leading file, one value per day. Served sort fields: 0 hits, 1 visits,
//   2 bandwidth (KB, or MB from 10 MB on), 4 entries, 5 exits, 7 stay
//   length, 12 time taken (seconds), 19 bounces (the daily chart plots the
//   day's bounce rate); any other writes no chart and returns false.
// - fn_b_GenerateTopSearchedPageAndPhraseReport (202): one group per file
//   reached from a search engine with a phrase, its phrases below.
#pragma once

class CKFile;
class CReportGenerator;
class CReportOption;

bool fn_b_GenerateFileTopGridReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iKind);
bool fn_b_GenerateFileTopChartReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iKind);
bool fn_b_GenerateFileDailyChartReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iKind);
bool fn_b_GenerateTopSearchedPageAndPhraseReport(CReportGenerator& gen, CReportOption& rpt, CKFile& file, int iArg);
