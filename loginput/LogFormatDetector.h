// Log format detection, field layouts and date-order detection over the head
// of a log file held in memory.
//
// Every function takes the data as a pointer and a count of valid bytes and
// never reads beyond them (the reader's buffer has an LF and a zero byte
// behind its data, but nothing here relies on that). None of them runs per
// record: they serve the opening of a file and the "#Fields:" lines.
#pragma once

#include <string>
#include <vector>

#include "base/KVector.h"

#include "loginput/LogField.h"

// The field type of each column of a line; -1 marks a column that is skipped.
using CLogFieldLayout = kvector<ELogFileFieldType>;

// Moves p to the first LF within the next n bytes, then past the run of LF and
// CR bytes there, staying inside the n bytes. False (p unchanged) when n <= 0
// or no LF is there.
bool fn_b_NextLine(const char*& p, int n);

// Splits a line into tokens (sample-line analysis): blanks and tabs separate,
// a double-quoted token runs to the next unescaped quote, a "[" group keeps
// its blanks up to the next "]" (brackets kept). Reads at most n bytes; a
// token still open when they run out is dropped. False when n <= 0 or the
// line is empty.
bool fn_b_ParseOneLine(const char* p, std::vector<std::string>& rTokens, int n);

// Decides the format of a file from its first bytes: 2 for a W3C head
// ("#fields:" or "internet information serv" in the first 4096 bytes, any
// case), 3 when the first token of the third line ends in ",", else 1.
// eFormat stays -1 (with true) when that token is empty; false when there is
// no data or a comment line among the first ones has no line end.
bool fn_b_CheckLogFileFormat(const char* p, int n, ELogFileFormat& eFormat);

// Layout from the first "#fields:" line within 4096 bytes at p (any case);
// the comma layout when there is none. False when the line names nothing.
bool fn_b_BuildFieldArrayFromIISLogFile(const char* p, int n, CLogFieldLayout& rLayout);
// Layout from the token count of the first data line after the first line,
// or of the first line when no other data line follows it. False when there
// is no data line or its tokens match no layout.
bool fn_b_BuildFieldArrayFromApacheLogFile(const char* p, int n, CLogFieldLayout& rLayout);
// Layout from an Apache-style custom format string ("%h %l %u %t ..."); an
// empty string gives an empty layout.
void fn_v_BuildFieldArrayFromCustomLogDefine(const std::string& sFormat, CLogFieldLayout& rLayout);
// The layout for a format (1 to 6); false for 0, -1 and other values, or when
// the format's builder fails.
bool fn_b_BuildFieldArray(ELogFileFormat eFormat, const char* p, int n, const std::string& sCustomFormat,
                          CLogFieldLayout& rLayout);

// The fixed layouts.
void fn_v_GetCommaLayout(CLogFieldLayout& rLayout);
void fn_v_GetCommonLayout(CLogFieldLayout& rLayout);
void fn_v_GetCombinedLayout(CLogFieldLayout& rLayout);

// Field type of a W3C field name (lower case); -1 for names without a slot.
ELogFileFieldType fn_e_GetW3CFieldType(const std::string& sName);

// Splits a date text into three parts of letters and digits; a leading "["
// is passed over. False for an empty text.
bool fn_b_ParseDateStr(const char* pcsz, std::vector<std::string>& rParts);
// The date order a date text shows ("2009-03-15" 1, "2009-15-03" 2,
// "15/Mar/2009" 3, "Mar/15/2009" 4, "10/11/2009" 4). False for an empty text.
bool fn_b_CheckLogFileDateFormatFromDateStr(const char* pcsz, ELogDateFormat& eOrder);
// The date order of the first data line after the first line, from its Date
// or CLF time column under the layout: 4 when that column tells nothing, -1
// when the layout has no such column. False when there is no such line.
bool fn_b_CheckLogFileDateFormat(const char* p, int n, const CLogFieldLayout& rLayout, ELogDateFormat& eOrder);
