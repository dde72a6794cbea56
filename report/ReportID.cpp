// Report identifiers: English names and per-identifier defaults.
#include "report/ReportID.h"

#include "app/EventLogManager.h"
#include "base/Globals.h"

#include <initializer_list>

namespace {
// Gives report identifiers their English names and built-in defaults: chart or table kind, number
// of items, sort field and direction, sort fields on offer, and whether the report is exported.
// Names come from one table; the defaults come from lists of inclusive identifier ranges tested in
// code, so a new identifier takes the fall-through answer of a function until it is added to that
// function's lists. The item count is worked out from the kind, so a change of kind also changes
// the count. The one piece of state that changes is the pointer to the source of the item counts,
// which can be installed before the counts are asked for.
constexpr const char* kUnit = "ReportOption";
}  // namespace

// Rows are in ascending order of identifier, with gaps: 2, 3, 6 and 11 have no row, for example,
// so a row's position is not its identifier and a lookup has to compare the identifiers. Names are
// not unique either. 63 and 64 are both "Top URL Access", the first drawn as a bar chart and the
// second as a table by default, so a name alone cannot be turned back into an identifier.
const sReportIDEngName g_aReportIDEngName[] = {
    {static_cast<EReportID>(0), "General Statistics"},
    {static_cast<EReportID>(1), "Summary"},
    {static_cast<EReportID>(4), "Daily Visits"},
    {static_cast<EReportID>(5), "Daily Hits"},
    {static_cast<EReportID>(7), "Daily Stay Length per Visit"},
    {static_cast<EReportID>(8), "Daily PageViews"},
    {static_cast<EReportID>(9), "Daily PageView per Visit"},
    {static_cast<EReportID>(10), "Daily Bandwidth"},
    {static_cast<EReportID>(12), "Daily Activity"},
    {static_cast<EReportID>(13), "Visits By Month"},
    {static_cast<EReportID>(14), "Hits By Month"},
    {static_cast<EReportID>(15), "Stay Length By Month"},
    {static_cast<EReportID>(16), "Stay Length per Visit By Month"},
    {static_cast<EReportID>(17), "PageViews By Month"},
    {static_cast<EReportID>(18), "Bandwidth By Month"},
    {static_cast<EReportID>(22), "Activity By Month"},
    {static_cast<EReportID>(23), "Hits By Day Of Week"},
    {static_cast<EReportID>(24), "Visits By Day Of Week"},
    {static_cast<EReportID>(28), "Bandwidth By Day Of Week"},
    {static_cast<EReportID>(32), "Activity By Day Of Week"},
    {static_cast<EReportID>(33), "Hits By Hour Of Day"},
    {static_cast<EReportID>(34), "Visits By Hour Of Day"},
    {static_cast<EReportID>(38), "Bandwidth By Hour Of Day"},
    {static_cast<EReportID>(42), "Activity By Hour Of Day"},
    {static_cast<EReportID>(43), "Most Recent Visits"},
    {static_cast<EReportID>(44), "Top Authenticated Users"},
    {static_cast<EReportID>(45), "Visitors who had the most hits"},
    {static_cast<EReportID>(46), "Top Visits"},
    {static_cast<EReportID>(47), "Depth of Visits"},
    {static_cast<EReportID>(48), "Depth of Visits"},
    {static_cast<EReportID>(49), "Visitors who used the most bandwidth"},
    {static_cast<EReportID>(50), "Visitors who spent the most time"},
    {static_cast<EReportID>(51), "Stay Length of Visits"},
    {static_cast<EReportID>(52), "Stay Length of Visits"},
    {static_cast<EReportID>(53), "Most Active Countries"},
    {static_cast<EReportID>(54), "Daily Visitor Countries"},
    {static_cast<EReportID>(55), "Most Active Countries"},
    {static_cast<EReportID>(56), "Most Active US States"},
    {static_cast<EReportID>(57), "Most Active US States"},
    {static_cast<EReportID>(58), "Most Active China Provinces"},
    {static_cast<EReportID>(59), "Most Active China Provinces"},
    {static_cast<EReportID>(60), "Most Active Cities"},
    {static_cast<EReportID>(61), "Most Active Cities"},
    {static_cast<EReportID>(62), "Daily URL Access"},
    {static_cast<EReportID>(63), "Top URL Access"},
    {static_cast<EReportID>(64), "Top URL Access"},
    {static_cast<EReportID>(65), "Top Page Access"},
    {static_cast<EReportID>(66), "Top Page Access"},
    {static_cast<EReportID>(67), "Daily Page Access"},
    {static_cast<EReportID>(68), "Daily Downloaded File Access"},
    {static_cast<EReportID>(69), "Top Downloaded File Access"},
    {static_cast<EReportID>(70), "Top Downloaded File Access"},
    {static_cast<EReportID>(71), "Daily Image Access"},
    {static_cast<EReportID>(72), "Top Image Access"},
    {static_cast<EReportID>(73), "Top Image Access"},
    {static_cast<EReportID>(74), "Daily Video File Access"},
    {static_cast<EReportID>(75), "Top Video File Access"},
    {static_cast<EReportID>(76), "Top Video File Access"},
    {static_cast<EReportID>(77), "Daily Audio File Access"},
    {static_cast<EReportID>(78), "Top Audio File Access"},
    {static_cast<EReportID>(79), "Top Audio File Access"},
    {static_cast<EReportID>(80), "Daily Directory Access"},
    {static_cast<EReportID>(81), "Top Directory Access"},
    {static_cast<EReportID>(82), "Top Directory Access"},
    {static_cast<EReportID>(83), "Top Bounce Pages"},
    {static_cast<EReportID>(84), "Top Bounce Pages"},
    {static_cast<EReportID>(85), "Daily Entry Page Access"},
    {static_cast<EReportID>(86), "Top Entry Page Access"},
    {static_cast<EReportID>(87), "Top Entry Page Access"},
    {static_cast<EReportID>(88), "Daily Exit Page Access"},
    {static_cast<EReportID>(89), "Top Exit Page Access"},
    {static_cast<EReportID>(90), "Top Exit Page Access"},
    {static_cast<EReportID>(91), "Daily File Type Access"},
    {static_cast<EReportID>(92), "Top File Type Access"},
    {static_cast<EReportID>(93), "Top File Type Access"},
    {static_cast<EReportID>(94), "Daily File Extension Access"},
    {static_cast<EReportID>(95), "Top File Extension Access"},
    {static_cast<EReportID>(96), "Top File Extension Access"},
    {static_cast<EReportID>(97), "Top Path Through Access"},
    {static_cast<EReportID>(98), "Top Referring Sites"},
    {static_cast<EReportID>(99), "Daily Referring Sites"},
    {static_cast<EReportID>(100), "Top Referring URL"},
    {static_cast<EReportID>(101), "Daily Referring URL"},
    {static_cast<EReportID>(102), "Top Referring Sites"},
    {static_cast<EReportID>(103), "Top Referring URL"},
    {static_cast<EReportID>(104), "Top Search Engines"},
    {static_cast<EReportID>(105), "Daily Search Engines"},
    {static_cast<EReportID>(106), "Top Search Engines"},
    {static_cast<EReportID>(107), "Phrase by Search Engines"},
    {static_cast<EReportID>(108), "Top Search Phrases"},
    {static_cast<EReportID>(109), "Daily Search Phrases"},
    {static_cast<EReportID>(110), "Top Search Phrases"},
    {static_cast<EReportID>(111), "Top Search Keywords"},
    {static_cast<EReportID>(112), "Daily Search Keywords"},
    {static_cast<EReportID>(113), "Top Search Keywords"},
    {static_cast<EReportID>(114), "Top Browsers"},
    {static_cast<EReportID>(115), "Daily Browsers"},
    {static_cast<EReportID>(116), "Top Browsers"},
    {static_cast<EReportID>(117), "Top Platforms"},
    {static_cast<EReportID>(118), "Daily Platforms"},
    {static_cast<EReportID>(119), "Top Platforms"},
    {static_cast<EReportID>(120), "Top Spiders"},
    {static_cast<EReportID>(121), "Daily Spider Activity"},
    {static_cast<EReportID>(122), "Top Spiders"},
    {static_cast<EReportID>(123), "Top Errors"},
    {static_cast<EReportID>(124), "Daily Errors"},
    {static_cast<EReportID>(125), "Top Errors"},
    {static_cast<EReportID>(126), "Windows Errors"},
    {static_cast<EReportID>(127), "404 (Page Not Found) Errors"},
    {static_cast<EReportID>(130), "Other Client Errors"},
    {static_cast<EReportID>(131), "Server Errors"},
    {static_cast<EReportID>(132), "Windows Errors"},
    {static_cast<EReportID>(133), "Tracked Files"},
    {static_cast<EReportID>(134), "Top Tracked Files Access"},
    {static_cast<EReportID>(135), "Daily Tracked Files Access"},
    {static_cast<EReportID>(136), "Top Tracked Files Access"},
    {static_cast<EReportID>(137), "File"},
    {static_cast<EReportID>(138), "General Statistics"},
    {static_cast<EReportID>(139), "Daily Activity"},
    {static_cast<EReportID>(140), "Daily Activity"},
    {static_cast<EReportID>(141), "Referrers of File"},
    {static_cast<EReportID>(142), "Referrers of Visits Who Accessed File"},
    {static_cast<EReportID>(143), "Advertising Views and Clicks"},
    {static_cast<EReportID>(144), "Advertising Views"},
    {static_cast<EReportID>(145), "Advertising Views"},
    {static_cast<EReportID>(146), "Advertising Clicks"},
    {static_cast<EReportID>(147), "Advertising Clicks"},
    {static_cast<EReportID>(148), "Top Stolen Object"},
    {static_cast<EReportID>(149), "Top Stolen Object"},
    {static_cast<EReportID>(150), "Top Class A IP"},
    {static_cast<EReportID>(151), "Top Class A IP"},
    {static_cast<EReportID>(152), "Top Class B IP"},
    {static_cast<EReportID>(153), "Top Class B IP"},
    {static_cast<EReportID>(154), "Top Class C IP"},
    {static_cast<EReportID>(155), "Top Class C IP"},
    {static_cast<EReportID>(156), "Most Recent Server Attack"},
    {static_cast<EReportID>(157), "Top IP Type"},
    {static_cast<EReportID>(158), "Top IP Type"},
    {static_cast<EReportID>(159), "Top Parameters"},
    {static_cast<EReportID>(160), "Parameter Analysis"},
    {static_cast<EReportID>(161), "Top Previous Page"},
    {static_cast<EReportID>(162), "Top Next Page"},
    {static_cast<EReportID>(163), "Top Path Include File"},
    {static_cast<EReportID>(164), "Top Domain Names"},
    {static_cast<EReportID>(165), "Top Domain Names"},
    {static_cast<EReportID>(166), "Top-Level Domain by Visits"},
    {static_cast<EReportID>(167), "Top-Level Domain"},
    {static_cast<EReportID>(168), "Top-Level Domain"},
    {static_cast<EReportID>(169), "Top ISP"},
    {static_cast<EReportID>(170), "Top ISP"},
    {static_cast<EReportID>(172), "Daily Time Taken URLs"},
    {static_cast<EReportID>(173), "Top Time Taken URLs"},
    {static_cast<EReportID>(174), "Top Time Taken URLs"},
    {static_cast<EReportID>(175), "Daily Time Taken Pages"},
    {static_cast<EReportID>(176), "Top Time Taken Pages"},
    {static_cast<EReportID>(177), "Top Time Taken Pages"},
    {static_cast<EReportID>(178), "Daily Average Page Time Taken"},
    {static_cast<EReportID>(179), "Daily Servers"},
    {static_cast<EReportID>(180), "Top Servers"},
    {static_cast<EReportID>(181), "Top Servers"},
    {static_cast<EReportID>(182), "Daily Sites"},
    {static_cast<EReportID>(183), "Top Sites"},
    {static_cast<EReportID>(184), "Top Sites"},
    {static_cast<EReportID>(185), "Daily IP:Port"},
    {static_cast<EReportID>(186), "Top IP:Port"},
    {static_cast<EReportID>(187), "Top IP:Port"},
    {static_cast<EReportID>(188), "Daily Stay Length"},
    {static_cast<EReportID>(189), "Daily Stay Length Pages"},
    {static_cast<EReportID>(190), "Top Stay Length Pages"},
    {static_cast<EReportID>(191), "Top Stay Length Pages"},
    {static_cast<EReportID>(192), "Daily Computers"},
    {static_cast<EReportID>(193), "Top Computers"},
    {static_cast<EReportID>(194), "Top Computers"},
    {static_cast<EReportID>(195), "Daily Host"},
    {static_cast<EReportID>(196), "Top Host"},
    {static_cast<EReportID>(197), "Top Host"},
    {static_cast<EReportID>(198), "Daily Unique Visitors"},
    {static_cast<EReportID>(199), "Top Spider IP"},
    {static_cast<EReportID>(200), "Top Pages (Which are never accessed by Spider)"},
    {static_cast<EReportID>(201), "Top Searched Files"},
    {static_cast<EReportID>(202), "Top Searched Files And Phrase"},
    {static_cast<EReportID>(203), "Daily Dept."},
    {static_cast<EReportID>(204), "Top Dept."},
    {static_cast<EReportID>(205), "Top Dept."},
    {static_cast<EReportID>(206), "Daily Bounce Pages"},
    {static_cast<EReportID>(207), "Daily Bounce Rate"},
    {static_cast<EReportID>(208), "PageView per Visit By Month"},
    {static_cast<EReportID>(209), "Bounce Rate By Month"},
    {static_cast<EReportID>(210), "Average Page Time Taken By Month"},
    {static_cast<EReportID>(212), "Number of Visits"},
    {static_cast<EReportID>(213), "Number of Visits"},
    {static_cast<EReportID>(214), "Daily Flash File Access"},
    {static_cast<EReportID>(215), "Top Flash File Access"},
    {static_cast<EReportID>(216), "Top Flash File Access"},
    {static_cast<EReportID>(217), "Top Status Codes"},
    {static_cast<EReportID>(218), "Daily Status Codes"},
    {static_cast<EReportID>(219), "Top Status Codes"},
    {static_cast<EReportID>(10001), "General Statistics"},
    {static_cast<EReportID>(10002), "Activity Statistics"},
    {static_cast<EReportID>(10003), "Summary"},
    {static_cast<EReportID>(10004), "Daily"},
    {static_cast<EReportID>(10005), "By Hour Of Day"},
    {static_cast<EReportID>(10006), "By Day Of Week"},
    {static_cast<EReportID>(10007), "By Month"},
    {static_cast<EReportID>(10008), "Resources Accessed"},
    {static_cast<EReportID>(10009), "URLs"},
    {static_cast<EReportID>(10010), "Pages"},
    {static_cast<EReportID>(10011), "Images"},
    {static_cast<EReportID>(10012), "Downloaded Files"},
    {static_cast<EReportID>(10013), "Video Files"},
    {static_cast<EReportID>(10014), "Audio Files"},
    {static_cast<EReportID>(10015), "Directories"},
    {static_cast<EReportID>(10016), "Entry Pages"},
    {static_cast<EReportID>(10017), "Exit Pages"},
    {static_cast<EReportID>(10018), "File Types"},
    {static_cast<EReportID>(10019), "File Extension"},
    {static_cast<EReportID>(10020), "Paths Through"},
    {static_cast<EReportID>(10021), "Stolen Object"},
    {static_cast<EReportID>(10022), "Advertising"},
    {static_cast<EReportID>(10023), "Views and Clicks"},
    {static_cast<EReportID>(10024), "Views"},
    {static_cast<EReportID>(10025), "Most Recent"},
    {static_cast<EReportID>(10026), "Clicks"},
    {static_cast<EReportID>(10027), "Visitor & Demographics"},
    {static_cast<EReportID>(10028), "By Hits"},
    {static_cast<EReportID>(10029), "By Visits"},
    {static_cast<EReportID>(10030), "By Bandwidth"},
    {static_cast<EReportID>(10031), "By Stay Length"},
    {static_cast<EReportID>(10032), "By Authenticated Users"},
    {static_cast<EReportID>(10033), "By Countries"},
    {static_cast<EReportID>(10034), "By US States"},
    {static_cast<EReportID>(10035), "By China Provinces"},
    {static_cast<EReportID>(10036), "By Cities"},
    {static_cast<EReportID>(10037), "Top Class A IP"},
    {static_cast<EReportID>(10038), "Top Class B IP"},
    {static_cast<EReportID>(10039), "Top Class C IP"},
    {static_cast<EReportID>(10040), "Daily Class C IP"},
    {static_cast<EReportID>(10041), "IPV6"},
    {static_cast<EReportID>(10042), "Domain"},
    {static_cast<EReportID>(10043), "Referrers"},
    {static_cast<EReportID>(10044), "Top Referring Sites"},
    {static_cast<EReportID>(10045), "Top Referring URLs"},
    {static_cast<EReportID>(10046), "Search Engines"},
    {static_cast<EReportID>(10047), "Top Search Engines"},
    {static_cast<EReportID>(10048), "Top Search Phrases"},
    {static_cast<EReportID>(10049), "Top Search Keywords"},
    {static_cast<EReportID>(10050), "Browsers & Platforms"},
    {static_cast<EReportID>(10051), "Top Browsers"},
    {static_cast<EReportID>(10052), "Top Platforms"},
    {static_cast<EReportID>(10053), "Spiders"},
    {static_cast<EReportID>(10054), "Errors"},
    {static_cast<EReportID>(10055), "Top Errors"},
    {static_cast<EReportID>(10056), "404 Errors"},
    {static_cast<EReportID>(10057), "Other Client Errors"},
    {static_cast<EReportID>(10058), "Server Errors"},
    {static_cast<EReportID>(10059), "Server Attack"},
    {static_cast<EReportID>(10060), "Summary"},
    {static_cast<EReportID>(10061), "Top ISP"},
    {static_cast<EReportID>(10062), "Time Taken"},
    {static_cast<EReportID>(10063), "Top Servers"},
    {static_cast<EReportID>(10064), "Top Sites"},
    {static_cast<EReportID>(10065), "Top IP:Port"},
    {static_cast<EReportID>(10066), "Servers"},
    {static_cast<EReportID>(10067), "Windows Errors"},
    {static_cast<EReportID>(10068), "Visits"},
    {static_cast<EReportID>(10069), "Stay Length"},
    {static_cast<EReportID>(10070), "Top Computers"},
    {static_cast<EReportID>(10071), "Top Host"},
    {static_cast<EReportID>(10072), "Top Searched Files"},
    {static_cast<EReportID>(10073), "Intranet"},
    {static_cast<EReportID>(10074), "Top Dept."},
    {static_cast<EReportID>(10075), "Bounce Pages"},
    {static_cast<EReportID>(10076), "Flash Files"},
    {static_cast<EReportID>(10077), "Top Status"},
};
// Computed from the array itself, so a row added or removed above is counted without a change
// here. The table has no end marker, which makes this the bound for any loop over it.
const int g_nReportIDEngNameCount = static_cast<int>(sizeof(g_aReportIDEngName) / sizeof(g_aReportIDEngName[0]));

