/*
 * Expands the macros of one template fragment in a single left-to-right pass. fn_b_ParseHtmlStr
 * empties the output and hands the text to a short-lived CExpander, which copies plain text
 * through, turns each name between signs into an EPageMacro and appends its value. Run-wide values
 * come from the context and node-specific ones from the report node. A value that is itself a
 * template goes back through the same scan into the same output string, with a bit mask shared by
 * all nesting levels to stop recursion.
 */
#include "report/PageMacro.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <string_view>

#include "base/CharsetUtil.h"
#include "base/Format.h"
#include "base/HtmlEscape.h"
#include "report/LanguageManager.h"
#include "report/NumberText.h"
#include "report/PageBreakMode.h"
#include "report/ReportOption.h"

namespace {

// The values double as bit positions in CExpander::m_nActive, so they must stay below the bit
// width of unsigned, and emPMNone must never be shifted. They now run from 0 to 19.
enum EPageMacro : int {
    emPMNone = -1,
    emPMCategoryTitle,
    emPMProfileName,
    emPMProjectName,
    emPMReportTitle,
    emPMPageTitle,
    emPMTimeRangeSubtitle,
    emPMTimeRange,
    emPMGenerationTime,
    emPMRightFrame,
    emPMLeftFrame,
    emPMNoScriptMenu,
    emPMDefaultCategoryFile,
    emPMChartTitle,
    emPMSectionTitle,
    emPMTableTitle,
    emPMSectionName,
    emPMChartWidth,
    emPMChartHeight,
    emPMChartFile,
    emPMCharset,
};

struct SMacroName {
    std::string_view sName;
    EPageMacro eID;
};

// Spellings here must be lower case, because Lookup compares exactly with a name that was already
// lowered. Row order is free, since each row carries its own identifier.
const SMacroName kMacros[] = {
    {"categorytitle", emPMCategoryTitle}, {"profilename", emPMProfileName},
    {"projectname", emPMProjectName},     {"reporttitle", emPMReportTitle},
    {"pagetitle", emPMPageTitle},         {"timerrangesubtitle", emPMTimeRangeSubtitle},
    {"timerange", emPMTimeRange},         {"generationtime", emPMGenerationTime},
    {"rightframe", emPMRightFrame},       {"leftrame", emPMLeftFrame},
    {"noscriptmenu", emPMNoScriptMenu},   {"defaultcategoryfile", emPMDefaultCategoryFile},
    {"charttitle", emPMChartTitle},       {"sectiontitle", emPMSectionTitle},
    {"tabletitle", emPMTableTitle},       {"sectionname", emPMSectionName},
    {"chartwidth", emPMChartWidth},       {"chartheight", emPMChartHeight},
    {"chartfile", emPMChartFile},         {"charset", emPMCharset},
};

// Name already lower-cased.
EPageMacro Lookup(std::string_view sName) {
    for (const SMacroName& m : kMacros)
        if (m.sName == sName) return m.eID;
    // The empty name of "%%" also ends here, as no row has an empty spelling.
    return emPMNone;
}

// Plain range tests keep this independent of the locale, and bytes from 0x80 up, such as those of
// UTF-8 text, fail.
bool IsNameChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string Dec(long n) {
    std::string s;
    fn_v_AppendDec(s, n);
    return s;
}

// Local code page text into the page: UTF-8, escaped.
std::string PageText(const std::string& sAnsi) {
    return fn_s_HtmlEscape(CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(sAnsi));
}

// A number that differs between runs and between calls, for the chart
// address (keeps players from showing a cached chart).
int NextRandom() {
    // One generator per thread: report sets may be written side by side.
    thread_local std::minstd_rand gen(std::random_device{}());
    // The mask keeps the number non-negative, so no minus sign gets into the address.
    return static_cast<int>(gen() & 0x7FFFFFFF);
}

class CExpander {
public:
    CExpander(CPageMacroContext& ctx, const CReportOption& node) : m_ctx(ctx), m_node(node) {}

