// The tagged configuration format: sections "<name>" ... "</name>" holding
// "key = value" lines and "#" comment lines, with backslash escapes. Every
// stored object of the system (options, projects, profiles, filters, report
// template descriptions) is read and written through these two classes.
//
// Reading: a CConfigFileManager reads one whole file into a tree of
// CConfigNode sections owned by its root; the typed getters convert values.
// Sections and keys are matched without regard to case.
//
// Writing (streaming): after mfn_b_BeginSave, every adder call writes its line
// to the file at once, so calls are made in file order and a child section is
// finished (mfn_b_EndSaveChildNode) before its parent writes its next line.
// The file replaces the target only when mfn_b_EndSave commits it: an
// unfinished or failed save leaves the previous file as it was.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Buffer.h"
#include "base/KFile.h"
#include "base/KTime.h"
#include "base/KVector.h"

class CConfigFileManager;

// Parse mode of a manager's next read.
enum EConfigFileMode {
    emCFMRawText = 0,  // every content line is free text under the empty key
    emCFMKeyValue = 1,  // every content line is "key = value" (the default)
};

// Copy of a text with the format's special characters escaped: '"', '\\',
// '<', '>' and '#' get a backslash before them, LF and CR become "\n", "\r".
std::string fn_s_EncodeStr(const std::string& s);
// Reverses fn_s_EncodeStr: "\n" gives LF, "\r" CR, a backslash before any
// other character gives that character; a backslash at the very end is
// dropped (with a debug-mode notice).
std::string fn_s_DecodeStr(const std::string& s);
// The first character at or after p that is neither a blank nor a tab.
const char* fn_pch_SkipBlank(const char* p);

// One section of a configuration tree. Sections own their children and the
// same-name sections that follow them; the pointers the navigation functions
// return stay valid until the owning manager releases its tree.
class CConfigNode {
public:
    // Deepest nesting of sections a file may hold below its root, far above
    // any real file (a filter tree nests one section per condition, at most
    // 1000, inside the few sections of its project and profile). It keeps a
    // deeply nested file inside kMaxFileSize from taking gigabytes of nodes:
    // at most some 70 MB at this depth.
    static constexpr size_t kMaxNestingDepth = 131072;

    CConfigNode() = default;
    virtual ~CConfigNode();
    // The system never copies a section.
    CConfigNode(const CConfigNode&) = delete;
    CConfigNode& operator=(const CConfigNode&) = delete;

    // Frees followers, children, values and indexes; empties name and
    // indent; level 0, no owner.
    void mfn_v_Release();

    // ---- reading a parsed section ----
    const std::string& mfn_s_GetNodeName() const { return m_sName; }
    // Number of distinct child names (a repeated section counts once).
    int mfn_i_GetChildNodeCount() const { return static_cast<int>(m_Children.size()); }
    // prev null: the first child section of that name; prev given: the next
    // section of the same name after prev. Null when there is none.
    CConfigNode* mfn_p_GetChildNode(const char* pcszName, CConfigNode* pPrev = nullptr);
    // prev null: the first section of the index-th distinct child name
    // (throws CKException "wrong index" outside 0..count-1); prev given:
    // prev's same-name follower or null.
    CConfigNode* mfn_p_GetChildNode(int iIndex, CConfigNode* pPrev = nullptr);
    // prev null: whether a child section of that name exists; prev given:
    // whether prev has a same-name follower.
    bool mfn_b_IsNodeExist(const char* pcszName, CConfigNode* pPrev = nullptr);

    // The stored (trimmed, decoded) value of the last pair with that key;
    // false and an empty out when the key is missing.
    bool mfn_b_GetOrigValue(const char* pcszKey, std::string& sOut);

    // Typed getters. A missing key returns false and leaves out unchanged
    // (the string getter empties it). bool is true only for the text "1";
    // int and unsigned read like atoi (unsigned takes the int's bits);
    // double like atof. The 64-bit, CKTime and CKTimeSpan getters throw
    // CKException "failed in reading <section>-><key>" for a value without
    // a number. The string getter removes one pair of surrounding quotes.
    bool mfn_b_GetValue(const char* pcszKey, bool& bOut);
    bool mfn_b_GetValue(const char* pcszKey, int& iOut);
    bool mfn_b_GetValue(const char* pcszKey, unsigned int& dwOut);
    bool mfn_b_GetValue(const char* pcszKey, long& lOut);
    bool mfn_b_GetValue(const char* pcszKey, long long& i64Out);
    bool mfn_b_GetValue(const char* pcszKey, double& dOut);
    bool mfn_b_GetValue(const char* pcszKey, CKTime& tOut);
    bool mfn_b_GetValue(const char* pcszKey, CKTimeSpan& tsOut);
    bool mfn_b_GetValue(const char* pcszKey, std::string& sOut);

