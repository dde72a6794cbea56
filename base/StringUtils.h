// Text splitting; the trimming and cutting helpers come with base/kstring.h.
#pragma once

#include <string>
#include <vector>

#include "base/kstring.h"

class CStringUtils {
public:
    // Splits text at every occurrence of delimiter (searched from the start,
    // matches never overlap) into out, which is emptied first. Empty items
    // are kept only with bKeepEmpty. Returns the number of matches: 0 with
    // the whole text as the one item when there is none, and 0 with no
    // items for an empty text or delimiter.
    static int SplitString(const std::string& text, const std::string& delimiter, std::vector<std::string>& out,
                           bool bKeepEmpty);
};
