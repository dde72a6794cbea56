// CLogFileReader: reads the log files of one log source, one line at a time,
// into its CKField record.
//
// The reader owns the file list, the open file, one line buffer (1 MiB plus a
// 16 KiB carry-over, with an LF and a zero byte always behind the data), the
// layout of the file being read and the settings it was given. Lines are split
// in place in the buffer: the record's texts point into it and stay valid
// until the next read, mfn_v_ResetPointer, mfn_b_Close or destruction.
//
// Files are read through CCFFile: plain files directly, archive members
// through the handler the archive manager picks by extension.
//
// The subclass CHTTPLogFileReader supplies format detection, the layouts and
// comment skipping. Not single-thread safe in any sense beyond one owner.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Buffer.h"
#include "base/KTime.h"
#include "base/KVector.h"
#include "config/LogFileCfgData.h"
#include "loginput/CFFile.h"
#include "loginput/CompressedFileManager.h"
#include "loginput/LogField.h"
#include "loginput/LogFileDiscovery.h"
#include "loginput/LogFileItem.h"
#include "loginput/LogFileOutcome.h"
#include "loginput/LogFileReadState.h"
#include "loginput/LogFormatDetector.h"
#include "loginput/LogLineProgram.h"
#include "loginput/LogLineSplitter.h"

class CLineBlockPool;
class CPerformanceCounter;
class CProgressCallbackData;

// The format settings of a log source (what the project's log-format
// settings hold): configured format (ELogFileFormat, 0 detect per file),
// configured date order (ELogDateFormat, 0 detect per file), the custom
// format string used with format 6, and the offset added to every record time.
struct sLogFormatSettings {
    int m_iFileFormat = emLFFAutoDetect;
    int m_iDateFormat = emLDFAutoDetect;
    std::string m_sCustomFormat;
    CKTimeSpan m_TimeOffset;
};

// The reader's form of a project's format settings.
sLogFormatSettings fn_x_GetLogFormatSettings(const CLogFormatCfg& cfg);

// Records are kept when their time lies strictly between these two:
// 1996-01-01 00:00:00 and 2100-01-01 00:00:00.
extern const CKTime g_LeastTime;
extern const CKTime g_MostTime;

// Progress sums over a file list: the sum of the sizes (a member of unknown
// size is first estimated as 40 times its archive's size, stored in the
// item), and the sizes of the items before index iFile.
int64_t fn_i64_GetLogFileListLength(kvector<CLogFileItem>& aList);
int64_t fn_i64_GetLogFileSizeBefore(const kvector<CLogFileItem>& aList, int iFile);

class CLogFileReader {
public:
    static constexpr int kDefaultBufLen = 1048576;
    static constexpr int kCarryOver = 16384;

    // Read status.
    enum { emRSNotStarted = 0, emRSRecordReady = 1, emRSReading = 2 };

    CLogFileReader();
    virtual ~CLogFileReader();
    CLogFileReader(const CLogFileReader&) = delete;
    CLogFileReader& operator=(const CLogFileReader&) = delete;

    // Copies the settings of a log source and builds its file list (see
    // LogFileDiscovery.h): true when the list was built, false when a remote
    // source could not be fetched. Listing failures that end the analysis
    // (a pattern whose folder cannot be read, a path that cannot be added)
    // throw CKException after their run-log line.
    virtual bool mfn_b_Init(const CLogFormatCfg& rCfg, const CServerLogCfgData& src, CProgressCallbackData& progress);
    // The same over a given list of paths (plain files or archives). A path
    // that cannot be listed writes "failed in loading %s" and throws
    // CKException with that message.
    bool mfn_b_Init(const sLogFormatSettings& rCfg, const std::vector<std::string>& asPaths);

    // Read states (LogFileReadState.h). Set: after the list was built, the
    // stored items matching listed files (by path and member) decide what is
    // skipped and where reading resumes; the list as it stands then is what
    // mfn_v_ResetPointer brings back. Get: a copy of the whole list, the
    // current item's position brought up to date. Both return true.
    virtual bool mfn_b_GetLogFileReadState(CLogFileReadState& state);
    virtual bool mfn_b_SetLogFileReadState(const CLogFileReadState& state);

    // Stored only; nothing calls the counter.
    void mfn_v_SetPerformanceCounter(CPerformanceCounter* p) { m_pPerformanceCounter = p; }
    const CServerLogCfgData& mfn_x_GetSource() const { return m_Source; }

    // The next line inside the time window in rRecord; false when no file
    // has any more.
    bool mfn_b_ReadNormalizedRecord();
    // The next line, whatever its time; false when no file has any more.
    bool mfn_b_ReadRecord();

