// The built-in classification lists a new option set starts with: file-type
// groups, search engines, operating systems, spiders, browsers and server
// attacks, and the add operations that merge their rows by name.
//
// The option set's members of the same names forward to these functions;
// each takes the list to fill and uses nothing else.
#pragma once

#include <string>

#include "classify/AgentSpecialData.h"
#include "classify/FileType.h"
#include "base/KVector.h"
#include "classify/SearchEngineData.h"

// Source of new object ids for search engines added with id 0. The default
// is a counter of this unit starting at 0; the program sets the id counter
// of the data file here. Passing null restores the default.
using PFN_NewObjectID = unsigned int (*)();
void fn_v_SetNewObjectIDSource(PFN_NewObjectID pfn);
unsigned int fn_id_NewObjectID();

// Six groups: "Page Files" (group 0, counts page views), "Download Files",
// "Image Files", "Video Files", "Audio Files" and an empty sixth group.
void fn_v_ResetFileTypeArray(kvector<CFileType>& vec);
// 72 engines with 82 host entries, sorted by name; every engine draws a new
// id from fn_id_NewObjectID.
void fn_v_InitSearchEngineData(kvector<CSearchEngineData>& vec);
// Agent lists, each sorted by name (ASCII case ignored), except that the
// spiders added last (Bing, Yandex and DuckDuckGo) follow the sorted older
// ones: statistics store a spider by its list position.
void fn_v_InitOSData(kvector<CAgentSpecialData>& vec);
void fn_v_InitSpiderData(kvector<CAgentSpecialData>& vec);
void fn_v_InitBrowserData(kvector<CAgentSpecialData>& vec);
// Gives lists read from data of an older version the agent definitions added
// since (Windows 7 to 10, Android, iOS; Chrome, Edge, Opera's "OPR"; the
// Bing, Yandex and DuckDuckGo spiders), through fn_v_AddAgentData: a pattern
// joins the definition of its name, a new definition is appended; nothing is
// sorted, so the positions of the definitions read stay.
void fn_v_AddRecentAgentData(kvector<CAgentSpecialData>& os, kvector<CAgentSpecialData>& spiders,
                             kvector<CAgentSpecialData>& browsers);
// The attack list, sorted by name and numbered (fn_v_NumberServerAttacks).
void fn_v_InitServerAttackData(kvector<CAgentSpecialData>& vec);

// Gives every server-attack definition the id position + 1, so the attack
// statistics, which store the id of the matched definition, can tell
// attacks apart. Run after building and after loading the list.
void fn_v_NumberServerAttacks(kvector<CAgentSpecialData>& vec);

// Trims the pattern; appends it to the definition of exactly this name
// (unless already listed), or appends a new definition with the link text
// (may be null).
void fn_v_AddAgentData(kvector<CAgentSpecialData>& vec, const char* pcszName, const char* pcszPattern,
                       const char* pcszLink);
// Finds or appends the engine of exactly this name (a new one takes dwID, or
// a new id when dwID is 0), then finds or appends its host entry of exactly
// this host text: an existing entry takes the charset and gains the
// parameter unless listed; its charset parameter stays.
void fn_v_AddSearchEngine(kvector<CSearchEngineData>& vec, const char* pcszName, const char* pcszHost,
                          const char* pcszParam, const std::string& strCharset, const char* pcszCharsetParam,
                          unsigned int dwID);

// The host entry with which data of older versions gain the engine "Bing".
extern const char* const g_pcszBingName;
extern const char* const g_pcszBingHost;
extern const char* const g_pcszBingParam;
extern const char* const g_pcszBingCharset;
