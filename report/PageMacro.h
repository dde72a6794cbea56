// Macros of the report template's HTML fragments: a name between two '%'
// signs ("<title>%projectname% - %categorytitle%</title>") replaced, when a
// page, section, table, chart, index or left page fragment is written, by a
// value of the report run: the profile, the project, the report set being
// written, the report tree node being framed, the language and the clock.
//
// Syntax. A '%' with no second '%' after it is text. A name (the bytes
// between two signs) of ASCII letters, digits and '_' is lower-cased and
// replaced by its value, "" when it is unknown or empty ("%%" gives
// nothing); a name holding any other byte is no name: its first '%' is text
// and the second may open a macro. Values are not scanned again, except the
// language texts of "reporttitle", "pagetitle" and "timerrangesubtitle",
// which are expanded in their turn; a macro met again inside its own
// expansion gives nothing, so no language text can recurse without end.
//
// Names: categorytitle, profilename, projectname, reporttitle, pagetitle,
// timerrangesubtitle, timerange, generationtime, rightframe, leftrame,
// noscriptmenu, defaultcategoryfile, charttitle, sectiontitle, tabletitle,
// sectionname, chartwidth, chartheight, chartfile, charset. The misspelled
// "timerrangesubtitle" and "leftrame" are the names templates use.
//
// Escaping. Every value that holds a name or a text from settings, the
// command line or the log (project and profile names, the report title,
// node names such as a tracked file's, times, file names, the charset) is
// HTML-escaped, so it can stand in element text and in quoted attribute
// values. The language texts and the menu are markup of the installation
// and of the program and go in as they are (the macros inside a language
// text are escaped by their own expansion).
#pragma once

#include <string>

#include "base/KTime.h"

class CReportOption;

// What the page macros read of the report run, at each expansion. The
// report generator implements it; the language and clock hooks default to
// the language manager and the host clock.
class CPageMacroContext {
public:
    virtual ~CPageMacroContext() = default;

    // The profile's name and the project's site name, in the local code
    // page (converted to UTF-8 for the page).
    virtual std::string mfn_s_GetProfileName() const = 0;
    virtual std::string mfn_s_GetProjectName() const = 0;
    // The profile's page-break mode (EPageBreakMode).
    virtual int mfn_i_GetPageBreakMode() const = 0;
    // The report title of this run ("" unless given on the command line).
    virtual std::string mfn_s_GetReportTitle() const = 0;
    // Period index of the report set being written, 0 for the whole range.
    virtual int mfn_i_GetCurPeriodIdx() const = 0;
    // Page file of the first exported category or group; "" when none.
    virtual std::string mfn_s_GetDefaultCategoryFileName() const = 0;
    // First and last record time of the period's data set.
    virtual CKTime mfn_t_GetFirstRecordTime() const = 0;
    virtual CKTime mfn_t_GetLastRecordTime() const = 0;
    // The static HTML menu of the profile's report tree, with the lists of
    // period report sets when bWithPeriodSets; markup that is already safe.
    virtual std::string mfn_s_GenerateNoScriptMenu(bool bWithPeriodSets) = 0;

    // Text of an English key in section "Report" of the current language;
    // the key itself when there is none.
    virtual std::string mfn_s_QueryReportText(const char* pcszKey) const;
    // The "charset" value of the current language; "" without one.
    virtual std::string mfn_s_GetCharset() const;
    virtual CKTime mfn_t_GetCurTime() const;
};

// Writes the expansion of sText for the node into sOut (emptied first; sText
// and sOut may be one object). True in every case: unknown names and lone
// signs are text, never a failure.
bool fn_b_ParseHtmlStr(CPageMacroContext& ctx, const CReportOption& node, const std::string& sText, std::string& sOut);