    // Appends only and never clears sOut, which lets nested expansions continue the same string.
    // sText must not be sOut, since it is still being read while the output grows.
    void Expand(const std::string& sText, std::string& sOut) {
        const size_t n = sText.size();
        size_t i = 0;
        while (i < n) {
            const size_t nOpen = sText.find('%', i);
            if (nOpen == std::string::npos) {
                sOut.append(sText, i, std::string::npos);
                return;
            }
            sOut.append(sText, i, nOpen - i);
            i = nOpen;
            const size_t nClose = sText.find('%', i + 1);
            // Without a closing sign no macro can follow, so the rest is copied with its '%'.
            if (nClose == std::string::npos) {
                sOut.append(sText, i, std::string::npos);
                return;
            }
            std::string sName;
            bool bValid = true;
            // Stops at the first byte that is not allowed; the partial name is then left unused.
            for (size_t k = i + 1; k < nClose && bValid; ++k) {
                const unsigned char c = static_cast<unsigned char>(sText[k]);
                bValid = IsNameChar(c);
                sName += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            }
            // Only the first sign is consumed, so the second can still open a macro. In "5% of
            // %projectname%" the candidate " of " fails at its blank, '%' is written, and the scan
            // resumes at " of " and then finds the real macro.
            if (!bValid) {
                sOut += '%';
                ++i;
                continue;
            }
            AppendValue(Lookup(sName), sOut);
            // The closing sign is used up and cannot open another macro: "%x%b%" gives "b%", as x
            // is unknown and the last sign stands alone.
            i = nClose + 1;
        }
    }

private:
    // The expansion of a language text or of the report title macro, as the
    // value of macro eID; nothing while eID is already being expanded.
    void AppendNested(EPageMacro eID, const std::string& sText, std::string& sOut) {
        // If the text of "reporttitle" holds %pagetitle% and that text holds %reporttitle% again,
        // the innermost one finds its bit set and adds nothing. Clearing the bit afterwards lets
        // the same macro appear again later in the text.
        const unsigned nBit = 1u << eID;
        if (m_nActive & nBit) return;
        m_nActive |= nBit;
        Expand(sText, sOut);
        m_nActive &= ~nBit;
    }