namespace {

// An inclusive range of identifiers; a single identifier is {n, n}.
struct sIDRange {
    // Both ends belong to the range, so {85, 87} holds 85, 86 and 87. A range whose first value is
    // above its last matches nothing.
    int nFirst;
    int nLast;
};

// Tells whether the identifier falls in at least one of the ranges. The ranges need no order and
// may touch or overlap, because the first hit ends the scan; an empty list gives false. The
// default functions below are chains of calls to this one, so when two lists of a chain share an
// identifier, the earlier list wins.
bool fn_b_InRanges(EReportID eID, std::initializer_list<sIDRange> ranges) {
    const int n = static_cast<int>(eID);
    for (const sIDRange& r : ranges)
        if (n >= r.nFirst && n <= r.nLast) return true;
    return false;
}

// The source in force until another is installed. It returns a value-initialised settings object,
// so the counts are whatever the struct gives itself; one below 1 is still replaced by the
// fallback in fn_i_GetDefItemCountByID.
sReportItemCountSettings fn_x_BuiltInItemCounts() { return sReportItemCountSettings(); }

// Never null: it starts at the built-in source and the setter swaps a null for that same source,
// which is why fn_i_GetDefItemCountByID calls it without a test. It is an ordinary pointer with no
// lock, so a new source must not be installed while another thread is asking for counts.
PFN_GetReportItemCountSettings gs_pfnItemCountSettings = &fn_x_BuiltInItemCounts;

// Indexed by the numeric value of ERptSortFieldType, so the order must follow the enumerators: 0
// gives "Hits" and 14 "Advert Click". Inserting a name in the middle shifts the ones after it to
// the wrong fields.
const char* const gs_apcszSortFieldName[] = {
    "Hits",
    "Visits",
    "Bandwidth",
    "Pageviews",
    "Entries",
    "Exits",
    "Time of Last Access",
    "Stay length",
    "Pageview per Visit",
    "Bandwidth per Visit",
    "Stay Length per Visit",
    "Hits per Visit",
    "Time Taken",
    "Advert View",
    "Advert Click",
};

}  // namespace

