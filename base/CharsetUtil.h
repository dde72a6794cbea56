// UTF-8 tests and conversions between a local character set and UTF-8.
//
// A conversion is given a local name ("en_us", "gb2312", ...); the program
// options map it to a locale name (fn_pcsz_GetCharsetLocaleName), and the
// locale name's character set is converted with iconv. No conversion touches
// the process locale or needs an installed locale: "C", "C.UTF-8" and "POSIX"
// are enough. The locale name "utf8" means the text already is UTF-8.
//
// Output is bounded by the destination size and always ends on a whole
// character. Failures write their debug line (debug mode only) and never throw.
#pragma once

#include <string>

class CCharsetUtil {
public:
    virtual ~CCharsetUtil() = default;

    // True when the NUL-terminated text is not well-formed UTF-8 by the
    // lead-byte table (sequences of up to seven bytes are accepted).
    static bool mfn_b_IsNotUTF8(const char* pcszText);
    // Length of the character at i: 1 for ASCII, the sequence length of a
    // whole valid sequence, else 2 when two bytes remain from i and 1 when
    // not; 0 (with a debug line) for a position outside the text.
    static int mfn_i_GetUTF8CharLen(const std::string& s, int i);
    // Columns to show the text: one per character of one or two bytes, two
    // per longer character.
    static int mfn_i_GetUTF8StrDisplayWidth(const std::string& s);

    // Converts nSrcLen bytes (0xFFFFFFFF: up to the NUL) from the character
    // set of the local name into UTF-8 in pDst, at most nDstSize - 1 bytes,
    // NUL-terminated. Source and destination may be the same buffer. Returns
    // the bytes written: 0 for an empty source, -1 for a local name without
    // a mapping ("Invalid code page") or a text that does not convert
    // ("failed in codepage converting").
    static int mfn_i_ConvertAnsiToUTF8(const char* pSrc, unsigned nSrcLen, char* pDst, unsigned nDstSize,
                                       const char* pcszLocalName);
    // The two halves of mfn_i_ConvertAnsiToUTF8, for a caller that converts
    // many texts of one local name: the character set of the name (false,
    // after the "Invalid code page" lines, when the name has no mapping; an
    // empty set converts nothing), and the conversion of nLen bytes (more
    // than 0) from that set, with the same result as mfn_i_ConvertAnsiToUTF8.
    static bool mfn_b_GetCharsetOfLocalName(const char* pcszLocalName, std::string& sCharset);
    static int mfn_i_ConvertCharsetToUTF8(const char* pSrc, size_t nLen, char* pDst, unsigned nDstSize,
                                          const std::string& sCharset);
    // UTF-8 into the character set of the local name ("en_us": the
    // "defaultcharset" option). A target without a known character set keeps
    // the text UTF-8. -1 when the source is not UTF-8 or a character has no
    // form in the target set.
    static int mfn_i_ConvertUTF8ToAnsi(const char* pSrc, unsigned nSrcLen, char* pDst, unsigned nDstSize,
                                       const char* pcszLocalName);
    // UTF-8 to wide characters (UTF-32) and back, at most size - 1 units,
    // terminated; -1 for malformed input.
    static int mfn_i_ConvertUTF8ToWchar(const char* pSrc, unsigned nSrcLen, wchar_t* pDst, unsigned nDstSize);
    static int mfn_i_ConvertWcharToUTF8(const wchar_t* pSrc, unsigned nSrcLen, char* pDst, unsigned nDstSize);

    // The text converted with the local name "en_us" into at most
    // kMaxStrBytes bytes. A text that cannot be converted comes back
    // unchanged (cut the same way), never empty.
    static std::string mfn_s_GetUTF8StrFromAnsiStr(const std::string& s);
    static std::string mfn_s_GetAnsiStrFromUTF8Str(const std::string& s);

    // The iconv name of a locale name's character set ("en_US" ->
    // "ISO-8859-1", "zh_CN.GBK" -> "GBK", "utf8" -> "UTF-8"); "" when the
    // name tells none.
    static std::string mfn_s_GetCharsetOfLocale(const char* pcszLocale);

    static constexpr unsigned kMaxStrBytes = 4094;
};

// Length of the longest prefix of s, at most nMax bytes, that does not end
// inside a UTF-8 sequence (a cut never leaves a lead byte without its
// continuation bytes).
size_t fn_n_UTF8CutLen(const char* s, size_t nLen, size_t nMax);
