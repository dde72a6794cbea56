/*
 * Collects the categories, series and values of one chart and turns them into two files and an
 * embedding in the report page. The setters only fill members; mfn_b_GenerateChart then builds the
 * XML once from that state, writes it as the chart file, writes the same XML again wrapped in a
 * script, stores the chart size on the report node and lets the frame writer embed the chart. The
 * category count has to be set before names and values, because the index checks and the length of
 * a series' values depend on it. Texts from the data are made well-formed UTF-8 and escaped before
 * they enter the XML, and the script escapes the finished XML once more for JavaScript.
 */
#include "report/FlashChartGenerator.h"

#include <array>
#include <cstring>

#include "app/EventLogManager.h"
#include "base/HtmlEscape.h"
#include "base/ErrnoText.h"
#include "base/KFile.h"
#include "base/KSize.h"
#include "base/Utf8Text.h"
#include "report/NumberText.h"
#include "report/PageFileOpen.h"
#include "report/ReportFrameWriter.h"
#include "report/ReportOption.h"

namespace {

constexpr const char* kUnit = "FlashChartGenerator";

// Appends each piece in turn: texts as they are, ints in decimal.
void Append(std::string&) {}
// Both overloads are declared ahead because the const char* overload below calls them from its
// body. The arguments bring in only namespace std for the later lookup, so overloads defined
// further down in this namespace would not be found.
template <class... Rest>
void Append(std::string& out, int n, const Rest&... rest);
template <class... Rest>
void Append(std::string& out, const std::string& s, const Rest&... rest);
template <class... Rest>
void Append(std::string& out, const char* pcsz, const Rest&... rest) {
    out += pcsz;
    Append(out, rest...);
}
template <class... Rest>
void Append(std::string& out, const std::string& s, const Rest&... rest) {
    out += s;
    Append(out, rest...);
}
template <class... Rest>
void Append(std::string& out, int n, const Rest&... rest) {
    fn_v_AppendDec(out, n);
    Append(out, rest...);
}

// Well-formed UTF-8 throughout: anything less would make the chart file
// unreadable XML.
bool IsWellFormedUTF8(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    for (size_t i = 0; i < s.size();) {
        // A length of 0 marks a byte that starts no well-formed sequence. Any other length is at
        // least 1, so the loop advances, and an empty text counts as well-formed.
        const size_t len = fn_n_UTF8SequenceLength(p + i, s.size() - i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// The text as the inside of a double-quoted JavaScript string of ASCII
// only: printable ASCII stays, except the backslash, the double quote and
// '<' (so no "</script" can appear), and every other character becomes a
// \uXXXX escape (two for characters above U+FFFF); a byte that is not part
// of well-formed UTF-8 becomes U+FFFD.
void AppendJsAsciiString(std::string& out, const std::string& s) {
    // The characters that stay as they are.
    static constexpr auto kPlain = [] {
        // Entries not set here stay false, so control characters, 0x7F and all bytes from 0x80 up
        // take the escape path.
        std::array<bool, 256> a{};
        for (unsigned c = 0x20; c < 0x7F; ++c) a[c] = c != '\\' && c != '"' && c != '<';
        return a;
    }();
    static constexpr char kHex[] = "0123456789abcdef";
    // The text goes out through a buffer on the stack, flushed onto out when
    // the next piece might not fit.
    char buf[4096];
    // Bytes of buf in use. Each piece is checked against the remaining space before it is copied,
    // so this never exceeds the buffer size.
    size_t nBuf = 0;
    auto appendUnit = [&buf, &nBuf](unsigned u) {
        char* q = buf + nBuf;
        q[0] = '\\';
        q[1] = 'u';
        q[2] = kHex[(u >> 12) & 0xF];
        q[3] = kHex[(u >> 8) & 0xF];
        q[4] = kHex[(u >> 4) & 0xF];
        q[5] = kHex[u & 0xF];
        nBuf += 6;
    };
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        // A run of characters that stay as they are.
        size_t j = i;
        while (j < n && kPlain[p[j]]) ++j;
        if (j > i) {
            if (nBuf + (j - i) > sizeof buf) {
                out.append(buf, nBuf);
                nBuf = 0;
            }
            // A run longer than the whole buffer goes straight to out. The check above has then
            // already flushed the buffer, so the order of the output is kept.
            if (j - i > sizeof buf) {
                out.append(s, i, j - i);
            } else {
                std::memcpy(buf + nBuf, p + i, j - i);
                nBuf += j - i;
            }
            i = j;
            if (i == n) break;
        }
        // One character as one or two escapes.
        if (nBuf + 12 > sizeof buf) {
            // Room for 12 bytes is needed because one character takes at most two escapes of 6
            // bytes each.
            out.append(buf, nBuf);
            nBuf = 0;
        }
        const unsigned c = p[i];
        size_t len = 1;
        unsigned cp = c;
        if (c >= 0x80) {
            len = fn_n_UTF8SequenceLength(p + i, n - i);
            if (len == 0) {
                // Only the one bad byte is consumed; the byte after it is tried again as the start
                // of a character.
                cp = 0xFFFD;
                len = 1;
            } else {
                // The mask strips the length bits of the lead byte, then each following byte adds
                // 6 bits. For E2 82 AC the length is 3 and the mask 0x0F, giving 0x2, then 0x82,
                // then 0x20AC.
                cp = c & (0xFFu >> (len + 1));
                for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (p[i + k] & 0x3Fu);
            }
        }
        if (cp > 0xFFFF) {
            // Characters above U+FFFF become a UTF-16 surrogate pair. U+1F600 leaves 0xF600 after
            // the subtraction, which gives D83D and DE00.
            appendUnit(0xD800 + ((cp - 0x10000) >> 10));
            appendUnit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            appendUnit(cp);
        }
        i += len;
    }
    out.append(buf, nBuf);
}

// A data text as XML character data (also safe inside '...' attributes).
std::string XmlText(const std::string& s) { return fn_s_XmlEscape(CFlashChartGenerator::mfn_s_ProcesseString(s)); }

// Appends the chart_guide element. sFont and sUnit are inserted as they are, so the caller must
// have escaped them; cAxis, 'h' or 'v', completes the name of the suffix attribute.
void AppendGuide(std::string& out, int nDecimals, const std::string& sFont, const std::string& sUnit, char cAxis,
                 bool bSpaceBeforeEnd) {
    // The axis letter is passed as a string because a plain char would pick the int overload of
    // Append and come out as its code, 104 for 'h'.
    const char sAxis[2] = {cAxis, '\0'};
    Append(out, "<chart_guide decimals='", nDecimals,
           "' radius='8' horizontal='true' text_h_alpha='80' text_v_alpha='80' "
           "vertical='true' color='FF0000' font='",
           sFont, "' size='14' bold='false' suffix_", sAxis, "=' ", sUnit,
           "' background_color='B2FFBC' line_color='FF0000' line_alpha='75' line_thickness='2'",
           bSpaceBeforeEnd ? " " : "", "/>\n");
}

}  // namespace

// The skip value for the category labels of a line chart: 0 up to 5 categories, 1 up to 9, 2 up to
// 39, then doubled each time the count reaches 40, 80, 160 and so on, with 128 as the ceiling. For
// 100 categories the limits 40 and 80 are passed and 160 is not, so the result is 8.
int fn_i_GetLineChartSkip(int nCategories) {
    if (nCategories <= 5) return 0;
    if (nCategories <= 9) return 1;
    int nSkip = 2;
    for (int nLimit = 40; nSkip < 128 && nCategories >= nLimit; nLimit *= 2) nSkip *= 2;
    return nSkip;
}

// Clearing the series makes every position handed out earlier by mfn_i_AddSeries invalid, so
// series have to be added anew for the next chart.
void CFlashChartGenerator::mfn_v_Reset() {
    CChartGenerator::mfn_v_Reset();
    m_bShowLegend = true;
    m_bShowXName = false;
    m_nType = emCTPie;
    m_nXCount = 0;
    m_sYUnitName.clear();
    m_sXName.clear();
    m_sYName.clear();
    m_sXmlFontName = "Verdana";
    m_Series.clear();
    m_aXCoordinateNames.clear();
    m_eCropMode = emHBCNCMNone;
}

// A negative count is taken as 0. Names at indexes that remain are kept and new ones start empty,
// while series that already have values keep their old length.
void CFlashChartGenerator::mfn_v_SetXCount(int nCount) {
    if (nCount < 0) nCount = 0;
    m_nXCount = nCount;
    m_aXCoordinateNames.resize(static_cast<size_t>(nCount));
}

// The new series holds no values until the first mfn_b_SetSeriesValue; if none follows, its row in
// the XML has a name and no numbers.
int CFlashChartGenerator::mfn_i_AddSeries(const std::string& sName) {
    m_Series.push_back(CFlashChartSeries{sName, {}});
    return static_cast<int>(m_Series.size()) - 1;
}

bool CFlashChartGenerator::mfn_b_SetXCoordinateName(int nIndex, const std::string& sName) {
    if (nIndex < 0 || nIndex >= m_nXCount) return false;
    m_aXCoordinateNames[static_cast<size_t>(nIndex)] = sName;
    return true;
}

bool CFlashChartGenerator::mfn_b_SetSeriesValue(int nSeries, int nIndex, double dValue) {
    if (nIndex < 0 || nIndex >= m_nXCount) return false;
    if (nSeries < 0 || static_cast<size_t>(nSeries) >= m_Series.size()) return false;
    std::vector<double>& values = m_Series[static_cast<size_t>(nSeries)].m_Values;
    // The first value set sizes the series to the current count and fills the rest with 0. With 3
    // categories, setting index 1 to 5 gives 0, 5, 0.
    if (values.empty()) values.assign(static_cast<size_t>(m_nXCount), 0.0);
    // The values keep the length of their first setting; a count raised
    // since then has no place for this index.
    if (static_cast<size_t>(nIndex) >= values.size()) return false;
    values[static_cast<size_t>(nIndex)] = dValue;
    return true;
}

// Well-formed UTF-8 is returned unchanged. One malformed byte anywhere makes every non-ASCII byte
// of the text a space, including those of intact characters, so the result is plain ASCII of the
// same byte length.
std::string CFlashChartGenerator::mfn_s_ProcesseString(const std::string& s) {
    if (IsWellFormedUTF8(s)) return s;
    std::string out(s);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) >= 128) c = ' ';
    }
    return out;
}

