// Feeds arbitrary bytes (a "Last-Modified" header, a referrer, a title) to
// the HTTP date readers, the cell formatters, the escapes and the
// character-set conversions.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/CharsetUtil.h"
#include "base/Format.h"
#include "base/HtmlEscape.h"
#include "base/Utf8Text.h"
#include "base/dates.h"

namespace {

// Every escape's output goes into a page declared UTF-8.
void RequireWellFormed(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    // The remaining length goes along, so a sequence cut off by the end of the string can be told
    // from a whole one. A length of 0 must abort, as i would otherwise stand still. For the bytes
    // 61 C3 A9, i goes 0, 1, 3 and the loop ends.
    for (size_t i = 0; i < s.size();) {
        const size_t n = fn_n_UTF8SequenceLength(p + i, s.size() - i);
        if (n == 0) abort();
        i += n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string s(reinterpret_cast<const char*>(data), size);
    // Takes a C string, so it sees the input only up to its first zero byte, while the calls given
    // s see all of it.
    http_dateparse(s.c_str());
    for (const std::string& out : {fn_s_ReFormatRefererURL(s), fn_s_ReFormatPageTitle(s), fn_s_ReFormatFileURL(s),
                                   fn_s_HtmlEscape(s), fn_s_XmlEscape(s)}) {
        // None of these five may leave a character that opens a tag or ends a quoted attribute.
        if (out.find_first_of("<>\"'") != std::string::npos) abort();
        RequireWellFormed(out);
    }
    // These two are checked for UTF-8 only: a link has to contain markup of its own.
    RequireWellFormed(fn_s_JsStringEscape(s));
    RequireWellFormed(fn_s_HtmlLink(s, "x"));
    std::string a = CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(s);
    std::string b = CCharsetUtil::mfn_s_GetAnsiStrFromUTF8Str(s);
    if (a.size() > CCharsetUtil::kMaxStrBytes || b.size() > CCharsetUtil::kMaxStrBytes) abort();
    // Deliberately small, so that longer inputs reach the output limit, which is given in bytes
    // here.
    char buf[64];
    CCharsetUtil::mfn_i_ConvertAnsiToUTF8(s.data(), static_cast<unsigned>(size), buf, sizeof(buf), "zh_CN.GBK");
    CCharsetUtil::mfn_i_ConvertUTF8ToAnsi(s.data(), static_cast<unsigned>(size), buf, sizeof(buf), "zh_CN.GBK");
    wchar_t w[16];
    // The limit of 16 counts wide characters, not bytes as in the two calls above.
    CCharsetUtil::mfn_i_ConvertUTF8ToWchar(s.data(), static_cast<unsigned>(size), w, 16);
    CCharsetUtil::mfn_s_GetCharsetOfLocale(s.c_str());
    CCharsetUtil::mfn_b_IsNotUTF8(s.c_str());
    CCharsetUtil::mfn_i_GetUTF8StrDisplayWidth(s);
    return 0;
}
