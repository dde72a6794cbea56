// Small text helpers shared by the configuration units only.
#pragma once

#include <string>

namespace configutil {

// The text [pBegin, pEnd) without leading and trailing blanks (tabs stay).
std::string TrimBlanks(const char* pBegin, const char* pEnd);
// ASCII lower-case copy.
std::string Lower(const char* pcsz);
std::string Lower(const std::string& s);

}  // namespace configutil