// Installs the function that supplies the item counts; null brings back the built-in one. The
// function is called again for every count that is needed, so it must stay callable for as long as
// it is installed, and changed settings show from the next call on.
void fn_v_SetReportItemCountSettingsSource(PFN_GetReportItemCountSettings pfn) {
    gs_pfnItemCountSettings = pfn ? pfn : &fn_x_BuiltInItemCounts;
}

std::string fn_s_GetSortFieldTypeName(ERptSortFieldType eField) {
    // The signed copy lets a single range test reject negative values as well as those past the
    // end of the table.
    const int n = static_cast<int>(eField);
    // 14 is the last index of the 15 names. The bound is written out rather than taken from the
    // array, so a name added at the end stays out of reach until it is raised too.
    if (n >= 0 && n <= 14) return gs_apcszSortFieldName[n];
    // Reached for a field without a display name, including any enumerator above 14. The caller
    // then gets an empty string, and nothing is read outside the table.
    KVSA_DEBUG_ERROR_HERE();
    return std::string();
}

// Picks the default presentation by testing one list per kind. No identifier stands in two of the
// lists, so the order of the tests does not affect the result; keep it that way when moving an
// identifier, by taking it out of its old list. Neighbouring identifiers often show the same
// subject in different ways: 62 is a line chart, 63 a horizontal bar chart and 64, found in no
// list, a table.
EReportType fn_e_GetDefReportTypeByID(EReportID eID) {
    // Identifiers outside 0 to 216 have no kind of their own. This takes in the rows from 10001
    // up, which would otherwise drop through to the table default at the end.
    if (eID < 0 || eID > 216) return emRTNone;
    // Mostly single identifiers, because the matching table usually follows directly: 47 is the
    // bar chart "Depth of Visits" and 48 the table of the same name. Joining neighbours into a
    // wider range would turn such tables into charts.
    if (fn_b_InRanges(
            eID,
            {{2, 2},     {47, 47},   {51, 51},   {56, 56},   {58, 58},   {60, 60},   {63, 63},   {65, 65},   {69, 69},
             {72, 72},   {75, 75},   {78, 78},   {81, 81},   {83, 83},   {86, 86},   {89, 89},   {95, 95},   {98, 98},
             {100, 100}, {104, 104}, {108, 108}, {111, 111}, {120, 120}, {134, 134}, {144, 144}, {146, 146}, {148, 148},
             {150, 150}, {152, 152}, {154, 154}, {164, 164}, {167, 167}, {169, 169}, {173, 173}, {176, 176}, {180, 180},
             {183, 183}, {186, 186}, {190, 190}, {193, 193}, {196, 196}, {204, 204}, {212, 212}, {215, 215}}))
        return emRTHorzBar;
    // Mainly the day-by-day reports. A range may span identifiers that have no name row, as 4 to
    // 11 does with 6 and 11; they get a kind here all the same.
    if (fn_b_InRanges(eID, {{4, 11},    {54, 54},   {62, 62},   {67, 68},   {71, 71},   {74, 74},   {77, 77},
                            {80, 80},   {85, 85},   {88, 88},   {91, 91},   {94, 94},   {99, 99},   {101, 101},
                            {105, 105}, {109, 109}, {112, 112}, {115, 115}, {118, 118}, {121, 121}, {124, 124},
                            {135, 135}, {139, 139}, {172, 172}, {175, 175}, {178, 179}, {182, 182}, {185, 185},
                            {188, 189}, {192, 192}, {195, 195}, {198, 198}, {203, 203}, {206, 207}, {214, 214}}))
        return emRTLine;
    // The first three ranges stop just short of 22, 32 and 42, the "Activity By ..." rows for
    // month, day of week and hour of day. Those are meant for the table default, just as 12,
    // "Daily Activity", is left out of the line charts.
    if (fn_b_InRanges(eID, {{13, 21}, {23, 31}, {33, 41}, {208, 210}})) return emRTColumn;
    // Pie charts too have table partners that are not listed: 53 is the pie "Most Active
    // Countries" and 55 the table of that name.
    if (fn_b_InRanges(eID, {{53, 53}, {92, 92}, {114, 114}, {117, 117}, {123, 123}, {157, 157}, {166, 166}}))
        return emRTPie;
    // Identifiers inside the valid span that are neither chart nor table, such as 133, "Tracked
    // Files". Without this line they would become tables and be given an item count.
    if (fn_b_InRanges(eID, {{133, 133}, {137, 137}, {171, 171}, {211, 211}})) return emRTNone;
    // Whatever is left is a table, and that includes identifiers without a name row, such as 3 or
    // 128.
    return emRTGrid;
}

