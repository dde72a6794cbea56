// Built-in tables of the character-set lookup: character-set names (as
// browsers and search engines send them) to C library locale names, and the
// locale names the C library knows.
#pragma once

struct sCharSetInfo {
    const char* pcszCharSet;  // character-set name, e.g. "windows-1256"
    const char* pcszLocale;  // C library locale name, e.g. "ar_AE.iso88596"
    int iCodePage;  // code-page number; informational, nothing reads it
};

// 77 rows, ended by a row of empty names.
extern const sCharSetInfo g_aCharSetInfo[];
// Rows of g_aCharSetInfo before its end row.
inline constexpr int kiCharSetInfoCount = 77;

// Locale names of the form language_TERRITORY[.codeset][@modifier], sorted,
// ended by a null entry.
extern const char* const g_aLocales[];
