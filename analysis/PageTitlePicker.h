// The page-title service the analysis offers new pages to when a profile
// asks for page titles ("getpagetitle"). The program installs no service:
// g_pPageTitlePicker stays null and the offer does nothing. A service that
// fetches titles installs itself there for the length of a run.
#pragma once

#include <string>

class CPageTitlePicker {
public:
    virtual ~CPageTitlePicker() = default;
    // Takes the full address of a page (site address and path) whose title
    // should be fetched; called once per new page entry of a block.
    virtual void mfn_v_AddPageURL(const std::string& sURL) = 0;
};

// The installed service, not owned; null when there is none.
extern CPageTitlePicker* g_pPageTitlePicker;
