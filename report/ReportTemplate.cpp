/*
 * Turns each template folder into an in-memory template in two passes: the nodes of its
 * description fill file names, class names and font, then the named fragments are read into the
 * content strings. The passes must run in that order, because the second takes its paths from the
 * fields the first one filled. Parsing is one shared walk over child nodes that hands each child
 * with its lower-cased name to a handler, so key names match in any case. Failures take two
 * routes: false stops the walk or load in progress, while missing required text throws, and the
 * manager catches that per folder so one bad template does not stop the rest. Templates live until
 * the manager reloads, empties its list or is destroyed, and pointers it handed out end with them.
 */
#include "report/ReportTemplate.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/EventLogManager.h"
#include "base/FileUtil.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "base/KFile.h"
#include "base/PathUtil.h"
#include "config/ConfigFileManager.h"

namespace {

constexpr const char* kUnit = "ReportTemplate";

// Debug mode only: "<unit>(<line>) : ERROR! ".
// Debug mode only: "<unit>(<line>) : ERROR! message: <msg>".
// Logs the message as an error line and throws it.
bool EqualNoCase(const std::string& a, const std::string& b) {
    // Equal lengths are needed before the loop, since b[i] is indexed by the size of a.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The cast keeps bytes above 127 from becoming negative, which std::tolower does not
        // accept.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Works on its own copy of the argument, so the caller's string is untouched. Parsers here compare
// the result with lower-case literals, so a new key must be spelled in lower case too.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The first node of each distinct child name, in order of first appearance.
template <typename F>
bool ForEachChild(CConfigNode* pNode, F&& fn) {
    const int n = pNode->mfn_i_GetChildNodeCount();
    for (int i = 0; i < n; ++i) {
        CConfigNode* pChild = pNode->mfn_p_GetChildNode(i);
        // A null child is skipped. The first false from fn ends the walk and becomes the result,
        // so handlers return true for names they don't know; a node without children gives true.
        if (pChild && !fn(pChild, Lower(pChild->mfn_s_GetNodeName()))) return false;
    }
    return true;
}

// Leading decimal digits after optional blanks and a sign; 0 without any.
int LeadingNumber(const std::string& s) {
    // Stops at the first character that is not a digit: "12pt" gives 12, " -3" gives -3 and "big"
    // gives 0.
    const char* p = s.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    bool bNeg = false;
    if (*p == '+' || *p == '-') bNeg = *p++ == '-';
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        // The bound is tested before multiplying, so v stays below 10000000000 and fits a long
        // long; the clamp below then brings 9999999999 down to 2147483647 before the narrowing to
        // int.
        if (v < 1000000000LL) v = v * 10 + (*p - '0');
        ++p;
    }
    if (v > 2147483647LL) v = 2147483647LL;
    return static_cast<int>(bNeg ? -v : v);
}

// An empty sFile makes the path sFolder + "/", which names the folder and is refused. A template
// that leaves a fragment unnamed therefore fails to load, while one naming an empty file loads
// with "".
bool LoadFragment(const std::string& sFolder, const std::string& sFile, std::string& sOut) {
    return fn_b_LoadTextFileContent(sFolder + "/" + sFile, sOut);
}

}  // namespace

// ---- free helpers ---------------------------------------------------------

