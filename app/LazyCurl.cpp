// The few libcurl calls of the HTTP log source, bound at their first use.
//
// libcurl brings some thirty shared libraries (TLS, Kerberos, LDAP, IDN, ...)
// whose loading and relocation cost every run a noticeable part of its
// start, while only a run with an http:// or https:// source ever calls it.
// kvsa is therefore not linked against libcurl: these definitions stand in
// for the calls it makes, open the library with dlopen() on the first one
// and forward each call. When the library cannot be opened, curl_global_init
// and the calls after it fail the way libcurl itself reports a failed set-up
// (CURLE_FAILED_INIT, a null handle), so the source fails with an error line
// and the rest of the run goes on.
//
// curl_easy_setopt is variadic: its one argument is read by the type its
// option number encodes (long, object or function pointer, curl_off_t,
// blob pointer) and passed on as that type.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>

#ifndef KVSA_CURL_LIBRARY
#define KVSA_CURL_LIBRARY "libcurl.so.4"
#endif

namespace {

using FnGlobalInit = CURLcode (*)(long);
using FnEasyInit = CURL* (*)();
using FnEasyHandle = void (*)(CURL*);
using FnEasyPerform = CURLcode (*)(CURL*);
using FnEasyStrError = const char* (*)(CURLcode);
using FnEasySetOpt = CURLcode (*)(CURL*, CURLoption, ...);

struct SCurlApi {
    FnGlobalInit pfnGlobalInit = nullptr;
    FnEasyInit pfnEasyInit = nullptr;
    FnEasyHandle pfnEasyCleanup = nullptr;
    FnEasyHandle pfnEasyReset = nullptr;
    FnEasyPerform pfnEasyPerform = nullptr;
    FnEasyStrError pfnEasyStrError = nullptr;
    FnEasySetOpt pfnEasySetOpt = nullptr;
};

template <class F>
bool Bind(void* h, const char* pcszName, F& pfn) {
    pfn = reinterpret_cast<F>(dlsym(h, pcszName));
    return pfn != nullptr;
}

SCurlApi Load() {
    SCurlApi api;
    void* h = dlopen(KVSA_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!h) return api;
    // All or nothing: a library without one of the calls is not used.
    if (!Bind(h, "curl_global_init", api.pfnGlobalInit) || !Bind(h, "curl_easy_init", api.pfnEasyInit) ||
        !Bind(h, "curl_easy_cleanup", api.pfnEasyCleanup) || !Bind(h, "curl_easy_reset", api.pfnEasyReset) ||
        !Bind(h, "curl_easy_perform", api.pfnEasyPerform) || !Bind(h, "curl_easy_strerror", api.pfnEasyStrError) ||
        !Bind(h, "curl_easy_setopt", api.pfnEasySetOpt))
        return SCurlApi{};
    return api;
}

// Opened once, on the first call; thread-safe as a function-local static.
const SCurlApi& Api() {
    static const SCurlApi s_Api = Load();
    return s_Api;
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    const SCurlApi& api = Api();
    return api.pfnGlobalInit ? api.pfnGlobalInit(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
    const SCurlApi& api = Api();
    return api.pfnEasyInit ? api.pfnEasyInit() : nullptr;
}

void curl_easy_cleanup(CURL* curl) {
    const SCurlApi& api = Api();
    if (api.pfnEasyCleanup) api.pfnEasyCleanup(curl);
}

void curl_easy_reset(CURL* curl) {
    const SCurlApi& api = Api();
    if (api.pfnEasyReset) api.pfnEasyReset(curl);
}

CURLcode curl_easy_perform(CURL* curl) {
    const SCurlApi& api = Api();
    return api.pfnEasyPerform ? api.pfnEasyPerform(curl) : CURLE_FAILED_INIT;
}

const char* curl_easy_strerror(CURLcode rc) {
    const SCurlApi& api = Api();
    return api.pfnEasyStrError ? api.pfnEasyStrError(rc) : "libcurl " KVSA_CURL_LIBRARY " could not be loaded";
}

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    const SCurlApi& api = Api();
    if (!api.pfnEasySetOpt) return CURLE_FAILED_INIT;
    va_list ap;
    va_start(ap, option);
    CURLcode rc;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        rc = api.pfnEasySetOpt(curl, option, va_arg(ap, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        rc = api.pfnEasySetOpt(curl, option, va_arg(ap, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        rc = api.pfnEasySetOpt(curl, option, va_arg(ap, void (*)()));
    } else if (option < CURLOPTTYPE_BLOB) {
        rc = api.pfnEasySetOpt(curl, option, va_arg(ap, curl_off_t));
    } else {
        rc = api.pfnEasySetOpt(curl, option, va_arg(ap, void*));
    }
    va_end(ap);
    return rc;
}

}  // extern "C"