    // List getters: out is emptied, then filled; false when the key is
    // missing. Strings are the quoted items of the value (an unclosed quote
    // returns false with the items before it); numbers are the blank- or
    // tab-separated pieces read like atoi.
    bool mfn_b_GetArray(const char* pcszKey, kvector<std::string>& out);
    bool mfn_b_GetArray(const char* pcszKey, kvector<unsigned int>& out);
    bool mfn_b_GetArray(const char* pcszKey, kvector<int>& out);

    // ---- streaming writer ----
    // Writes the child's start-tag line and returns the child (owned by this
    // section until the manager's save ends).
    CConfigNode* mfn_p_AddChildNode(const char* pcszName);
    // Writes this section's end-tag line; true.
    bool mfn_b_EndSaveChildNode();

    // Typed adders: one key line each, in the forms the getters read back.
    // A key line that cannot be written logs and throws CKException
    // "failed in writing config file".
    bool mfn_b_AddValue(const char* pcszKey, bool bValue);
    bool mfn_b_AddValue(const char* pcszKey, int iValue);
    bool mfn_b_AddValue(const char* pcszKey, unsigned int dwValue);
    bool mfn_b_AddValue(const char* pcszKey, long lValue);
    bool mfn_b_AddValue(const char* pcszKey, long long i64Value);
    bool mfn_b_AddValue(const char* pcszKey, const double& dValue);
    bool mfn_b_AddValue(const char* pcszKey, const CKTime& tValue);
    bool mfn_b_AddValue(const char* pcszKey, const CKTimeSpan& tsValue);
    bool mfn_b_AddValue(const char* pcszKey, const char* pcszValue);
    bool mfn_b_AddValue(const char* pcszKey, const std::string& sValue);

    bool mfn_b_AddArray(const char* pcszKey, const kvector<int>& values);
    bool mfn_b_AddArray(const char* pcszKey, const kvector<unsigned int>& values);
    bool mfn_b_AddArray(const char* pcszKey, const kvector<std::string>& values);

    // Writes "<indent>\t<key>=<text>" with the text as given.
    bool mfn_b_AddUnCheckStr(const char* pcszKey, const char* pcszText);
    // Writes the text as comment lines ("# " after the indent, again after
    // every LF of the text); true.
    bool mfn_b_AddComment(const char* pcszText);
    // Builds the indent from the level and writes the start-tag line.
    void mfn_v_PrepareSave();

    // ---- parsing (used by CConfigFileManager) ----
    // Parses the text at p into this section until its end tag or the end of
    // the text (which closes every open section). The text is NUL-terminated.
    // true on success; false after a reported unclosed start tag or nesting
    // deeper than kMaxNestingDepth; throws
    // CKException on the other parse errors. p is left where parsing stopped.
    bool mfn_b_Parse(const char*& p);
    // The character after the next LF (raising the owner's line counter), or
    // the terminating NUL.
    const char* mfn_pch_NextLine(const char* p);

private:
    friend class CConfigFileManager;

    struct sConfigPair {
        std::string sKey;  // lower-cased
        std::string sValue;  // trimmed, decoded
        std::string sEncoded;  // trimmed, as it stood in the file
        int iLine = 0;  // 1-based line of the file it was read from (0: not read from a file)
    };
    // With the owner's value warnings on: a warning line when the text of a
    // pair read as bool is not "0" or "1", or one read as a number is not one.
    void WarnIfNotBool(const sConfigPair& pair, bool bTaken);
    void WarnIfNotNumber(const sConfigPair& pair, const std::string& sTaken);

    CConfigNode(CConfigFileManager* pOwner, int iLevel, std::string sName);

