// Data-presence rules of the dispatch table (report/ReportDispatch.h): each
// says whether a period's data holds what a family of reports shows. They
// read counts and totals; the few that scan entries stop at the first hit.
// A table or vector that lacks the tested entry counts as having no data.
#pragma once

class CReportGenerator;
class CWebReportData;

#define KVSA_PRESENCE_RULE(name) bool name(const CReportGenerator& gen, const CWebReportData& data)

KVSA_PRESENCE_RULE(fn_b_HasAlways);  // always
KVSA_PRESENCE_RULE(fn_b_HasHits);  // the period has hits
KVSA_PRESENCE_RULE(fn_b_HasDays);  // the per-day table holds a day
KVSA_PRESENCE_RULE(fn_b_HasVisitLength);  // the visit-length table is not empty
KVSA_PRESENCE_RULE(fn_b_HasPages);  // page files (kind 0) have hits
KVSA_PRESENCE_RULE(fn_b_HasPagesAndBounces);  // pages have hits and bounces are above 0
KVSA_PRESENCE_RULE(fn_b_HasPageTimeTaken);  // the time taken of pages is above 0
KVSA_PRESENCE_RULE(fn_b_HasFileTimeTaken);  // the time taken of all files is above 0
KVSA_PRESENCE_RULE(fn_b_HasStayLength);  // the total stay length is above 0
KVSA_PRESENCE_RULE(fn_b_HasPagesAndStayLength);  // both of the above
KVSA_PRESENCE_RULE(fn_b_HasVisitors);  // the visitor table is not empty
KVSA_PRESENCE_RULE(fn_b_HasVisitorBandwidth);  // visitors and total bandwidth above 0
KVSA_PRESENCE_RULE(fn_b_HasSpiderVisitor);  // some visitor is marked as a spider
KVSA_PRESENCE_RULE(fn_b_HasAuthUsers);  // the authenticated-user table is not empty
KVSA_PRESENCE_RULE(fn_b_HasUniqueVisitorStat);  // the profile's "uniquevisitorstat" is on
KVSA_PRESENCE_RULE(fn_b_HasCountries);  // a country after the first has hits
KVSA_PRESENCE_RULE(fn_b_HasUSStates);  // country 225 has regions
KVSA_PRESENCE_RULE(fn_b_HasChinaProvinces);  // country 44 has regions
KVSA_PRESENCE_RULE(fn_b_HasCities);  // some region has cities
KVSA_PRESENCE_RULE(fn_b_HasURLs);  // the URL table is not empty
KVSA_PRESENCE_RULE(fn_b_HasDownloads);  // file kind 1 has hits
KVSA_PRESENCE_RULE(fn_b_HasImages);  // file kind 2 has hits
KVSA_PRESENCE_RULE(fn_b_HasVideos);  // file kind 3 has hits
KVSA_PRESENCE_RULE(fn_b_HasAudios);  // file kind 4 has hits
KVSA_PRESENCE_RULE(fn_b_HasFlashes);  // file kind 5 has hits (more than 6 kinds)
KVSA_PRESENCE_RULE(fn_b_HasPagesNeverSpidered);  // spiders seen, a page no spider asked for
KVSA_PRESENCE_RULE(fn_b_HasSearchedFiles);  // some URL has a search count above 0
KVSA_PRESENCE_RULE(fn_b_HasDirectories);
KVSA_PRESENCE_RULE(fn_b_HasFileKinds);  // some file kind has hits
KVSA_PRESENCE_RULE(fn_b_HasFileExtensions);
KVSA_PRESENCE_RULE(fn_b_HasVisitPaths);
KVSA_PRESENCE_RULE(fn_b_HasReferrers);  // referring sites under the referrer rule
KVSA_PRESENCE_RULE(fn_b_HasSearchEngines);  // some search engine has visits
KVSA_PRESENCE_RULE(fn_b_HasSearchPhrases);
KVSA_PRESENCE_RULE(fn_b_HasSearchKeywords);
KVSA_PRESENCE_RULE(fn_b_HasBrowsers);
KVSA_PRESENCE_RULE(fn_b_HasPlatforms);
KVSA_PRESENCE_RULE(fn_b_HasSpiders);  // the spider table is not empty
KVSA_PRESENCE_RULE(fn_b_HasErrorStatus);  // a status code begins with 4 or 5
KVSA_PRESENCE_RULE(fn_b_HasStatusCodes);  // the status-code table is not empty
KVSA_PRESENCE_RULE(fn_b_HasWindowsErrors);
KVSA_PRESENCE_RULE(fn_b_Has404Errors);  // a status code (3+ chars) begins with 404
KVSA_PRESENCE_RULE(fn_b_HasOtherClientErrors);  // ... begins with 4, not 404
KVSA_PRESENCE_RULE(fn_b_HasServerErrors);  // ... begins with 5
KVSA_PRESENCE_RULE(fn_b_HasTrackedFiles);
KVSA_PRESENCE_RULE(fn_b_HasAdvertisements);
KVSA_PRESENCE_RULE(fn_b_HasStolenObjects);  // a site address and stolen objects
KVSA_PRESENCE_RULE(fn_b_HasClassCNetworks);  // classes A, B and C alike
KVSA_PRESENCE_RULE(fn_b_HasServerAttacks);
KVSA_PRESENCE_RULE(fn_b_HasAddressTypes);  // either address-type total above 0
KVSA_PRESENCE_RULE(fn_b_HasDomainNames);
KVSA_PRESENCE_RULE(fn_b_HasTopLevelDomains);
KVSA_PRESENCE_RULE(fn_b_HasISPs);
KVSA_PRESENCE_RULE(fn_b_HasServers);  // more than one server
KVSA_PRESENCE_RULE(fn_b_HasSites);
KVSA_PRESENCE_RULE(fn_b_HasIPPorts);
KVSA_PRESENCE_RULE(fn_b_HasComputers);
KVSA_PRESENCE_RULE(fn_b_HasHosts);
KVSA_PRESENCE_RULE(fn_b_HasDepartments);

#undef KVSA_PRESENCE_RULE
