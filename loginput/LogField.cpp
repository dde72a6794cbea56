/*
 * Holds the tables of field names and value kinds, both indexed by field type, and the functions
 * that clear and complete a record. A record is cleared before its line is split and combined
 * afterwards. The combination relies on that order, because it takes a zero slot to mean that the
 * line gave no value.
 */
#include "loginput/LogField.h"

#include <cstring>
#include <limits>

#include "app/EventLogManager.h"
#include "base/Globals.h"

namespace {
constexpr const char* kUnit = "LogRecord";
}  // namespace

// Entries stand in enumerator order, so a new type goes at the same place here, in the enumeration
// and in g_aVarType. The null at index 43 lets a loop stop without knowing the count.
const char* const g_aszFieldName[kLogFieldTypeCount + 1] = {
    "emLFFTRemoteHost",
    "emLFFTRemoteLogName",
    "emLFFTRemoteUserName",
    "emLFFTSiteName",
    "emLFFTServerName",
    "emLFFTLoadBalanceServerName",
    "emLFFTCSHostName",
    "emLFFTServerIP",
    "emLFFTServerPort",
    "emLFFTMethod",
    "emLFFTRequestProtocol",
    "emLFFTProtocolVersion",
    "emLFFTCLFTime",
    "emLFFTTime",
    "emLFFTDate",
    "emLFFTBytes",
    "emLFFTSCBytes",
    "emLFFTCSBytes",
    "emLFFTFirstLineofRequest",
    "emLFFTQueryString",
    "emLFFTRequestURL",
    "emLFFTFileName",
    "emLFFTHTTPStatus",
    "emLFFTSubStatus",
    "emLFFTWin32Status",
    "emLFFTService",
    "emLFFTTimeTaken",
    "emLFFTReferrer",
    "emLFFTUserAgent",
    "emLFFTCookie",
    "emLFFTProcessID",
    "emLFFTClientIP",
    "emLFFTPartnetName",
    "emLFFTRecipientAddress",
    "emLFFTEventID",
    "emLFFTMSGID",
    "emLFFTPriority",
    "emLFFTStatus",
    "emLFFTNumberRecipients",
    "emLFFTEncryption",
    "emLFFTLinkedMSGID",
    "emLFFTMessageSubject",
    "emLFFTSenderAddress",
    nullptr,
};

// Too few entries would still compile: the rest become 0, which is emVTString.
const EVarType g_aVarType[kLogFieldTypeCount] = {
    emVTString,  // RemoteHost
    emVTString,  // RemoteLogName
    emVTString,  // RemoteUserName
    emVTString,  // SiteName
    emVTString,  // ServerName
    emVTString,  // LoadBalanceServerName
    emVTString,  // CSHostName
    emVTString,  // ServerIP
    emVTString,  // ServerPort
    emVTString,  // Method
    emVTString,  // RequestProtocol
    emVTString,  // ProtocolVersion
    emVTCLFTime,  // CLFTime
    emVTTimeOfDay,  // Time
    emVTDate,  // Date
    emVTInteger,  // Bytes
    emVTInteger,  // SCBytes
    emVTInteger,  // CSBytes
    emVTString,  // FirstLineofRequest
    emVTString,  // QueryString
    emVTString,  // RequestURL
    emVTString,  // FileName
    emVTString,  // HTTPStatus
    emVTString,  // SubStatus
    emVTString,  // Win32Status
    emVTString,  // Service
    emVTInteger,  // TimeTaken
    emVTString,  // Referrer
    emVTString,  // UserAgent
    emVTString,  // Cookie
    emVTString,  // ProcessID
    emVTString,  // ClientIP
    emVTString,  // PartnetName
    emVTString,  // RecipientAddress
    emVTString,  // EventID
    emVTString,  // MSGID
    emVTString,  // Priority
    emVTString,  // Status
    emVTInteger,  // NumberRecipients
    emVTString,  // Encryption
    emVTString,  // LinkedMSGID
    emVTString,  // MessageSubject
    emVTString,  // SenderAddress
};

void CKField::mfn_v_ResetValue() { fn_v_ResetValue(this); }

// Zeroing the prepared values too clears m_bDone, so results of the previous line are not taken
// for this one.
void fn_v_ResetValue(CKField* pField) { std::memset(pField, 0, sizeof(CKField)); }

void fn_v_CombineValue(CKField* pField) {
    UKFieldValue* a = pField->m_aValue;
    // With Date 86400 and Time 3600, CLF time becomes 90000. An absent Time counts as midnight,
    // and without a Date the CLF time stays as the line gave it.
    if (a[emLFFTDate].m_i64 != 0) a[emLFFTCLFTime].m_i64 = a[emLFFTDate].m_i64 + a[emLFFTTime].m_i64;
    if (a[emLFFTBytes].m_i64 == 0) {
        int64_t sc = a[emLFFTSCBytes].m_i64;
        int64_t cs = a[emLFFTCSBytes].m_i64;
        if (sc != 0 || cs != 0) {
            int64_t sum;
            // A sum overflows only when both counts have the same sign, so the sign of sc alone
            // picks the limit.
            if (__builtin_add_overflow(sc, cs, &sum))
                sum = sc > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
            a[emLFFTBytes].m_i64 = sum;
        }
    }
}

EVarType fn_e_GetVarTypeOfLogFieldType(ELogFileFieldType e) {
    // The bound is the 31 slots, not the 43 table entries: type 38 gives emVTUnknown although the
    // table lists it as an integer.
    if (e < 0 || e >= kLogFieldSlotCount) {
        KVSA_DEBUG_ERROR_HERE();
        return emVTUnknown;
    }
    return g_aVarType[e];
}

int fn_e_GetLogTypeofLogFileFormat(ELogFileFormat) { return 0; }

// The member is an array, so sizeof covers all 248 bytes of it.
void CLogRawData::mfn_v_Reset() { std::memset(m_aValue, 0, sizeof(m_aValue)); }