    const sConfigPair* FindPair(const char* pcszKey);
    CConfigNode* AddParsedChild(const std::string& sName);
    void ParseContentLine(const char*& p);
    void AddPair(std::string sKey, std::string sEncoded);
    void ReportError(const std::string& sMsg, bool bThrow);
    bool WriteLine(const std::string& sLine, bool bChecked);
    long long GetInt64(const char* pcszKey, bool& bFound);

    std::unique_ptr<CConfigNode> m_pNext;  // next section of this name
    int m_iLevel = 0;
    std::string m_sName;
    std::string m_sIndent;
    std::vector<std::unique_ptr<CConfigNode>> m_Children;  // first of each name
    std::vector<CConfigNode*> m_ChainTails;  // last section of each child chain
    std::vector<sConfigPair> m_Values;
    std::unordered_map<std::string, int> m_ChildIndex;  // name -> m_Children
    std::unordered_map<std::string, int> m_KeyIndex;  // key -> last pair
    CConfigFileManager* m_pOwner = nullptr;
};

// Reader and streaming writer of one configuration file at a time.
class CConfigFileManager {
public:
    // Files above this size are refused; smaller files are parsed whole.
    static constexpr long long kMaxFileSize = 104857600;

    CConfigFileManager();
    // Closes the file (abandoning an uncommitted save) and frees the tree.
    virtual ~CConfigFileManager();
    CConfigFileManager(const CConfigFileManager&) = delete;
    CConfigFileManager& operator=(const CConfigFileManager&) = delete;

    void mfn_v_SetConfigFileMode(EConfigFileMode eMode) { m_eMode = eMode; }
    EConfigFileMode mfn_e_GetConfigFileMode() const { return m_eMode; }

    // Frees the old tree, reads and parses the file; true on success. A file
    // that cannot be opened or read, or is larger than kMaxFileSize, gives
    // false. Parse errors throw CKException (the tree then holds what was
    // parsed before), except an unclosed start tag, which gives false.
    bool mfn_b_Read(const std::string& sPath);
    // The root section of the tree being read or written; never null.
    CConfigNode* mfn_p_GetRootNode() { return &m_Root; }

    // Starts a streaming save of sPath (created or replaced); false when it
    // cannot be started. The lines go to a temporary file beside sPath. The
    // file keeps the permissions of the one it replaces (new: 0666 less the
    // umask) unless iMode (0 or more, such as 0600) is given.
    bool mfn_b_BeginSave(const std::string& sPath, int iMode = -1);
    // Ends the save: the written file replaces the target; false (after a run
    // log line) when any write failed, the target then keeps its old
    // contents. Frees the tree either way.
    bool mfn_b_EndSave();
    // mfn_b_EndSave for callers that do not look at the result.
    void mfn_v_EndSave() { (void)mfn_b_EndSave(); }
    // Closes the file (abandoning an uncommitted save) and frees the tree.
    void mfn_v_Release();

    // Value warnings (off by default): once on, the typed getters of the
    // tree read write "WARNING! <file>, line <n>: <key> = <value> is not 0 or
    // 1 ..." (or "... is not a number ...") with the value they take, where
    // the text of a value is not of the getter's kind. The reading is the
    // same either way.
    void mfn_v_SetWarnOddValues(bool bOn) { m_bWarnOddValues = bOn; }

    int mfn_i_GetLineCount() const { return m_iLineCount; }
    int mfn_i_IncLineCount() { return ++m_iLineCount; }
    // Reports a parse error of the current file as "failed in parsing data
    // file <file>, line:<n>. msg: <msg>": thrown as CKException (after an
    // error line) with bThrow, else logged in debug mode only.
    void mfn_v_ReportErrMsg(const std::string& sMsg, bool bThrow);

    // Writes the whole parsed tree to sPath, the root as a section with an
    // empty name and every value in the encoded form it was read in; false
    // when the file cannot be written (sPath then keeps its old contents).
    // The tree is kept.
    bool mfn_b_Save(const std::string& sPath);

private:
    friend class CConfigNode;
    FILE* OutFile() const { return m_File; }

    CKFile m_File;
    CBuffer m_ReadBuffer;
    int m_iLineCount = 0;
    std::string m_sReadPath;  // the file the tree was read from
    bool m_bWarnOddValues = false;
    CConfigNode m_Root;
    EConfigFileMode m_eMode = emCFMKeyValue;
};
