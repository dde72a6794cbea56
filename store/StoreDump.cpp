/*
 * Turns one store file into "name=value" text for reading or comparing from outside. The base name
 * of the path picks a loader, the loader fills an object created for this call, and the Line
 * overloads append its figures to one growing string. "main.dat" and "ip.dat" are read through a
 * temporary CStatDataManager pointed at the file's folder, while "live.dat" and day files fill a
 * CExDayStatData directly. The order of the Line calls is the order of the output.
 */
#include "store/StoreDump.h"

#include "app/EventLogManager.h"
#include "base/FileUtil.h"
#include "base/KException.h"
#include "stats/DayFile.h"
#include "store/StatDataManager.h"

namespace {

void Line(std::string& s, const char* pcszName, long long n) { s += fn_s_Format("%s=%lld\n", pcszName, n); }

// The value is appended as it is, without escaping, so a newline inside it would split the entry
// in two.
void Line(std::string& s, const char* pcszName, const std::string& v) {
    s += pcszName;
    s += '=';
    s += v;
    s += '\n';
}

std::string TimeText(const CKTime& t) {
    // A time value of zero is printed as a plain "0" instead of a calendar date; others look like
    // "2024-03-01 10:05:00".
    return t.GetTime() == 0 ? std::string("0")
                            : fn_s_Format("%04d-%02d-%02d %02d:%02d:%02d", t.GetYear(), t.GetMonth(), t.GetDay(),
                                          t.GetHour(), t.GetMinute(), t.GetSecond());
}

std::string BaseName(const std::string& sPath) {
    const size_t n = sPath.find_last_of('/');
    return n == std::string::npos ? sPath : sPath.substr(n + 1);
}

std::string Folder(const std::string& sPath) {
    const size_t n = sPath.find_last_of('/');
    // A bare name such as "main.dat" gives ".", so the folder handed to the store still means the
    // current directory.
    return n == std::string::npos ? std::string(".") : sPath.substr(0, n);
}

std::string DumpDay(const std::string& sPath) {
    CExDayStatData d;
    // The open day has its own loader; both loaders fill the same structure, so the rest of the
    // dump is shared.
    if (BaseName(sPath) == "openday.dat")
        fn_v_LoadOpenDayFile(sPath, d);
    else
        fn_v_LoadDayFile(sPath, d);
    std::string s;
    Line(s, "kind", std::string("day"));
    // The day comes from the first record's time in the data, not from the file name.
    Line(s, "day", d.m_tmFirst.GetDayIdx());
    Line(s, "first", TimeText(d.m_tmFirst));
    Line(s, "last", TimeText(d.m_tmLast));
    const CWebDailyStatData& t = d.m_TotalData;
    // Exits and file entries are added up over the file table: two files with 3 and 4 exits give
    // exits=7. "file_entries" stands beside the day's own "entries" total, so the two can be
    // compared.
    long long nExits = 0;
    long long nFileEntries = 0;
    for (auto& e : d.m_mapFile) {
        nExits += e.value.m_dwExits;
        nFileEntries += e.value.m_dwEntries;
    }
    long long nSpiderHits = 0;
    for (auto& e : d.m_mapSpider) nSpiderHits += e.value.m_i64Hits;
    Line(s, "hits", t.m_i64Hits);
    Line(s, "visits", t.m_i64Visits);
    Line(s, "pageviews", t.m_i64PageViews);
    Line(s, "bytes_sent", t.m_i64ServerBytes);
    Line(s, "bytes_received", t.m_i64ClientBytes);
    Line(s, "bounces", t.m_i64Bounces);
    Line(s, "entries", t.m_i64Entries);
    Line(s, "file_entries", nFileEntries);
    Line(s, "exits", nExits);
    Line(s, "unique_visitors", t.m_i64UniqueVisitors);
    Line(s, "spider_hits", nSpiderHits);
    Line(s, "stay_seconds", t.m_i64StayLength);
    long long nEngineVisits = 0;
    for (const CSearchEngineStatData& e : d.m_vecSearchEngine) nEngineVisits += e.m_i64Visits;
    Line(s, "search_engine_visits", nEngineVisits);
    Line(s, "referrer_site_visits", t.m_sumReferrerSite.m_i64Visits);
    // The sum over the hour slots, printed so that it can be held against "hits".
    long long nHourHits = 0;
    for (const CWebDailyStatData& h : d.m_vecHourData) nHourHits += h.m_i64Hits;
    Line(s, "hour_hits", nHourHits);
    Line(s, "table_visitors", d.m_mapClientHost.GetCount());
    Line(s, "table_addresses", d.m_mapRemoteHost.GetCount());
    Line(s, "table_users", d.m_mapUser.GetCount());
    Line(s, "table_files", d.m_mapFile.GetCount());
    Line(s, "table_directories", d.m_mapDirectory.GetCount());
    Line(s, "table_extensions", d.m_mapFileExt.GetCount());
    Line(s, "table_agents", d.m_mapAgent.GetCount());
    Line(s, "table_http_errors", d.m_mapHTTPError.GetCount());
    Line(s, "table_referrer_urls", d.m_mapReferrerURL.GetCount());
    Line(s, "table_referrer_sites", d.m_mapReferrerSite.GetCount());
    Line(s, "table_tracked_files", d.m_mapTrackedFile.GetCount());
    Line(s, "table_attacks", static_cast<long long>(d.m_vecServerAttack.size()));
    Line(s, "table_spiders", d.m_mapSpider.GetCount());
    Line(s, "table_browsers", d.m_mapBrowser.GetCount());
    Line(s, "table_os", d.m_mapOS.GetCount());
    return s;
}

}  // namespace

