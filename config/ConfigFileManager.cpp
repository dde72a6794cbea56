// CConfigFileManager: reading a whole file into a tree, the streaming save
// and the whole-tree writer.
#include "config/ConfigFileManager.h"

#include "app/EventLogManager.h"
#include "base/FileUtil.h"
#include "base/KException.h"
#include "config/ConfigUtil.h"

namespace {
constexpr const char* kUnit = "ConfigFileManager";
}  // namespace

CConfigFileManager::CConfigFileManager() { m_Root.m_pOwner = this; }

CConfigFileManager::~CConfigFileManager() { mfn_v_Release(); }

void CConfigFileManager::mfn_v_Release() {
    m_File.mfn_v_Close();
    m_Root.mfn_v_Release();
    m_ReadBuffer.mfn_v_ReleaseBuffer();
}

void CConfigFileManager::mfn_v_ReportErrMsg(const std::string& sMsg, bool bThrow) {
    std::string text = fn_s_Format("failed in parsing data file %s, line:%d. msg: %s",
                                   m_File.mfn_s_GetFileName().c_str(), m_iLineCount, sMsg.c_str());
    if (bThrow) {
        KVSA_LOG_ERROR(text);
        throw CKException(text);
    }
    KVSA_DEBUG_ERROR_MSG(text);
}

bool CConfigFileManager::mfn_b_Read(const std::string& sPath) {
    m_Root.mfn_v_Release();
    m_Root.m_pOwner = this;
    m_sReadPath = sPath;

    auto refuse = [&sPath](int iLine) {
        fn_v_DebugNotice(kUnit, iLine, fn_s_Format("failed in opening %s", sPath.c_str()));
        fn_v_DebugErrorHere(kUnit, iLine);
        return false;
    };

    // The whole file is parsed; larger files than kMaxFileSize are refused
    // rather than read in part.
    long long size = fn_i64_GetFileSize(sPath.c_str());
    if (size < 0 || size > kMaxFileSize) return refuse(__LINE__);
    if (!m_File.mfn_b_Open(sPath, "rt")) return refuse(__LINE__);

    const unsigned int n = static_cast<unsigned int>(size);
    m_ReadBuffer.mfn_v_SetBufferSize(static_cast<int>(n) + 1);
    char* pText = m_ReadBuffer;
    unsigned int nRead = m_File.Read(pText, n);
    // A read error (a folder, say), or a file that grew while it was read,
    // would otherwise parse as a shorter file and report success.
    char extra = 0;
    if (ferror(m_File) || (nRead == n && m_File.Read(&extra, 1) != 0)) {
        m_File.mfn_v_Close();
        m_ReadBuffer.mfn_v_ReleaseBuffer();
        return refuse(__LINE__);
    }
    pText[nRead] = '\0';

    const char* p = pText;
    bool bOk = m_Root.mfn_b_Parse(p);
    m_ReadBuffer.mfn_v_ReleaseBuffer();
    if (!bOk) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    m_File.mfn_v_Close();
    return true;
}

bool CConfigFileManager::mfn_b_BeginSave(const std::string& sPath, int iMode) {
    m_File.mfn_v_Close();
    m_Root.m_pOwner = this;
    // The lines go to a temporary file that replaces sPath only when the
    // save is complete (mfn_b_EndSave).
    return m_File.mfn_b_OpenSafeWrite(sPath, iMode);
}

namespace {

// The commit logs and throws on failure; a configuration save reports it as
// a false result (the old file is intact either way).
bool CommitQuietly(CKFile& file) {
    try {
        return file.mfn_b_IsValid() && file.mfn_b_CommitSafeWrite();
    } catch (const CKException&) {
        return false;
    }
}

}  // namespace

bool CConfigFileManager::mfn_b_EndSave() {
    bool bOk = CommitQuietly(m_File);
    m_File.mfn_v_Close();
    m_Root.mfn_v_Release();
    return bOk;
}

bool CConfigFileManager::mfn_b_Save(const std::string& sPath) {
    if (!mfn_b_BeginSave(sPath)) return false;
    // Depth-first over the tree with an explicit stack: a section's start
    // tag and pairs, its children, its end tag, then its same-name followers.
    struct sFrame {
        CConfigNode* pNode;
        size_t nNextChild;
    };
    auto begin = [](CConfigNode* pNode) {
        pNode->mfn_v_PrepareSave();
        bool bOk = true;
        for (const CConfigNode::sConfigPair& pair : pNode->m_Values) {
            bOk = bOk && pNode->WriteLine(pNode->m_sIndent + pair.sKey + "=" + pair.sEncoded + "\n", false);
        }
        return bOk;
    };
    bool bOk = begin(&m_Root);
    std::vector<sFrame> stack{{&m_Root, 0}};
    while (bOk && !stack.empty()) {
        sFrame& top = stack.back();
        if (top.nNextChild < top.pNode->m_Children.size()) {
            CConfigNode* pChild = top.pNode->m_Children[top.nNextChild++].get();
            bOk = begin(pChild);
            stack.push_back({pChild, 0});
            continue;
        }
        CConfigNode* pDone = top.pNode;
        stack.pop_back();
        bOk = pDone->WriteLine(pDone->m_sIndent + "</" + pDone->m_sName + ">\n", false);
        if (bOk && pDone->m_pNext) {
            bOk = begin(pDone->m_pNext.get());
            stack.push_back({pDone->m_pNext.get(), 0});
        }
    }
    bOk = bOk && CommitQuietly(m_File);
    m_File.mfn_v_Close();
    return bOk;
}
