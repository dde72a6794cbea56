/*
 * Matches names against wildcard patterns and cuts a typed search text into such patterns. The
 * matcher walks pattern and name with one index each, and neither index moves back: after a '*'
 * the next literal run is searched for and taken where it is first found. Search text is prepared
 * in order: normalizing turns slashes into backslashes, which cutting off the folder relies on,
 * and splitting then works on what is left.
 */
#include "base/FileNamePattern.h"

#include <cstring>

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "base/kstring.h"

namespace {
constexpr const char* kUnit = "FileNameSearchParser";
}  // namespace

const char gs_acSeperator[3] = {' ', ',', ';'};

namespace {

// ASCII-only lower-casing: matching must not depend on the process locale,
// which the character-set conversions switch at run time.
inline unsigned char Fold(unsigned char c, bool bCaseSensitive) {
    if (!bCaseSensitive && c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + ('a' - 'A'));
    return c;
}

// The pattern as matched: with the contains flag it reads as "*" + text + "*"
// without building that text.
struct Pattern {
    const char* p;
    size_t n;
    bool bContains;

    // With the flag set and the text "ab", n is 2 and Len() is 4: indexes 0 and 3 read as '*', 1
    // and 2 as p[0] and p[1].
    size_t Len() const { return bContains ? n + 2 : n; }
    char At(size_t i) const {
        if (!bContains) return p[i];
        return (i == 0 || i == n + 1) ? '*' : p[i - 1];
    }
};

bool IsSeparator(char c) { return c == gs_acSeperator[0] || c == gs_acSeperator[1] || c == gs_acSeperator[2]; }

// First position at or after j where P[iRun, iRun + nRun) occurs in S, or
// nS when there is none.
size_t FindRun(const Pattern& P, size_t iRun, size_t nRun, const char* S, size_t j, size_t nS, bool bCaseSensitive) {
    // The caller keeps j at or below nS, so the subtraction cannot wrap; getting past this test
    // keeps nS - nRun from wrapping too.
    if (nRun > nS - j) return nS;
    const size_t last = nS - nRun;
    const unsigned char first = Fold(static_cast<unsigned char>(P.At(iRun)), bCaseSensitive);
    for (size_t k = j; k <= last; ++k) {
        if (Fold(static_cast<unsigned char>(S[k]), bCaseSensitive) != first) continue;
        size_t m = 1;
        while (m < nRun && Fold(static_cast<unsigned char>(S[k + m]), bCaseSensitive) ==
                               Fold(static_cast<unsigned char>(P.At(iRun + m)), bCaseSensitive))
            ++m;
        if (m == nRun) return k;
    }
    return nS;
}

}  // namespace

bool fn_b_MatchFileNamePattern(const char* pPattern, size_t nPatternLen, const char* pcszName, bool bCaseSensitive,
                               bool bContains) {
    const Pattern P{pPattern ? pPattern : "", pPattern ? nPatternLen : 0, bContains};
    const char* S = pcszName ? pcszName : "";
    const size_t nP = P.Len();
    const size_t nS = strlen(S);
    if (nP == 0) return nS == 0;

    size_t i = 0, j = 0;
    while (i < nP) {
        // With the name used up, only '*' can still match: "a*" accepts "a", "a?" does not.
        if (j == nS) {
            for (; i < nP; ++i)
                if (P.At(i) != '*') return false;
            return true;
        }
        const char c = P.At(i);
        if (c == '*') {
            // Pass over the wildcards; each '?' takes one character.
            while (i < nP && (P.At(i) == '*' || P.At(i) == '?')) {
                if (P.At(i) == '?') {
                    // A '*' has taken nothing yet at this point, so a '?' in the same group tests
                    // the very next character: "*?" refuses ".a".
                    if (j == nS || S[j] == '.') return false;
                    ++j;
                }
                ++i;
            }
            if (i == nP) return true;
            size_t iEnd = i;
            while (iEnd < nP && P.At(iEnd) != '*' && P.At(iEnd) != '?') ++iEnd;
            const size_t k = FindRun(P, i, iEnd - i, S, j, nS, bCaseSensitive);
            // The run has at least one character, so a real hit lies below nS and cannot be
            // mistaken for "none".
            if (k == nS) return false;
            j = k + (iEnd - i);
            i = iEnd;
        } else if (c == '?') {
            if (S[j] == '.') return false;
            ++i;
            ++j;
        } else {
            if (Fold(static_cast<unsigned char>(c), bCaseSensitive) !=
                Fold(static_cast<unsigned char>(S[j]), bCaseSensitive))
                return false;
            ++i;
            ++j;
        }
    }
    // For "*.log" and "x.log.log" the run is found at 1, j becomes 5 and the name has 9
    // characters, so the result is false.
    return j == nS;
}

void fn_v_NormalizeFileNameSearchText(std::string& sText) {
    sText = trim(sText);
    for (char& c : sText)
        if (c == '/') c = '\\';
}

void fn_v_CutFileNameSearchDir(std::string& sText, std::string& sDir) {
    sDir.clear();
    const size_t pos = sText.rfind('\\');
    if (pos == std::string::npos) return;
    // Copied before the erase, which destroys the folder part: "a\b\*.log" gives the folder "a\b"
    // and the text "*.log".
    sDir = sText.substr(0, pos);
    sText.erase(0, pos + 1);
}

void fn_v_SplitFileNamePatterns(const std::string& sText, std::vector<std::string>& out) {
    const size_t n = sText.size();
    size_t start = 0;  // start of the pending piece
    size_t i = 0;
    auto flush = [&](size_t end) {
        if (end > start) out.emplace_back(sText, start, end - start);
    };
    while (i < n) {
        const char c = sText[i];
        // Only repeats of the same separator are skipped here; a different one next to it comes
        // round again with an empty pending piece, which flush drops.
        if (IsSeparator(c)) {
            flush(i);
            ++i;
            while (i < n && sText[i] == c) ++i;
            start = i;
        } else if (c == '"') {
            // A quote also ends the piece before it, so a"b c"d gives a, then b c, then d.
            flush(i);
            if (i + 1 == n) return;
            const size_t open = i + 1;
            const size_t close = sText.find('"', open);
            if (close == std::string::npos) {
                KVSA_DEBUG_ERROR_MSG("no closing quote in search text");
                out.emplace_back(sText, open, n - open);
                return;
            }
            if (close > open) out.emplace_back(sText, open, close - open);
            i = close + 1;
            start = i;
        } else {
            ++i;
        }
    }
    flush(n);
}
