// Format detection, layouts, date-order detection and in-place line splitting
// over arbitrary file heads: each input is split under every format, the way
// the log file reader splits its buffer (data followed by an LF and a NUL),
// by the general splitter and by the one-pass splitter on every column-scan
// path, which must agree on records, cuts and line ends. The first line is
// also cut for error lines (fn_s_FirstDataLine).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "loginput/ColumnScan.h"
#include "loginput/LogFileOutcome.h"
#include "loginput/LogFormatDetector.h"
#include "loginput/LogLineProgram.h"
#include "loginput/LogLineSplitter.h"
#include "loginput/LogValueParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    const char* pData = reinterpret_cast<const char*>(data);
    int n = static_cast<int>(size);

    ELogFileFormat eDetected = emLFFUnknown;
    fn_b_CheckLogFileFormat(pData, n, eDetected);
    // The first line as error lines show it: at most 80 characters (of up
    // to 4 bytes) and "...", no control byte.
    const std::string sShown = fn_s_FirstDataLine(std::string(pData, size));
    if (sShown.size() > 80 * 4 + 3) __builtin_trap();
    for (char c : sShown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) __builtin_trap();
    std::vector<std::string> aTokens;
    fn_b_ParseOneLine(pData, aTokens, n);
    for (const std::string& t : aTokens) {
        ELogDateFormat e = emLDFUnknown;
        fn_b_CheckLogFileDateFormatFromDateStr(t.c_str(), e);
    }
    // The first line also serves as a custom format string.
    const char* pNl = static_cast<const char*>(std::memchr(pData, '\n', size));
    std::string sCustom(pData, pNl ? static_cast<size_t>(pNl - pData) : size);

    for (int f = emLFFApache; f <= emLFFCustom; ++f) {
        ELogFileFormat eFormat = static_cast<ELogFileFormat>(f);
        CLogFieldLayout layout;
        if (!fn_b_BuildFieldArray(eFormat, pData, n, sCustom, layout)) continue;
        ELogDateFormat eOrder = emLDFUnknown;
        if (!fn_b_CheckLogFileDateFormat(pData, n, layout, eOrder)) eOrder = emLDFMDY;

        std::vector<char> buf(pData, pData + size);
        buf.push_back('\n');
        buf.push_back('\0');
        ESplitFamily eFamily = fn_e_GetSplitFamily(eFormat);
        SLogLineProgram prog;
        prog.mfn_v_Build(layout.data(), layout.size(), eFamily, eOrder);
        for (int iPath = emCSPScalar; iPath <= fn_e_GetBestColumnScanPath(); ++iPath) {
            fn_e_SetColumnScanPath(static_cast<EColumnScanPath>(iPath));
            std::vector<char> ref = buf, one = buf;
            SLogSplitState state;
            char* p = ref.data();
            char* pDataEnd = ref.data() + size;
            CKField recOne;
            fn_v_ResetValue(&recOne);
            while (p < pDataEnd) {
                size_t nAt = static_cast<size_t>(p - ref.data());
                char* pLineEnd = static_cast<char*>(std::memchr(p, '\n', static_cast<size_t>(pDataEnd - p) + 1));
                CKField rec;
                fn_v_ResetValue(&rec);
                p = fn_pch_SplitLogLine(p, pLineEnd, eFamily, layout.data(), layout.size(), eOrder, rec);
                fn_v_ClearSlots(recOne, prog.m_dwSlotMask);
                char* q = fn_pch_SplitLogLineOnePass(one.data() + nAt, one.data() + one.size(), prog, state, recOne);
                if (q - one.data() != p - ref.data()) __builtin_trap();
                for (int i = 0; i < kLogFieldSlotCount; ++i) {
                    bool bText = g_aVarType[i] == emVTString;
                    int64_t a = bText ? (rec.m_aValue[i].m_pch ? rec.m_aValue[i].m_pch - ref.data() : -1)
                                      : rec.m_aValue[i].m_i64;
                    int64_t b = bText ? (recOne.m_aValue[i].m_pch ? recOne.m_aValue[i].m_pch - one.data() : -1)
                                      : recOne.m_aValue[i].m_i64;
                    if (a != b) __builtin_trap();
                }
                fn_v_CombineValue(&rec);
                if (p > pLineEnd + 1) __builtin_trap();
                while (p < pDataEnd && (*p == '\n' || *p == '\r' || *p == 0)) ++p;
            }
            if (ref != one) __builtin_trap();
        }
    }
    return 0;
}
