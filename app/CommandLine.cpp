/*
 * Defines which options the program takes, its help text, the warnings for arguments that were not
 * understood and the names of the time ranges. fn_b_InitAnyOption must fill the AnyOption object
 * before it parses; the two warning functions come after a parse and empty the lists it collected,
 * so a second call right away prints nothing. Apart from this, CVSACommandLineParameter reads a
 * single text with "/key:value" items and shares no state with g_AnyOption.
 */
#include "app/CommandLine.h"

#include <strings.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/EventLogManager.h"
#include "base/CharsetUtil.h"
#include "base/Globals.h"

namespace {
constexpr const char* kUnit = "VSACommandLineParameter";
}  // namespace

AnyOption g_AnyOption;
CVSACommandLineParameter g_VSACommandLineParameter;

// Nothing ties this text to the registrations in fn_b_InitAnyOption: an option added, renamed or
// given another letter there has to be changed here by hand. It ends without a line feed, because
// printUsage adds one.
const char* const g_pcszHelpInfo =
    "Usage: kvsa --logfile=<log file> --output=<report folder> [--databasepath=<folder>]\n"
    "            [--template=<name>] [--language=<language file>] [--reporttitle=<title>] [options]\n"
    "\n"
    "Log sources\n"
    "  -f, --logfile=<path|url>     log source 1: a local path with * and ? wildcards, or an\n"
    "                               ftp://[user:password@]host[:port]/path or http:// address\n"
    "  --logfile<N>=<path|url>      log source N (N = 1 to 99); --f<N> is the same\n"
    "  --server=<name>              name of log source 1 (default Server1)\n"
    "  --server<N>=<name>           name of log source N (default server<N>)\n"
    "  -c, --logcache=<folder>      download-cache folder of log source 1\n"
    "  --logcache<N>=<folder>       download-cache folder of log source N; --c<N> is the same\n"
    "  -m, --logformat=<format>     custom log format string\n"
    "  --time_adjust=<[-]h[:m[:s]]> offset added to every record time\n"
    "\n"
    "Project and profile\n"
    "  -p, --project=<name>         project name (default temp)\n"
    "  -s, --profile=<name>         profile name (default General Profile)\n"
    "  -u, --siteurl=<urls>         the site's URLs, separated by spaces, commas or semicolons\n"
    "  -a, --homepage=<names>       the site's home page names\n"
    "  -d, --databasepath=<folder>  database folder of the profile; without it the run uses a\n"
    "                               folder of its own under the data folder and removes it after\n"
    "                               the report\n"
    "  --hitfilter=<file>           hit filter file\n"
    "  --visitfilter=<file>         visit filter file\n"
    "  --trackfile=<pattern[?param]> a tracked file; --trackfile<N> for more (N = 1 to 99)\n"
    "  --sessiontime=<minutes>      minutes without a request that end a visit (0 gives 30)\n"
    "  --ignore_case                file names in lower case\n"
    "  --ignore_param               URL parameters ignored\n"
    "\n"
    "Time range\n"
    "  --timerange=<name>           one of: all, last15minsoflog, lasthouroflog,\n"
    "                               last24hoursoflog, lastdayoflog, last7daysoflog,\n"
    "                               lastweekoflog, last30daysoflog, lastmonthoflog,\n"
    "                               first15minsoflog, firsthouroflog, first24hoursoflog,\n"
    "                               firstdayoflog, first7daysoflog, firstweekoflog,\n"
    "                               first30daysoflog, firstmonthoflog, custom; with -d, a\n"
    "                               range is analysed into a folder of its own for the run and\n"
    "                               the database folder is left as it is\n"
    "  --startdate=<YYYYMMDD>       first day of a custom range\n"
    "  --enddate=<YYYYMMDD>         last day of a custom range (until 23:59:59)\n"
    "\n"
    "Reports\n"
    "  -o, --output=<folder>        report folder (default <data folder>Reports/%projectname%/)\n"
    "  -t, --template=<name>        report template (default General)\n"
    "  -l, --language=<file>        language file of the report texts\n"
    "  -r, --reporttitle=<title>    title of the reports\n"
    "  -i, --index=<name>           file name of the index page (default index)\n"
    "  -x, --extension=<ext>        extension of the report pages (default html)\n"
    "  -k, --pagebreak=<mode>       0 one page per report group (default), 1 one per\n"
    "                               category, 2 one single page\n"
    "  -e, --table=<rows>           rows in report tables (1 to 10000, default 50)\n"
    "  --dailyreport, --weeklyreport, --monthlyreport, --yearlyreport\n"
    "                               also build one report set per day, week, month or year\n"
    "\n"
    "Program\n"
    "  --cpu=<percent>              share of the processor to use (5 to 100)\n"
    "  --cmdfile=<file>             read further options from a file: one option a line as\n"
    "                               name:value, a flag as its name alone, # starts a comment\n"
    "  -g, --debug                  write debug lines to the run log\n"
    "  -q, --quite                  do not echo run-log lines to the console\n"
    "  -h, --help                   show this text\n"
    "  -v, --version                show the version";