// Turns the identifier into its kind, then the kind into a count from the current settings. With
// nLineChart at 10, identifier 13 is a column chart and gets 10; with nTable at 0, identifier 64
// is a table and gets 50. A result of 0 means that the identifier has no items to limit, never
// that a setting was 0.
int fn_i_GetDefItemCountByID(EReportID eID) {
    if (eID < 0 || eID > 216) return 0;
    const EReportType eType = fn_e_GetDefReportTypeByID(eID);
    // Leaves before the settings are fetched, so the installed source is not called for
    // identifiers that show no items.
    if (eType == emRTNone) return 0;
    // One copy serves the whole call, so the value tested and the value returned below come from
    // the same settings even if the source would answer differently next time.
    const sReportItemCountSettings s = gs_pfnItemCountSettings();
    switch (eType) {
        // A setting below 1, zero and negative alike, counts as not set and gives the fixed number
        // of this kind. There is no upper limit, so a large setting is passed on unchanged.
        case emRTGrid: return s.nTable >= 1 ? s.nTable : 50;
        case emRTPie: return s.nPieChart >= 1 ? s.nPieChart : 12;
        case emRTLine:
        // Line and column charts share one setting and one fallback, so they cannot be given
        // different counts through the settings.
        case emRTColumn: return s.nLineChart >= 1 ? s.nLineChart : 6;
        case emRTHorzBar: return s.nHorzBarChart >= 1 ? s.nHorzBarChart : 20;
        // The kinds that fn_e_GetDefReportTypeByID can return are dealt with by now; a kind added
        // there needs a case here, or its reports get a count of 0.
        default: return 0;
    }
}

