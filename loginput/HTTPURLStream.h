// CHTTPURLStream: HTTP GET of one URL at a time over libcurl, recording the
// two response headers the log download needs ("Content-Length",
// "Last-Modified"). The caller sees the headers of a successful response
// before any body byte and decides then whether the body is wanted; a body
// that is taken is read to its end. Basic authentication is sent only when a
// user name is set. IPv4 only; http and https only; no redirect is followed.
//
// Every wait has a limit (g_NetTimeouts): the connect, and any stretch of
// the idle limit after it in which not a single byte arrives.
#pragma once

#include <cstddef>
#include <string>

#include "base/KTime.h"

// The headers of the last response.
class CHTTPHeaderInfo {
public:
    void mfn_v_Reset() {
        m_iContentLength = -1;
        m_tLastModified = CKTime(0L);
    }

    int m_iContentLength = -1;  // -1 when none was received (or out of range)
    CKTime m_tLastModified;  // 0 when none was received or it did not parse
};

// Receives one response body.
class CHTTPBodySink {
public:
    virtual ~CHTTPBodySink() = default;
    // Once per 2xx response, after its headers and before its body: true to
    // read the body, false to end the request without reading it.
    virtual bool mfn_b_OnHeaders(const CHTTPHeaderInfo& headers) = 0;
    // One block of the body; false stops the transfer.
    virtual bool mfn_b_OnData(const char* p, size_t n) = 0;
};

enum EHTTPGetResult {
    emHGRDone = 0,  // the body was read to its end (and, with a length, all of it)
    emHGRDeclined = 1,  // the sink did not want the body
    emHGRFailed = 2,  // no 2xx response: error status, refused login, no connection, time-out
    emHGRBroken = 3,  // the body broke off, stalled, or the sink refused a block
};

class CHTTPURLStream {
public:
    CHTTPURLStream();
    ~CHTTPURLStream();
    CHTTPURLStream(const CHTTPURLStream&) = delete;
    CHTTPURLStream& operator=(const CHTTPURLStream&) = delete;

    // Basic authentication for the following requests; an empty user sends
    // no credentials at all, whatever the password.
    void mfn_v_SetAuthentication(const std::string& sUser, const std::string& sPassword);

    // One request. The header record is reset first.
    EHTTPGetResult mfn_e_Get(const std::string& sURL, CHTTPBodySink& sink);

    // Records one response header: "Content-Length" (read as a decimal
    // number) and "Last-Modified" (http_dateparse), names in any letter
    // case; any other header is ignored.
    void httpHeader(const char* pcszName, const char* pcszValue);

    const CHTTPHeaderInfo& mfn_x_GetHeaderInfo() const { return m_Header; }
    // Status code of the last response (0 when none arrived).
    long mfn_l_GetStatus() const { return m_lStatus; }
    // Body bytes passed to the sink by the last request.
    long long mfn_ll_GetBodyBytes() const { return m_llBody; }
    // Why the last request failed or broke off ("" when it did not); never
    // holds the account.
    const std::string& mfn_s_GetError() const { return m_sError; }

private:
    // The library's callbacks, with its own argument types.
    friend struct CHTTPURLStreamCallbacks;
    bool OnHeaderLine(const char* p, size_t n);
    size_t OnBody(char* p, size_t n);
    bool OnProgress();

    void* m_pCurl = nullptr;
    std::string m_sUser;
    std::string m_sPassword;
    CHTTPHeaderInfo m_Header;
    CHTTPBodySink* m_pSink = nullptr;
    long m_lStatus = 0;
    long long m_llBody = 0;
    bool m_bWanted = false;  // the sink took the body of this response
    bool m_bDeclined = false;  // the sink did not want it
    bool m_bSinkFailed = false;
    bool m_bIdleTimedOut = false;
    long long m_llLastByteMs = 0;  // steady clock; the connect limit counts before the first byte
    std::string m_sError;
};
