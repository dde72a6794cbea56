// The rendering of one visit path of a report set, shared by the top paths
// (97) and the paths through a tracked file: the pages from the first down
// to the path's end node, numbered "1.&nbsp;", "2.&nbsp;", ... and
// separated by "<br>\n&nbsp;". With links each page is a link (new window)
// to the site address followed by the page, made by the safe link helper; a
// target that could run script shows the page as text. Page texts are
// escaped for the cell.
#pragma once

#include <cstdint>
#include <string>

class CVisitPathIndex;

struct SVisitPathStyle {
    std::string sSiteURL;  // "" gives site-relative links (the page alone)
    bool bLinks = true;  // "displayfileaslink"
};

// Replaces sText with the rendering of the path that ends at node dwNode of
// idx and sets nSteps to its number of pages (the node's depth; 0 and ""
// for the root). Always true.
bool fn_b_ExportPath(const CVisitPathIndex& idx, uint32_t dwNode, const SVisitPathStyle& style, int& nSteps,
                     std::string& sText);
