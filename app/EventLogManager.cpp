/*
 * Formats printf-style messages into lines and delivers them to the calling thread's sink when one
 * is set, otherwise to the run log and, unless quiet mode is on, the console. The logging
 * functions meet in WriteLine, which hands file lines to the single CEventLogManager. Until
 * mfn_b_OpenLogFile has succeeded, that object refuses writes and a line reaches only the console.
 * After writing, it checks the file's size and keeps just the end of a file grown too long.
 * g_bDebugMode adds unit and line number and lets debug-only lines through.
 */
#include "app/EventLogManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/Buffer.h"
#include "base/ExTimeFormat.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "base/PathUtil.h"

namespace {

// Set when the log object has been destroyed at process exit: lines that
// later static destructors write reach only the console.
bool gs_bLogDestroyed = false;

}  // namespace

CEventLogManager& CEventLogManager::mfn_x_GetInstance() {
    static CEventLogManager s_Instance;
    return s_Instance;
}

std::string CEventLogManager::mfn_s_GetSysLogFilePathName() { return fn_s_GetAppDir() + "kvsa.log"; }

// fn_s_GetAppDir writes no run-log line, so taking the default path here
// cannot reenter the log object while it is being built.
CEventLogManager::CEventLogManager() : m_sPath(mfn_s_GetSysLogFilePathName()) { m_File.mfn_v_EnableLogErr(false); }

// The closing line is written while the object is still whole; only then does the flag turn
// WriteLine away from it.
CEventLogManager::~CEventLogManager() {
    mfn_v_CloseLogFile();
    gs_bLogDestroyed = true;
}

bool CEventLogManager::mfn_b_OpenLogFile() {
    m_File.mfn_v_Close();
    // "at+" keeps the lines of earlier runs, "wt" empties the file.
    m_File.mfn_b_Open(m_sPath, m_eAddMode == emLAMAppend ? "at+" : "wt");
    return m_File.mfn_b_IsValid();
}

// Null or empty text counts as success with nothing written; only a file that is not open gives
// false.
bool CEventLogManager::WriteText(const char* pcszText) {
    if (!m_File.mfn_b_IsValid()) return false;
    if (pcszText && *pcszText) fputs(pcszText, m_File);
    return true;
}

bool CEventLogManager::mfn_b_LogMsg(const char* pcszText) {
    if (!WriteText(pcszText)) return false;
    mfn_v_ReSizeLogFile();
    return true;
}

bool CEventLogManager::mfn_b_LogLineMsg(const char* pcszText) {
    bool ok = true;
    // The write stands before "&& ok", so the remaining parts are still tried after one has
    // failed.
    if (!m_sLinePrev.empty()) ok = WriteText(m_sLinePrev.c_str()) && ok;
    ok = WriteText(pcszText) && ok;
    ok = WriteText("\n") && ok;
    // Once per line, so that a cut never separates a line from its end.
    mfn_v_ReSizeLogFile();
    return ok;
}

bool CEventLogManager::mfn_b_LogMsgWithTime(const char* pcszText) {
    if (!m_File.mfn_b_IsValid()) return false;
    bool ok = true;
    if (!m_sLinePrev.empty()) ok = WriteText(m_sLinePrev.c_str()) && ok;
    ok = WriteText(fn_s_FormatTimeEx(CKTime::GetCurTime()).c_str()) && ok;
    ok = WriteText(" ") && ok;
    ok = WriteText(pcszText) && ok;
    ok = WriteText("\n") && ok;
    mfn_v_ReSizeLogFile();
    return ok;
}

void CEventLogManager::mfn_v_CloseLogFile() {
    // The end line needs the open file, and writing it may shorten and reopen the log, so the
    // close comes last.
    if (m_File.mfn_b_IsValid() && g_bDebugMode) mfn_b_LogMsgWithTime("End Logging - Debug Mode");
    m_File.mfn_v_Close();
}

