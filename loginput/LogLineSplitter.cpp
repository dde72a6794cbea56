#include "loginput/LogLineSplitter.h"

#include <cstring>

#include "loginput/LogValueParser.h"

namespace {

inline bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Outcome of reading one column: the position after it, and whether it ended
// the line (then the position is where the CR/LF run to skip begins).
struct SColumnEnd {
    char* p;
    bool bLineEnd;
};

// A run of bytes above 0x20 after any spaces (W3C rules).
inline SColumnEnd PlainColumn(char* p, ELogFileFieldType eType, ELogDateFormat eOrder, CKField& rField) {
    while (*p == ' ') ++p;
    char* pStart = p;
    while (static_cast<unsigned char>(*p) > 0x20) ++p;
    char c = *p;
    *p = 0;
    fn_v_SetItemValue(rField, eType, pStart, eOrder);
    if (IsLineEnd(c)) return {p + 1, true};
    ++p;
    return {p, IsLineEnd(*p)};
}

// Skips the one separator byte behind a closer unless the line ends there.
inline SColumnEnd AfterCloser(char* p) {
    if (*p == '\n') return {p, true};
    return {p + 1, false};
}

// The first unescaped '"' in [p, pEnd) (a quote preceded by an odd run of
// backslashes is escaped, as Apache writes them), or pEnd.
inline char* FindClosingQuote(char* p, char* pEnd) {
    char* pStart = p;
    for (;;) {
        char* q = static_cast<char*>(std::memchr(p, '"', static_cast<size_t>(pEnd - p)));
        if (!q) return pEnd;
        char* b = q;
        while (b > pStart && b[-1] == '\\') --b;
        if (((q - b) & 1) == 0) return q;
        p = q + 1;
    }
}

// The first '\' followed by '"' in [p, pEnd), or pEnd.
inline char* FindBackslashQuote(char* p, char* pEnd) {
    char* pStart = p;
    for (;;) {
        char* q = static_cast<char*>(std::memchr(p, '"', static_cast<size_t>(pEnd - p)));
        if (!q) return pEnd;
        if (q > pStart && q[-1] == '\\') return q - 1;
        p = q + 1;
    }
}

// Quoted columns of the NCSA and comma families; false when p opens none.
// pLineEnd is the line's LF.
inline bool QuotedColumn(char* p, char* pLineEnd, SColumnEnd& rEnd, ELogFileFieldType eType, ELogDateFormat eOrder,
                         CKField& rField) {
    char c = *p;
    char* pStart;
    char* q;
    size_t nCloser;  // bytes of the closer
    if (c == '"') {
        pStart = p + 1;
        q = FindClosingQuote(pStart, pLineEnd);
        nCloser = 1;
    } else if (c == '[') {
        pStart = p + 1;
        q = static_cast<char*>(std::memchr(pStart, ']', static_cast<size_t>(pLineEnd - pStart)));
        if (!q) q = pLineEnd;
        nCloser = 1;
    } else if (c == '\\' && p[1] == '"') {
        pStart = p + 2;
        q = pStart <= pLineEnd ? FindBackslashQuote(pStart, pLineEnd) : pLineEnd;
        nCloser = 2;
    } else {
        return false;
    }
    if (q >= pLineEnd) {
        // No closer before the LF: the column runs to the LF and ends the line.
        *pLineEnd = 0;
        fn_v_SetItemValue(rField, eType, pStart, eOrder);
        rEnd = {pLineEnd + 1, true};
        return true;
    }
    *q = 0;
    fn_v_SetItemValue(rField, eType, pStart, eOrder);
    rEnd = AfterCloser(q + nCloser);
    return true;
}

// The first bytes of the quoted column forms.
inline bool MayOpenQuote(char c) { return c == '"' || c == '[' || c == '\\'; }

inline bool IsCommaSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

inline SColumnEnd CommaColumn(char* p, ELogFileFieldType eType, ELogDateFormat eOrder, CKField& rField) {
    while (IsCommaSeparator(*p)) ++p;
    char* pStart = p;
    while (!IsCommaSeparator(*p) && !IsLineEnd(*p)) ++p;
    char c = *p;
    *p = 0;
    fn_v_SetItemValue(rField, eType, pStart, eOrder);
    if (IsLineEnd(c)) return {p + 1, true};
    ++p;
    return {p, IsLineEnd(*p)};
}

}  // namespace

ESplitFamily fn_e_GetSplitFamily(ELogFileFormat eFormat) {
    switch (eFormat) {
        case emLFFW3C: return emSFW3C;
        case emLFFApache:
        case emLFFNCSACommon:
        case emLFFNCSACombined:
        case emLFFCustom: return emSFNCSA;
        default: return emSFComma;
    }
}

char* fn_pch_SplitLogLine(char* p, char* pLineEnd, ESplitFamily eFamily, const ELogFileFieldType* pLayout,
                          size_t nLayout, ELogDateFormat eOrder, CKField& rField) {
    for (size_t j = 0; j < nLayout; ++j) {
        SColumnEnd end;
        switch (eFamily) {
            case emSFW3C: end = PlainColumn(p, pLayout[j], eOrder, rField); break;
            case emSFNCSA:
                if (!MayOpenQuote(*p) || !QuotedColumn(p, pLineEnd, end, pLayout[j], eOrder, rField))
                    end = PlainColumn(p, pLayout[j], eOrder, rField);
                break;
            default:
                if (!MayOpenQuote(*p) || !QuotedColumn(p, pLineEnd, end, pLayout[j], eOrder, rField))
                    end = CommaColumn(p, pLayout[j], eOrder, rField);
                break;
        }
        p = end.p;
        if (end.bLineEnd) return p;
    }
    // The layout ran out first: the rest of the line is not read.
    return pLineEnd;
}
