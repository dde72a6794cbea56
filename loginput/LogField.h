// The typed log record CKField, the field types and the enumerations of log
// formats and date orders that the whole log input shares.
//
// A CKField is one log line split into 31 slots of 8 bytes, one per field
// type 0 to 30, followed by values derived from them ahead of the engine
// (CKFieldPrepared). Which member of a slot is valid follows from the field's value
// kind (g_aVarType):
//   text          pointer to a NUL-terminated text inside the reader's line
//                 buffer (null: the field is absent);
//   integer       signed 64-bit value (byte counts never wrap);
//   time of day   seconds since midnight, signed 64-bit;
//   date          00:00:00 of the day, seconds of the naive calendar (CKTime);
//   CLF time      date and time, seconds of the naive calendar (CKTime).
// A slot no column filled is all zero bytes. The record never owns memory:
// its texts belong to the reader that filled it and stay valid until that
// reader reads its next line or is destroyed.
#pragma once

#include <cstdint>

#include "base/KTime.h"

enum ELogFileFieldType {
    emLFFTUnknown = -1,
    emLFFTRemoteHost = 0,
    emLFFTRemoteLogName = 1,
    emLFFTRemoteUserName = 2,
    emLFFTSiteName = 3,
    emLFFTServerName = 4,
    emLFFTLoadBalanceServerName = 5,  // the log source's name, set by the merge
    emLFFTCSHostName = 6,
    emLFFTServerIP = 7,
    emLFFTServerPort = 8,
    emLFFTMethod = 9,
    emLFFTRequestProtocol = 10,
    emLFFTProtocolVersion = 11,
    emLFFTCLFTime = 12,  // after combination always the record's time
    emLFFTTime = 13,
    emLFFTDate = 14,
    emLFFTBytes = 15,  // filled by the combination only
    emLFFTSCBytes = 16,
    emLFFTCSBytes = 17,
    emLFFTFirstLineofRequest = 18,
    emLFFTQueryString = 19,
    emLFFTRequestURL = 20,
    emLFFTFileName = 21,
    emLFFTHTTPStatus = 22,
    emLFFTSubStatus = 23,
    emLFFTWin32Status = 24,
    emLFFTService = 25,
    emLFFTTimeTaken = 26,
    emLFFTReferrer = 27,
    emLFFTUserAgent = 28,
    emLFFTCookie = 29,
    emLFFTProcessID = 30,
    // Mail-server fields: named, but without a slot; no layout produces them.
    emLFFTClientIP = 31,
    emLFFTPartnetName = 32,
    emLFFTRecipientAddress = 33,
    emLFFTEventID = 34,
    emLFFTMSGID = 35,
    emLFFTPriority = 36,
    emLFFTStatus = 37,
    emLFFTNumberRecipients = 38,
    emLFFTEncryption = 39,
    emLFFTLinkedMSGID = 40,
    emLFFTMessageSubject = 41,
    emLFFTSenderAddress = 42,
};

// Number of field types with a slot in CKField, and of named field types.
constexpr int kLogFieldSlotCount = 31;
constexpr int kLogFieldTypeCount = 43;

enum EVarType {
    emVTUnknown = -1,
    emVTString = 0,
    emVTInteger = 1,
    emVTTimeOfDay = 4,
    emVTDate = 5,
    emVTCLFTime = 6,
};

enum ELogFileFormat {
    emLFFUnknown = -1,  // not yet known (a file is open, detection pending)
    emLFFAutoDetect = 0,  // configuration only: detect for every file
    emLFFApache = 1,  // field order derived from a sample line
    emLFFW3C = 2,  // "#Fields:" lines
    emLFFIISComma = 3,
    emLFFNCSACommon = 4,
    emLFFNCSACombined = 5,
    emLFFCustom = 6,  // layout from a custom format string
};

enum ELogDateFormat {
    emLDFUnknown = -1,  // nothing detected; read as month, day, year
    emLDFAutoDetect = 0,  // configuration only: detect
    emLDFYMD = 1,
    emLDFYDM = 2,
    emLDFDMY = 3,
    emLDFMDY = 4,
};

// The enumerators' own names, 43 texts followed by a null entry.
extern const char* const g_aszFieldName[kLogFieldTypeCount + 1];
// The value kind of each of the 43 field types.
extern const EVarType g_aVarType[kLogFieldTypeCount];

