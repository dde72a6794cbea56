// The report fixture: small access logs with known content, and the period
// data set the analysis makes of them, filled here without the analysis
// engine so that report builders can be tested with known numbers.
//
// Logs (NCSA combined, site http://www.example.com, home page "/"):
//   emRFLTwoDay     Monday 2024-03-04 and Tuesday 2024-03-05: three normal
//                   clients with known agents (Firefox on Windows XP, Opera
//                   on Linux, Safari on Mac OS), one spider (Googlebot), page
//                   and image requests, a 404 with and one without referrer,
//                   a search-engine referrer with the phrase "blue widgets",
//                   an image referred from an outside site (stolen when the
//                   site address is set) and one authenticated user (alice).
//   emRFLHostile    the same visits with hostile texts: a referrer
//                   http://x.example/"onmouseover="alert(1), a path and a
//                   phrase holding <script> and &, a 10,000-character URL,
//                   Latin-1 bytes in a phrase.
//   emRFLImagesOnly images only (no page, so no page views).
//   emRFLOneRequest a single request.
// The files under tests/data/report/ are fn_s_RenderCombinedLog of these
// (a test keeps them equal).
//
// The period is what the analysis counts from a log, reduced to the tables
// the report tests read so far: day, hour and visit totals, files,
// directories, extensions, agents (with the browser, platform and spider
// tables the program's agent lists derive from them), visitors, users,
// status errors, stolen objects (with a site address), search phrases and
// keywords, domains, top-level domains and providers. Visits follow the 30-minute rule per client. Domains and
// providers come from kFixtureClients (as an intranet range list with those
// domains and providers would give them; the location database holds
// countries only). Derived tables and sums are made by the statistics
// code itself (keywords, agents, sums). Tables that a combined log cannot
// fill (servers, sites, server addresses, computers, host names) stay empty:
// tests add entries with fn_v_AddEntry.
//
// To extend it for a new builder: count the new table in CountRequest (in
// ReportFixture.cpp) from the same requests, and state its numbers in the
// table of expected figures in tests/data/report/README.md.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/WebReportData.h"

namespace reportfixture {

enum EReportFixtureLog { emRFLTwoDay, emRFLHostile, emRFLImagesOnly, emRFLOneRequest };

// One line of a fixture log (March 2024, time zone +0000).
struct SFixtureRequest {
    int iDay;  // day of March 2024
    int iHour, iMinute, iSecond;
    const char* pcszClient;
    const char* pcszUser;  // "" for "-"
    std::string sPath;  // path and query
    int iStatus;
    int64_t i64Bytes;
    std::string sReferrer;  // "" for "-"
    const char* pcszAgent;
};

// The domain and provider a client's address range gives.
struct SFixtureClient {
    const char* pcszClient;
    const char* pcszDomain;
    const char* pcszISP;
};
extern const SFixtureClient kFixtureClients[3];

inline constexpr const char* kSiteURL = "http://www.example.com";

std::span<const SFixtureRequest> fn_x_GetLog(EReportFixtureLog e);
// The log as NCSA combined text, one line per request, "\n" ended.
std::string fn_s_RenderCombinedLog(EReportFixtureLog e);
// File name of the log under tests/data/report/.
const char* fn_pcsz_GetLogFileName(EReportFixtureLog e);

// A project and profile for the period: the site address is kSiteURL unless
// bSiteURL is false.
struct SFixtureSetup {
    explicit SFixtureSetup(bool bSiteURL = true);
    CProjectData project;
    CProfileData profile;
};

// Resets period and fills it with the days of the log.
void fn_v_FillPeriod(CWebReportData& period, const SFixtureSetup& setup, EReportFixtureLog e);

// Adds counters to the entry of a keyed table (made when missing).
void fn_v_AddEntry(CBaseStatMap& map, const char* pcszKey, int64_t i64Hits, int64_t i64Visits, int64_t i64Bandwidth = 0,
                   int64_t i64PageViews = 0);

}  // namespace reportfixture