// Picks the field a report is sorted by when nothing else is chosen. The lists do not overlap, so
// their order is free. There is no range check as in the two functions above: an identifier found
// in no list, negative or from 10001 up included, reaches emRSFTNone at the end.
ERptSortFieldType fn_e_GetDefSortFieldTypeByID(EReportID eID) {
    // The breaks between ranges matter. 67 and 69 sort by hits, but 68 between them is in the next
    // list and sorts by visits; closing the gap would change its default, since this list is
    // tested first.
    if (fn_b_InRanges(eID, {{45, 45},
                            {63, 67},
                            {69, 73},
                            {75, 76},
                            {78, 82},
                            {91, 96},
                            {114, 126},
                            {132, 132},
                            {134, 136},
                            {139, 139},
                            {159, 159},
                            {161, 170},
                            {179, 187},
                            {192, 197}}))
        return emRSFTHits;
    // Daily and top reports on one subject can differ: 62, "Daily URL Access", is here, while 63
    // and 64, "Top URL Access", sort by hits.
    if (fn_b_InRanges(eID, {{44, 44},
                            {46, 46},
                            {53, 62},
                            {68, 68},
                            {74, 74},
                            {77, 77},
                            {98, 113},
                            {141, 142},
                            {148, 155},
                            {203, 205},
                            {214, 216}}))
        return emRSFTVisits;
    if (fn_b_InRanges(eID, {{49, 49}})) return emRSFTBandwidth;
    if (fn_b_InRanges(eID, {{85, 87}})) return emRSFTEntries;
    if (fn_b_InRanges(eID, {{88, 90}})) return emRSFTExits;
    if (fn_b_InRanges(eID, {{43, 43}})) return emRSFTLastAccessTime;
    if (fn_b_InRanges(eID, {{50, 50}, {189, 191}})) return emRSFTStayLength;
    if (fn_b_InRanges(eID, {{51, 52}})) return emRSFTStayLengthPerVisit;
    if (fn_b_InRanges(eID, {{172, 177}})) return emRSFTTimeTaken;
    if (fn_b_InRanges(eID, {{144, 145}})) return emRSFTAdvertView;
    // 143 covers both views and clicks and sorts by clicks, which is also the first field offered
    // for it by fn_v_GetAcceptedSortFieldArrayByID.
    if (fn_b_InRanges(eID, {{143, 143}, {146, 147}})) return emRSFTAdvertClick;
    if (eID == 199) return emRSFTSpiderHits;
    if (eID == 200) return emRSFTSpiderAccesses;
    if (eID == 201) return emRSFTSearched;
    if (eID == 202) return emRSFTSearchPhrases;
    if (fn_b_InRanges(eID, {{83, 84}, {206, 206}})) return emRSFTBounces;
    // Means that the report has no default sort field, as for 4, whose rows are days, or 97.
    // fn_e_GetDefSortTypeByID still answers descending for these, so the direction says nothing
    // about whether a report is sorted.
    return emRSFTNone;
}