    void AppendValue(EPageMacro eID, std::string& sOut) {
        switch (eID) {
            case emPMNone: return;
            case emPMCategoryTitle:
                // A single page has no category of its own to name, so the report title stands in,
                // under this macro's own bit.
                if (m_ctx.mfn_i_GetPageBreakMode() == emPBMSinglePage)
                    AppendNested(eID, "%reporttitle%", sOut);
                else
                    sOut += fn_s_HtmlEscape(m_node.mfn_s_GetName()) + " ";
                return;
            case emPMProfileName: sOut += PageText(m_ctx.mfn_s_GetProfileName()); return;
            case emPMProjectName: sOut += PageText(m_ctx.mfn_s_GetProjectName()); return;
            case emPMReportTitle:
            case emPMPageTitle: {
                const std::string sTitle = m_ctx.mfn_s_GetReportTitle();
                // A given title is escaped but not scanned, so a '%' in it stays text. "Week 5"
                // gives "Week 5" for the report title and "Week 5 : " for the page title.
                if (!sTitle.empty()) {
                    fn_v_AppendHtmlEscaped(sOut, sTitle);
                    if (eID == emPMPageTitle) sOut += " : ";
                } else {
                    AppendNested(
                        eID, m_ctx.mfn_s_QueryReportText(eID == emPMReportTitle ? "Report Title" : "Page Title"), sOut);
                }
                return;
            }
            case emPMTimeRangeSubtitle:
                AppendNested(eID, m_ctx.mfn_s_QueryReportText("Time Range Subtitle"), sOut);
                return;
            case emPMTimeRange:
                sOut += PageText(fn_s_FormatTime(m_ctx.mfn_t_GetFirstRecordTime()) + " - " +
                                 fn_s_FormatTime(m_ctx.mfn_t_GetLastRecordTime()));
                return;
            case emPMGenerationTime: sOut += PageText(fn_s_FormatTime(m_ctx.mfn_t_GetCurTime())); return;
            // This and the left frame below test the same index, so "basefrm" pairs with
            // "treeframe" and "basefrm2" with "treeframe2".
            case emPMRightFrame: sOut += m_ctx.mfn_i_GetCurPeriodIdx() == 0 ? "basefrm" : "basefrm2"; return;
            case emPMLeftFrame: sOut += m_ctx.mfn_i_GetCurPeriodIdx() == 0 ? "treeframe" : "treeframe2"; return;
            case emPMNoScriptMenu: sOut += m_ctx.mfn_s_GenerateNoScriptMenu(m_ctx.mfn_i_GetCurPeriodIdx() == 0); return;
            case emPMDefaultCategoryFile:
                fn_v_AppendHtmlEscaped(sOut, m_ctx.mfn_s_GetDefaultCategoryFileName());
                return;
            // All three give the name of the node passed in, so the caller's choice of node
            // decides whose title appears.
            case emPMChartTitle:
            case emPMSectionTitle:
            case emPMTableTitle: fn_v_AppendHtmlEscaped(sOut, m_node.mfn_s_GetName()); return;
            case emPMSectionName: fn_v_AppendHtmlEscaped(sOut, m_node.mfn_s_GetReportLinkUpName()); return;
            case emPMChartWidth: sOut += Dec(m_node.mfn_x_GetChartSize().cx); return;
            case emPMChartHeight: sOut += Dec(m_node.mfn_x_GetChartSize().cy); return;
            // Time and random number are joined without a separator, as the id only has to differ:
            // 1000 and 42 give "?id=100042".
            case emPMChartFile: {
                fn_v_AppendHtmlEscaped(sOut, m_node.mfn_s_GetReportChartFileName());
                sOut += "?id=";
                sOut += Dec(static_cast<int32_t>(m_ctx.mfn_t_GetCurTime().GetTime()));
                sOut += Dec(NextRandom());
                return;
            }
            // The "charset=" prefix belongs to the value, so a language without a charset leaves
            // no dangling prefix.
            case emPMCharset: {
                const std::string sCharset = m_ctx.mfn_s_GetCharset();
                if (!sCharset.empty()) {
                    sOut += "charset=";
                    fn_v_AppendHtmlEscaped(sOut, sCharset);
                }
                return;
            }
        }
    }

    CPageMacroContext& m_ctx;
    const CReportOption& m_node;
    unsigned m_nActive = 0;  // bit per macro whose nested text is being expanded
};

}  // namespace

std::string CPageMacroContext::mfn_s_QueryReportText(const char* pcszKey) const {
    return CLanguageManager::mfn_x_GetInstance().mfn_s_Query("Report", pcszKey);
}

std::string CPageMacroContext::mfn_s_GetCharset() const {
    CLangItemInfo info;
    return CLanguageManager::mfn_x_GetInstance().mfn_b_GetCurLangInfo(info) ? info.m_sCharset : std::string();
}

CKTime CPageMacroContext::mfn_t_GetCurTime() const { return CKTime::GetCurTime(); }

bool fn_b_ParseHtmlStr(CPageMacroContext& ctx, const CReportOption& node, const std::string& sText, std::string& sOut) {
    // Clearing sOut would wipe the input when both are one string. The copy has another address,
    // so the call recurses just once.
    if (&sText == &sOut) {
        const std::string sCopy = sText;
        return fn_b_ParseHtmlStr(ctx, node, sCopy, sOut);
    }
    sOut.clear();
    // A guess to save reallocations, not a limit.
    sOut.reserve(sText.size() * 2);
    CExpander(ctx, node).Expand(sText, sOut);
    return true;
}
