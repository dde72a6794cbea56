// Splitting of one log line into the columns of a layout, in place: every
// column is cut by a zero byte written over its terminator and handed to
// fn_v_SetItemValue with the layout's field type for its position.
//
// Families of splitting rules, chosen by the active format:
//   W3C    (format 2): columns are runs of bytes above 0x20, quotes mean nothing.
//   NCSA   (formats 1, 4, 5, 6): a column opened by '"' runs to the next '"'
//          (a backslash before '"' or '\' escapes it, as Apache writes them),
//          one opened by '[' to the next ']', one opened by '\"' to the next
//          '\"'; any other column is a run of bytes above 0x20.
//   Comma  (format 3 and any other value): quoted columns as NCSA; an unquoted
//          column skips spaces, tabs and commas, then runs to the next space,
//          tab, comma, CR or LF.
// A column that meets the line's LF ends the line; the slots of the layout
// positions after it stay empty. A line with more columns than the layout has
// its rest skipped.
#pragma once

#include <cstddef>

#include "loginput/LogField.h"

enum ESplitFamily { emSFW3C = 0, emSFNCSA = 1, emSFComma = 2 };

ESplitFamily fn_e_GetSplitFamily(ELogFileFormat eFormat);

// Splits the line at pLine into rField (which the caller has reset).
// pLineEnd is the line's LF: the first LF at or after pLine, in the same
// writable block; the scan never passes it, and one readable byte must follow
// it. Returns the position from which the next line starts once the run of CR
// and LF bytes there is skipped (at most pLineEnd + 1).
char* fn_pch_SplitLogLine(char* pLine, char* pLineEnd, ESplitFamily eFamily, const ELogFileFieldType* pLayout,
                          size_t nLayout, ELogDateFormat eOrder, CKField& rField);
