#include "loginput/LogFileReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <system_error>

#include "app/EventLogManager.h"
#include "base/FileUtil.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "base/PathUtil.h"
#include "loginput/LineBlockPool.h"

namespace {
constexpr const char* kUnit = "LogFileReader";
}  // namespace

const CKTime g_LeastTime(820454400L);  // 1996-01-01 00:00:00
const CKTime g_MostTime(4102444800L);  // 2100-01-01 00:00:00

namespace {

constexpr int kMinBufLen = 2 * CLogFileReader::kCarryOver;

void DebugMessage(const char* pcszMsg) { fn_v_DebugLine("%s", pcszMsg); }

// Why an item could not be opened: the system's reason when the file itself
// cannot be opened for reading, else a member or archive fault.
std::string OpenFailureReason(const CLogFileItem& item) {
    const int fd = ::open(item.m_sPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::error_code(errno, std::generic_category()).message();
    ::close(fd);
    return item.m_sMember.empty() ? "the file cannot be opened" : "the archive member cannot be opened";
}

}  // namespace

CLogFileReader::CLogFileReader() { fn_v_ResetValue(&m_Record); }

CLogFileReader::~CLogFileReader() = default;

sLogFormatSettings fn_x_GetLogFormatSettings(const CLogFormatCfg& cfg) {
    sLogFormatSettings s;
    s.m_iFileFormat = cfg.m_iFileFormat;
    s.m_iDateFormat = cfg.m_iDateFormat;
    s.m_sCustomFormat = cfg.m_strCustomLogFormat;
    s.m_TimeOffset = cfg.m_AdjustTimeSpan;
    return s;
}

bool CLogFileReader::mfn_b_Init(const CLogFormatCfg& rCfg, const CServerLogCfgData& src,
                                CProgressCallbackData& progress) {
    mfn_v_ResetPointer();
    m_Source = src;
    m_Cfg = fn_x_GetLogFormatSettings(rCfg);
    mfn_v_InitFormatChar();
    fn_v_ResetValue(&m_Record);
    m_aStartFileList.clear();
    m_aUnfetched.clear();
    if (fn_i_BuildLogFileList(m_Source, m_ArchiveManager, m_aFileList, progress, &m_aUnfetched) != 0) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    m_aStartFileList = m_aFileList;
    return true;
}

bool CLogFileReader::mfn_b_Init(const sLogFormatSettings& rCfg, const std::vector<std::string>& asPaths) {
    mfn_v_ResetPointer();
    m_Cfg = rCfg;
    mfn_v_InitFormatChar();
    fn_v_ResetValue(&m_Record);
    m_aStartFileList.clear();
    m_aFileList.clear();
    m_aFileList.reserve(asPaths.size());
    for (const std::string& sPath : asPaths) {
        if (!mfn_b_AddLogFile(sPath)) {
            std::string sMsg = fn_s_Format("failed in loading %s", sPath.c_str());
            KVSA_LOG_ERROR(sMsg);
            throw CKLoggedException(sMsg);
        }
    }
    mfn_v_SortFileNames();
    m_aStartFileList = m_aFileList;
    return true;
}

bool CLogFileReader::mfn_b_AddLogFile(const std::string& sPath) {
    return fn_b_AddLogFile(sPath, m_ArchiveManager, m_aFileList);
}

bool CLogFileReader::mfn_b_GetLogFileReadState(CLogFileReadState& state) {
    mfn_v_RefreshCurFileData();
    state.m_Time = CKTime(0L);
    state.m_i64Value = 0;
    state.m_aItems = m_aFileList;
    return true;
}

bool CLogFileReader::mfn_b_SetLogFileReadState(const CLogFileReadState& state) {
    fn_v_ApplyLogFileReadState(m_aFileList, state, [this](const CLogFileItem& item, std::string& sHead) {
        return fn_b_ReadLogFileHead(m_ArchiveManager, item, sHead);
    });
    m_aStartFileList = m_aFileList;
    return true;
}

void CLogFileReader::mfn_v_SortFileNames() { fn_v_SortLogFileItems(m_aFileList); }

void CLogFileReader::mfn_v_SetBufLen(int iLen) {
    if (iLen <= 0) iLen = kDefaultBufLen;
    m_iBufLen = std::max(iLen, kMinBufLen);
}

void CLogFileReader::mfn_v_InitFormatChar() { m_eFamily = fn_e_GetSplitFamily(m_eFormat); }

CLogFileItem* CLogFileReader::mfn_p_CurItem() {
    if (m_iCurFile < 0 || m_iCurFile >= static_cast<int>(m_aFileList.size())) return nullptr;
    return &m_aFileList[static_cast<size_t>(m_iCurFile)];
}

void CLogFileReader::mfn_v_UpdateCurItemPosition(const char* p) {
    CLogFileItem* pItem = mfn_p_CurItem();
    if (!pItem || !mfn_pch_Buf()) return;
    int64_t iDist = p ? p - mfn_pch_Buf() : 0;
    iDist = std::clamp<int64_t>(iDist, 0, std::max(m_iValidLen, 0));
    pItem->m_i64Position = m_i64BufStart + iDist;
}

void CLogFileReader::mfn_v_ForgetFile() {
    m_i64BufStart = 0;
    m_sHeadBeforeCut.clear();
    m_bDataEnded = false;
    m_i64DataEnd = 0;
    m_bInCutLine = false;
    m_pCur = nullptr;
    m_iValidLen = 0;
    m_File.mfn_v_Close();  // ends a member; its archive stays open for the next one
    // A block still held by a read-ahead batch is left to it.
    if (m_pBlock.use_count() > 1)
        m_pBlock.reset();
    else if (m_pBlock)
        m_pBlock->mfn_v_ReleaseBuffer();
    m_eFormat = emLFFUnknown;
    m_eDateFormat = emLDFUnknown;
    m_bProgramStale = true;
    m_pOutcome = nullptr;
    m_bRecordInFile = false;
}

void CLogFileReader::mfn_v_ResetPointer() {
    mfn_v_ForgetFile();
    m_ArchiveManager.mfn_v_CloseCompressFilesIO();
    m_iStatus = emRSNotStarted;
    m_iCurFile = -1;
    m_aFileList = m_aStartFileList;
    m_aOutcome.clear();
}

bool CLogFileReader::mfn_b_Close() {
    mfn_v_ForgetFile();
    return true;
}

std::shared_ptr<CBuffer> CLogFileReader::NewBlock(int nSize) {
    if (!m_pBlockPool) m_pBlockPool = std::make_shared<CLineBlockPool>();
    return CLineBlockPool::mfn_p_Take(m_pBlockPool, nSize);
}

char* CLogFileReader::mfn_pch_GetCurDataPointer() {
    // A block whose records are still held elsewhere (read-ahead) is never
    // read into again: a new read goes to another block, one that no batch
    // holds (from the pool).
    if (!m_pCur && m_pBlock.use_count() > 1) m_pBlock.reset();
    if (!mfn_pch_Buf()) {
        if (m_iBufLen <= 0) m_iBufLen = kDefaultBufLen;
        m_iBufLen = std::max(m_iBufLen, kMinBufLen);
        if (m_pBlock)
            m_pBlock->mfn_v_SetBufferSize(m_iBufLen + kCarryOver);
        else
            m_pBlock = NewBlock(m_iBufLen + kCarryOver);
    }
    char* pBuf = mfn_pch_Buf();
    if (!m_pCur) {
        while (!m_pCur) {
            // A member whose data broke off is not read again: its data ends
            // where its last whole line did.
            m_i64BufStart = m_bDataEnded ? m_i64DataEnd : m_File.mfn_i64_GetPosition();
            if (CLogFileItem* pItem = mfn_p_CurItem()) pItem->m_i64Position = m_i64BufStart;
            uint32_t n = m_bDataEnded ? 0 : m_File.mfn_n_Read(pBuf, static_cast<uint32_t>(m_iBufLen));
            if (n == 0xFFFFFFFFu) {
                m_iValidLen = -1;
                DebugMessage("Buffer length is invalid");
                NoteReadError();
                return nullptr;
            }
            m_iValidLen = static_cast<int>(n);
            if (m_iValidLen < m_iBufLen) HoldBackUnendedLine(0);
            pBuf[m_iValidLen] = '\n';
            pBuf[m_iValidLen + 1] = 0;
            m_pCur = pBuf;
            if (m_bInCutLine) PassCutLineRest();
        }
        return m_pCur;
    }
    if (m_iValidLen == m_iBufLen && m_pCur >= pBuf + m_iValidLen - kCarryOver) {
        char* pTail = pBuf + m_iValidLen - kCarryOver;
        if (m_pBlock.use_count() > 1) {
            // Records of this block are still held elsewhere (read-ahead):
            // the unread rest of the carry-over goes to another block, at the
            // offset a move would give it, and this block is left untouched
            // (its owner may be writing into the records already read).
            std::shared_ptr<CBuffer> pNew = NewBlock(m_pBlock->mfn_i_GetBufferSize());
            const ptrdiff_t iSkip = m_pCur - pTail;
            std::memcpy(pNew->pch() + iSkip, m_pCur, static_cast<size_t>(kCarryOver - iSkip));
            m_pBlock = std::move(pNew);
            m_pCur = mfn_pch_Buf() + iSkip;
            pBuf = mfn_pch_Buf();
        } else {
            std::memmove(pBuf, pTail, kCarryOver);
            m_pCur -= m_iBufLen - kCarryOver;
        }
        m_i64BufStart = m_File.mfn_i64_GetPosition() - kCarryOver;
        mfn_v_UpdateCurItemPosition(m_pCur);
        uint32_t n = m_File.mfn_n_Read(pBuf + kCarryOver, static_cast<uint32_t>(m_iBufLen - kCarryOver));
        if (n == 0xFFFFFFFFu) {
            m_iValidLen = kCarryOver;
            pBuf[m_iValidLen] = '\n';
            pBuf[m_iValidLen + 1] = 0;
            m_pCur = nullptr;
            DebugMessage("Failed in reading files");
            NoteReadError();
            return nullptr;
        }
        m_iValidLen = kCarryOver + static_cast<int>(n);
        if (m_iValidLen < m_iBufLen) HoldBackUnendedLine(static_cast<int>(m_pCur - pBuf));
        pBuf[m_iValidLen] = '\n';
        pBuf[m_iValidLen + 1] = 0;
    }
    return m_pCur;
}

void CLogFileReader::PassCutLineRest() {
    char* pBuf = mfn_pch_Buf();
    char* pEnd = pBuf + m_iValidLen;
    char* pLf =
        m_iValidLen > 0 ? static_cast<char*>(std::memchr(pBuf, '\n', static_cast<size_t>(m_iValidLen))) : nullptr;
    if (pLf) m_bInCutLine = false;
    char* pFrom = pLf ? pLf + 1 : pEnd;
    // Lines follow in this buffer, or the data ends (a rest held back as a
    // line still being written is read by the run that finds it ended).
    // Otherwise the whole buffer lies inside the line, or the line ends
    // with it: the next buffer is read.
    m_pCur = pFrom < pEnd || m_iValidLen < m_iBufLen ? pFrom : nullptr;
}

void CLogFileReader::HoldBackUnendedLine(int iFrom) {
    char* pBuf = mfn_pch_Buf();
    int i = m_iValidLen;
    bool bText = false;
    for (; i > iFrom && pBuf[i - 1] != '\n' && pBuf[i - 1] != '\r'; --i) bText = bText || pBuf[i - 1] != 0;
    if (!bText) return;
    if (m_File.mfn_dw_GetMode() != 0) {
        // A member's data does not grow: its last line counts as it stands,
        // unless the data broke off inside it (the next read fails). The
        // probe reads one byte into the room behind the data.
        const unsigned int n = m_File.mfn_n_Read(pBuf + m_iValidLen, 1);
        if (n == 0) return;
        if (n != 0xFFFFFFFFu) {
            ++m_iValidLen;  // a short read that was not the end: read as before
            return;
        }
        NoteReadError();
        m_bDataEnded = true;
        m_i64DataEnd = m_i64BufStart + i;
    } else {
        // Without the seek the next read would go on behind the line and the
        // stored position would pass it: the line is read as it stands then.
        if (!m_File.mfn_b_Seek(m_i64BufStart + i, SEEK_SET)) return;
        if (SLogFileOutcome* pOutcome = CurOutcome()) pOutcome->bUnendedLine = true;
    }
    if (m_i64BufStart == 0 && i < kLogFileHeadDigestBytes)
        m_sHeadBeforeCut.assign(pBuf, static_cast<size_t>(std::min(m_iValidLen, kLogFileHeadDigestBytes)));
    m_iValidLen = i;
}

SLogFileOutcome* CLogFileReader::CurOutcome() {
    if (m_iCurFile < 0 || static_cast<size_t>(m_iCurFile) >= m_aOutcome.size()) return nullptr;
    return &m_aOutcome[static_cast<size_t>(m_iCurFile)];
}

void CLogFileReader::NoteReadError() {
    if (SLogFileOutcome* pOutcome = CurOutcome()) pOutcome->bReadError = true;
}

char* CLogFileReader::mfn_pch_RefreshCurDataPointer(char* p, bool bRefill) {
    char* pBuf = mfn_pch_Buf();
    if (!p || !pBuf || m_iValidLen <= 0 || p < pBuf || p >= pBuf + m_iValidLen) {
        mfn_v_UpdateCurItemPosition(p ? p : m_pCur);
        m_pCur = nullptr;
        return nullptr;
    }
    m_pCur = p;
    if (bRefill && !mfn_pch_GetCurDataPointer()) return nullptr;
    pBuf = mfn_pch_Buf();
    char* pEnd = pBuf + m_iValidLen;
    while (m_pCur < pEnd && (*m_pCur == '\n' || *m_pCur == '\r' || *m_pCur == 0)) ++m_pCur;
    if (m_pCur >= pEnd) {
        mfn_v_UpdateCurItemPosition(m_pCur);
        m_pCur = nullptr;
        return nullptr;
    }
    // The current item's position follows from the current pointer; it is
    // stored by mfn_v_RefreshCurFileData when it is asked for, not per line.
    return m_pCur;
}

void CLogFileReader::mfn_v_RefreshCurFileData() {
    if (m_pCur) mfn_v_UpdateCurItemPosition(m_pCur);
    mfn_v_OnRefreshCurFileData();
}

int CLogFileReader::mfn_i_GetValidDataLenFromCurPointer() const {
    if (!m_pCur || !mfn_pch_Buf()) return 0;
    return m_iValidLen - static_cast<int>(m_pCur - mfn_pch_Buf());
}

bool CLogFileReader::mfn_b_CheckLogFileDateFormat(ELogDateFormat& eOrder) {
    char* p = mfn_pch_GetCurDataPointer();
    return fn_b_CheckLogFileDateFormat(p, mfn_i_GetValidDataLenFromCurPointer(), m_aLayout, eOrder);
}

bool CLogFileReader::mfn_b_OpenFile(int i) {
    mfn_v_ForgetFile();
    m_iCurFile = i;
    CLogFileItem* pItem = mfn_p_CurItem();
    if (!pItem) {
        DebugMessage("File index is out of range");
        return false;
    }
    if (m_aOutcome.size() != m_aFileList.size()) m_aOutcome.resize(m_aFileList.size());
    SLogFileOutcome& outcome = m_aOutcome[static_cast<size_t>(i)];
    if (fn_b_IsLogFileItemUnchanged(*pItem)) {
        outcome.bReadBefore = true;  // an earlier run read it to its end
        return false;
    }
    if (!fn_b_OpenLogFileItem(m_File, m_ArchiveManager, *pItem)) {
        outcome.sOpenError = OpenFailureReason(*pItem);
        return false;
    }
    outcome.bOpened = true;
    pItem->m_bFinished = false;

    // A file with lines that cannot be read as a log's is skipped whole; the
    // run's closing lines name it. Header lines alone are no such lines.
    auto unknownFormat = [&](const char* pcszWhy) {
        DebugMessage(pcszWhy);
        if (m_iValidLen > 0 && mfn_pch_Buf() && fn_b_HasDataLine(mfn_pch_Buf(), static_cast<size_t>(m_iValidLen)))
            outcome.bUnknownFormat = true;
        mfn_v_ForgetFile();
        return false;
    };
    ELogFileFormat eFormat = static_cast<ELogFileFormat>(m_Cfg.m_iFileFormat);
    if (eFormat == emLFFAutoDetect && !mfn_b_CheckLogFileFormat(eFormat))
        return unknownFormat("Failed in checking file format");
    m_eFormat = eFormat;
    mfn_v_InitFormatChar();
    // A file whose lines no layout fits (many fields and no bracketed time)
    // holds no record: the run names it at its end.
    if (!mfn_b_BuildFieldArray()) return unknownFormat("Failed in building field array");
    if (!mfn_pch_GetCurDataPointer()) {
        mfn_v_ForgetFile();
        return false;
    }
    ELogDateFormat eOrder = static_cast<ELogDateFormat>(m_Cfg.m_iDateFormat);
    if (eOrder == emLDFAutoDetect && !mfn_b_CheckLogFileDateFormat(eOrder))
        return unknownFormat("Failed in checking date format");
    m_eDateFormat = eOrder;
    if (!mfn_b_OnOpen()) {
        mfn_v_ForgetFile();
        return false;
    }
    if (!mfn_b_ResumeAtOffset(*pItem)) {
        mfn_v_ForgetFile();
        return false;
    }
    m_pOutcome = &outcome;
    return true;
}

bool CLogFileReader::mfn_b_ResumeAtOffset(CLogFileItem& item) {
    // The first buffer holds the file from offset 0.
    const int64_t iOffset =
        m_sHeadBeforeCut.empty()
            ? fn_i64_GetResumeOffset(item, mfn_pch_Buf(), m_iValidLen)
            : fn_i64_GetResumeOffset(item, m_sHeadBeforeCut.data(), static_cast<int64_t>(m_sHeadBeforeCut.size()));
    if (iOffset > 0) {
        if (SLogFileOutcome* pOutcome = CurOutcome()) pOutcome->bReadBefore = true;
        if (iOffset < m_i64BufStart + m_iValidLen) {
            m_pCur = mfn_pch_Buf() + (iOffset - m_i64BufStart);
        } else if (m_File.mfn_b_Seek(iOffset, SEEK_SET)) {
            m_i64BufStart = iOffset;
            m_iValidLen = 0;
            m_pCur = nullptr;  // the next read starts at the offset
            item.m_i64Position = iOffset;
            return true;
        } else {
            // The data behind the offset cannot be reached: the file is
            // skipped rather than read again from its start.
            KVSA_DEBUG_ERROR_HERE();
            return false;
        }
    }
    mfn_v_UpdateCurItemPosition(m_pCur);
    return true;
}

bool CLogFileReader::mfn_b_OpenNextFile() {
    if (CLogFileItem* pItem = mfn_p_CurItem()) pItem->m_bFinished = true;
    int n = static_cast<int>(m_aFileList.size());
    for (int i = m_iCurFile + 1; i < n; ++i)
        if (mfn_b_OpenFile(i)) return true;
    mfn_v_ForgetFile();
    m_ArchiveManager.mfn_v_CloseCompressFilesIO();
    m_iCurFile = n;  // past the last file: nothing more to read
    return false;
}

bool CLogFileReader::mfn_b_ReadRecord() {
    m_iStatus = emRSReading;
    // Only the slots the layout of the last line could write need clearing
    // (a new layout clears the whole record below); the others are zero, so
    // all slots are cleared at once, which costs less than going by the mask.
    fn_v_ClearAllSlots(m_Record);
    try {
        if (!m_File.mfn_b_IsValid()) {
            // Only a reading that has not started yet opens from the first
            // file; one that went past the last file stays there.
            if (m_iCurFile >= 0 || !mfn_b_OpenNextFile()) {
                DebugMessage("failed in open next file");
                return false;
            }
        }
        // The pointer comes from a refill just made: a second one would find
        // nothing to do.
        char* p = mfn_pch_RefreshCurDataPointer(mfn_pch_GetCurDataPointer(), false);
        if (!mfn_b_SkipComments(p)) return false;
        if (m_bProgramStale) {
            m_bProgramStale = false;
            if (!m_Program.mfn_b_Matches(m_aLayout, m_eFamily, m_eDateFormat)) {
                fn_v_ResetValue(&m_Record);
                m_Program.mfn_v_Build(m_aLayout.data(), m_aLayout.size(), m_eFamily, m_eDateFormat);
            }
        }
        // The buffer's data is always followed by an LF, so the line has one;
        // the scans may look at the whole allocated block behind it.
        const char* pLimit = mfn_pch_Buf() + m_pBlock->mfn_i_GetBufferSize();
        char* pNext = fn_pch_SplitLogLineOnePass(p, pLimit, m_Program, m_SplitState, m_Record);
        while (*pNext == '\r' || *pNext == '\n') ++pNext;
        // A line that runs past the end of a full buffer is cut there by the
        // LF behind the data (its last data byte is no line end): it is read
        // as far as it goes, and the rest of it is passed over.
        const char* pDataEnd = mfn_pch_Buf() + m_iValidLen;
        if (pNext > pDataEnd && m_iValidLen == m_iBufLen && pDataEnd[-1] != '\n' && pDataEnd[-1] != '\r')
            m_bInCutLine = true;
        mfn_pch_RefreshCurDataPointer(pNext, false);
        fn_v_CombineValue(&m_Record);
        int64_t& t = m_Record.m_aValue[emLFFTCLFTime].m_i64;
        // An unreadable time stays 0 so that the window drops it.
        if (t != 0) t += m_Cfg.m_TimeOffset.GetTimeSpan();
    } catch (const std::exception& e) {
        KVSA_DEBUG_ERROR_MSG(e.what());
        return false;
    }
    m_iStatus = emRSRecordReady;
    return true;
}

bool CLogFileReader::mfn_b_ReadNormalizedRecord() {
    const int64_t iLeast = g_LeastTime.GetTime();
    const int64_t iMost = g_MostTime.GetTime();
    while (mfn_b_ReadRecord()) {
        int64_t t = m_Record.m_aValue[emLFFTCLFTime].m_i64;
        if (t > iLeast && t < iMost) {
            // Only the first record of a file is noted: a store per record
            // costs the loop more than its increment.
            if (!m_bRecordInFile) NoteRecordInFile();
            return true;
        }
        NoteOtherLine();
    }
    return false;
}

void CLogFileReader::NoteRecordInFile() {
    m_bRecordInFile = true;
    if (m_pOutcome) m_pOutcome->bHasRecord = true;
}

void CLogFileReader::NoteOtherLine() {
    if (m_pOutcome) ++m_pOutcome->nBadLines;
}

void CLogFileReader::mfn_v_AppendOutcomes(size_t iSource, std::vector<SLogFileOutcome>& aOut) {
    for (size_t i = 0; i < m_aOutcome.size() && i < m_aFileList.size(); ++i) {
        const SLogFileOutcome& o = m_aOutcome[i];
        if (!o.bOpened && o.sOpenError.empty() && !o.bReadBefore) continue;
        const CLogFileItem& item = m_aFileList[i];
        SLogFileOutcome out = o;
        out.iSource = iSource;
        out.sName =
            item.m_sShownName.empty() ? item.m_sPath : item.m_sShownName + " (downloaded to " + item.m_sPath + ")";
        if (!item.m_sMember.empty()) out.sName += " -> " + item.m_sMember;
        std::string sHead;
        if (out.mfn_b_HoldsNoRecord() && fn_b_ReadLogFileHead(m_ArchiveManager, item, sHead))
            out.sFirstLine = fn_s_FirstDataLine(sHead);
        aOut.push_back(std::move(out));
    }
    for (SLogFileOutcome o : m_aUnfetched) {
        o.iSource = iSource;
        aOut.push_back(std::move(o));
    }
}

int64_t fn_i64_GetLogFileListLength(kvector<CLogFileItem>& aList) {
    int64_t iTotal = 0;
    for (CLogFileItem& item : aList) {
        if (item.m_i64Size < 0) {
            // A member of unknown size: estimated from its archive's size.
            int64_t iArchive = fn_i64_GetFileSize(item.m_sPath.c_str());
            item.m_i64Size = iArchive > 0 ? 40 * iArchive : 0;
        }
        iTotal += item.m_i64Size;
    }
    return iTotal;
}

int64_t fn_i64_GetLogFileSizeBefore(const kvector<CLogFileItem>& aList, int iFile) {
    int64_t iPos = 0;
    int n = std::min(iFile, static_cast<int>(aList.size()));
    for (int i = 0; i < n; ++i) iPos += std::max<int64_t>(aList[static_cast<size_t>(i)].m_i64Size, 0);
    return iPos;
}

int64_t CLogFileReader::mfn_i64_GetTotalLength() { return fn_i64_GetLogFileListLength(m_aFileList); }

int64_t CLogFileReader::mfn_i64_ReadPos() {
    if (m_iCurFile < 0 || m_aFileList.empty()) return 0;
    int64_t iPos = fn_i64_GetLogFileSizeBefore(m_aFileList, m_iCurFile);
    if (m_File.mfn_b_IsValid()) iPos += m_File.mfn_i64_GetPosition();
    return iPos;
}

int64_t CLogFileReader::mfn_i64_AnalyzePos() {
    if (m_iCurFile < 0 || m_aFileList.empty()) return 0;
    int64_t iPos = fn_i64_GetLogFileSizeBefore(m_aFileList, m_iCurFile);
    if (m_iCurFile >= static_cast<int>(m_aFileList.size())) return iPos;
    return iPos + mfn_i64_AnalyzePosInCurFile();
}

int64_t CLogFileReader::mfn_i64_AnalyzePosInCurFile() {
    if (m_pCur && mfn_pch_Buf()) return m_i64BufStart + (m_pCur - mfn_pch_Buf());
    if (m_File.mfn_b_IsValid()) return m_File.mfn_i64_GetPosition();
    return 0;
}
