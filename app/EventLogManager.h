// The run log "kvsa.log": one file for all runs, a line prefix for nesting and
// a size cap. LOGTIME lines carry the current time after the prefix. LOG and LOGDEBUG format printf-style (cut at 16383 characters),
// write prefix + message + line feed to the file and echo the message to
// standard output (error and warning lines to standard error) unless quiet
// mode is on. They never throw. Before the file
// is open, when it cannot be opened, and after the log object was destroyed
// at process exit, lines reach only the console.
//
// This header is the one deliberate up-call of the lower layers: every folder
// logs through it.
#pragma once

#include <string>

#include "base/KFile.h"

enum ELogAddMode { emLAMNew = 0, emLAMAppend = 1 };

class CEventLogManager {
public:
    // The file is cut to its last kKeepBytes once it passes kMaxBytes.
    static constexpr long kMaxBytes = 10485760;
    static constexpr long kKeepBytes = 131072;

    static CEventLogManager& mfn_x_GetInstance();
    // The default path: the program folder (fn_s_GetAppDir) + "kvsa.log";
    // the log object starts with it.
    static std::string mfn_s_GetSysLogFilePathName();

    virtual ~CEventLogManager();

    void mfn_v_SetLogFilePathName(const std::string& sPath) { m_sPath = sPath; }
    std::string mfn_s_GetLogFilePathName() const { return m_sPath; }
    void mfn_v_SetLogAddMode(ELogAddMode e) { m_eAddMode = e; }
    ELogAddMode mfn_e_GetLogAddMode() const { return m_eAddMode; }

    void mfn_v_SetLinePrev(const std::string& s) { m_sLinePrev = s; }
    void mfn_v_AppendLinePrev(const std::string& s) { m_sLinePrev += s; }
    std::string mfn_s_GetLinePrev() const { return m_sLinePrev; }

    // (Re)opens the path for appending (add mode 1) or empty ("wt").
    bool mfn_b_OpenLogFile();
    bool mfn_b_IsOpened() const { return m_File.mfn_b_IsValid(); }
    void mfn_v_Flush() { m_File.mfn_v_Flush(); }
    // Writes the text as is and applies the size cap; false when not open.
    bool mfn_b_LogMsg(const char* pcszText);
    // Prefix (when set), text and a line feed; the size cap is applied once,
    // after the line feed, so a cut file always ends with a whole line.
    bool mfn_b_LogLineMsg(const char* pcszText);
    bool mfn_b_LogLineMsg(const std::string& s) { return mfn_b_LogLineMsg(s.c_str()); }
    // Prefix (when set), the current time (fn_s_FormatTimeEx), one blank, the
    // text and a line feed; false when the file is not open.
    bool mfn_b_LogMsgWithTime(const char* pcszText);
    bool mfn_b_LogMsgWithTime(const std::string& s) { return mfn_b_LogMsgWithTime(s.c_str()); }
    // In debug mode writes the time-stamped closing line "End Logging - Debug
    // Mode" first; then closes the file.
    void mfn_v_CloseLogFile();
    // Past kMaxBytes keeps only the last kKeepBytes (the cut usually falls
    // inside a line) and reopens the file for appending; a file that cannot
    // be read back keeps its size.
    void mfn_v_ReSizeLogFile();

private:
    bool WriteText(const char* pcszText);

    CEventLogManager();
    CEventLogManager(const CEventLogManager&) = delete;
    CEventLogManager& operator=(const CEventLogManager&) = delete;

    CKFile m_File;
    std::string m_sPath;
    ELogAddMode m_eAddMode = emLAMAppend;
    std::string m_sLinePrev;
};

// Restores the line prefix of its construction when it goes out of scope.
class CEventLogManagerLinePrevSaver {
public:
    CEventLogManagerLinePrevSaver() : m_sLinePrev(CEventLogManager::mfn_x_GetInstance().mfn_s_GetLinePrev()) {}
    ~CEventLogManagerLinePrevSaver() { CEventLogManager::mfn_x_GetInstance().mfn_v_SetLinePrev(m_sLinePrev); }
    CEventLogManagerLinePrevSaver(const CEventLogManagerLinePrevSaver&) = delete;
    CEventLogManagerLinePrevSaver& operator=(const CEventLogManagerLinePrevSaver&) = delete;

private:
    std::string m_sLinePrev;
};

// Longest message LOG, LOGDEBUG and fn_s_Format produce; longer output is cut.
constexpr int kMaxLogMsgLen = 16383;

// printf-style formatting into a string (cut at kMaxLogMsgLen); "" on failure.
std::string fn_s_Format(const char* pcszFormat, ...) __attribute__((format(printf, 1, 2)));
void LOG(const char* pcszFormat, ...) __attribute__((format(printf, 1, 2)));
// As LOG, for a failure line whose text is not an "ERROR!" line (the
// top-level handler's "std::bad_alloc: ..."): echoed on standard error.
void LOGFAILURE(const char* pcszFormat, ...) __attribute__((format(printf, 1, 2)));
// Exactly as LOG; debug-only lines are the callers' choice (g_bDebugMode).
void LOGDEBUG(const char* pcszFormat, ...) __attribute__((format(printf, 1, 2)));

