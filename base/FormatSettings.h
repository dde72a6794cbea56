// The few program options that the base formatters and character-set
// conversions read at every call. The option objects live above the base
// library, so they hand the values down through these setters; until they do,
// the built-in defaults below apply.
#pragma once

#include <string>

// Date order of report and run-log dates ("dateformat" of the report export
// options): 3 day first, 4 month first, any other value year first. Default 0.
int fn_i_GetDateFormat();
void fn_v_SetDateFormat(int iDateFormat);

// Locale name for a character-set or locale name ("gb2312" -> "zh_CN.gb2312",
// "utf-8" -> "utf8"), or null when the name is unknown. The program options
// install their charset and locale tables with fn_v_SetCharsetNameResolver;
// the returned text must stay valid until the next resolver change.
using FnCharsetNameResolver = const char* (*)(const char* pcszName);
const char* fn_pcsz_GetCharsetLocaleName(const char* pcszName);
// Null restores the built-in resolver, which knows "utf8" and its spellings
// and every locale name whose character set the conversions can tell
// ("en_us", "zh_CN.GBK", "hebrew", ...), each mapped to itself.
void fn_v_SetCharsetNameResolver(FnCharsetNameResolver pfn);

// "defaultcharset" of the program options: the locale name that texts leave
// UTF-8 for (progress texts). Default "English", which names no character
// set, so those texts stay UTF-8.
std::string fn_s_GetDefaultCharset();
void fn_v_SetDefaultCharset(const std::string& sName);

// Texts of the current report language (section and English text in, the
// language's text or the English text out). The language manager installs
// its lookup when it is built; before that the English text is the answer.
using FnTextLookup = std::string (*)(const char* pcszSection, const char* pcszEnglish);
std::string fn_s_LookupText(const char* pcszSection, const char* pcszEnglish);
void fn_v_SetTextLookup(FnTextLookup pfn);
