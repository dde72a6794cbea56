/*
 * Turns free text into file names and word lists, and word lists back into text. Each function
 * makes a single pass and builds its result from empty. The two splitters differ in quoting: one
 * treats '"' as an ordinary character, the other keeps a quoted piece whole.
 */
#include "base/TextUtil.h"

#include "app/EventLogManager.h"
#include "base/FileNamePattern.h"
#include "base/Globals.h"
#include "base/kstring.h"

namespace {
constexpr const char* kUnit = "Util";

bool IsSeparator(char c) { return c == gs_acSeperator[0] || c == gs_acSeperator[1] || c == gs_acSeperator[2]; }

}  // namespace

std::string fn_s_TranslateStrToFileName(const std::string& sText, const std::string& sAllowed) {
    std::string out;
    out.reserve(sText.size());
    for (const char ch : sText) {
        // Plain char may be signed; without the cast, bytes of 128 and above could compare as
        // negative and be replaced.
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool bKeep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 128 ||
                           (c != '/' && c != '\0' && sAllowed.find(ch) != std::string::npos);
        if (bKeep) {
            // The size test lets a fifth '_' through at the very start; after "a" the run stops at
            // "a____".
            out += ch;
        } else if (!(out.size() > 4 && out.compare(out.size() - 4, 4, "____") == 0)) {
            out += '_';
        }
    }
    // The result names a folder or file of its own: never empty, never a
    // step to the same or the parent folder.
    if (out.empty() || out == ".") return "_";
    if (out == "..") return "__";
    return out;
}

bool fn_b_ParseMultiStr(const std::string& sText, std::vector<std::string>& out) {
    out.clear();
    const std::string s = trim(sText);
    if (s.empty()) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    std::string word;
    // Words that are empty after trimming are dropped, so "a, b" gives two words, not three.
    auto flush = [&]() {
        std::string w = trim(word);
        if (!w.empty()) out.push_back(w);
        word.clear();
    };
    for (const char c : s) {
        if (c == ' ' || c == ',' || c == ';')
            flush();
        else
            word += c;
    }
    flush();
    // Text made only of separators passes the first check but yields no word.
    if (out.empty()) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    return true;
}

void fn_v_ParseStringToMultipleSubStr(const std::string& sText, std::vector<std::string>& out) {
    out.clear();
    const size_t n = sText.size();
    size_t cut = 0, i = 0;
    auto append = [&](size_t from, size_t to) {
        if (to > from) out.emplace_back(sText, from, to - from);
    };
    // cut marks where the pending piece starts. For ab "c d",e the pieces are ab, c d and e; the
    // empty stretches beside the quotes are dropped by append.
    while (i < n) {
        const char c = sText[i];
        if (IsSeparator(c)) {
            append(cut, i);
            while (i < n && sText[i] == c) ++i;
            cut = i;
        } else if (c == '"') {
            append(cut, i);
            size_t close = sText.find('"', i + 1);
            // Without a closing quote the piece runs to the end of the text.
            if (close == std::string::npos) close = n;
            append(i + 1, close);
            i = close < n ? close + 1 : n;
            cut = i;
        } else {
            ++i;
        }
    }
    append(cut, n);
}

// The quoted form can be split again by fn_v_ParseStringToMultipleSubStr, provided that no element
// is empty or holds a '"'.
void fn_v_ComposeMultiSubStrToSingleString(const std::vector<std::string>& vec, std::string& out, bool bQuote) {
    out.clear();
    for (size_t k = 0; k < vec.size(); ++k) {
        if (k) out += ' ';
        if (bQuote) out += '"';
        out += vec[k];
        if (bQuote) out += '"';
    }
}

// 'b' gives 98 - 97 + 10 = 11. Since '0' and invalid characters both give 0, callers that care
// must check the digit first.
char fn_ch_hextoi(char c) {
    if (c >= '0' && c <= '9') return static_cast<char>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<char>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<char>(c - 'A' + 10);
    return 0;
}