// The identifier is ignored: every report starts with the largest value, or the latest time,
// first.
ERptSortType fn_e_GetDefSortTypeByID(EReportID) { return emRSTDescending; }

// Lists the exceptions, so an identifier not named here is exported by default, even one that has
// no name row. For example, 8 gives false and 9 gives true.
bool fn_b_IsDefExportByID(EReportID eID) {
    // Three of the rows from 10001 up are switched off along with the reports of the same subject:
    // 10035 with 58 and 59, 10037 with 150 and 151, 10039 with 154 and 155. Change such a row and
    // its reports together, so that they keep the same default.
    return !fn_b_InRanges(eID, {{8, 8},
                                {10, 10},
                                {14, 15},
                                {17, 18},
                                {23, 23},
                                {28, 28},
                                {33, 33},
                                {38, 38},
                                {43, 43},
                                {45, 45},
                                {58, 59},
                                {104, 104},
                                {140, 140},
                                {150, 151},
                                {154, 155},
                                {10035, 10035},
                                {10037, 10037},
                                {10039, 10039}});
}

// Fills arr with the sort fields that may be chosen for the report. When the list is not empty,
// the default from fn_e_GetDefSortFieldTypeByID is in it, and edits to either function should keep
// this true. It need not come first: 62 offers hits, visits and bandwidth but defaults to visits.
// An empty list does not mean unsorted, since 43, 45 and 49 to 52 have a default field and no
// choice.
void fn_v_GetAcceptedSortFieldArrayByID(EReportID eID, CRptSortFieldArray& arr) {
    // Emptied up front because the chain below has no final else: an identifier in no list must
    // leave an empty array, not the fields of an earlier call.
    arr.clear();
    // Replaces the whole content of arr, so a branch states its complete list in the order in
    // which the caller receives it.
    auto set = [&arr](std::initializer_list<ERptSortFieldType> fields) { arr.assign(fields); };
    // At most one branch runs, and no identifier is in two of the lists. 83 and 84 share the
    // default field but are kept apart further down, because 84 also offers the bounce rate.
    if (fn_b_InRanges(eID, {{44, 44},
                            {46, 46},
                            {53, 82},
                            {91, 96},
                            {114, 122},
                            {134, 136},
                            {139, 139},
                            {150, 155},
                            {164, 170},
                            {179, 187},
                            {192, 197},
                            {203, 205},
                            {214, 216}}))
        set({emRSFTHits, emRSFTVisits, emRSFTBandwidth});
    else if (fn_b_InRanges(eID, {{98, 113}}))
        set({emRSFTVisits, emRSFTPageviews, emRSFTBandwidth});
    else if (fn_b_InRanges(eID, {{123, 126}, {132, 132}, {159, 159}, {161, 163}}))
        set({emRSFTHits});
    else if (fn_b_InRanges(eID, {{141, 142}}))
        set({emRSFTVisits});
    else if (fn_b_InRanges(eID, {{148, 149}}))
        set({emRSFTVisits, emRSFTBandwidth});
    else if (fn_b_InRanges(eID, {{83, 83}, {206, 206}}))
        set({emRSFTBounces});
    else if (eID == 84)
        set({emRSFTBounces, emRSFTBounceRate});
    else if (fn_b_InRanges(eID, {{85, 87}}))
        set({emRSFTEntries});
    else if (fn_b_InRanges(eID, {{88, 90}}))
        set({emRSFTExits});
    else if (eID == 143)
        set({emRSFTAdvertClick, emRSFTAdvertView});
    else if (fn_b_InRanges(eID, {{144, 145}}))
        set({emRSFTAdvertView});
    else if (fn_b_InRanges(eID, {{146, 147}}))
        set({emRSFTAdvertClick});
    else if (fn_b_InRanges(eID, {{172, 177}}))
        set({emRSFTTimeTaken});
    else if (fn_b_InRanges(eID, {{189, 191}}))
        set({emRSFTStayLength});
    else if (eID == 199)
        set({emRSFTSpiderHits});
    else if (eID == 200)
        set({emRSFTSpiderAccesses});
    else if (eID == 201)
        set({emRSFTSearched});
    else if (eID == 202)
        set({emRSFTSearchPhrases});
}
