/*
 * Keeps the formatters' options in file-local variables behind getters and setters. Two of them
 * are function pointers, and while one is null the built-in answer applies. The variables are
 * plain and unlocked, so set them before other threads read them.
 */
#include "base/FormatSettings.h"

#include <cstring>

#include "base/CharsetUtil.h"

namespace {

int gs_iDateFormat = 0;
std::string gs_sDefaultCharset = "English";
FnCharsetNameResolver gs_pfnResolver = nullptr;
FnTextLookup gs_pfnLookup = nullptr;

const char* BuiltInResolver(const char* pcszName) {
    if (!pcszName || !*pcszName) return nullptr;
    if (strcasecmp(pcszName, "utf8") == 0 || strcasecmp(pcszName, "utf-8") == 0 || strcasecmp(pcszName, "utf_8") == 0)
        return "utf8";
    // Hands back the caller's own pointer, so the result lives only as long as the argument.
    return CCharsetUtil::mfn_s_GetCharsetOfLocale(pcszName).empty() ? nullptr : pcszName;
}

}  // namespace

int fn_i_GetDateFormat() { return gs_iDateFormat; }
void fn_v_SetDateFormat(int iDateFormat) { gs_iDateFormat = iDateFormat; }

const char* fn_pcsz_GetCharsetLocaleName(const char* pcszName) {
    return gs_pfnResolver ? gs_pfnResolver(pcszName) : BuiltInResolver(pcszName);
}
void fn_v_SetCharsetNameResolver(FnCharsetNameResolver pfn) { gs_pfnResolver = pfn; }

std::string fn_s_GetDefaultCharset() { return gs_sDefaultCharset; }
void fn_v_SetDefaultCharset(const std::string& sName) { gs_sDefaultCharset = sName; }

std::string fn_s_LookupText(const char* pcszSection, const char* pcszEnglish) {
    if (gs_pfnLookup) return gs_pfnLookup(pcszSection, pcszEnglish);
    // A std::string must not be built from null, so null gives an empty text.
    return pcszEnglish ? pcszEnglish : "";
}
void fn_v_SetTextLookup(FnTextLookup pfn) { gs_pfnLookup = pfn; }