std::string CFlashChartGenerator::mfn_s_BuildChartXml() const {
    const int n = m_nXCount;
    int nType = m_nType;
    if (nType < emCTPie || nType > emCTBar) {
        KVSA_DEBUG_ERROR_HERE();
        nType = emCTLine;
    }
    // A line through a single category would have no second point to run to, so it is drawn as a
    // column.
    if (nType == emCTLine && n == 1) nType = emCTColumn;

    const std::string sFont = fn_s_XmlEscape(m_sXmlFontName);
    const std::string sUnit = XmlText(m_sYUnitName);

    std::string out;
    out.reserve(2048 + static_cast<size_t>(n) * (40 + 16 * m_Series.size()));
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<chart>\n";
    Append(out, "<axis_value font='", sFont, "' size='9' bold='false'/>\n");
    out += "<axis_ticks value_ticks='true' />\n";
    out += "<chart_grid_h alpha='10' thickness='1' type='solid' />\n";
    out += "<chart_grid_v alpha='10' thickness='1' type='solid' />\n";
    // A pie has its legend even when m_bShowLegend is false, and a bar chart has none even when it
    // is true; only column and line follow the setting.
    if (nType == emCTPie || (nType != emCTBar && m_bShowLegend))
        Append(out, "<legend font='", sFont, "' size='9' bold='false' alpha='50'/>\n");
    else
        out += "<legend layout='hide'/>\n";

    auto appendDraw = [&] {
        Append(out, "<draw><text font='", sFont, "' size='9' bold='false'>", sUnit, "</text></draw>\n");
    };
    auto appendCategoryAxis = [&] {
        Append(out, "<axis_category font='", sFont, "' size='9' bold='false' />\n");
    };
    switch (nType) {
        case emCTPie:
            AppendGuide(out, m_nDecimals, sFont, sUnit, 'h', true);
            Append(out, "<chart_label font='", sFont, "' size='11' bold='false' as_percentage='true' />\n");
            out += "<chart_type>3d pie</chart_type>\n";
            appendCategoryAxis();
            break;
        case emCTColumn:
            appendDraw();
            AppendGuide(out, m_nDecimals, sFont, sUnit, 'h', true);
            out += "<chart_type>column</chart_type>\n";
            appendCategoryAxis();
            break;
        case emCTBar:
            appendDraw();
            AppendGuide(out, m_nDecimals, sFont, sUnit, 'v', true);
            out += "<chart_type>bar</chart_type>\n";
            appendCategoryAxis();
            // The plot area grows by 20 per category: 10 categories give a height of 220, inside
            // the total of 280 that mfn_b_GenerateChart stores for the same count.
            Append(out, "<chart_rect x='200' y='20' width='300' height='", 20 * n + 20, "' />\n");
            break;
        default:  // line
            AppendGuide(out, m_nDecimals, sFont, sUnit, 'h', false);
            out += "<chart_type>line</chart_type>\n";
            out += "<chart_pref line_thickness='2' point_shape='none' fill_shape='false' />\n";
            Append(out, "<axis_category font='", sFont, "' size='9' bold='false' skip='", fn_i_GetLineChartSkip(n),
                   "' />\n");
            // From 21 categories on, the line chart gets a scroll bar. The unit text then shares
            // one draw element with the background rectangle behind that bar, so appendDraw is not
            // used.
            if (n <= 20) {
                appendDraw();
            } else {
                out += "<chart_rect y='50' width='500' height='275' />\n";
                out += "<draw>\n";
                out +=
                    "<rect layer='background' x='88' y='354' width='504' height='22' fill_alpha='10' "
                    "line_alpha='40' line_thickness='1' />\n";
                Append(out, "<text font='", sFont, "' size='9' bold='false'>", sUnit, "</text>\n");
                out += "</draw>\n";
                out +=
                    "<scroll x='90' y='355' width='500' height='20' url_button_1_idle='default' "
                    "url_button_2_idle='default' url_button_1_over='default' url_button_1_press='default' "
                    "url_button_2_over='default' url_button_2_press='default' url_slider_body='default' "
                    "url_slider_handle_1='default' url_slider_handle_2='default' slider_handle_length='10' "
                    "start='10' span='30' drag='true'/>\n";
            }
            break;
    }

    // The first row holds an empty corner cell and the category names; each later row holds a
    // series name and its values. Categories Mon and Tue with a series Hits of 3 and 4 give the
    // rows null, Mon, Tue and Hits, 3, 4.
    out += "<chart_data>\n<row>\n<null />\n";
    for (const std::string& sName : m_aXCoordinateNames) Append(out, "<string>", XmlText(sName), "</string>\n");
    out += "</row>\n";
    for (const CFlashChartSeries& series : m_Series) {
        Append(out, "<row>\n<string>", XmlText(series.m_sName), "</string>\n");
        for (double d : series.m_Values) {
            out += "<number>";
            // The 6 is independent of m_nDecimals, which goes only into the chart_guide element.
            fn_v_AppendFixed(out, d, 6);
            out += "</number>\n";
        }
        out += "</row>\n";
    }
    out += "</chart_data>\n</chart>\n";
    return out;
}

