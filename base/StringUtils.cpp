/*
 * Cuts text into items in one forward pass, counting delimiters as it goes.
 */
#include "base/StringUtils.h"

int CStringUtils::SplitString(const std::string& text, const std::string& delimiter, std::vector<std::string>& out,
                              bool bKeepEmpty) {
    out.clear();
    if (text.empty() || delimiter.empty()) return 0;
    int nMatches = 0;
    size_t start = 0;
    for (;;) {
        const size_t hit = text.find(delimiter, start);
        if (hit == std::string::npos) break;
        ++nMatches;
        // For "a,,b" split at ",", hit equals start at the second match, so that item is empty.
        if (hit > start || bKeepEmpty) out.emplace_back(text, start, hit - start);
        start = hit + delimiter.size();
    }
    if (nMatches == 0) {
        out.push_back(text);
        return 0;
    }
    // With bKeepEmpty, "a," ends in an empty item, making items one more than matches.
    if (start < text.size() || bKeepEmpty) out.emplace_back(text, start, std::string::npos);
    return nMatches;
}
