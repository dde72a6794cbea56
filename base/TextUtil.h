// Text helpers: safe file names, word lists, hexadecimal digits.
#pragma once

#include <string>
#include <vector>

// A file-name-safe copy: ASCII letters and digits, bytes of 128 and above
// and the characters of sAllowed ('/' and NUL excepted) are kept, every
// other character becomes '_' (a run of replacements stops growing at four,
// five at the very start). Never "", "." or "..": those give "_", "_" and
// "__".
std::string fn_s_TranslateStrToFileName(const std::string& sText, const std::string& sAllowed);
// Empties out and appends the words of the trimmed text, split at blanks,
// ',' and ';'. False (debug line) when there is no word.
bool fn_b_ParseMultiStr(const std::string& sText, std::vector<std::string>& out);
// Empties out and appends the pieces of the text split at blanks, ',' and
// ';' (a run of one separator counts once) with double-quoted pieces kept
// whole; empty pieces are dropped.
void fn_v_ParseStringToMultipleSubStr(const std::string& sText, std::vector<std::string>& out);
// Joins with single blanks; with bQuote each element stands between double
// quotes.
void fn_v_ComposeMultiSubStrToSingleString(const std::vector<std::string>& vec, std::string& out, bool bQuote);
// Value of a hexadecimal digit; 0 for any other character.
char fn_ch_hextoi(char c);