// Writes one file in full and returns false when opening, writing or finishing fails. It works
// without a frame writer, in which case a failure is only logged.
bool CFlashChartGenerator::mfn_b_WriteChartFile(const std::string& sPath, const std::string& sBytes) {
    CKFile out;
    if (!fn_b_OpenReportFile(out, sPath)) {
        KVSA_LOG_ERROR(fn_s_Format("failed in saving image file %s", sPath.c_str()));
        if (m_pReportGenerator) m_pReportGenerator->mfn_v_OnFileWriteFailed(sPath, out.mfn_i_GetLastError());
        return false;
    }
    // The path is registered as soon as the file is open, so a file whose writing fails later is
    // registered too.
    if (m_pReportGenerator) m_pReportGenerator->mfn_v_AddRptFile(sPath);
    // A full disk shows at the latest when the buffer is flushed.
    bool bOk = out.Write(sBytes.data(), static_cast<unsigned>(sBytes.size())) == sBytes.size();
    // The finishing call stands on the left of && so that it runs even after a short write.
    bOk = fn_b_FinishReportFile(out) && bOk;
    out.mfn_v_Close();
    if (!bOk) {
        // The frame writer writes the line when there is one.
        if (m_pReportGenerator)
            m_pReportGenerator->mfn_v_OnFileWriteFailed(sPath, out.mfn_i_GetLastError());
        else
            KVSA_LOG_ERROR(fn_s_WithErrnoText("failed in writing " + sPath, out.mfn_i_GetLastError()));
    }
    return bOk;
}

