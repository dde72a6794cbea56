// Report templates: the look of the report pages. A template is one folder
// under "Template/" in the program folder, described by its "main.xml" (the
// tagged configuration format read as raw text): the HTML fragments that
// frame pages, sections, tables and charts, the index and left menu page
// fragments, the CSS classes of table rows, the chart font and the resource
// files copied into every report folder.
//
// Fragments are read byte for byte (UTF-8 by convention); nothing converts
// or checks them. They are the administrator's installed files, not outside
// input, and are written into the pages after macro expansion.
//
// The manager owns the templates it loaded; the report run keeps a plain
// pointer to one for the whole run. Templates are read-only after start-up.
#pragma once

#include <string>
#include <vector>

#include "base/ProcessObj.h"

class CConfigNode;

// One file name read from a "file" node.
class CFileItem {
public:
    void mfn_v_Reset() { m_sName.clear(); }
    // Empties the name, then takes it from the text of the first "name"
    // child. Throws CKException "\"name\" node is missed" without such a
    // child and "\"name\" node value is missed" when it has no text (both
    // logged first). True otherwise.
    bool mfn_b_ParseValueFromNode(CConfigNode* pNode);

    std::string m_sName;
};

// The font of chart texts.
class CFontItem {
public:
    void mfn_v_Reset();
    // "name" sets the name, "size" the size from the leading decimal digits
    // of its text (a text without digits gives 0); other children ignored.
    bool mfn_b_ParseValueFromNode(CConfigNode* pNode);

    std::string m_sName;
    int m_nSize = 9;
};

// A pair of fragments that frame something (file names relative to the
// template folder and the texts of those files).
class CHtmlStyle {
public:
    virtual ~CHtmlStyle() = default;
    virtual void mfn_v_Reset();
    // "headerfile" and "footerfile", each holding a "file" node; other
    // children ignored. False for a null node.
    virtual bool mfn_b_ParseValueFromNode(CConfigNode* pNode);
    // Reads both fragments from the template folder; false when one cannot
    // be read (a missing file gives an empty fragment).
    bool mfn_b_LoadFileContent(const std::string& sFolder);

    std::string m_sHeaderFile;
    std::string m_sFooterFile;
    std::string m_sHeaderContent;
    std::string m_sFooterContent;
};

// The framing of every HTML table and the CSS classes of its rows. After
// parsing, an empty weekend class equals the solid class.
class CTableStyle : public CHtmlStyle {
public:
    void mfn_v_Reset() override;
    bool mfn_b_ParseValueFromNode(CConfigNode* pNode) override;

    std::string m_sTitleRowClass;
    std::string m_sSolidRowClass;
    std::string m_sOddRowClass;
    std::string m_sEvenRowClass;
    std::string m_sSummaryRowClass;
    std::string m_sWeekendRowClass;
};

// How a chart is embedded into a page: the fragment and the chart font.
class CChartStyle {
public:
    void mfn_v_Reset();
    // "font" and "html" (a "file" node); other children ignored.
    bool mfn_b_ParseValueFromNode(CConfigNode* pNode);
    bool mfn_b_LoadFileContent(const std::string& sFolder);

    CFontItem m_Font;
    std::string m_sHtmlFile;
    std::string m_sHtmlContent;
};

class CReportTemplate : public CProcessObj {
public:
    CReportTemplate() = default;
    ~CReportTemplate() override = default;

    // Reads the main.xml at that path, fills the fields and reads every
    // fragment (relative to m_sPath, which the caller sets first). False
    // when the file cannot be read or parsed without an exception, or a
    // fragment cannot be read. A node without its required text, a "file"
    // node without "name", or a syntax error of the reader throws
    // CKException (after a run-log line).
    bool mfn_b_Load(const char* pcszPath);
    // Writes nothing; true.
    bool mfn_b_Save(const char* pcszPath);