std::string fn_s_DumpStoreFile(const std::string& sPath) {
    // Checked before any loader runs, because mfn_b_LoadUniqueIPData returns true for an absent
    // file and the dump would then show an empty address set.
    if (!fn_b_IsFileExist(sPath.c_str())) throw CKException("no such file " + sPath);
    const std::string sName = BaseName(sPath);
    std::string s;
    if (sName == "main.dat" || sName == "ip.dat") {
        CStatDataManager store;
        // The store is given the folder and puts the file name together itself, so sPath is not
        // passed to it.
        store.m_strDataFolder = Folder(sPath);
        if (sName == "main.dat") {
            store.mfn_b_LoadInfoData();
            Line(s, "kind", std::string("main"));
            Line(s, "first", TimeText(store.m_tmFirstRecord));
            Line(s, "last", TimeText(store.m_tmLastRecord));
            Line(s, "day_files", static_cast<long long>(store.m_mapDayFile.size()));
            Line(s, "read_states", static_cast<long long>(store.m_vecLogFileReadState.size()));
            Line(s, "report_sets", static_cast<long long>(store.m_mapReportSetFolder.size()));
            Line(s, "unique_ip_day", store.m_iUniqueIPDayIdx);
            Line(s, "stored_unique_ip_day", store.m_iStoredUniqueIPDayIdx);
        } else {
            store.mfn_b_LoadUniqueIPData();
            Line(s, "kind", std::string("ip"));
            Line(s, "day", store.m_iUniqueIPDayIdx);
            Line(s, "addresses", store.m_mapUniqueIP.GetCount());
        }
        return s;
    }
    if (sName == "live.dat") {
        CExDayStatData d;
        if (!d.mfn_b_LoadLiveVisitorData(sPath)) throw CKException("damaged " + sPath);
        // Counts visitors whose page list is not empty: three visitors, one without pages, give
        // visitors=3 and open_pages=2.
        long long nPages = 0;
        for (auto& e : d.m_mapClientHost)
            if (!e.value.m_vecPageFile.empty()) ++nPages;
        Line(s, "kind", std::string("live"));
        Line(s, "visitors", d.m_mapClientHost.GetCount());
        Line(s, "open_pages", nPages);
        return s;
    }
    // Any name not matched above, exactly and in lower case, is read as a day file.
    return DumpDay(sPath);
}