// Once the file is past kMaxBytes, its last kKeepBytes are read into memory and written back as
// the whole file. The cut counts bytes, so the kept text may start in the middle of a line.
void CEventLogManager::mfn_v_ReSizeLogFile() {
    FILE* f = m_File;
    if (!f) return;
    long pos = ftell(f);
    // A failed ftell gives -1, which also ends here and leaves the file alone.
    if (pos <= kMaxBytes) return;
    m_File.mfn_v_Close();
    try {
        CKFile in;
        in.mfn_v_EnableLogErr(false);
        if (in.mfn_b_Open(m_sPath, "rb")) {
            CBuffer buf;
            buf.mfn_v_SetBufferSize(static_cast<int>(kKeepBytes));
            // A file cut short by someone else meanwhile is kept whole.
            if (fseek(in, -kKeepBytes, SEEK_END) != 0) rewind(in);
            // Only the bytes really read are written back, so a shorter file gains no filler.
            unsigned int got = in.Read(buf.pch(), static_cast<unsigned int>(kKeepBytes));
            in.mfn_v_Close();
            CKFile out;
            out.mfn_v_EnableLogErr(false);
            if (out.mfn_b_Open(m_sPath, "wb")) {
                out.Write(buf.pch(), got);
                out.mfn_v_Close();
            }
        }
    } catch (...) {
        // Out of memory for the copy: the file keeps its size.
    }
    // Reached after a failed copy too, so logging goes on. Append mode is used even if the log was
    // first opened with "wt", which would wipe the part just kept.
    m_File.mfn_b_Open(m_sPath, "at+");
}

namespace {

// Formats into a fixed frame buffer; vsnprintf cuts at the buffer's end.
void FormatInto(char (&buf)[kMaxLogMsgLen + 1], const char* pcszFormat, va_list ap) {
    // The reference to an array makes sizeof give the full buffer size; with a plain pointer it
    // would be the pointer's size. A result above that size only means the text was cut, while a
    // negative one is an error and leaves an empty string.
    int n = vsnprintf(buf, sizeof(buf), pcszFormat ? pcszFormat : "", ap);
    if (n < 0) buf[0] = '\0';
}

// Held per thread, so a sink set in one thread does not divert the lines of another.
thread_local FnLogLineSink tl_pfnSink = nullptr;
thread_local void* tl_pSinkCtx = nullptr;

void WriteLine(const char* pcszMsg, bool bWithTime = false, bool bError = false) {
    // A sink takes the line instead of the file and the console, and quiet mode has no effect on
    // it.
    if (tl_pfnSink) {
        tl_pfnSink(tl_pSinkCtx, pcszMsg, bWithTime);
        return;
    }
    try {
        if (!gs_bLogDestroyed) {
            CEventLogManager& log = CEventLogManager::mfn_x_GetInstance();
            if (bWithTime)
                log.mfn_b_LogMsgWithTime(pcszMsg);
            else
                log.mfn_b_LogLineMsg(pcszMsg);
        }
        // Quiet mode silences the console only; the file has had its line by now. A failure in
        // either is swallowed, so that logging does not break the work it reports on.
        if (!g_bQuiteMode) {
            // Error and warning lines go to standard error, so that a cron
            // job or a redirected run keeps them apart from its progress.
            FILE* pOut = bError || fn_b_IsErrorLine(pcszMsg) ? stderr : stdout;
            fputs(pcszMsg, pOut);
            fputc('\n', pOut);
            fflush(pOut);
        }
    } catch (...) {
    }
}

}  // namespace

// The mark counts only at the start of the line or right after the first ") : ", so an "ERROR!"
// quoted further on does not make an error line. In "analyzerapp(40) : ERROR! text" the search
// stops at the bracket, and 4 more characters lead to the mark.
bool fn_b_IsErrorLine(const char* pcszLine) {
    if (!pcszLine) return false;
    for (const char* pcszMark : {"ERROR!", "WARNING!"}) {
        const size_t n = strlen(pcszMark);
        if (strncmp(pcszLine, pcszMark, n) == 0) return true;
        // The debug-mode form "<unit>(<line>) : ERROR! ...".
        const char* pcsz = strstr(pcszLine, ") : ");
        if (pcsz && strncmp(pcsz + 4, pcszMark, n) == 0) return true;
    }
    return false;
}

// Applies to the calling thread until changed; a null function brings back file and console
// output. The context pointer is handed to the sink as it is, so it must stay valid as long as the
// sink is set.
void fn_v_SetThreadLogSink(FnLogLineSink pfn, void* pCtx) {
    tl_pfnSink = pfn;
    tl_pSinkCtx = pCtx;
}

void fn_v_WriteLogLine(const char* pcszLine, bool bWithTime) { WriteLine(pcszLine ? pcszLine : "", bWithTime); }

// Text beyond kMaxLogMsgLen bytes is cut, and running out of memory gives an empty string instead
// of an exception.
std::string fn_s_Format(const char* pcszFormat, ...) {
    char buf[kMaxLogMsgLen + 1];
    va_list ap;
    va_start(ap, pcszFormat);
    FormatInto(buf, pcszFormat, ap);
    va_end(ap);
    try {
        return std::string(buf);
    } catch (...) {
        return std::string();
    }
}