    // Closes the file and forgets the buffer and the detected values; the
    // next read starts again with the first file. The file list comes back
    // as it was when the read states were handed over (or the list built),
    // so a second pass reads exactly what the first did.
    void mfn_v_ResetPointer();
    // As mfn_v_ResetPointer, keeping status and file index.
    bool mfn_b_Close();

    const CKField& mfn_x_GetRecord() const { return m_Record; }
    CKField& mfn_x_GetRecord() { return m_Record; }
    int mfn_i_GetStatus() const { return m_iStatus; }
    ELogFileFormat mfn_e_GetFormat() const { return m_eFormat; }
    ELogDateFormat mfn_e_GetDateFormat() const { return m_eDateFormat; }
    const CLogFieldLayout& mfn_x_GetLayout() const { return m_aLayout; }
    // The file list; call mfn_v_RefreshCurFileData first for the current
    // item's position.
    const kvector<CLogFileItem>& mfn_x_GetFileList() const { return m_aFileList; }
    // Stores the position of the line handed out next in the current item.
    void mfn_v_RefreshCurFileData();
    int mfn_i_GetCurFileIndex() const { return m_iCurFile; }

    // Progress: the sum of the list's sizes; bytes of the files before the
    // current one plus the current file's read position (ReadPos) or the
    // position of the line handed out next (AnalyzePos).
    int64_t mfn_i64_GetTotalLength();
    int64_t mfn_i64_ReadPos();
    int64_t mfn_i64_AnalyzePos();
    // The part of AnalyzePos inside the current file.
    int64_t mfn_i64_AnalyzePosInCurFile();
    // The block the record's texts point into (null before the first read).
    // Whoever keeps a copy keeps the texts valid: while a copy is held, the
    // reader moves on to another block instead of reusing this one.
    const std::shared_ptr<CBuffer>& mfn_p_GetBlock() const { return m_pBlock; }

    // Buffer length of later buffers (values below 32 KiB are raised to it,
    // 0 or less means 1 MiB).
    void mfn_v_SetBufLen(int iLen);
    // Sets the base names and sorts the list.
    void mfn_v_SortFileNames();

    // Opens file i of the list: detection, layout, first buffer, date order.
    // False (after a debug line) when it cannot be read; the file is closed then.
    bool mfn_b_OpenFile(int i);
    // Marks the current file finished and opens the next one that opens.
    bool mfn_b_OpenNextFile();

    // Appends what the pass since the last rewind came to for each file it
    // tried to open or skipped as read before (in list order, named and
    // tagged with iSource), then each remote file that could not be fetched;
    // a file that gave no record gets its first data line. Reads file heads: call
    // it only while the reader is the caller's (no read-ahead pass running).
    void mfn_v_AppendOutcomes(size_t iSource, std::vector<SLogFileOutcome>& aOut);

    // Buffer primitives. The current data pointer reads the first buffer when
    // there is none, and refills when it lies in the last 16 KiB of a full
    // buffer; null on a read error.
    char* mfn_pch_GetCurDataPointer();
    // Makes p the current pointer (refilled when bRefill), moved past CR, LF
    // and zero bytes; null when no data is left in the buffer.
    char* mfn_pch_RefreshCurDataPointer(char* p, bool bRefill);
    int mfn_i_GetValidDataLenFromCurPointer() const;
    static bool mfn_b_NextLine(const char*& p, int n) { return fn_b_NextLine(p, n); }

    // Date order of the open file from its sample line.
    bool mfn_b_CheckLogFileDateFormat(ELogDateFormat& eOrder);

protected:
    virtual bool mfn_b_OnOpen() { return true; }
    virtual void mfn_v_OnRefreshCurFileData() {}
    virtual bool mfn_b_BuildFieldArray() = 0;
    virtual bool mfn_b_CheckLogFileFormat(ELogFileFormat& eFormat) = 0;
    // Moves p over comment lines (and across file ends) to the next data
    // line; false when no data line is left in any file.
    virtual bool mfn_b_SkipComments(char*& p) = 0;