// Lines of a helper thread (the log read-ahead) are handed to a sink instead
// of being written: while a sink is set on a thread, every line that thread
// writes through LOG, LOGDEBUG, LOGTIME or the helpers below goes to
// pfn(pCtx, text, bWithTime), formatted but without prefix or time; the
// owner writes it later on the run's thread with fn_v_WriteLogLine. A null
// pfn restores normal writing. Only the calling thread is affected.
using FnLogLineSink = void (*)(void* pCtx, const char* pcszLine, bool bWithTime);
void fn_v_SetThreadLogSink(FnLogLineSink pfn, void* pCtx);
// Whether a line is an error or warning line ("ERROR! ...", "WARNING! ...",
// or their debug-mode form "<unit>(<line>) : ERROR! ..."): those are echoed
// on standard error, every other line on standard output.
bool fn_b_IsErrorLine(const char* pcszLine);
// Writes one finished line as LOG (bWithTime: LOGTIME) would.
void fn_v_WriteLogLine(const char* pcszLine, bool bWithTime);

// Longest message LOGTIME produces; longer output is cut.
constexpr int kMaxLogTimeMsgLen = 4095;
// As LOG, with the current time before the message in the file (not on the
// console).
void LOGTIME(const char* pcszFormat, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------------------
// Error lines. Every unit names itself in its lines; the helpers below are the
// only way code writes an error or notice line, so the shapes stay alike:
//   debug only      "<unit>(<line>) : ERROR! "                 fn_v_DebugErrorHere
//                   "<unit>(<line>) : ERROR! <msg>"            fn_v_DebugError
//                   "<unit>(<line>) : ERROR! message: <msg>"   fn_v_DebugErrorMessage
//                   "<unit>(<line>) : message: <msg>"          fn_v_DebugNotice
//   every mode      "<unit>(<line>) : ERROR! <msg>" in debug mode,
//                   "ERROR! <msg>" otherwise                   fn_v_LogError
//                   "<unit>(<line>) : ERROR! message: <msg>" in debug mode,
//                   "ERROR! <msg>" otherwise                   fn_v_LogErrorMessage
//                   "<unit>(<line>) : WARNING! <msg>" in debug mode,
//                   "WARNING! <msg>" otherwise                 fn_v_LogWarning
//   log and throw   fn_v_LogError, then CKException(<msg>)     fn_v_LogErrorAndThrow
// The unit pointer is read only during the call. None of them throws except
// fn_v_LogErrorAndThrow.
void fn_v_DebugErrorHere(const char* pcszUnit, int iLine);
void fn_v_DebugError(const char* pcszUnit, int iLine, const std::string& sMsg);
void fn_v_DebugErrorMessage(const char* pcszUnit, int iLine, const std::string& sMsg);
void fn_v_DebugNotice(const char* pcszUnit, int iLine, const std::string& sMsg);
void fn_v_LogError(const char* pcszUnit, int iLine, const std::string& sMsg);
void fn_v_LogErrorMessage(const char* pcszUnit, int iLine, const std::string& sMsg);
void fn_v_LogWarning(const char* pcszUnit, int iLine, const std::string& sMsg);
[[noreturn]] void fn_v_LogErrorAndThrow(const char* pcszUnit, int iLine, const std::string& sMsg);

// The same with the calling line filled in; the caller's scope must name its
// unit as `kUnit` (a file-local constant).
#define KVSA_DEBUG_ERROR_HERE() fn_v_DebugErrorHere(kUnit, __LINE__)
#define KVSA_DEBUG_ERROR(msg) fn_v_DebugError(kUnit, __LINE__, (msg))
#define KVSA_DEBUG_ERROR_MSG(msg) fn_v_DebugErrorMessage(kUnit, __LINE__, (msg))
#define KVSA_DEBUG_NOTICE(msg) fn_v_DebugNotice(kUnit, __LINE__, (msg))
#define KVSA_LOG_ERROR(msg) fn_v_LogError(kUnit, __LINE__, (msg))
#define KVSA_LOG_ERROR_MSG(msg) fn_v_LogErrorMessage(kUnit, __LINE__, (msg))
#define KVSA_LOG_WARNING(msg) fn_v_LogWarning(kUnit, __LINE__, (msg))
#define KVSA_THROW_ERROR(msg) fn_v_LogErrorAndThrow(kUnit, __LINE__, (msg))

// A free-form line (printf-style, as LOGDEBUG) written only in debug mode.
// The arguments are evaluated in every mode; keep them cheap.
void fn_v_DebugLine(const char* pcszFormat, ...) __attribute__((format(printf, 1, 2)));

// Writes the debug-mode line "<unit>(<line>) : ERROR! " and yields false, for
// `return KVSA_DEBUG_FAIL();` in a failed load, save or run step.
#define KVSA_DEBUG_FAIL() (KVSA_DEBUG_ERROR_HERE(), false)
// The same with "<unit>(<line>) : ERROR! message: <msg>".
#define KVSA_DEBUG_FAIL_MSG(msg) (KVSA_DEBUG_ERROR_MSG(msg), false)

// Evaluates one step of a load, save or run; when it yields false, writes the
// debug-mode line "<unit>(<line>) : ERROR! " and returns false from the
// calling function.
#define KVSA_STEP(expr)              \
    do {                             \
        if (!(expr)) {               \
            KVSA_DEBUG_ERROR_HERE(); \
            return false;            \
        }                            \
    } while (0)
