// Small text helpers on byte strings. Only the blank (0x20) counts as white
// space: tabs and line ends stay in the text. Each returns a new string.
#pragma once

#include <string>

bool fn_b_IsSpace(char c);
std::string trimleft(const std::string& s);
std::string trimright(const std::string& s);
std::string trim(const std::string& s);
// The last n characters; the whole text when n exceeds its length.
std::string right(const std::string& s, unsigned long n);
// text with every occurrence of what replaced by with, searched from the
// start and continuing after each inserted replacement. An empty what
// leaves the text unchanged.
std::string replace_all(const std::string& what, const std::string& with, const std::string& text);
