// "menu.js" of a report set and its static no-script twin.
#include <cerrno>
#include <cstdio>
#include <vector>

#include "app/EventLogManager.h"
#include "base/CharsetUtil.h"
#include "base/ErrnoText.h"
#include "base/Format.h"
#include "base/HtmlEscape.h"
#include "base/KFile.h"
#include "report/PageFileOpen.h"
#include "report/ReportGenerator.h"
#include "report/run/ReportMenuItems.h"
#include "store/StatDataManager.h"

namespace {
// Renders one collected list of menu entries in two forms: HTML tables returned as a string, and
// script calls written to a file. Both take the categories from fn_b_CollectMenu and, when asked,
// append the period sets sorted by fn_v_CollectPeriodSets, so the two menus show the same entries.
// Links open in frame "basefrm" for day index 0 and in "basefrm2" for other indexes. Texts arrive
// as HTML, while page names and anchors are escaped here for the place they go to.
constexpr const char* kUnit = "ReportGenerator";

// Escapes for a script string only; a text that will be shown must already be HTML when it comes
// here.
std::string Js(const std::string& s) { return fn_s_JsStringEscape(s); }
std::string Attr(const std::string& s) { return fn_s_HtmlEscape(s); }
// Page "track000.html" with anchor "x" gives "track000.html#x"; an empty anchor gives the bare
// page, without '#'.
std::string Link(const SMenuEntry& e) { return e.sAnchor.empty() ? e.sPage : e.sPage + "#" + e.sAnchor; }

// Leaves the "domRoot" div open, so whoever emits it must add one more "</div>" after the last
// row. It is appended as it stands, not used as a format, which is why its "100%" is written
// plainly.
const char* const kBlockR =
    "        <div id=\"domRoot\">\n<div style=\"display: block;\">\n<table border=\"0\" cellpadding=\"0\" "
    "cellspacing=\"0\" width=\"100%\">\n<tbody>\n<tr>\n<td valign=\"top\"><a><img src=\"ftv2folderopen.gif\" "
    "height=\"0\" width=\"0\"></a></td>\n<td nowrap=\"nowrap\" valign=\"middle\" width=\"100%\"></td>\n</tr>\n"
    "</tbody>\n</table>\n</div>\n";
// Category row. Like the blocks below it is a format string, so a literal percent sign is passed
// in as an argument: "100%s" with kPct becomes "100%". Link and frame are given twice, for the
// icon and for the text.
const char* const kBlockC =
    "          <div style=\"display: block;\">\n<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" "
    "width=\"100%s\">\n<tbody>\n<tr>\n<td background=\"%s\" valign=\"top\"><img src=\"%s\" border=\"0\" "
    "height=\"22\" width=\"16\"></td>\n<td valign=\"top\"><a href=\"%s\" target=\"%s\"><img "
    "src=\"ftv2folderopen.gif\" border=\"0\"></a></td>\n<td nowrap=\"nowrap\" valign=\"middle\" "
    "width=\"100%s\"><a href=\"%s\" target=\"%s\">%s</a></td>\n</tr>\n</tbody>\n</table>\n</div>\n";
const char* const kBlockD =
    "          <div style=\"display: block;\"><table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" "
    "width=\"100%s\">\n<tbody>\n<tr>\n<td background=\"ftv2vertline.gif\" valign=\"top\"><img "
    "src=\"ftv2vertline.gif\" height=\"22\" width=\"16\"></td>\n<td valign=\"top\"><img src=\"%s\" height=\"22\" "
    "width=\"16\"></td>\n<td valign=\"top\"><a href=\"%s\" target=\"%s\" ><img src=\"ftv2doc.gif\" "
    "border=\"0\"></a></td>\n<td nowrap=\"nowrap\" valign=\"middle\" width=\"100%s\"><a href=\"%s\" "
    "target=\"%s\">%s</a></td>\n</tr>\n</tbody>\n</table>\n</div>\n";
// As kBlockD, but each link takes two arguments, page and anchor, which makes ten arguments
// instead of eight.
const char* const kBlockE =
    "          <div style=\"display: block;\"><table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" "
    "width=\"100%s\">\n<tbody>\n<tr>\n<td background=\"ftv2vertline.gif\" valign=\"top\"><img "
    "src=\"ftv2vertline.gif\" height=\"22\" width=\"16\"></td>\n<td valign=\"top\"><img src=\"%s\" height=\"22\" "
    "width=\"16\"></td>\n<td valign=\"top\"><a href=\"%s#%s\" target=\"%s\" ><img src=\"ftv2doc.gif\" "
    "border=\"0\"></a></td>\n<td nowrap=\"nowrap\" valign=\"middle\" width=\"100%s\"><a href=\"%s#%s\" "
    "target=\"%s\">%s</a></td>\n</tr>\n</tbody>\n</table>\n</div>\n";
// Takes the same ten arguments in the same order as kBlockE; the first cell shows a blank picture
// instead of the vertical line.
const char* const kBlockT =
    "                    <div style=\"display: block;\">\n<table border=\"0\" cellpadding=\"0\" "
    "cellspacing=\"0\" width=\"100%s\">\n<tbody>\n<tr>\n<td valign=\"top\"><img src=\"ftv2blank.gif\" "
    "height=\"22\" width=\"16\"></td>\n<td valign=\"top\"><img src=\"%s\" height=\"22\" width=\"16\"></td>\n"
    "<td valign=\"top\"><a href=\"%s#%s\" target=\"%s\"><img src=\"ftv2doc.gif\" border=\"0\"></a></td>\n"
    "<td nowrap=\"nowrap\" valign=\"middle\" width=\"100%s\"><a href=\"%s#%s\" target=\"%s\">%s</a></td>\n"
    "</tr>\n</tbody>\n</table>\n</div>\n";
// Folder row of a period kind: it has no link, so it takes five arguments.
const char* const kBlockK =
    "          <div style=\"display: block;\">\n<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" "
    "width=\"100%s\">\n<tbody>\n<tr>\n<td background=\"%s\" valign=\"top\"><img src=\"%s\" border=\"0\" "
    "height=\"22\" width=\"16\"></td>\n<td valign=\"top\"><img src=\"ftv2folderopen.gif\" border=\"0\"></td>\n"
    "<td nowrap=\"nowrap\" valign=\"middle\" width=\"100%s\">%s</td>\n</tr>\n</tbody>\n</table>\n</div>\n";

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// The arguments must be std::string, since c_str() is called on each. With the format warning
// switched off here, nothing checks at compile time that their number and order match the block,
// so a change to a block must be carried to its calls.
template <class... A>
std::string Block(const char* pcszBlock, const A&... args) {
    return fn_s_Format(pcszBlock, args.c_str()...);
}
#pragma GCC diagnostic pop

const std::string kPct = "%";
}  // namespace