bool fn_b_LoadTextFileContent(const std::string& sPath, std::string& sOut) {
    // Emptied first and filled only after a complete read, so each failing return leaves sOut
    // empty rather than holding old or partial text.
    sOut.clear();
    // A folder (an empty file name gives the template folder itself) is not
    // a fragment.
    if (fn_b_IsDir(sPath)) {
        KVSA_DEBUG_ERROR_MSG("not a file: " + sPath);
        return false;
    }
    const int64_t nSize64 = fn_i64_GetFileSize(sPath.c_str());
    const int nSize = nSize64 > 0x7FFFFFFF ? -1 : static_cast<int>(nSize64);
    if (nSize < 1) {
        KVSA_DEBUG_ERROR_MSG("empty or missing file: " + sPath);
        // Counts as success, so a template can use an empty file where it wants no framing.
        return true;
    }
    CKFile file;
    if (!file.mfn_b_Open(sPath, "rb")) return false;
    std::string sBuf(static_cast<size_t>(nSize), '\0');
    // A short read is a failure; otherwise the unread tail of the buffer would pass as fragment
    // text.
    if (file.Read(sBuf.data(), static_cast<unsigned>(nSize)) != static_cast<unsigned>(nSize)) {
        KVSA_DEBUG_ERROR_MSG("failed in reading " + sPath);
        return false;
    }
    // Cuts the text at the first zero byte: 10 bytes with a zero at index 4 become 4 characters.
    // strnlen is bounded by the buffer size, so text without a zero byte keeps its full length.
    sBuf.resize(strnlen(sBuf.data(), sBuf.size()));
    sOut = std::move(sBuf);
    return true;
}

bool fn_b_ParseTextFromNode(CConfigNode* pNode, std::string& sOut) {
    sOut.clear();
    if (!pNode) return false;
    // A null node gives false, but a node without a value throws, so the parsers built on this
    // don't report missing text through their return value.
    if (!pNode->mfn_b_GetValue("", sOut))
        KVSA_THROW_ERROR(fn_s_Format("%s value is missed", pNode->mfn_s_GetNodeName().c_str()));
    return true;
}

bool fn_b_ParseClassFromNode(CConfigNode* pNode, std::string& sOut) {
    sOut.clear();
    if (!pNode) return false;
    // Children with other names are passed over, leaving sOut empty when there is no "class"; a
    // "class" child without text throws.
    return ForEachChild(pNode, [&](CConfigNode* pChild, const std::string& sName) {
        return sName != "class" || fn_b_ParseTextFromNode(pChild, sOut);
    });
}

bool fn_b_ParseFileItemFromNode(CConfigNode* pNode, CFileItem& item) {
    if (!pNode) return false;
    CConfigNode* pFile = pNode->mfn_p_GetChildNode("file");
    if (!pFile) {
        // A missing "file" child is no error here: the name is emptied and the result is true. For
        // a fragment this shows only later, when reading the empty name fails.
        item.mfn_v_Reset();
        return true;
    }
    return item.mfn_b_ParseValueFromNode(pFile);
}

// ---- style items ----------------------------------------------------------

bool CFileItem::mfn_b_ParseValueFromNode(CConfigNode* pNode) {
    m_sName.clear();
    if (!pNode) return false;
    CConfigNode* pName = pNode->mfn_p_GetChildNode("name");
    if (!pName) KVSA_THROW_ERROR("\"name\" node is missed");
    if (!pName->mfn_b_GetValue("", m_sName)) KVSA_THROW_ERROR("\"name\" node value is missed");
    return true;
}

// 9 is the size used when the description gives none; keep it equal to the member's initial value
// in the class.
void CFontItem::mfn_v_Reset() {
    m_sName.clear();
    m_nSize = 9;
}

bool CFontItem::mfn_b_ParseValueFromNode(CConfigNode* pNode) {
    mfn_v_Reset();
    if (!pNode) return false;
    return ForEachChild(pNode, [&](CConfigNode* pChild, const std::string& sName) {
        if (sName == "name") return fn_b_ParseTextFromNode(pChild, m_sName);
        if (sName == "size") {
            std::string sText;
            if (!fn_b_ParseTextFromNode(pChild, sText)) return false;
            // Empty text keeps the 9 set by the reset, whereas text without leading digits
            // replaces it with 0.
            if (!sText.empty()) m_nSize = LeadingNumber(sText);
        }
        return true;
    });
}

// The loaded texts go as well as the names, so parsing a style again calls for
// mfn_b_LoadFileContent afterwards.
void CHtmlStyle::mfn_v_Reset() {
    m_sHeaderFile.clear();
    m_sFooterFile.clear();
    m_sHeaderContent.clear();
    m_sFooterContent.clear();
}

