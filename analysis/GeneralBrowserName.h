// The general browser name of a user-agent text, as the browser filter's
// name set holds it: "Internet Explorer 6.x", "Netscape 4.x", "Mozilla 1.x".
#pragma once

#include <string>

// True with the name in sOut for a "Mozilla" agent that carries a version
// mark (compatible and MSIE, a version 0 to 4, a Netscape mark, "rv:" or
// " 0."); false, sOut unchanged, for a null text and every other agent.
// Case-sensitive. sOut keeps its storage, so a reused string allocates once.
bool fn_b_GetGeneralBrowserNameFromAgentStr(const char* pcszAgent, std::string& sOut);