// Returns "" when there is no report data or a node cannot be fetched, so a caller gets a whole
// menu or none.
std::string CReportGenerator::mfn_s_GenerateNoScriptMenu(bool bWithPeriodSets) {
    std::vector<SMenuCategory> vecCats;
    if (!m_pReportData || !fn_b_CollectMenu(*this, mfn_x_GetProfile().m_ReportOption, vecCats)) return "";
    const std::string sFrame = m_nCurDayIdx == 0 ? "basefrm" : "basefrm2";
    std::string s;
    s.reserve(30000);
    s += kBlockR;
    for (const SMenuCategory& cat : vecCats) {
        // A sole category is both first and last; the first-node picture wins because it is tested
        // first.
        const std::string sPic = cat.bFirst ? "ftv2mfirstnode.gif" : cat.bLast ? "ftv2mlastnode.gif" : "ftv2mnode.gif";
        const std::string sLink = Attr(cat.sLink);
        s += Block(kBlockC, kPct, sPic, sPic, sLink, sFrame, kPct, sLink, sFrame, cat.sText);
        for (const SMenuEntry& e : cat.vecEntries) {
            const std::string sPic2 = e.bLast ? "ftv2lastnode.gif" : "ftv2node.gif";
            const std::string sPage = Attr(e.sPage), sAnchor = Attr(e.sAnchor);
            // Tracked entries are tested before the anchor, since they carry one too and would
            // otherwise be drawn with kBlockE.
            if (e.bTracked)
                s += Block(kBlockT, kPct, sPic2, sPage, sAnchor, sFrame, kPct, sPage, sAnchor, sFrame, e.sText);
            else if (!e.sAnchor.empty())
                s += Block(kBlockE, kPct, sPic2, sPage, sAnchor, sFrame, kPct, sPage, sAnchor, sFrame, e.sText);
            else
                s += Block(kBlockD, kPct, sPic2, sPage, sFrame, kPct, sPage, sFrame, e.sText);
        }
    }
    // The period rows belong inside the "domRoot" div, so they come before its closing tag.
    if (bWithPeriodSets) s += mfn_s_GenerateSubNoScriptReportMenu(m_pStatDataManager->m_mapReportSetFolder);
    s += "</div>";
    return s;
}

std::string CReportGenerator::mfn_s_GenerateSubNoScriptReportMenu(const khash_map<int, std::string>& mapSets) {
    std::vector<int> aKinds[4];
    fn_v_CollectPeriodSets(*this, mapSets, aKinds);
    const std::string sFrame = m_nCurDayIdx == 0 ? "basefrm" : "basefrm2";
    std::string s;
    s.reserve(30000);
    for (int k = 0; k < 4; ++k) {
        if (aKinds[k].empty()) continue;
        const std::string sPic = k == 3 ? "ftv2mlastnode.gif" : "ftv2mnode.gif";
        s += Block(kBlockK, kPct, sPic, sPic, kPct, fn_s_HtmlEscape(mfn_s_QueryReportText(g_aszSubRptName[k])));
        for (size_t n = 0; n < aKinds[k].size(); ++n) {
            const int iIdx = aKinds[k][n];
            // With three sets the entry at n = 2 gets the closing picture, the two before it the
            // branching one.
            const std::string sPic2 = n + 1 == aKinds[k].size() ? "ftv2lastnode.gif" : "ftv2node.gif";
            const std::string sPath = Attr(mfn_s_GetSubReportDefPagePath(iIdx));
            const std::string sLabel =
                fn_s_HtmlEscape(CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(mfn_s_GetDayIdxReportName(iIdx)));
            s += Block(kBlockD, kPct, sPic2, sPath, sFrame, kPct, sPath, sFrame, sLabel);
        }
    }
    return s;
}

