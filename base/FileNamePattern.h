// File-name patterns with the wildcards '*' and '?', and the splitting of a
// typed list of patterns. The pattern classes of the log input
// (CFileNameSearchString, CFileNameSearchParser) and the local file search
// of this library share these functions.
//
// Matching is one left-to-right pass without backtracking:
//  - '*' matches any run of characters, including none, but the literal run
//    that follows it is tied to its first occurrence in the name (so "*.log"
//    does not match "x.log.log");
//  - '?' matches one character other than '.';
//  - every other character matches itself (ASCII letters without regard to
//    case when case sensitivity is off).
// It allocates nothing and is safe on any input.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The list separators blank, ',' and ';' (exactly three characters, no
// terminator).
extern const char gs_acSeperator[3];

// Whether sName (NUL-terminated) matches the pattern of nPatternLen bytes.
// bCaseSensitive off: ASCII letters compare without regard to case.
// bContains on: the pattern may match anywhere inside the name, as if it were
// written between two '*'. An empty pattern matches only the empty name
// (with bContains, every name).
bool fn_b_MatchFileNamePattern(const char* pPattern, size_t nPatternLen, const char* pcszName, bool bCaseSensitive,
                               bool bContains);

// Trims blanks and turns every '/' into '\'.
void fn_v_NormalizeFileNameSearchText(std::string& sText);
// Clears sDir; when the text holds a '\', sDir becomes the text before the
// last one and the text keeps only what follows it.
void fn_v_CutFileNameSearchDir(std::string& sText, std::string& sDir);

// Splits a list of patterns (the text after any folder part) into its
// pieces, appended to out in order; out is not emptied first. Blanks, ','
// and ';' separate pieces, a double-quoted piece may hold separators, and
// empty pieces are dropped. A quote without its closing partner runs to the
// end of the text (with a debug-mode error line).
void fn_v_SplitFileNamePatterns(const std::string& sText, std::vector<std::string>& out);