    // Sets the splitting rules for the active format.
    void mfn_v_InitFormatChar();
    // The current pointer and the buffer state forgotten, the file closed.
    void mfn_v_ForgetFile();
    // Appends the entries of one path; false when it cannot be listed.
    bool mfn_b_AddLogFile(const std::string& sPath);
    void mfn_v_UpdateCurItemPosition(const char* p);
    // Applies the resume decision to a file just opened: moves the current
    // pointer to the resume offset inside the first buffer, or seeks there.
    // False when the offset cannot be reached.
    bool mfn_b_ResumeAtOffset(CLogFileItem& item);
    CLogFileItem* mfn_p_CurItem();
    // After a read that reached the end of the data: data that ends inside
    // a line is cut back to the last line end at or after offset iFrom of
    // the buffer, so the file's data ends there for this run and its stored
    // position is the line's start.
    // - A plain file: the line is one the server is still writing; the file
    //   is set back to the cut, and the run after reads the line whole.
    // - A member of an archive or a compressed file does not grow: its last
    //   line counts as it stands, unless a probe read finds that the data
    //   broke off there (damaged or cut short): then the line is a fragment
    //   of the fault, the member is not read further, and the read error is
    //   noted; once the whole member is there, a later run reads on at the
    //   line.
    // A tail of zero bytes alone (padding after a crash) is left as it is.
    void HoldBackUnendedLine(int iFrom);
    // After a fresh read with m_bInCutLine: points m_pCur behind the first LF
    // (clearing the flag), at the data's end when the data ends inside the
    // line, or null when the next buffer must be read on (the line goes on
    // past this one, or ends with it).
    void PassCutLineRest();
    // The open file's outcome (null before the pass opens files), and the
    // note on it that a read failed: damaged compressed data or an error of
    // the device, after which the file's records are not read.
    SLogFileOutcome* CurOutcome();
    void NoteReadError();

    CKField m_Record;
    ELogFileFormat m_eFormat = emLFFUnknown;
    ELogDateFormat m_eDateFormat = emLDFUnknown;
    int m_iStatus = emRSNotStarted;
    sLogFormatSettings m_Cfg;
    kvector<CLogFileItem> m_aFileList;
    int m_iCurFile = -1;

    char* mfn_pch_Buf() const { return m_pBlock ? static_cast<char*>(*m_pBlock) : nullptr; }

    // The line buffer; shared only with read-ahead batches (see mfn_p_GetBlock).
    std::shared_ptr<CBuffer> m_pBlock;
    // Blocks the batches let go of, taken again oldest first (made at the
    // first block).
    std::shared_ptr<CLineBlockPool> m_pBlockPool;
    // A block of nSize bytes from the pool. Throws std::bad_alloc.
    std::shared_ptr<CBuffer> NewBlock(int nSize);
    int m_iBufLen = kDefaultBufLen;
    char* m_pCur = nullptr;
    int m_iValidLen = 0;
    int64_t m_i64BufStart = 0;
    // The file's first bytes (up to the head digest's length) as read, when
    // HoldBackUnendedLine cut the buffer that holds them: the digest that
    // recognises the file in the next run covers them as they are.
    std::string m_sHeadBeforeCut;
    // A member whose data broke off inside a line: its data ends at
    // m_i64DataEnd for this pass, and it is not read again.
    bool m_bDataEnded = false;
    int64_t m_i64DataEnd = 0;
    // The last line split ran past the end of a full buffer and was cut
    // there by the LF behind the data: the next read passes over the rest of
    // it, up to its line end, so that a line's tail is never read as a line
    // of its own (a hostile request could carry a whole log line there).
    bool m_bInCutLine = false;

    CCompressedFileManager m_ArchiveManager;  // handlers of archive members
    CCFFile m_File;  // the open file or member
    CServerLogCfgData m_Source;
    // The list right after the read states were handed over; the rewind
    // restores it.
    kvector<CLogFileItem> m_aStartFileList;
    CPerformanceCounter* m_pPerformanceCounter = nullptr;
    CLogFieldLayout m_aLayout;
    ESplitFamily m_eFamily = emSFComma;
    // The layout compiled for the per-line path, rebuilt (and the whole
    // record cleared) when layout, family or date order change; its slot
    // mask says which slots a read must clear.
    SLogLineProgram m_Program;
    SLogSplitState m_SplitState;
    // Set whenever layout, format or date order may have changed (a file is
    // opened or closed, a "#Fields:" line is read).
    bool m_bProgramStale = true;
    // One per listed file once a pass opens files (emptied by the rewind);
    // m_pOutcome is the open file's, null while none is open.
    std::vector<SLogFileOutcome> m_aOutcome;
    SLogFileOutcome* m_pOutcome = nullptr;
    // The remote files the source names that its download could not fetch
    // (set by mfn_b_Init; a rewind keeps them): they are not in the list.
    std::vector<SLogFileOutcome> m_aUnfetched;
    bool m_bRecordInFile = false;  // the open file gave a record (reset when it is closed)
    // Out of the line path: the first record of the open file, and a line
    // that is not a record.
    void NoteRecordInFile();
    void NoteOtherLine();
};
