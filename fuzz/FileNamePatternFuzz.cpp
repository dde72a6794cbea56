// Matches a pattern against a name, both taken from the input (split at the
// first line feed; the first byte picks the flags), and parses the whole
// input as a search text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "loginput/FileNameSearchParser.h"
#include "loginput/FileNameSearchString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool bCase = data[0] & 1, bContains = data[0] & 2;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t cut = text.find('\n');
    const std::string pattern = text.substr(0, cut);
    const std::string name = cut == std::string::npos ? std::string() : text.substr(cut + 1);

    CFileNameSearchString p(pattern);
    p.mfn_b_IsSimilarFileName(name.c_str(), bCase, bContains);
    // A pattern of the name itself without wildcards always matches it.
    if (pattern.find_first_of("*?") == std::string::npos && pattern.find('\0') == std::string::npos &&
        !p.mfn_b_IsSimilarFileName(pattern.c_str(), bCase, bContains))
        __builtin_trap();

    CFileNameSearchParser parser;
    parser.mfn_v_SetSearchString(text);
    std::vector<CFileNameSearchString> out;
    parser.mfn_i_ParseSearchString(out);
    for (const auto& s : out)
        if (s.mfn_s_GetSearchString().empty()) __builtin_trap();
    return 0;
}
