// The reader's per-line path: a layout compiled once into what each column's
// text becomes, and a splitter that reads a line in one pass (no separate
// search for its end). It cuts and converts exactly as fn_pch_SplitLogLine
// (LogLineSplitter.h), which stays the general splitter for the comma family
// and the reference the tests compare against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "loginput/LogField.h"
#include "loginput/LogFormatDetector.h"
#include "loginput/LogLineSplitter.h"
#include "loginput/LogValueParser.h"

class SLogLineProgram {
public:
    enum EOp : uint8_t {
        emOpSkip,  // a column whose value is not kept
        emOpText,
        emOpRequestLine,  // text, cut into method, file name, query, protocol
        emOpRequestURL,  // text, cut into file name and query
        emOpInteger,
        emOpTimeOfDay,
        emOpDate,
        emOpCLFTime,
    };
    struct SColumn {
        uint8_t op;
        uint8_t slot;
    };

    // A program that splits nothing and whose slot mask is every slot, so
    // that the first clear clears the whole record.
    SLogLineProgram() = default;
    void mfn_v_Build(const ELogFileFieldType* pLayout, size_t nLayout, ESplitFamily eFamily, ELogDateFormat eOrder);
    // True when built for this layout, family and order.
    bool mfn_b_Matches(const CLogFieldLayout& layout, ESplitFamily eFamily, ELogDateFormat eOrder) const;

    std::vector<SColumn> m_aColumns;
    CLogFieldLayout m_aLayout;  // the layout it was built from (the general splitter's input)
    ESplitFamily m_eFamily = emSFComma;
    ELogDateFormat m_eOrder = emLDFUnknown;
    // Bit i set: a line can write slot i, directly or as a derived value
    // (request parts, the CLF time from a date, total bytes), or the merge
    // stamps it (the source name). Clearing these bits alone resets a record
    // that this program filled last.
    uint32_t m_dwSlotMask = (1u << kLogFieldSlotCount) - 1;
};

// What the splitter keeps from line to line: the day caches of the time
// columns.
struct SLogSplitState {
    SLogDayCache m_CLFDay;
    SLogDayCache m_Date;
};

// Zeroes the slots whose bit is set in dwMask.
inline void fn_v_ClearSlots(CKField& rField, uint32_t dwMask) {
    while (dwMask) {
        rField.m_aValue[__builtin_ctz(dwMask)].m_i64 = 0;
        dwMask &= dwMask - 1;
    }
}

// Zeroes all 31 slots (not the prepared values) in 16-byte stores. For a
// record whose slots outside a program's mask are zero (as the reader's
// are: it resets the record whenever its program changes, and no line
// writes outside the mask) this is fn_v_ClearSlots with that mask, without
// a loop over its bits.
inline void fn_v_ClearAllSlots(CKField& rField) {
#if defined(__SSE2__)
    static_assert(sizeof(rField.m_aValue) == 15 * 16 + 8);
    auto* p = reinterpret_cast<__m128i*>(rField.m_aValue);
    const __m128i z = _mm_setzero_si128();
    for (int i = 0; i < 15; ++i) _mm_storeu_si128(p + i, z);
    rField.m_aValue[kLogFieldSlotCount - 1].m_i64 = 0;
#else
    for (UKFieldValue& v : rField.m_aValue) v.m_i64 = 0;
#endif
}

// Splits the line at pLine into rField (whose slots of the program's mask the
// caller has cleared) with the column-scan path in force. pLimit is the end
// of the readable memory behind the line; an LF must lie before it (the
// reader's buffer ends with one), and the scan never passes that LF. Returns
// the same position as fn_pch_SplitLogLine: where the next line starts once
// the run of CR and LF bytes there is skipped.
char* fn_pch_SplitLogLineOnePass(char* pLine, const char* pLimit, const SLogLineProgram& prog, SLogSplitState& state,
                                 CKField& rField);
