/*
 * Compiles a column layout into one operation per column, then runs that list over a log line,
 * cutting it and storing its values together. mfn_v_Build makes the choices once;
 * fn_pch_SplitLogLineOnePass picks a scanner and hands the line to the W3C or NCSA splitter, whose
 * columns go through SetValue. Cutting writes zero bytes into the line, and text values are
 * pointers into it, so the buffer must be writable and outlive the record's use of them. An LF has
 * to lie before pLimit.
 */
#include "loginput/LogLineProgram.h"

#include <algorithm>
#include <cstring>

#include "loginput/ColumnScan.h"

namespace {

inline bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

constexpr uint32_t Bit(ELogFileFieldType e) { return 1u << e; }

// The conversion of fn_v_SetItemValue with the kind decided at build time
// and the day caches in use.
inline void SetValue(SLogLineProgram::SColumn col, char* psz, ELogDateFormat eOrder, SLogSplitState& st, CKField& r) {
    // A skipped column carries slot 0, which is a real slot, so it must leave before the slot is
    // used.
    if (col.op == SLogLineProgram::emOpSkip) return;
    // An empty column or a lone "-" leaves the slot as the record had it.
    if (!psz[0] || (psz[0] == '-' && !psz[1])) return;
    UKFieldValue& v = r.m_aValue[col.slot];
    switch (col.op) {
        case SLogLineProgram::emOpText: v.m_pch = psz; break;
        case SLogLineProgram::emOpRequestLine:
            v.m_pch = psz;
            fn_v_ParseRequestLine(psz, r);
            break;
        case SLogLineProgram::emOpRequestURL:
            v.m_pch = psz;
            fn_v_ParseRequestURL(psz, r);
            break;
        case SLogLineProgram::emOpInteger: v.m_i64 = fn_i64_ParseInteger(psz); break;
        case SLogLineProgram::emOpTimeOfDay: v.m_i64 = fn_i64_ParseTimeOfDay(psz); break;
        case SLogLineProgram::emOpDate: v.m_i64 = fn_i64_ParseDate(psz, eOrder, st.m_Date); break;
        case SLogLineProgram::emOpCLFTime: v.m_i64 = fn_i64_ParseCLFTime(psz, eOrder, st.m_CLFDay); break;
        default: break;
    }
}

// A run of bytes above 0x20 after any spaces; sets bEnd when it ended the
// line. Returns the position after the column.
template <class Scan>
inline char* PlainColumn(char* p, const char* pLimit, SLogLineProgram::SColumn col, ELogDateFormat eOrder,
                         SLogSplitState& st, CKField& r, bool& bEnd) {
    while (*p == ' ') ++p;
    char* pStart = p;
    p = Scan::ToControl(p, pLimit);
    // The byte is saved before the zero goes over it, since it tells whether the line ended here.
    char c = *p;
    *p = 0;
    SetValue(col, pStart, eOrder, st, r);
    if (IsLineEnd(c)) {
        bEnd = true;
        // The line end is now 0, so the position behind it is returned: the LF when a CR LF was
        // cut at its CR, or the start of the next line after an LF.
        return p + 1;
    }
    ++p;
    // A separator right before the line end closes the line too; p then stays on the line end,
    // which is not overwritten.
    bEnd = IsLineEnd(*p);
    return p;
}

template <class Scan>
char* SplitW3C(char* p, const char* pLimit, const SLogLineProgram& prog, SLogSplitState& st, CKField& r) {
    bool bEnd = false;
    for (SLogLineProgram::SColumn col : prog.m_aColumns) {
        p = PlainColumn<Scan>(p, pLimit, col, prog.m_eOrder, st, r, bEnd);
        if (bEnd) return p;
    }
    // The columns are used up but the line goes on; the rest is passed over up to its LF.
    return static_cast<char*>(std::memchr(p, '\n', static_cast<size_t>(pLimit - p)));
}

// The closing '"' of a quoted column (one not escaped by an odd run of
// backslashes), or the line's LF when none comes first.
template <class Scan>
inline char* ClosingQuote(char* pStart, const char* pLimit) {
    char* q = pStart;
    for (;;) {
        q = Scan::ToEither(q, pLimit, '"', '\n');
        if (*q == '\n') return q;
        // b walks back over the backslashes in front of the quote, but not out of the column. One
        // backslash, as in \", is odd and the search goes on; two, as in \\", are even and the
        // quote closes.
        char* b = q;
        while (b > pStart && b[-1] == '\\') --b;
        if (((q - b) & 1) == 0) return q;
        ++q;
    }
}

// The '\' of the first '\"' at or after pStart, or the line's LF.
template <class Scan>
inline char* BackslashQuote(char* pStart, const char* pLimit) {
    char* q = pStart;
    for (;;) {
        q = Scan::ToEither(q, pLimit, '"', '\n');
        if (*q == '\n') return q;
        // The position of the backslash is returned, so the caller's zero cuts it off the value
        // along with the quote.
        if (q > pStart && q[-1] == '\\') return q - 1;
        ++q;
    }
}

template <class Scan>
char* SplitNCSA(char* p, const char* pLimit, const SLogLineProgram& prog, SLogSplitState& st, CKField& r) {
    const ELogDateFormat eOrder = prog.m_eOrder;
    for (SLogLineProgram::SColumn col : prog.m_aColumns) {
        char c = *p;
        char* pStart;
        char* q;
        size_t nCloser;
        if (c == '"') {
            pStart = p + 1;
            q = ClosingQuote<Scan>(pStart, pLimit);
            nCloser = 1;
        } else if (c == '[') {
            pStart = p + 1;
            q = Scan::ToEither(pStart, pLimit, ']', '\n');
            nCloser = 1;
        } else if (c == '\\' && p[1] == '"') {
            pStart = p + 2;
            q = BackslashQuote<Scan>(pStart, pLimit);
            nCloser = 2;
        } else {
            bool bEnd = false;
            p = PlainColumn<Scan>(p, pLimit, col, eOrder, st, r, bEnd);
            if (bEnd) return p;
            continue;
        }
        if (*q == '\n') {
            // No closer before the LF: the column runs to the LF and ends the line.
            *q = 0;
            SetValue(col, pStart, eOrder, st, r);
            return q + 1;
        }
        *q = 0;
        SetValue(col, pStart, eOrder, st, r);
        p = q + nCloser;
        if (*p == '\n') return p;
        // The byte behind the closer is passed over unread. If it is the CR of a CR LF, p now
        // stands on the LF, where the next column comes out empty or the memchr below stops.
        ++p;
    }
    return static_cast<char*>(std::memchr(p, '\n', static_cast<size_t>(pLimit - p)));
}

template <class Scan>
char* SplitWith(char* p, const char* pLimit, const SLogLineProgram& prog, SLogSplitState& st, CKField& r) {
    // The entry function sends other families elsewhere, so what is not W3C here is NCSA.
    if (prog.m_eFamily == emSFW3C) return SplitW3C<Scan>(p, pLimit, prog, st, r);
    return SplitNCSA<Scan>(p, pLimit, prog, st, r);
}

}  // namespace