bool CHtmlStyle::mfn_b_ParseValueFromNode(CConfigNode* pNode) {
    // The qualified call bypasses virtual dispatch. When this runs as the base part of a table
    // style, only the four fragment fields are cleared, not the row classes.
    CHtmlStyle::mfn_v_Reset();
    if (!pNode) return false;
    return ForEachChild(pNode, [&](CConfigNode* pChild, const std::string& sName) {
        std::string* pTarget = sName == "headerfile"   ? &m_sHeaderFile
                               : sName == "footerfile" ? &m_sFooterFile
                                                       : nullptr;
        // Unknown names must give true, because a table style passes its whole node through here,
        // row nodes included.
        if (!pTarget) return true;
        CFileItem item;
        if (!fn_b_ParseFileItemFromNode(pChild, item)) return false;
        *pTarget = item.m_sName;
        return true;
    });
}

bool CHtmlStyle::mfn_b_LoadFileContent(const std::string& sFolder) {
    // The header is read first, and if that fails the footer is not tried.
    return LoadFragment(sFolder, m_sHeaderFile, m_sHeaderContent) &&
           LoadFragment(sFolder, m_sFooterFile, m_sFooterContent);
}

void CTableStyle::mfn_v_Reset() {
    CHtmlStyle::mfn_v_Reset();
    m_sTitleRowClass.clear();
    m_sSolidRowClass.clear();
    m_sOddRowClass.clear();
    m_sEvenRowClass.clear();
    m_sSummaryRowClass.clear();
    m_sWeekendRowClass.clear();
}

bool CTableStyle::mfn_b_ParseValueFromNode(CConfigNode* pNode) {
    mfn_v_Reset();
    if (!pNode) return false;
    (void)CHtmlStyle::mfn_b_ParseValueFromNode(pNode);
    // A second walk over the same children: the base parser above took the header and footer
    // nodes, this one takes the row nodes, and each ignores what belongs to the other.
    bool bOk = ForEachChild(pNode, [&](CConfigNode* pChild, const std::string& sName) {
        std::string* pClass = sName == "titlerow"     ? &m_sTitleRowClass
                              : sName == "solidrow"   ? &m_sSolidRowClass
                              : sName == "oddrow"     ? &m_sOddRowClass
                              : sName == "evenrow"    ? &m_sEvenRowClass
                              : sName == "summaryrow" ? &m_sSummaryRowClass
                              : sName == "weekendrow" ? &m_sWeekendRowClass
                                                      : nullptr;
        return !pClass || fn_b_ParseClassFromNode(pChild, *pClass);
    });
    // Done after the walk because "weekendrow" may come before "solidrow" in the file. With a
    // solid class "s" and no weekend class, weekend rows get "s" too.
    if (m_sWeekendRowClass.empty()) m_sWeekendRowClass = m_sSolidRowClass;
    return bOk;
}

void CChartStyle::mfn_v_Reset() {
    m_Font.mfn_v_Reset();
    m_sHtmlFile.clear();
    m_sHtmlContent.clear();
}

bool CChartStyle::mfn_b_ParseValueFromNode(CConfigNode* pNode) {
    mfn_v_Reset();
    if (!pNode) return false;
    return ForEachChild(pNode, [&](CConfigNode* pChild, const std::string& sName) {
        if (sName == "font") return m_Font.mfn_b_ParseValueFromNode(pChild);
        if (sName == "html") {
            CFileItem item;
            if (!fn_b_ParseFileItemFromNode(pChild, item)) return false;
            m_sHtmlFile = item.m_sName;
        }
        return true;
    });
}

bool CChartStyle::mfn_b_LoadFileContent(const std::string& sFolder) {
    return LoadFragment(sFolder, m_sHtmlFile, m_sHtmlContent);
}

// ---- one template ---------------------------------------------------------