// Needs the report node, which supplies the file name. Both files are written before the node or
// the page is touched, so a failed write leaves those two as they were, though the chart file may
// already exist when the script fails.
bool CFlashChartGenerator::mfn_b_GenerateChart(const std::string& sFolder, CKFile& file) {
    if (!m_pReportOption) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    const std::string sName = m_pReportOption->mfn_s_GetReportChartFileName();
    const std::string sPath = sFolder + sName;
    const std::string sXml = mfn_s_BuildChartXml();
    // The UTF-8 byte order mark goes only into the chart file; the script receives the XML without
    // it.
    if (!mfn_b_WriteChartFile(sPath, std::string("\xEF\xBB\xBF") + sXml)) return false;
    if (!mfn_b_WriteChartFile(sFolder + fn_s_GetChartScriptFileName(sName), fn_s_BuildChartScript(sName, sXml)))
        return false;

    int nType = m_nType;
    if (nType == emCTLine && m_nXCount == 1) nType = emCTColumn;
    // The size is stored before mfn_b_NewChart is given the node. Bar charts grow with their
    // categories, 10 of them giving 600 by 280; the other types are fixed at 600 by 400.
    m_pReportOption->mfn_v_SetChartSize(nType == emCTBar ? CKSize(600, 20 * m_nXCount + 80) : CKSize(600, 400));

    // Without a frame writer there is nothing to embed the chart with, so the two written files
    // alone count as success.
    if (!m_pReportGenerator) return true;
    if (!m_pReportGenerator->mfn_b_NewChart(*m_pReportOption, file)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    if (!m_pReportGenerator->mfn_b_EndChart(*m_pReportOption, file)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    return true;
}

// The suffix is added to the full name, not put in place of its extension, so the script never has
// the same name as its chart file.
std::string fn_s_GetChartScriptFileName(const std::string& sChartFile) { return sChartFile + ".js"; }

// Builds a script that appends the pair of chart file name and XML to window.kvsaCharts. The array
// is created if it does not exist yet, so several chart scripts can load in any order. Both
// strings are escaped to ASCII, so the script reads the same under any ASCII-compatible page
// encoding.
std::string fn_s_BuildChartScript(const std::string& sChartFile, const std::string& sXml) {
    std::string out;
    // The XML is mostly plain text: one escape every few characters at most.
    out.reserve(128 + sChartFile.size() + sXml.size() + sXml.size() / 2);
    out += "// Chart data for the report's chart player.\n(window.kvsaCharts = window.kvsaCharts || []).push([\"";
    AppendJsAsciiString(out, sChartFile);
    out += "\", \"";
    AppendJsAsciiString(out, sXml);
    out += "\"]);\n";
    return out;
}