namespace {

// The body of LOG and LOGDEBUG, which behave alike.
void VLogLine(const char* pcszFormat, va_list ap) {
    char buf[kMaxLogMsgLen + 1];
    FormatInto(buf, pcszFormat, ap);
    WriteLine(buf);
}

}  // namespace

void LOG(const char* pcszFormat, ...) {
    va_list ap;
    va_start(ap, pcszFormat);
    VLogLine(pcszFormat, ap);
    va_end(ap);
}

void LOGDEBUG(const char* pcszFormat, ...) {
    va_list ap;
    va_start(ap, pcszFormat);
    VLogLine(pcszFormat, ap);
    va_end(ap);
}

// Goes to standard error even when the text carries no error mark.
void LOGFAILURE(const char* pcszFormat, ...) {
    char buf[kMaxLogMsgLen + 1];
    va_list ap;
    va_start(ap, pcszFormat);
    FormatInto(buf, pcszFormat, ap);
    va_end(ap);
    WriteLine(buf, false, true);
}

// FormatInto accepts only a buffer of kMaxLogMsgLen + 1 bytes, so this one, with its own limit,
// repeats the same steps. The time is added in the log file; the console shows the bare text.
void LOGTIME(const char* pcszFormat, ...) {
    char buf[kMaxLogTimeMsgLen + 1];
    va_list ap;
    va_start(ap, pcszFormat);
    int n = vsnprintf(buf, sizeof(buf), pcszFormat ? pcszFormat : "", ap);
    va_end(ap);
    if (n < 0) buf[0] = '\0';
    WriteLine(buf, true);
}

void fn_v_DebugErrorHere(const char* pcszUnit, int iLine) {
    if (g_bDebugMode) LOGDEBUG("%s(%d) : ERROR! ", pcszUnit, iLine);
}

void fn_v_DebugError(const char* pcszUnit, int iLine, const std::string& sMsg) {
    if (g_bDebugMode) LOGDEBUG("%s(%d) : ERROR! %s", pcszUnit, iLine, sMsg.c_str());
}

void fn_v_DebugErrorMessage(const char* pcszUnit, int iLine, const std::string& sMsg) {
    if (g_bDebugMode) LOGDEBUG("%s(%d) : ERROR! message: %s", pcszUnit, iLine, sMsg.c_str());
}

void fn_v_DebugNotice(const char* pcszUnit, int iLine, const std::string& sMsg) {
    if (g_bDebugMode) LOGDEBUG("%s(%d) : message: %s", pcszUnit, iLine, sMsg.c_str());
}

// The message is passed as an argument to "%s", so percent signs in it are not read as formats.
// Both forms are recognised by fn_b_IsErrorLine and so reach standard error.
void fn_v_LogError(const char* pcszUnit, int iLine, const std::string& sMsg) {
    if (g_bDebugMode)
        LOGDEBUG("%s(%d) : ERROR! %s", pcszUnit, iLine, sMsg.c_str());
    else
        LOGDEBUG("ERROR! %s", sMsg.c_str());
}

void fn_v_LogErrorMessage(const char* pcszUnit, int iLine, const std::string& sMsg) {
    if (g_bDebugMode)
        LOGDEBUG("%s(%d) : ERROR! message: %s", pcszUnit, iLine, sMsg.c_str());
    else
        LOGDEBUG("ERROR! %s", sMsg.c_str());
}

void fn_v_LogWarning(const char* pcszUnit, int iLine, const std::string& sMsg) {
    if (g_bDebugMode)
        LOGDEBUG("%s(%d) : WARNING! %s", pcszUnit, iLine, sMsg.c_str());
    else
        LOGDEBUG("WARNING! %s", sMsg.c_str());
}

void fn_v_DebugLine(const char* pcszFormat, ...) {
    // Tested before any formatting, so a call outside debug mode costs next to nothing.
    if (!g_bDebugMode) return;
    va_list ap;
    va_start(ap, pcszFormat);
    VLogLine(pcszFormat, ap);
    va_end(ap);
}

// Does not return. The line is written before the throw, so it is kept even if the catcher reports
// nothing.
void fn_v_LogErrorAndThrow(const char* pcszUnit, int iLine, const std::string& sMsg) {
    fn_v_LogError(pcszUnit, iLine, sMsg);
    throw CKLoggedException(sMsg);
}