bool CReportTemplate::mfn_b_Load(const char* pcszPath) {
    CConfigFileManager reader;
    reader.mfn_v_SetConfigFileMode(emCFMRawText);
    if (!reader.mfn_b_Read(pcszPath ? pcszPath : "")) {
        KVSA_DEBUG_ERROR_MSG(fn_s_Format("failed in reading %s", pcszPath ? pcszPath : ""));
        return false;
    }
    // Fills the file names that the fragment loading below depends on. The parser can also throw,
    // and nothing here catches it; the manager does.
    if (!mfn_b_ParseValueFromNode(reader.mfn_p_GetRootNode())) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    if (!mfn_b_LoadHtmlFileContent()) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    return true;
}

bool CReportTemplate::mfn_b_Save(const char*) { return true; }

bool CReportTemplate::mfn_b_ParseCopyFiles(CConfigNode* pNode) {
    m_aCopyFiles.clear();
    if (!pNode) return false;
    // Passing the previous node asks for the next "file" child after it, so repeated nodes are all
    // collected, duplicates included.
    for (CConfigNode* pFile = pNode->mfn_p_GetChildNode("file"); pFile;
         pFile = pNode->mfn_p_GetChildNode("file", pFile)) {
        CFileItem item;
        if (!item.mfn_b_ParseValueFromNode(pFile)) return false;
        for (char& c : item.m_sName) {
            // Stored names use one separator: "img\a.gif" is kept as "img/a.gif".
            if (c == '\\') c = '/';
        }
        m_aCopyFiles.push_back(item.m_sName);
    }
    return true;
}

// Calls itself for each unknown node, so the root element may have any name and known keys may sit
// at any depth. A "name" inside an unknown wrapper sets the template's name, but those inside the
// style, index, menu and copy-file nodes don't, as their own parsers consume them.
bool CReportTemplate::mfn_b_ParseValueFromNode(CConfigNode* pNode) {
    if (!pNode) return false;
    const std::string sName = Lower(pNode->mfn_s_GetNodeName());
    if (sName == "copyfiles") return mfn_b_ParseCopyFiles(pNode);
    if (sName == "name") return fn_b_ParseTextFromNode(pNode, m_sName);
    if (sName == "author") return fn_b_ParseTextFromNode(pNode, m_sAuthor);
    if (sName == "version") return fn_b_ParseTextFromNode(pNode, m_sVersion);
    if (sName == "indexfile" || sName == "leftmenupage") {
        CFileItem item;
        if (fn_b_ParseFileItemFromNode(pNode, item))
            (sName == "indexfile" ? m_sIndexFile : m_sLeftMenuPage) = item.m_sName;
        return true;
    }
    if (sName == "chartstyle") return m_ChartStyle.mfn_b_ParseValueFromNode(pNode);
    if (sName == "pagestyle") return m_PageStyle.mfn_b_ParseValueFromNode(pNode);
    if (sName == "tablestyle") return m_TableStyle.mfn_b_ParseValueFromNode(pNode);
    if (sName == "sectionstyle") return m_SectionStyle.mfn_b_ParseValueFromNode(pNode);
    return ForEachChild(pNode,
                        [&](CConfigNode* pChild, const std::string&) { return mfn_b_ParseValueFromNode(pChild); });
}

bool CReportTemplate::mfn_b_LoadHtmlFileContent() {
    // All nine names must be set by now. The chain stops at the first failure, leaving later
    // content strings as they were.
    return LoadFragment(m_sPath, m_sIndexFile, m_sIndexFileContent) &&
           LoadFragment(m_sPath, m_sLeftMenuPage, m_sLeftMenuPageContent) &&
           m_ChartStyle.mfn_b_LoadFileContent(m_sPath) && m_PageStyle.mfn_b_LoadFileContent(m_sPath) &&
           m_TableStyle.mfn_b_LoadFileContent(m_sPath) && m_SectionStyle.mfn_b_LoadFileContent(m_sPath);
}