bool CReportGenerator::mfn_b_GenerateMenuJavaScriptFile(CReportOption& root, bool bWithPeriodSets) {
    std::vector<SMenuCategory> vecCats;
    // Collecting comes before the file is opened, so a failure here leaves an existing menu file
    // untouched.
    if (!fn_b_CollectMenu(*this, root, vecCats)) return KVSA_DEBUG_ERROR_HERE(), false;
    CKFile file;
    const std::string sPath = m_sCurReportPath + "menu.js";
    // A file that could not be opened marks the set as failed and is not added to the list of
    // report files.
    if (!fn_b_OpenReportFile(file, sPath)) {
        mfn_v_FailSet(fn_s_WithErrnoText("failed in creating " + sPath, file.mfn_i_GetLastError()));
        return false;
    }
    mfn_v_AddRptFile(sPath);
    std::string s = m_nCurDayIdx == 0 ? "rightframe = \"basefrm\"\n" : "rightframe = \"basefrm2\"\n";
    s += "AutoClose = 1\nUSETEXTLINKS = 1\nSTARTALLOPEN = 0\nICONPATH = ''\nfoldersTree = gFld(\"<p>Table of "
         "Contents</p>\")\n";
    for (const SMenuCategory& cat : vecCats) {
        // The script variable is numbered by the position among all children, so numbers may have
        // gaps: with child 1 hidden, p0 is followed by p2. The entries below must use the same
        // number to land in their folder.
        s += fn_s_Format("p%d = insFld(foldersTree, gFld(\"%s\",\"%s\"))\n", cat.iIndex, Js(cat.sText).c_str(),
                         Js(cat.sLink).c_str());
        for (const SMenuEntry& e : cat.vecEntries)
            s += fn_s_Format("insDoc(p%d, gLnk(\"R\", \"%s\", \"%s\"))\n", cat.iIndex, Js(e.sText).c_str(),
                             Js(Link(e)).c_str());
    }
    if (fwrite(s.data(), 1, s.size(), file) != s.size()) mfn_v_OnFileWriteFailed(sPath, errno);
    // Appends to the same open file, so it has to come after the categories are written and before
    // the file is finished.
    if (bWithPeriodSets) mfn_b_GenerateSubReportMenu(file, m_pStatDataManager->m_mapReportSetFolder);
    const bool bOk = fn_b_FinishReportFile(file);
    file.mfn_v_Close();
    if (!bOk) {
        mfn_v_OnFileWriteFailed(sPath, file.mfn_i_GetLastError());
        return false;
    }
    return true;
}

bool CReportGenerator::mfn_b_GenerateSubReportMenu(CKFile& file, const khash_map<int, std::string>& mapSets) {
    std::vector<int> aKinds[4];
    fn_v_CollectPeriodSets(*this, mapSets, aKinds);
    std::string s;
    for (int k = 0; k < 4; ++k) {
        if (aKinds[k].empty()) continue;
        // Period folders use p100 to p103, numbered apart from the categories, which count from 0;
        // the monthly folder (k = 1) is p101. The text is escaped for HTML first and for the
        // script string second, so the script gets back valid HTML. The folder's link is empty.
        s += fn_s_Format("p%d = insFld(foldersTree, gFld(\"%s\",\"%s\"))\n", 100 + k,
                         Js(fn_s_HtmlEscape(mfn_s_QueryReportText(g_aszSubRptName[k]))).c_str(), "");
        for (int iIdx : aKinds[k]) {
            const std::string sLabel = CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(mfn_s_GetDayIdxReportName(iIdx));
            s += fn_s_Format("insDoc(p%d, gLnk(\"R\", \"%s\", \"%s\"))\n", 100 + k, Js(fn_s_HtmlEscape(sLabel)).c_str(),
                             Js(mfn_s_GetSubReportDefPagePath(iIdx)).c_str());
        }
    }
    // With no period sets s is empty, and writing zero bytes counts as success. A short write is
    // reported through mfn_v_OnFileWriteFailed, not through the return value.
    if (fwrite(s.data(), 1, s.size(), file) != s.size()) mfn_v_OnFileWriteFailed(file.mfn_s_GetFileName(), errno);
    return true;
}
