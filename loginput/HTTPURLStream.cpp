/*
 * Performs one blocking HTTP GET on a libcurl easy handle and feeds the response to a body sink.
 * mfn_e_Get clears the per-request state, sets the options and enters curl_easy_perform, which
 * calls back into OnHeaderLine, OnBody and OnProgress through CHTTPURLStreamCallbacks. Those stop
 * a transfer by a refusing return value and leave the reason in the flags or the status. mfn_e_Get
 * looks at these before the curl code, because a stop by a callback also comes back as a curl
 * error.
 */
#include "loginput/HTTPURLStream.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "base/dates.h"
#include "loginput/DownloadUtil.h"

namespace {

CURL* Handle(void* p) { return static_cast<CURL*>(p); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trimmed(const char* p, size_t n) {
    size_t b = 0;
    while (b < n && IsBlank(p[b])) ++b;
    while (n > b && IsBlank(p[n - 1])) --n;
    return std::string(p + b, n - b);
}

}  // namespace

CHTTPURLStream::CHTTPURLStream() {
    // The function-local static runs the global initialisation once for the process, even with
    // several threads. If it fails, m_pCurl stays null in each object and mfn_e_Get reports
    // emHGRFailed.
    static const bool s_bInit = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (s_bInit) m_pCurl = curl_easy_init();
}

CHTTPURLStream::~CHTTPURLStream() {
    if (m_pCurl) curl_easy_cleanup(Handle(m_pCurl));
}

void CHTTPURLStream::mfn_v_SetAuthentication(const std::string& sUser, const std::string& sPassword) {
    m_sUser = sUser;
    m_sPassword = sPassword;
}

void CHTTPURLStream::httpHeader(const char* pcszName, const char* pcszValue) {
    if (!pcszName || !pcszValue) return;
    if (strcasecmp(pcszName, "Content-Length") == 0) {
        errno = 0;
        char* pEnd = nullptr;
        const long long v = strtoll(pcszValue, &pEnd, 10);
        // Parsing in 64 bits lets an oversized length be told from a valid one: 3000000000 parses
        // but exceeds INT_MAX, so it becomes -1 and the length check in mfn_e_Get is skipped.
        m_Header.m_iContentLength =
            (errno == 0 && pEnd != pcszValue && v >= 0 && v <= INT_MAX) ? static_cast<int>(v) : -1;
    } else if (strcasecmp(pcszName, "Last-Modified") == 0) {
        m_Header.m_tLastModified = CKTime(http_dateparse(pcszValue));
    }
}

// Takes one header line as libcurl delivers it; false makes the Header callback return 0, which
// ends the request.
bool CHTTPURLStream::OnHeaderLine(const char* p, size_t n) {
    const std::string sLine = Trimmed(p, n);
    if (sLine.starts_with("HTTP/")) {
        // A new response (after a 1xx interim one, too): its own headers.
        const size_t sp = sLine.find(' ');
        // For "HTTP/1.1 206 Partial Content" the first space is at 8, and atol reads 206 and stops
        // at the next space.
        m_lStatus = sp == std::string::npos ? 0 : atol(sLine.c_str() + sp + 1);
        m_Header.mfn_v_Reset();
        return true;
    }
    // The line end alone trims to nothing and marks the end of a header block.
    if (sLine.empty()) {
        // After an interim response the real status line is still to come, so the sink is not
        // asked yet.
        if (m_lStatus >= 100 && m_lStatus < 200) return true;
        if (m_lStatus < 200 || m_lStatus >= 300) return false;  // no body of an error reply is read
        m_bWanted = m_pSink->mfn_b_OnHeaders(m_Header);
        m_bDeclined = !m_bWanted;
        return m_bWanted;
    }
    const size_t colon = sLine.find(':');
    // Only the first colon splits the line, so a value with colons of its own, such as a time,
    // stays whole.
    if (colon != std::string::npos) {
        const std::string sName = Trimmed(sLine.data(), colon);
        const std::string sValue = Trimmed(sLine.data() + colon + 1, sLine.size() - colon - 1);
        httpHeader(sName.c_str(), sValue.c_str());
    }
    return true;
}

namespace {

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

bool CHTTPURLStream::OnProgress() {
    // m_llLastByteMs starts ahead of the clock by the connect limit, so the difference is negative
    // at first. With limits of 20 s to connect and 60 s idle, this test first fires 80 s after the
    // start if no byte came. A configured limit below 1 counts as 1.
    if (NowMs() - m_llLastByteMs <= static_cast<long long>(std::max(1, g_NetTimeouts.iIdleSec)) * 1000) return true;
    m_bIdleTimedOut = true;
    return false;
}

// libcurl takes a return value other than n as a write error and ends the transfer.
size_t CHTTPURLStream::OnBody(char* p, size_t n) {
    m_llLastByteMs = NowMs();
    if (!m_bWanted) return 0;
    if (!m_pSink->mfn_b_OnData(p, n)) {
        m_bSinkFailed = true;
        return 0;
    }
    // Counted only once the sink has accepted the block, so the total can be compared with the
    // announced length.
    m_llBody += static_cast<long long>(n);
    return n;
}

// libcurl needs plain function pointers, so these static functions recover the object from pArg,
// which mfn_e_Get sets to this.
struct CHTTPURLStreamCallbacks {
    static size_t Header(char* p, size_t size, size_t n, void* pArg) {
        CHTTPURLStream* self = static_cast<CHTTPURLStream*>(pArg);
        self->m_llLastByteMs = NowMs();
        return self->OnHeaderLine(p, size * n) ? size * n : 0;
    }
    static size_t Write(char* p, size_t size, size_t n, void* pArg) {
        return static_cast<CHTTPURLStream*>(pArg)->OnBody(p, size * n);
    }
    static int Progress(void* pArg, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<CHTTPURLStream*>(pArg)->OnProgress() ? 0 : 1;
    }
};

EHTTPGetResult CHTTPURLStream::mfn_e_Get(const std::string& sURL, CHTTPBodySink& sink) {
    m_Header.mfn_v_Reset();
    m_pSink = &sink;
    m_lStatus = 0;
    m_llBody = 0;
    m_bWanted = m_bDeclined = m_bSinkFailed = m_bIdleTimedOut = false;
    m_sError.clear();
    if (!m_pCurl) {
        m_sError = "no HTTP client";
        return emHGRFailed;
    }
    CURL* c = Handle(m_pCurl);
    // Drops the options of the previous request, including its credentials, but keeps open
    // connections for reuse.
    curl_easy_reset(c);
    char acError[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, sURL.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // curl_easy_setopt is variadic and reads this option as a long, hence the cast.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(std::max(1, g_NetTimeouts.iConnectSec)));
    // Idle limit: no byte for the idle time ends the request (checked by
    // the progress callback once connected; the low-speed limit, which
    // averages over a few seconds, stays as a second guard).
    m_llLastByteMs = NowMs() + static_cast<long long>(std::max(1, g_NetTimeouts.iConnectSec)) * 1000;
    // libcurl does not call the progress function unless this is switched off, and the idle check
    // depends on it.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &CHTTPURLStreamCallbacks::Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1, g_NetTimeouts.iIdleSec)));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, acError);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &CHTTPURLStreamCallbacks::Header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &CHTTPURLStreamCallbacks::Write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
    if (!m_sUser.empty()) {
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(c, CURLOPT_USERNAME, m_sUser.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, m_sPassword.c_str());
    }
    const CURLcode rc = curl_easy_perform(c);
    // The handle must not keep pointing at this stack buffer.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    // The idle time-out comes first because curl itself would only report an aborted callback;
    // next comes the detailed error text, then the generic one.
    const std::string sCurl = m_bIdleTimedOut ? fn_s_Format("no data for %d s", std::max(1, g_NetTimeouts.iIdleSec))
                              : acError[0]    ? std::string(acError)
                                              : std::string(curl_easy_strerror(rc));
    m_pSink = nullptr;

    // Must precede the next test: a declined body leaves m_bWanted false as well, but it is no
    // failure and sets no error text.
    if (m_bDeclined) return emHGRDeclined;
    if (!m_bWanted) {
        m_sError = m_lStatus > 0 ? fn_s_Format("HTTP status %ld", m_lStatus) : sCurl;
        return emHGRFailed;
    }
    if (m_bSinkFailed) {
        m_sError = "the local copy could not be written";
        return emHGRBroken;
    }
    if (rc != CURLE_OK) {
        m_sError = sCurl;
        return emHGRBroken;
    }
    // Catches a body that ended without a curl error but at the wrong size: 600 bytes against a
    // length of 1000 is broken. A length of -1 skips the test.
    if (m_Header.m_iContentLength >= 0 && m_llBody != m_Header.m_iContentLength) {
        m_sError = fn_s_Format("%lld of %d bytes received", m_llBody, m_Header.m_iContentLength);
        return emHGRBroken;
    }
    return emHGRDone;
}