std::string CReportTemplate::mfn_s_GetFullPathFromFileName(const std::string& sName) const {
    if (sName.empty()) {
        KVSA_DEBUG_ERROR_HERE();
        return std::string();
    }
    // A single character is joined to the folder before the tests below, so even ":" counts as a
    // file name here.
    if (sName.size() == 1) return m_sPath + "/" + sName;
    // With m_sPath "T/a", "c:/x.gif" comes back unchanged, "/x.gif" gives "T/a/x.gif" and
    // "img/x.gif" gives "T/a/img/x.gif".
    if ((sName[0] == '\\' && sName[1] == '\\') || sName.find(':') != std::string::npos) return sName;
    if (sName[0] == '/') return m_sPath + sName;
    return m_sPath + "/" + sName;
}

// ---- the manager ----------------------------------------------------------

CReportTemplateManager& CReportTemplateManager::mfn_x_GetInstance() {
    // Built on the first call and destroyed at program exit, when the destructor frees the
    // templates.
    static CReportTemplateManager s_Manager;
    return s_Manager;
}

CReportTemplateManager::~CReportTemplateManager() { mfn_v_RemoveAllReportTemplate(); }

void CReportTemplateManager::mfn_v_RemoveAllReportTemplate() {
    // The list holds plain owning pointers, so clearing it without this loop would leak them. Any
    // template pointer still held elsewhere is invalid afterwards.
    for (CReportTemplate* p : m_apTemplates) delete p;
    m_apTemplates.clear();
}

bool CReportTemplateManager::mfn_b_LoadReportTemplate(const std::string& sFolder) {
    // The old templates go before the folder is listed, so a failed listing leaves the manager
    // empty.
    mfn_v_RemoveAllReportTemplate();
    std::vector<std::string> aEntries;
    if (!fn_b_FindFiles(fn_s_CombineDirFile(sFolder, "*"), aEntries)) {
        KVSA_DEBUG_ERROR_MSG(fn_s_Format("failed in listing %s", sFolder.c_str()));
        return false;
    }
    for (const std::string& sEntry : aEntries) {
        if (!fn_b_IsDir(sEntry)) continue;
        // A new object for each folder, so no field carries over from another template; the
        // unique_ptr frees it if loading fails or throws.
        auto pTemplate = std::make_unique<CReportTemplate>();
        // Must precede mfn_b_Load, which builds the fragment paths from m_sPath.
        pTemplate->mfn_v_SetPath(sEntry.c_str());
        const std::string sMain = sEntry + "/main.xml";
        bool bLoaded = false;
        try {
            bLoaded = pTemplate->mfn_b_Load(sMain.c_str());
        } catch (const CKException& e) {
            // A damaged description leaves this template out; the others
            // still load and start-up goes on.
            LOG("template %s is skipped: %s", sEntry.c_str(), e.what());
        }
        if (bLoaded) {
            // Added before release, so that if push_back throws, the unique_ptr still owns the
            // template and frees it.
            m_apTemplates.push_back(pTemplate.get());
            pTemplate.release();
        } else {
            KVSA_DEBUG_ERROR_MSG(fn_s_Format("failed in loading template %s", sMain.c_str()));
        }
    }
    // True even when no template loaded; callers learn that from the count or from a null lookup
    // by name.
    return true;
}

CReportTemplate* CReportTemplateManager::mfn_p_GetReportTemplateByName(const std::string& sName) {
    for (CReportTemplate* p : m_apTemplates) {
        if (EqualNoCase(p->m_sName, sName)) return p;
    }
    // An unknown name falls back to the first loaded template, so a non-null result does not prove
    // the name was found; compare its name if that matters.
    return m_apTemplates.empty() ? nullptr : m_apTemplates.front();
}

CReportTemplate* CReportTemplateManager::mfn_p_GetReportTemplateByIndex(int nIndex) {
    // An empty list throws, while a bad index into a filled list only gives null, so callers have
    // both cases to handle.
    if (m_apTemplates.empty()) KVSA_THROW_ERROR("template has not been initialized");
    if (nIndex < 0 || nIndex >= mfn_i_GetReportTemplateCount()) {
        KVSA_DEBUG_ERROR_HERE();
        return nullptr;
    }
    return m_apTemplates[static_cast<size_t>(nIndex)];
}
