// The entries both menus of a report set show (the script menu "menu.js"
// and the static no-script menu): shown categories, their shown children
// and the tracked-file entries, with the pages they open. Texts are HTML
// (names escaped here, tracked-file texts escaped by their formatter);
// links are the set's own file names.
#pragma once

#include <string>
#include <vector>

#include "base/KHashMap.h"

class CReportGenerator;
class CReportOption;

struct SMenuEntry {
    std::string sText;  // HTML
    std::string sPage;  // page file
    std::string sAnchor;  // "" when the entry opens the page itself
    bool bLast = false;  // last shown child (a tracked file: last of the list)
    bool bTracked = false;  // a tracked file's page
};

struct SMenuCategory {
    int iIndex = 0;  // position among all children of the root
    std::string sText;
    std::string sLink;
    bool bFirst = false;
    bool bLast = false;
    std::vector<SMenuEntry> vecEntries;
};

// The shown categories of the root in order; false when a node cannot be
// fetched (the menus are then not written).
bool fn_b_CollectMenu(CReportGenerator& gen, CReportOption& root, std::vector<SMenuCategory>& out);

// The period sets of the store's map, by kind (0 day, 1 month, 2 week,
// 3 year), each list ascending; a kind whose destination flag is off is
// left empty. Indexes of no kind are skipped with a debug line.
void fn_v_CollectPeriodSets(const CReportGenerator& gen, const khash_map<int, std::string>& mapSets,
                            std::vector<int> aKinds[4]);
