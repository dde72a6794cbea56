// Small text and run-log helpers shared by the configuration units only.
#pragma once

#include <string>

namespace configutil {

// Unit name the configuration units put into their debug-mode lines.
inline constexpr const char* kUnit = "ConfigFileManager";

// The text [pBegin, pEnd) without leading and trailing blanks (tabs stay).
std::string TrimBlanks(const char* pBegin, const char* pEnd);
// ASCII lower-case copy.
std::string Lower(const char* pcsz);
std::string Lower(const std::string& s);

// "<unit>(<line>) : ERROR! <msg>" in debug mode, "ERROR! <msg>" otherwise.
void LogErrorLine(int iLine, const std::string& sMsg);
// Debug mode only: "<unit>(<line>) : ERROR! ".
void LogErrorHere(int iLine);
// Debug mode only: "<unit>(<line>) : ERROR! message: <msg>".
void LogErrorMessage(int iLine, const std::string& sMsg);
// Debug mode only: "<unit>(<line>) : message: <msg>".
void LogNotice(int iLine, const std::string& sMsg);

}  // namespace configutil
