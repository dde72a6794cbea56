/*
 * Turns a status string from a log into an English description. The string is split into a status
 * and an optional sub-status, and the pair is looked up in one constant table. A sub-status with
 * no row falls back to the status's own row, and a status with no row ends as an empty string.
 * Nothing is kept between calls. The second function ignores its argument.
 */
#include "base/HttpStatusText.h"

#include <cstdlib>

namespace {

// One table row, keyed by status and sub-status together. The text must not be null, because Find
// uses null to say that no row matches.
struct StatusText {
    int iStatus;
    int iSub;  // 0: the status's own text
    const char* pcszText;
};

// Each status listed with sub-statuses also needs its row with sub-status 0, or the fallback in
// fn_s_GetHTTPErrMsg finds nothing.
constexpr StatusText kTexts[] = {
    {400, 0, "Bad Request"},
    {401, 0, "Unauthorized"},
    {401, 1, "Unauthorized: Access is denied due to invalid credentials"},
    {401, 2, "Unauthorized: Access is denied due to server configuration favoring an alternate authentication method"},
    {401, 3, "Unauthorized: Access is denied due to an ACL set on the requested resource"},
    {401, 4, "Unauthorized: Authorization failed by a filter installed on the Web server"},
    {401, 5, "Unauthorized: Authorization failed by an ISAPI/CGI application"},
    {401, 6, "Unauthorized: Access denied by URL authorization policy on the Web server"},
    {401, 7, "Forbidden: Access is denied"},
    {401, 8, ""},
    {402, 0, "Payment Required"},
    {403, 0, "Forbidden"},
    {403, 1, "Forbidden: Execute access is denied"},
    {403, 2, "Forbidden: Read access is denied"},
    {403, 3, "Forbidden: Write access is denied"},
    {403, 4, "Forbidden: SSL is required to view this resource"},
    {403, 5, "Forbidden: SSL 128 is required to view this resource"},
    {403, 6, "Forbidden: IP address of the client has been rejected"},
    {403, 7, "Forbidden: SSL client certificate is required"},
    {403, 8, "Forbidden: DNS name of the client is rejected"},
    {403, 9, "Forbidden: Too many clients are trying to connect to the Web serve"},
    {403, 10, "Forbidden: Web server is configured to deny Execute access"},
    {403, 11, "Forbidden: Password has been changed"},
    {403, 12, "Forbidden: Client certificate is denied access by the server certificate mapper"},
    {403, 13, "Forbidden: Client certificate has been revoked on the Web server"},
    {403, 14, "Forbidden: Directory listing is denied on the Web server"},
    {403, 15, "Forbidden: Client access licenses have exceeded limits on the Web server"},
    {403, 16, "Forbidden: Client certificate is ill-formed or is not trusted by the Web server"},
    {403, 17, "Forbidden: Client certificate has expired or is not yet valid"},
    {403, 18, "Forbidden: Cannot execute requested URL in the current application pool"},
    {403, 19, "Forbidden: Cannot execute CGIs for the client in this application pool"},
    {403, 20, "Forbidden: Passport logon failed."},
    {404, 0, "Not Found"},
    {404, 1, "File or directory not found: Web site not accessible on the requested port"},
    {404, 2, "File or directory not found: Lockdown policy prevents this request"},
    {404, 3, "File or directory not found: MIME map policy prevents this request"},
    {405, 0, "Method Not Allowed"},
    {406, 0, "Not Acceptable"},
    {407, 0, "Proxy Authentication Required"},
    {408, 0, "Request Time-out"},
    {409, 0, "Conflict"},
    {410, 0, "Gone"},
    {411, 0, "Length Required"},
    {412, 0, "Precondition Failed"},
    {413, 0, "Request Entity Too Large"},
    {414, 0, "Request-URI Too Large"},
    {415, 0, "Unsupported Media Type"},
    {416, 0, "Requested Range Not Satisfiable"},
    {417, 0, "Expectation Failed"},
    {423, 0, "Locked Error"},
    {500, 0, "Internal Server Error"},
    {500, 11, "Server error: Application is shutting down on the Web server"},
    {500, 12, "Server error: Application is busy restarting on the Web server"},
    {500, 13, "Server error: Web server is too busy"},
    {500, 14, "Server error: Invalid application configuration on the server"},
    {500, 15, "Server error: Direct requests for GLOBAL.ASA are not allowed"},
    {500, 16, "Server error: UNC authorization credentials incorrect"},
    {500, 17, "Server error: URL authorization store cannot be found"},
    {500, 18, "Server error: URL authorization store cannot be opened"},
    {500, 19, "Server error: Data for this file is configured improperly in the metabase"},
    {500, 20, "Server error: URL authorization scope cannot be found"},
    {501, 0, "Not Implemented"},
    {502, 0, "Bad Gateway"},
    {503, 0, "Service Unavailable"},
    {504, 0, "Gateway Time-out"},
    {505, 0, "HTTP Version not supported"},
};

// A linear scan, so the rows need no order; if a pair were listed twice, the first row would win.
// Null means no row, which differs from a row with an empty text.
const char* Find(int iStatus, int iSub) {
    for (const StatusText& t : kTexts)
        if (t.iStatus == iStatus && t.iSub == iSub) return t.pcszText;
    return nullptr;
}

}  // namespace

std::string fn_s_GetHTTPErrMsg(const std::string& sStatus) {
    int iStatus = 0, iSub = 0;
    // Sub-status form: three characters, a dot and at least one more. "403.14" gives 403 and 14,
    // while "403." is too short and is handled as a plain status below.
    if (sStatus.size() > 4 && sStatus[3] == '.') {
        iStatus = atoi(sStatus.substr(0, 3).c_str());
        iSub = atoi(sStatus.c_str() + 4);
    }
    // Taken when the form above did not match or its first part was no positive number. atoi stops
    // at the first non-digit, so "404" gives 404 and "abc" gives 0, which has no row. The
    // sub-status is cleared because "abc.5" has already set it to 5.
    if (iStatus <= 0) {
        iStatus = atoi(sStatus.c_str());
        iSub = 0;
    }
    // "403.99" has no row of its own, so control goes on to the row for 403 and gives "Forbidden".
    if (iSub != 0) {
        if (const char* p = Find(iStatus, iSub)) return p;
    }
    const char* p = Find(iStatus, 0);
    // A null pointer must not reach the std::string constructor, so a status without a row, such
    // as 200, becomes "".
    return p ? p : "";
}

std::string fn_s_GetWin32ErrMsg(const std::string&) { return std::string(); }
