/*
 * Builds four small access logs in memory, renders them as log text and counts them into a report
 * period. Requests go from Log to one CDayCounter per day, which fills that day's tables in
 * CountRequest and completes them in Finish; the day is then added to the period. Visit state
 * lives in the counter and ends with the day. Requests must be in time order, each day's together.
 * File types, agents, session length and search engines come from the shared CLogDataManager, so
 * its settings affect the numbers.
 */
#include "tests/report/ReportFixture.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/KTime.h"
#include "classify/AgentMatch.h"
#include "store/LogDataManager.h"

namespace reportfixture {

namespace {

const char* const kFirefox = "Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.9.2) Gecko/20100115 Firefox/3.6";
const char* const kOpera = "Opera/9.80 (X11; Linux x86_64; U; en) Presto/2.10.289 Version/12.00";
const char* const kSafari =
    "Mozilla/5.0 (Macintosh; U; Intel Mac OS X 10_6_8; en-us) AppleWebKit/533.21.1 (KHTML, like Gecko) "
    "Version/5.0.5 Safari/533.21.1";
const char* const kGooglebot = "Googlebot/2.1 (+http://www.google.com/bot.html)";

const char* const kC1 = "192.0.2.10";
const char* const kC2 = "198.51.100.20";
const char* const kC3 = "203.0.113.30";
const char* const kSpider = "66.249.66.1";

// The two-day log; the hostile twin replaces some texts (see below).
std::vector<SFixtureRequest> TwoDay() {
    const std::string home = "http://www.example.com/";
    // Rows must stay in time order and grouped by day: visit gaps are measured from the client's
    // previous row, and fn_v_FillPeriod starts a new day when iDay changes. Hostile replaces rows
    // by index, so an inserted row would shift its targets.
    return {
        {4, 10, 0, 0, kC1, "", "/", 200, 5000, "", kFirefox},
        {4, 10, 0, 1, kC1, "", "/images/logo.png", 200, 2000, home, kFirefox},
        {4, 10, 1, 0, kC1, "", "/products/list.html", 200, 4000, home, kFirefox},
        {4, 10, 2, 0, kC1, "", "/products/old.html", 404, 300, home + "products/list.html", kFirefox},
        {4, 11, 0, 0, kC2, "", "/", 200, 5000, "http://www.google.com/search?q=blue+widgets", kOpera},
        {4, 11, 0, 1, kC2, "", "/images/logo.png", 200, 2000, home, kOpera},
        {4, 11, 5, 0, kC2, "", "/missing.html", 404, 300, "", kOpera},
        {4, 12, 0, 0, kSpider, "", "/", 200, 5000, "", kGooglebot},
        {4, 12, 0, 5, kSpider, "", "/about.html", 200, 3000, "", kGooglebot},
        {4, 13, 0, 0, kC3, "alice", "/images/photo.jpg", 200, 8000, "http://blog.example.net/post.html", kSafari},
        {5, 9, 0, 0, kC1, "", "/", 200, 5000, "", kFirefox},
        {5, 9, 0, 1, kC1, "", "/images/logo.png", 200, 2000, home, kFirefox},
        {5, 10, 0, 0, kC3, "alice", "/products/item.html", 200, 6000, "", kSafari},
        {5, 10, 0, 2, kC3, "alice", "/images/photo.jpg", 200, 8000, home + "products/item.html", kSafari},
        {5, 14, 0, 0, kC2, "", "/about.html", 200, 3000, "", kOpera},
        {5, 15, 0, 0, kSpider, "", "/products/list.html", 200, 4000, "", kGooglebot},
    };
}

std::vector<SFixtureRequest> Hostile() {
    std::vector<SFixtureRequest> v = TwoDay();
    v[2].sPath = "/products/" + std::string(9985, 'a') + ".html";  // 10,000 characters
    // The encoded %26 becomes a '&' inside the phrase without ending it, because Phrase looks for
    // the end in the raw text.
    v[4].sReferrer = "http://www.google.com/search?q=%3Cscript%3Ealert(1)%3C%2Fscript%3E+%26+more";
    v[5].sReferrer = "javascript:alert(1)";
    v[6].sPath = "/dir&<script>alert(1)</script>.html";
    v[9].sReferrer = "http://x.example/\"onmouseover=\"alert(1)";
    // %E9 decodes to one byte, an accented e in Latin-1 that is not valid UTF-8 by itself.
    v[14].sReferrer = "http://www.google.com/search?q=caf%E9";
    return v;
}

std::vector<SFixtureRequest> ImagesOnly() {
    return {
        {4, 13, 0, 0, kC3, "", "/images/photo.jpg", 200, 8000, "", kSafari},
        {4, 13, 0, 1, kC3, "", "/images/logo.png", 200, 2000, "", kSafari},
    };
}

std::vector<SFixtureRequest> OneRequest() { return {{4, 10, 0, 0, kC1, "", "/", 200, 5000, "", kFirefox}}; }

const std::vector<SFixtureRequest>& Log(EReportFixtureLog e) {
    // Built at the first call and kept until the program ends, so spans from fn_x_GetLog stay
    // valid. The order must match EReportFixtureLog, whose value is the index.
    static const std::vector<SFixtureRequest> logs[] = {TwoDay(), Hostile(), ImagesOnly(), OneRequest()};
    return logs[e];
}

CKTime TimeOf(const SFixtureRequest& r) { return CKTime(2024, 3, r.iDay, r.iHour, r.iMinute, r.iSecond, 0); }

// The search phrase of a referrer of the fixture's one search engine: the
// "q=" value, "+" as blank, %XX decoded; "" for other referrers.
std::string Phrase(const std::string& sReferrer) {
    const std::string kPrefix = "http://www.google.com/search?q=";
    if (sReferrer.compare(0, kPrefix.size(), kPrefix) != 0) return {};
    std::string out;
    for (size_t i = kPrefix.size(); i < sReferrer.size() && sReferrer[i] != '&'; ++i) {
        const char c = sReferrer[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < sReferrer.size()) {
            // "%E9" at the very end still gets here, since i + 2 is then the last index; a cut-off
            // "%E" is copied as it stands. Hex digits must follow the '%', as std::stoi throws
            // when it finds no number.
            out += static_cast<char>(std::stoi(sReferrer.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string Directory(const std::string& sPath) {
    // Only the root keeps its slash: "/products/list.html" gives "/products", "/about.html" gives
    // "/".
    const size_t n = sPath.rfind('/');
    return n == std::string::npos || n == 0 ? "/" : sPath.substr(0, n);
}

// Position of the fixture's one search engine in the program's list.
size_t GoogleEnginePos() {
    // The position also indexes a day's m_vecSearchEngine, so both lists must share one order.
    // Without a match the list size comes back, for CountRequest's bounds check to reject.
    const auto& engines = CLogDataManager::X().mfn_x_GetWebLogOption().m_vecSearchEngine;
    for (size_t i = 0; i < engines.size(); ++i)
        if (engines[i].m_strName == "Google") return i;
    return engines.size();
}

bool IsSpiderAgent(const char* pcszAgent) {
    CAgentNames names;
    CLogDataManager::X().mfn_v_ParseAgentStr(pcszAgent, names);
    return names.mfn_b_Has(emAKSpider);
}

// The state of one client's visit while a day is counted.
struct SVisit {
    CKTime tmStart;
    CKTime tmLast;
    int iStartHour = 0;
    // Addresses serve as identities and are not read through, so a record must keep its address
    // while the day is counted.
    std::set<const void*> setVisited;  // records counted once in this visit
    std::string sPhrase;
};

class CDayCounter {
public:
    CDayCounter(CExDayStatData& day, const SFixtureSetup& setup)
        : m_Day(day), m_Setup(setup), m_bSiteURL(!setup.project.m_ProjectInfo.m_vecURL.empty()) {}

    void CountRequest(const SFixtureRequest& r) {
        const CKTime t = TimeOf(r);
        CWebDailyStatData& tot = m_Day.m_TotalData;
        // m_bHasData is tested first because the stored times mean nothing before the first
        // request; it may be set only after both lines.
        if (!m_Day.m_bHasData || t < m_Day.m_tmFirst) m_Day.m_tmFirst = t;
        if (!m_Day.m_bHasData || t > m_Day.m_tmLast) m_Day.m_tmLast = t;
        m_Day.m_bHasData = true;

        const char* pcszExt = nullptr;
        const int iType = CLogDataManager::X().mfn_x_GetWebLogOption().mfn_i_GetFileType(r.sPath.c_str(), pcszExt);
        // Status is not considered, so the 404 for "/products/old.html" is a page view too.
        const int64_t pv = iType == 0 ? 1 : 0;

        CClientHostStatData& visitor = m_Day.m_mapClientHost[r.pcszClient];
        SVisit& visit = m_mapVisit[r.pcszClient];
        // The zero-hits test comes first, so no gap is taken from an unset tmLast. The session
        // length is in minutes, and a gap equal to it starts a new visit: with 30, 1,799 seconds
        // continue the visit and 1,800 open another.
        const bool bNew = visitor.m_i64Hits == 0 ||
                          (t - visit.tmLast).GetTotalSeconds() >=
                              60 * static_cast<int64_t>(CLogDataManager::X().mfn_x_GetWebLogOption().m_dwSessionLength);
        // Must precede Count, which raises the hits. The spider flag comes from the client's first
        // request of the day; a later agent does not change it.
        if (visitor.m_i64Hits == 0) {
            visitor.m_strClientHost.mfn_v_Assign(r.pcszClient, std::strlen(r.pcszClient));
            visitor.m_bSpider = IsSpiderAgent(r.pcszAgent);
        }
        if (bNew) {
            // The old visit is credited before tmStart and tmLast are overwritten, or its length
            // would be lost.
            if (visitor.m_i64Hits > 0) CreditStay(visit);
            visit.setVisited.clear();
            visit.tmStart = t;
            visit.iStartHour = r.iHour;
            visitor.m_tmVisitStart = t;
        }
        visit.tmLast = t;
        visitor.m_tmLastAccess = t;
        Count(visitor, r.i64Bytes, pv, bNew);
        Count(m_Day.m_mapRemoteHost[r.pcszClient], r.i64Bytes, pv, bNew);

        tot.m_i64Hits += 1;
        tot.m_i64ServerBytes += r.i64Bytes;
        if (bNew) ++tot.m_i64Visits;
        CWebDailyStatData& hour = m_Day.m_vecHourData[static_cast<size_t>(r.iHour)];
        hour.m_i64Hits += 1;
        hour.m_i64ServerBytes += r.i64Bytes;
        // Page views go to the hour but not to the day's total here; the total is left to the
        // statistics code that Finish calls.
        hour.m_i64PageViews += pv;
        if (bNew) ++hour.m_i64Visits;

        CWebFileStatData& file = m_Day.m_mapFile[r.sPath.c_str()];
        file.m_iFileType = iType;
        // A file or directory gets one visit per client visit: the requests for "/" and
        // "/missing.html" in one visit on day 4 give directory "/" 2 hits but 1 visit.
        Count(file, r.i64Bytes, 0, Once(visit, &file));
        CWebBaseStatData& dir = m_Day.m_mapDirectory[Directory(r.sPath).c_str()];
        Count(dir, r.i64Bytes, 0, Once(visit, &dir));
        if (pcszExt && *pcszExt) Count(m_Day.m_mapFileExt[pcszExt], r.i64Bytes, 0, false);
        Count(m_Day.m_mapAgent[r.pcszAgent], r.i64Bytes, pv, bNew);

        if (*r.pcszUser) {
            CUserStatData& user = m_Day.m_mapUser[r.pcszUser];
            // Users have a visit rule of their own, fixed at 30 minutes whatever the session
            // length; a gap of exactly 1,800 seconds continues the visit.
            const bool bUserVisit = user.m_i64Hits == 0 || (t - user.m_tmLastAccess).GetTotalSeconds() > 30 * 60;
            Count(user, r.i64Bytes, pv, bUserVisit);
            user.m_tmLastAccess = t;
        }
        if (r.iStatus == 304) ++tot.m_i64CachedRequests;
        // An image another site links to is a stolen object (with a site
        // address to tell other sites from this one).
        const bool bOtherSite =
            r.sReferrer.compare(0, 7, "http://") == 0 && r.sReferrer.compare(0, std::strlen(kSiteURL), kSiteURL) != 0;
        if (m_bSiteURL && iType == 2 && bOtherSite) {
            CFileReferrerStataData& obj = m_Day.m_mapFileReferrer[r.sPath.c_str()];
            // Kept in a variable because Once gives true a single time per record in a visit, and
            // the object, its referrer row and the day total need the same answer.
            const bool bFirstInVisit = Once(visit, &obj);
            Count(obj, r.i64Bytes, 0, bFirstInVisit);
            Count(obj.m_mapReferrer[r.sReferrer.c_str()], r.i64Bytes, 0, bFirstInVisit);
            if (bFirstInVisit) ++tot.m_i64StolenObjectVisits;
        }
        if (r.iStatus >= 400) {
            CErrorStatData& err = m_Day.m_mapHTTPError[std::to_string(r.iStatus).c_str()];
            err.m_i64Hits += 1;
            CFileReferrerStataData& errFile = err.m_mapFile[r.sPath.c_str()];
            errFile.m_i64Hits += 1;
            errFile.m_mapReferrer[r.sReferrer.c_str()].m_i64Hits += 1;
        }
        const std::string sPhrase = Phrase(r.sReferrer);
        if (!sPhrase.empty()) visit.sPhrase = sPhrase;
        // The search engine counts the request its referrer names.
        const size_t nEngine = GoogleEnginePos();
        if (!sPhrase.empty() && nEngine < m_Day.m_vecSearchEngine.size())
            Count(m_Day.m_vecSearchEngine[nEngine], r.i64Bytes, pv, true);
        // The phrase stays with the client after the request that brought it. On day 4 "blue
        // widgets" gets 3 hits, 7,300 bytes and 1 visit, while the engine gets just the first
        // request: 1 hit and 5,000 bytes.
        if (!visit.sPhrase.empty()) {
            CReferrerStatData& phrase = m_Day.m_mapSearchPhrase[visit.sPhrase.c_str()];
            Count(phrase, r.i64Bytes, pv, Once(visit, &phrase));
        }
    }

    // The tables the day derives once every request is counted.
    void Finish() {
        // CountRequest credits a visit only when the next one opens, so the last visit of each
        // client is still due. Finish adds to what is there: a second call would count stays and
        // domains twice.
        for (auto& v : m_mapVisit) CreditStay(v.second);
        for (auto& a : m_Day.m_mapClientHost) {
            const CClientHostStatData& v = a.value;
            for (const SFixtureClient& c : kFixtureClients) {
                if (std::strcmp(c.pcszClient, a.key.c_str()) != 0) continue;
                m_Day.m_mapDomain[c.pcszDomain] += v;
                // The top-level domain is all that follows the first dot: "example.co.uk" gives
                // "co.uk". An empty domain has a row under ""; a name with no dot, or nothing
                // after it, gets none.
                const char* pDot = std::strchr(c.pcszDomain, '.');
                if (!*c.pcszDomain)
                    m_Day.m_mapTopDomain[""] += v;
                else if (pDot && pDot[1])
                    m_Day.m_mapTopDomain[pDot + 1] += v;
                m_Day.m_mapISP[c.pcszISP] += v;
            }
        }
        m_Day.mfn_v_GenerateSearchKeywordMap();
        m_Day.mfn_v_GenerateAgentsMap();
        m_Day.mfn_v_GenerateSumData();
        m_Day.mfn_v_GenerateUniqueVisitorData(m_Setup.profile);
    }

private:
    static void Count(CWebBaseStatData& rec, int64_t i64Bytes, int64_t i64PageViews, bool bVisit) {
        rec.m_i64Hits += 1;
        rec.m_i64Bandwidth += i64Bytes;
        rec.m_i64PageViews += i64PageViews;
        if (bVisit) rec.m_i64Visits += 1;
    }
    static bool Once(SVisit& visit, const void* p) { return visit.setVisited.insert(p).second; }
    // A visit's length (first to last request) goes to the day and to the
    // hour the visit began in, as the analysis credits it when it closes.
    void CreditStay(const SVisit& visit) {
        const int64_t s = (visit.tmLast - visit.tmStart).GetTotalSeconds();
        // A visit of one request has length 0 and adds nothing. Day 4 gets 120 + 300 + 5 = 425
        // seconds. A visit that runs past the hour is credited whole to its first hour.
        if (s <= 0) return;
        m_Day.m_TotalData.m_i64StayLength += s;
        m_Day.m_vecHourData[static_cast<size_t>(visit.iStartHour)].m_i64StayLength += s;
    }

    CExDayStatData& m_Day;
    const SFixtureSetup& m_Setup;
    bool m_bSiteURL;
    std::map<std::string, SVisit> m_mapVisit;
};

}  // namespace

const SFixtureClient kFixtureClients[3] = {
    {kC1, "example.co.uk", "Example Telecom"},
    {kC2, "", "Example Cable"},
    {kC3, "example.com", "Example Telecom"},
};

std::span<const SFixtureRequest> fn_x_GetLog(EReportFixtureLog e) { return Log(e); }

const char* fn_pcsz_GetLogFileName(EReportFixtureLog e) {
    static const char* const names[] = {"two_day_combined.log", "hostile_combined.log", "images_only.log",
                                        "one_request.log"};
    return names[e];
}

std::string fn_s_RenderCombinedLog(EReportFixtureLog e) {
    std::string out;
    char szTime[64];
    for (const SFixtureRequest& r : Log(e)) {
        // Month and year are fixed text and must agree with TimeOf.
        snprintf(szTime, sizeof szTime, "[%02d/Mar/2024:%02d:%02d:%02d +0000]", r.iDay, r.iHour, r.iMinute, r.iSecond);
        out += std::string(r.pcszClient) + " - " + (*r.pcszUser ? r.pcszUser : "-") + " " + szTime + " \"GET " +
               r.sPath + " HTTP/1.1\" " + std::to_string(r.iStatus) + " " + std::to_string(r.i64Bytes) + " \"" +
               (r.sReferrer.empty() ? "-" : r.sReferrer) + "\" \"" + r.pcszAgent + "\"\n";
    }
    return out;
}

SFixtureSetup::SFixtureSetup(bool bSiteURL) {
    if (bSiteURL) project.m_ProjectInfo.m_vecURL.push_back(kSiteURL);
}

void fn_v_FillPeriod(CWebReportData& period, const SFixtureSetup& setup, EReportFixtureLog e) {
    period.mfn_v_Reset();
    period.mfn_v_Init(setup.project, setup.profile);
    const auto log = Log(e);
    // The outer loop has no step of its own: the inner one takes at least one request, as iDay
    // comes from log[i], and stops at the next day. The two-day log gives runs of 10 and 6
    // requests.
    for (size_t i = 0; i < log.size();) {
        CExDayStatData day;
        day.mfn_v_Init(setup.project, setup.profile);
        CDayCounter counter(day, setup);
        const int iDay = log[i].iDay;
        for (; i < log.size() && log[i].iDay == iDay; ++i) counter.CountRequest(log[i]);
        // Must run before the day is added, or the period would miss the derived tables.
        counter.Finish();
        period += day;
    }
    // The period's distinct visitors, as the store counts them once the
    // days are summed.
    if (period.m_mapUniqueVisitor.GetCount() > 0)
        period.m_TotalData.m_i64UniqueVisitors = static_cast<int64_t>(period.m_mapUniqueVisitor.GetCount());
}

void fn_v_AddEntry(CBaseStatMap& map, const char* pcszKey, int64_t i64Hits, int64_t i64Visits, int64_t i64Bandwidth,
                   int64_t i64PageViews) {
    CWebBaseStatData& r = map[pcszKey];
    // Values are added, so repeating a call doubles them. Only this row changes; the period's
    // totals and sums stay as they were.
    r.m_i64Hits += i64Hits;
    r.m_i64Visits += i64Visits;
    r.m_i64Bandwidth += i64Bandwidth;
    r.m_i64PageViews += i64PageViews;
}

}  // namespace reportfixture