namespace {

// Numbered option names live for the whole run in fixed slots.
char gs_aszNumberedNames[6][kMaxNumberedOption][15];

}  // namespace

// Gives opt the usage lines and registers the options; the result is true in every case. Letters
// must stay unique: a letter used twice is not refused, but AnyOption finds the earlier slot by
// its letter and renames it, so the first long name stops working.
bool fn_b_InitAnyOption(AnyOption& opt) {
    opt.addUsage("");
    opt.addUsage(g_pcszHelpInfo);
    opt.addUsage("");

    opt.setOption("homepage", 'a');
    opt.setOption("logcache", 'c');
    opt.setOption("databasepath", 'd');
    opt.setOption("table", 'e');
    opt.setFlag("debug", 'g');
    opt.setFlag("help", 'h');
    opt.setOption("index", 'i');
    opt.setOption("language", 'l');
    opt.setOption("logformat", 'm');
    opt.setOption("output", 'o');
    opt.setOption("project", 'p');
    opt.setFlag("quite", 'q');
    opt.setOption("reporttitle", 'r');
    opt.setOption("profile", 's');
    opt.setOption("template", 't');
    opt.setOption("siteurl", 'u');
    opt.setFlag("version", 'v');
    opt.setOption("extension", 'x');
    opt.setOption("pagebreak", 'k');
    opt.setOption("cpu");
    opt.setOption("timerange");
    opt.setOption("startdate");
    opt.setOption("enddate");
    opt.setOption("sessiontime");
    opt.setOption("time_adjust");
    opt.setFlag("ignore_robots");
    opt.setFlag("ignore_errors");
    opt.setFlag("ignore_stolenobject");
    opt.setFlag("ignore_case");
    opt.setFlag("ignore_param");
    opt.setFlag("dailyreport");
    opt.setFlag("weeklyreport");
    opt.setFlag("monthlyreport");
    opt.setFlag("yearlyreport");
    opt.setOption("cmdfile");
    opt.setOption("hitfilter");
    opt.setOption("visitfilter");
    opt.setOption("trackfile");
    opt.setOption("server");
    // The letter f and the long names f1, f2 and so on below are separate: "--f2=a.log" fills the
    // slot named f2, while "-f2" gives logfile the value "2".
    opt.setOption("logfile", 'f');

    static const char* const forms[6] = {"logfile%d", "f%d", "logcache%d", "c%d", "server%d", "trackfile%d"};
    // Each numbered form is a slot of its own, so "logfile3" and "f3" hold separate values, and
    // code that reads log source 3 must ask for both names.
    for (int f = 0; f < 6; ++f) {
        for (int n = 1; n <= kMaxNumberedOption; ++n) {
            char* slot = gs_aszNumberedNames[f][n - 1];
            snprintf(slot, sizeof gs_aszNumberedNames[f][n - 1], forms[f], n);
            opt.setOption(slot);
        }
    }
    return true;
}

std::string fn_s_EchoValue(const std::string& sValue) {
    if (sValue.size() <= kMaxEchoLen) return sValue;
    return sValue.substr(0, fn_n_UTF8CutLen(sValue.data(), sValue.size(), kMaxEchoLen)) + "...";
}

// The noted names do not say where they came from, so bFromFile is right only if the list is
// emptied between parsing the command line and parsing a command file.
void fn_v_WarnUnknownOptions(AnyOption& opt, bool bFromFile) {
    for (const std::string& sName : opt.takeUnknownOptions()) {
        KVSA_LOG_WARNING(fn_s_Format("unknown option %s%s is ignored", fn_s_EchoValue(sName).c_str(),
                                     bFromFile ? " in the command file" : ""));
    }
}

namespace {

// "-f", "--logfile", "--logfile<N>" or "-f<N>" (the letter form takes a number
// only as "--f<N>").
bool IsLogFileOption(const std::string& sGiven) {
    std::string s = sGiven;
    if (s == "-f") return true;
    if (s.rfind("--", 0) != 0) return false;
    s.erase(0, 2);
    // Digits must run to the end: "logfile12" passes as "logfile", "logfile1a" is refused. Without
    // digits n is npos, and the substr below keeps the whole name.
    size_t n = s.find_first_of("0123456789");
    if (n != std::string::npos && s.find_first_not_of("0123456789", n) != std::string::npos) return false;
    s = s.substr(0, n);
    return s == "logfile" || (s == "f" && n != std::string::npos);
}

}  // namespace