union UKFieldValue {
    char* m_pch;
    int64_t m_i64;
};

// Values derived from a record alone (and from options fixed for the run),
// computed ahead of the engine by a pre-work hook on the reader's thread
// (CRecordPreWork). The engine uses them only when m_bDone is set and
// computes them itself otherwise; all zero after fn_v_ResetValue.
struct CKFieldPrepared {
    char* m_pszVisitorID;  // the visitor id text (inside the record's texts), or null
    uint32_t m_nVisitorID;  // its length
    uint32_t m_dwVisitorHash;  // its string-map hash
    // The file key's values are prepared only for keys shorter than
    // kMaxPreparedKey bytes (the engine joins longer ones itself).
    static constexpr uint32_t kMaxPreparedKey = 0xFFFF;
    uint16_t m_nPath;  // the path's length (file key valid only)
    uint16_t m_nFileKey;  // path, then '?' and the query when it is part of the key
    uint32_t m_dwFileKeyHash;  // string-map hash of that key
    uint32_t m_dwReferrerHash;  // the referrer's string-map hash when m_nReferrer is a length
    int32_t m_iAdIdx;  // advertisement index, -1 for none
    uint8_t m_bAdView;  // the advertisement's image address (else its click address)
    uint8_t m_bFileKey;  // the file key values are valid (a path, and the key needs no cut)
    uint8_t m_bFileKeyHasQuery;
    uint8_t m_bDone;  // the hook ran: the path is lower-cased when the option says so
    // The agent's and the referrer's lengths; kUnknownLength when longer or
    // absent, so that an engine compares them with its entries' keys by
    // length and bytes instead of by characters.
    static constexpr uint16_t kUnknownLength = 0xFFFF;
    uint16_t m_nAgent;
    uint16_t m_nReferrer;
};
static_assert(sizeof(CKFieldPrepared) == 40, "prepared values: five 8-byte words");

struct CKField {
    UKFieldValue m_aValue[kLogFieldSlotCount];
    CKFieldPrepared m_Prepared;

    // Readers of one slot; the field type must be 0 to 30 and of the kind named.
    const char* mfn_pcsz_GetText(ELogFileFieldType e) const { return m_aValue[e].m_pch; }
    int64_t mfn_i64_GetValue(ELogFileFieldType e) const { return m_aValue[e].m_i64; }
    CKTime mfn_t_GetTime() const { return CKTime(static_cast<long>(m_aValue[emLFFTCLFTime].m_i64)); }

    // Zeroes all slots (unused by the reader, which calls fn_v_ResetValue).
    void mfn_v_ResetValue();
};
static_assert(sizeof(CKField) == 288, "CKField is 31 slots of 8 bytes and the prepared values");

// Sets every byte of the record to zero; done before a line is split.
void fn_v_ResetValue(CKField* pField);
// Completes a record after its line was split:
// 1. a non-zero Date makes CLF time = Date + Time (64-bit);
// 2. a zero Bytes becomes SCBytes + CSBytes (64-bit, saturating) when either
//    is non-zero.
void fn_v_CombineValue(CKField* pField);

// The value kind of a field type 0 to 30; emVTUnknown (after a debug line)
// for any other value.
EVarType fn_e_GetVarTypeOfLogFieldType(ELogFileFieldType e);
// The log family of a format: 0 (web server) for every format.
int fn_e_GetLogTypeofLogFileFormat(ELogFileFormat e);

// A field type with its value kind; both -1 by default. Not used by the run.
struct CFieldDesc {
    CFieldDesc() = default;
    CFieldDesc(ELogFileFieldType eType, EVarType eVarType) : m_eType(eType), m_eVarType(eVarType) {}
    ELogFileFieldType m_eType = emLFFTUnknown;
    EVarType m_eVarType = emVTUnknown;
};

// An empty base of line parsers. Not used by the run.
class CLogParserBase {
public:
    CLogParserBase() = default;
    virtual ~CLogParserBase() = default;
};

// A time and 31 slots laid out like CKField. Not used by the run.
class CLogRawData {
public:
    virtual ~CLogRawData() = default;
    // Zeroes the slots and keeps the time.
    void mfn_v_Reset();

    CKTime m_Time;
    UKFieldValue m_aValue[kLogFieldSlotCount] = {};
};