void SLogLineProgram::mfn_v_Build(const ELogFileFieldType* pLayout, size_t nLayout, ESplitFamily eFamily,
                                  ELogDateFormat eOrder) {
    // The copy serves mfn_b_Matches and the general splitter, which takes the layout and not the
    // operations.
    m_aLayout.assign(pLayout, pLayout + nLayout);
    m_eFamily = eFamily;
    m_eOrder = eOrder;
    m_aColumns.clear();
    m_dwSlotMask = Bit(emLFFTLoadBalanceServerName);
    for (size_t j = 0; j < nLayout; ++j) {
        ELogFileFieldType e = pLayout[j];
        SColumn col{emOpSkip, 0};
        // The cast turns -1 into a huge number, so one test keeps both negative and too large
        // values away from the shift and g_aVarType. Such a column is still pushed, as a skip,
        // because the splitters count columns by position.
        if (static_cast<unsigned>(e) < static_cast<unsigned>(kLogFieldSlotCount)) {
            col.slot = static_cast<uint8_t>(e);
            m_dwSlotMask |= Bit(e);
            switch (g_aVarType[e]) {
                case emVTInteger: col.op = emOpInteger; break;
                case emVTTimeOfDay: col.op = emOpTimeOfDay; break;
                case emVTDate: col.op = emOpDate; break;
                case emVTCLFTime: col.op = emOpCLFTime; break;
                default: col.op = emOpText; break;
            }
            // This field and the request URL replace the operation found from their type, and the
            // slots their parsing can fill join the mask.
            if (e == emLFFTFirstLineofRequest) {
                col.op = emOpRequestLine;
                m_dwSlotMask |=
                    Bit(emLFFTMethod) | Bit(emLFFTFileName) | Bit(emLFFTQueryString) | Bit(emLFFTRequestProtocol);
            } else if (e == emLFFTRequestURL) {
                col.op = emOpRequestURL;
                m_dwSlotMask |= Bit(emLFFTFileName) | Bit(emLFFTQueryString);
            } else if (e == emLFFTDate) {
                m_dwSlotMask |= Bit(emLFFTCLFTime);  // the combination adds date and time
            } else if (e == emLFFTSCBytes || e == emLFFTCSBytes) {
                m_dwSlotMask |= Bit(emLFFTBytes);  // the combination sums them
            }
        }
        m_aColumns.push_back(col);
    }
}

bool SLogLineProgram::mfn_b_Matches(const CLogFieldLayout& layout, ESplitFamily eFamily, ELogDateFormat eOrder) const {
    // The sizes are compared before std::equal, which reads as many elements from m_aLayout as
    // layout holds.
    return eFamily == m_eFamily && eOrder == m_eOrder && layout.size() == m_aLayout.size() &&
           std::equal(layout.begin(), layout.end(), m_aLayout.begin());
}

char* fn_pch_SplitLogLineOnePass(char* p, const char* pLimit, const SLogLineProgram& prog, SLogSplitState& st,
                                 CKField& r) {
    if (prog.m_eFamily != emSFW3C && prog.m_eFamily != emSFNCSA) {
        // The comma family: the general splitter over the line found first.
        char* pLineEnd = static_cast<char*>(std::memchr(p, '\n', static_cast<size_t>(pLimit - p)));
        return fn_pch_SplitLogLine(p, pLineEnd, prog.m_eFamily, prog.m_aLayout.data(), prog.m_aLayout.size(),
                                   prog.m_eOrder, r);
    }
    // The switch turns the scanner into a template argument, so the column loops need no further
    // test for it.
    switch (fn_e_GetColumnScanPath()) {
#ifdef KVSA_HAVE_SSE2
        case emCSPAVX2: return SplitWith<SAVX2Scan>(p, pLimit, prog, st, r);
        case emCSPSSE2: return SplitWith<SSSE2Scan>(p, pLimit, prog, st, r);
#endif
        default: return SplitWith<SScalarScan>(p, pLimit, prog, st, r);
    }
}