// Every stray argument gets its own warning, but the quoting hint comes once for each log option:
// "-f a.log b.log c.log" gives two warnings and one hint. Stray words after other options get no
// hint.
void fn_v_WarnStrayArguments(AnyOption& opt) {
    std::vector<std::string> aHinted;
    for (const AnyOption::StrayArgument& a : opt.takeStrayArguments()) {
        KVSA_LOG_WARNING(fn_s_Format("argument %s is ignored", fn_s_EchoValue(a.sArgument).c_str()));
        if (!IsLogFileOption(a.sAfterOption) ||
            std::find(aHinted.begin(), aHinted.end(), a.sAfterOption) != aHinted.end())
            continue;
        aHinted.push_back(a.sAfterOption);
        const std::string sForm = a.sAfterOption + (a.sAfterOption[1] == '-' ? "=" : " ") + "'DIR/*.log'";
        KVSA_LOG_WARNING(
            fn_s_Format("several words follow %s: only the first is read; quote a wildcard pattern "
                        "(%s) so that kvsa expands it, not the shell",
                        a.sAfterOption.c_str(), sForm.c_str()));
    }
}

// The array size is written out, so removing a row without lowering it would leave a default row
// whose name pointer fn_b_GetTimeRangeModeByName hands to strcasecmp. The mode -1 of "custom" is a
// real entry, not a sign of failure.
const sTimeRangeCmdOpt g_aTimeRangeCmdOpts[18] = {
    {"all", 0},
    {"last15minsoflog", 38},
    {"lasthouroflog", 39},
    {"last24hoursoflog", 19},
    {"lastdayoflog", 18},
    {"last7daysoflog", 21},
    {"lastweekoflog", 20},
    {"last30daysoflog", 23},
    {"lastmonthoflog", 22},
    {"first15minsoflog", 40},
    {"firsthouroflog", 41},
    {"first24hoursoflog", 29},
    {"firstdayoflog", 28},
    {"first7daysoflog", 31},
    {"firstweekoflog", 30},
    {"first30daysoflog", 33},
    {"firstmonthoflog", 32},
    {"custom", -1},
};

// Letter case does not matter: "LastDayOfLog" gives 18. An unknown name returns false and leaves
// iMode as it was, so callers must test the result.
bool fn_b_GetTimeRangeModeByName(const std::string& sName, int& iMode) {
    for (const auto& row : g_aTimeRangeCmdOpts) {
        if (strcasecmp(row.pcszName, sName.c_str()) == 0) {
            iMode = row.iMode;
            return true;
        }
    }
    return false;
}

// Finds the first place where pcszKey stands and takes what follows, up to the next space or,
// after an opening quote, up to the closing one: from /project:"My Site" /output:out the key
// /project: gives My Site. Without a closing quote the rest of the text is the value. sValue is
// left alone when the key is absent, but becomes empty when a space follows the key directly.
bool CVSACommandLineParameter::mfn_b_GetParamValue(const std::string& sText, const char* pcszKey, std::string& sValue) {
    size_t at = sText.find(pcszKey);
    if (at == std::string::npos) return false;
    size_t b = at + strlen(pcszKey);
    if (b < sText.size() && sText[b] == '"') {
        size_t e = sText.find('"', b + 1);
        sValue = sText.substr(b + 1, e == std::string::npos ? std::string::npos : e - b - 1);
    } else {
        size_t e = sText.find(' ', b);
        sValue = sText.substr(b, e == std::string::npos ? std::string::npos : e - b);
    }
    return true;
}

// Needed before each parse, because mfn_b_GetParamValue leaves its target alone for a missing key,
// and a value from an earlier text would stay in these fields.
void CVSACommandLineParameter::mfn_v_Reset() {
    m_sProject.clear();
    m_sProfile.clear();
    m_sLogFile.clear();
    m_sOutput.clear();
}

// Succeeds for any text that is not empty; a missing key is no error. The reset comes before the
// empty test, so a false result also leaves the project, profile, log file and output cleared.
bool CVSACommandLineParameter::mfn_b_ParseCommandLine(const std::string& sText) {
    mfn_v_Reset();
    if (sText.empty()) return false;
    KVSA_DEBUG_NOTICE(fn_s_Format("parsing command line: %s", sText.c_str()));
    // Each key is searched from the start of the text, so the items may come in any order.
    mfn_b_GetParamValue(sText, "/project:", m_sProject);
    mfn_b_GetParamValue(sText, "/profile:", m_sProfile);
    mfn_b_GetParamValue(sText, "/output:", m_sOutput);
    mfn_b_GetParamValue(sText, "/logfile:", m_sLogFile);
    mfn_b_GetParamValue(sText, "/scheduleid:", m_sScheduleID);
    m_bHelp = sText.find("-h") != std::string::npos || sText.find("--help") != std::string::npos;
    return true;
}