    // One node of main.xml: a known key fills its field; any other node is
    // searched through, child by child, stopping at the first that fails.
    // False for a null node.
    bool mfn_b_ParseValueFromNode(CConfigNode* pNode);
    // Replaces m_aCopyFiles by the names of every "file" child, in file
    // order, with '\' turned into '/'.
    bool mfn_b_ParseCopyFiles(CConfigNode* pNode);
    // Reads the nine fragments; false at the first that cannot be read.
    bool mfn_b_LoadHtmlFileContent();

    std::string mfn_s_GetName() const { return m_sName; }
    std::string mfn_s_GetPath() const { return m_sPath; }
    void mfn_v_SetName(const char* pcsz) { m_sName = pcsz ? pcsz : ""; }
    void mfn_v_SetPath(const char* pcsz) { m_sPath = pcsz ? pcsz : ""; }

    // Path of a file the template names (the copy files): m_sPath + "/" +
    // name; a name that begins with '/' is still taken inside the folder; a
    // name holding ':' or beginning with two backslashes comes back as is;
    // an empty name gives "".
    std::string mfn_s_GetFullPathFromFileName(const std::string& sName) const;

    std::string m_sPath;  // the template folder, no trailing '/'
    std::string m_sName;  // key of lookups (ASCII case ignored)
    std::string m_sAuthor;
    std::string m_sVersion;
    std::string m_sIndexFile;
    std::string m_sLeftMenuPage;
    CChartStyle m_ChartStyle;
    CHtmlStyle m_PageStyle;
    CTableStyle m_TableStyle;
    CHtmlStyle m_SectionStyle;
    std::vector<std::string> m_aCopyFiles;  // '/' as separator
    std::string m_sIndexFileContent;
    std::string m_sLeftMenuPageContent;
};

class CReportTemplateManager {
public:
    // The single manager, empty until mfn_b_LoadReportTemplate.
    static CReportTemplateManager& mfn_x_GetInstance();
    virtual ~CReportTemplateManager();

    // Drops the loaded templates, then loads one template per sub-folder of
    // sFolder whose "main.xml" loads, in listing order. A sub-folder without
    // a readable or valid main.xml is left out with a run-log line (a damaged
    // main.xml never ends start-up). False only when sFolder cannot be
    // listed.
    bool mfn_b_LoadReportTemplate(const std::string& sFolder);
    // The first template whose name equals sName (ASCII case ignored), else
    // the first loaded one; null when none is loaded.
    CReportTemplate* mfn_p_GetReportTemplateByName(const std::string& sName);
    // The template at that index; null outside 0..count-1 (debug line).
    // Throws CKException "template has not been initialized" when none is
    // loaded.
    CReportTemplate* mfn_p_GetReportTemplateByIndex(int nIndex);
    int mfn_i_GetReportTemplateCount() const { return static_cast<int>(m_apTemplates.size()); }
    void mfn_v_RemoveAllReportTemplate();

private:
    CReportTemplateManager() = default;
    CReportTemplateManager(const CReportTemplateManager&) = delete;
    CReportTemplateManager& operator=(const CReportTemplateManager&) = delete;

    std::vector<CReportTemplate*> m_apTemplates;  // owned, load order
};

// Reads a fragment file into sOut (emptied first): a missing or empty file
// gives true and "" (debug line); the text ends before a zero byte. False
// when the file exists but cannot be read in full (a folder included).
bool fn_b_LoadTextFileContent(const std::string& sPath, std::string& sOut);
// The node's text into sOut (emptied first); throws CKException "<node>
// value is missed" (after a run-log line) when the node has none.
bool fn_b_ParseTextFromNode(CConfigNode* pNode, std::string& sOut);
// sOut becomes the text of the node's first "class" child; "" without one.
bool fn_b_ParseClassFromNode(CConfigNode* pNode, std::string& sOut);
// The node's first "file" child into item; an empty name without one.
bool fn_b_ParseFileItemFromNode(CConfigNode* pNode, CFileItem& item);
