// Well-formed UTF-8, strictly: the test of one character and the two ways a
// text is made well-formed for a report page. Log lines carry any bytes
// (worm payloads, Latin-1 queries), while every page, menu script and chart
// file is declared UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Length of the well-formed UTF-8 character at p (nLeft bytes remain, at
// least one): 1 to 4, or 0 when the bytes start no such character (a lone
// continuation byte, a truncated sequence, an overlong form, a surrogate or
// anything above U+10FFFF).
size_t fn_n_UTF8SequenceLength(const unsigned char* p, size_t nLeft);

// The replacement character U+FFFD in UTF-8.
inline constexpr std::string_view kUTF8Replacement = "\xEF\xBF\xBD";

// Appends s with every byte that starts no well-formed character replaced
// by U+FFFD (one replacement per byte); well-formed text is copied as it is.
void fn_v_AppendValidUTF8(std::string& out, std::string_view s);

// Appends s with every byte that starts no well-formed character written as
// %XX (upper-case hex), for a link target: the browser then asks for the
// same bytes the log recorded. Well-formed text is copied as it is.
void fn_v_AppendUTF8PercentEncoded(std::string& out, std::string_view s);
