/*
 * Checks the reading, choosing, querying and saving of language files. A test writes small files
 * to a temporary folder, lets the manager list them by their info section, makes one current by
 * path or by listed name, and then asks for texts by section and English key. A missing text falls
 * back to the key. The manager is a single object for the whole process, so the tests clear its
 * state when they end. The last tests read the language files that come with the program and the
 * Chinese name conversion.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/Format.h"
#include "report/LanguageManager.h"
#include "tests/testutil/TestUtil.h"

namespace {

// Changes only A to Z and leaves bytes above ASCII alone, so UTF-8 text in a key stays intact and
// the locale has no effect.
std::string fn_s_LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// One file with many of the format's special cases: Windows line ends, spaces around names and
// values, a section before the info section, font lines, escapes, a key split over two lines, and
// a section that appears more than once. The expected reading of each is in the query test below.
const char* const kFrench =
    "; a comment before anything\r\n"
    "[Report]\r\n"
    "Summary=ignored: before info\r\n"
    "[ Info ]\r\n"
    "Lang Name = Francais \r\n"
    "author=someone\r\n"
    "version=2.0\r\n"
    "kvsa ver=4.6.0\r\n"
    "charset=UTF-8\r\n"
    "\r\n"
    "[field]\r\n"
    ";font name=Arial\r\n"
    ";font size=12\r\n"
    ";font weight=700\r\n"
    "; two comment lines\r\n"
    "; before an entry\r\n"
    "HITS=Acc\xc3\xa8s\r\n"
    "KB=Ko\r\n"
    "Empty=\r\n"
    "Escapes=a\\nb\\qc\\\\d\\\"e\\\r\n"
    "abc\r\n"
    "def=joined\r\n"
    "k\xc3\xa9y=non-ascii dropped\r\n"
    "x=a=b;c[d\r\n"
    "[Report]\r\n"
    "Summary=first\r\n"
    "[REPORT]\r\n"
    "Top Errors=Erreurs\r\n";

// Queries and the current language are process-wide: each test starts with
// the folder it lists and leaves no language current.
class Lang : public testing::Test {
protected:
    // The same object in each test, so whatever one test loads is still there for the next unless
    // TearDown replaces it.
    CLanguageManager& lm = CLanguageManager::mfn_x_GetInstance();
    kvsatest::TempDir dir;

    // Other code in the process, such as the size formatter, asks the current language for unit
    // names. A French text left behind would change its output in later tests. Listing an empty
    // folder clears the list, and the file without texts makes queries fall back to English.
    void TearDown() override {
        kvsatest::TempDir empty;
        ASSERT_TRUE(lm.mfn_b_LoadLangInfo(empty.path().c_str(), "kvsa*.lng"));
        // No way to drop the current language but to read one without texts.
        kvsatest::WriteFile(empty.file("kvsaNone.lng"), "[info]\nlang name=None\n");
        ASSERT_TRUE(lm.mfn_b_SetCurLang(empty.file("kvsaNone.lng").c_str()));
    }
    // Returns the full path, so a call can be passed straight to a function that reads the file.
    std::string Write(const std::string& name, const std::string& text) {
        kvsatest::WriteFile(dir.file(name), text);
        return dir.file(name);
    }
};

}  // namespace

// Two of the five files are listed. One lacks the info section, and two have names that do not
// match the pattern, one of them because of its leading dot.
TEST_F(Lang, InfoSectionsListedAndSorted) {
    Write("kvsaFrench.lng", kFrench);
    Write("kvsaGerman.lng", "[info]\nlang name=Deutsch\ncharset=UTF-8\n");
    Write("kvsaBroken.lng", "[field]\nHits=no info here\n");
    Write("other.lng", "[info]\nlang name=Other\n");
    Write(".kvsaHidden.lng", "[info]\nlang name=Hidden\n");
    ASSERT_TRUE(lm.mfn_b_LoadLangInfo(dir.path().c_str(), "kvsa*.lng"));
    std::vector<std::string> names;
    lm.mfn_v_GetLangNameArray(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Deutsch", "Francais"}));
    // The list is sorted by language name, not by the order of writing, so French comes second
    // after Deutsch.
    const CLangItemInfo& fr = lm.mfn_a_GetLangInfo()[1];
    EXPECT_EQ(fr.m_sAuthor, "someone");
    EXPECT_EQ(fr.m_sVersion, "2.0");
    EXPECT_EQ(fr.m_sProgramVersion, "4.6.0");
    EXPECT_EQ(fr.m_sCharset, "UTF-8");
    EXPECT_EQ(fr.m_sFileName, dir.file("kvsaFrench.lng"));
    std::string path;
    EXPECT_TRUE(lm.mfn_b_GetLangFileNameByLangName("FRANCAIS", path));
    EXPECT_EQ(path, dir.file("kvsaFrench.lng"));
    // An unknown name is not reported as a failure: the call returns true with an empty path, so a
    // caller has to test the path.
    EXPECT_TRUE(lm.mfn_b_GetLangFileNameByLangName("nobody", path));
    EXPECT_EQ(path, "");
}

// An empty or missing folder is an error, but a folder without language files is not. That one
// loads as an empty list, and a trailing slash does no harm.
TEST_F(Lang, FolderErrors) {
    EXPECT_FALSE(lm.mfn_b_LoadLangInfo("", "kvsa*.lng"));
    EXPECT_FALSE(lm.mfn_b_LoadLangInfo(dir.file("missing").c_str(), "kvsa*.lng"));
    Write("readme.txt", "not a language");
    EXPECT_TRUE(lm.mfn_b_LoadLangInfo((dir.path() + "/").c_str(), "kvsa*.lng"));
    EXPECT_TRUE(lm.mfn_a_GetLangInfo().empty());
    EXPECT_FALSE(lm.mfn_b_SetCurLang(0));
    // A language can be chosen by name only from the loaded list, which is empty here.
    EXPECT_FALSE(lm.mfn_b_SetCurLangByLangName("English"));
}

TEST_F(Lang, QueriesBySectionAndEnglishText) {
    Write("kvsaFrench.lng", kFrench);
    ASSERT_TRUE(lm.mfn_b_LoadLangInfo(dir.path().c_str(), "kvsa*.lng"));
    ASSERT_TRUE(lm.mfn_b_SetCurLangByLangName("francais"));
    EXPECT_EQ(lm.mfn_s_GetCurLangName(), "Francais");
    // An index into the loaded list, which holds just this one file.
    EXPECT_EQ(lm.mfn_i_GetCurLangIndex(), 0);
    EXPECT_TRUE(lm.mfn_b_IsLoaded());
    EXPECT_FALSE(lm.mfn_b_IsCurChinese());

    struct {
        const char* section;
        const char* key;
        const char* text;
    } cases[] = {
        {"Field", "Hits", "Acc\xc3\xa8s"},  // key written in capitals, section in lower case
        {"FIELD", "hits", "Acc\xc3\xa8s"},
        {"Field", "Empty", ""},  // an empty text is a text
        {"Field", "Escapes", "a\nb\\qc\\d\"e\\"},  // \q stays, a lone backslash at the end stays
        {"Field", "abcdef", "joined"},  // a line without "=" starts the next key
        {"Field", "ky", "non-ascii dropped"},
        {"Field", "x", "a=b;c[d"},
        {"Field", "Visits", "Visits"},  // missing key: the English text
        {"Nowhere", "Hits", "Hits"},  // missing section
        {"Report", "Summary", "Summary"},  // the section's last appearance replaced it
        {"Report", "Top Errors", "Erreurs"},
    };
    for (const auto& c : cases) EXPECT_EQ(lm.mfn_s_Query(c.section, c.key), c.text) << c.section << "/" << c.key;
    // The two queries treat a missing key differently. This one returns false and leaves the
    // caller's string alone, while mfn_s_Query returns the English key.
    std::string out = "untouched";
    EXPECT_FALSE(lm.mfn_b_Query("Field", "Visits", out));
    EXPECT_EQ(out, "untouched");

    CSectionFontInfo font;
    ASSERT_TRUE(lm.mfn_b_QuerySecFontInfo("FIELD", font));
    EXPECT_EQ(font.m_sName, "Arial");
    EXPECT_EQ(font.m_nSize, 12);
    EXPECT_EQ(font.m_nWeight, 700);
    // The Report section has no font lines, so there is nothing to return.
    EXPECT_FALSE(lm.mfn_b_QuerySecFontInfo("Report", font));

    // The base formatters ask the current language for unit names.
    EXPECT_EQ(fn_s_FormatSize(2048), "2.00&nbsp;Ko");
}

TEST_F(Lang, FontLinesAndFailures) {
    // No weight line, so the weight must come out as 400. The file also has plain line ends,
    // unlike the French one.
    std::string lf = Write("kvsaLF.lng", "[info]\nlang name=LF\n[s]\n;font name=Tahoma\n;font size=9\nk=v\n");
    std::string bad = Write("kvsaBadFont.lng", "[info]\nlang name=B\n[s]\n;font size=9\n;font name=Tahoma\nk=v\n");
    std::string empty = Write("kvsaEmptyKey.lng", "[info]\nlang name=E\n[s]\n\xc3\xa9=v\n");
    CSectionFontInfo font;
    // A file can be made current by its path alone, without being listed first.
    ASSERT_TRUE(lm.mfn_b_SetCurLang(lf.c_str()));
    ASSERT_TRUE(lm.mfn_b_QuerySecFontInfo("s", font));
    EXPECT_EQ(font.m_nWeight, 400);
    EXPECT_EQ(lm.mfn_s_Query("s", "k"), "v");
    ASSERT_TRUE(lm.mfn_b_SetCurLang(bad.c_str()));
    EXPECT_FALSE(lm.mfn_b_QuerySecFontInfo("s", font));  // size before name: no font, read as comments
    EXPECT_EQ(lm.mfn_s_Query("s", "k"), "v");
    // A key that is empty after dropping non-ASCII bytes fails the file; the
    // current language stays.
    EXPECT_FALSE(lm.mfn_b_SetCurLang(empty.c_str()));
    // Still the language set before the failed call, so a broken file does not leave the manager
    // half changed.
    EXPECT_EQ(lm.mfn_s_GetCurLangName(), "B");
    EXPECT_FALSE(lm.mfn_b_SetCurLang(dir.file("nope.lng").c_str()));
}

// Uses the data class directly, without the manager. Reading the saved copy back shows that
// escapes, comment-style font lines and section names are written in a form the reader
// understands.
TEST_F(Lang, SaveAndReadBack) {
    CLangData data;
    ASSERT_TRUE(data.mfn_b_ReadFromFile(Write("kvsaFrench.lng", kFrench).c_str()));
    ASSERT_TRUE(data.mfn_b_SaveToFile(dir.file("copy.lng").c_str()));
    CLangData copy;
    ASSERT_TRUE(copy.mfn_b_ReadFromFile(dir.file("copy.lng").c_str()));
    EXPECT_EQ(copy.m_Info.m_sLangName, "Francais");
    std::string s;
    ASSERT_TRUE(copy.mfn_b_Query("field", "escapes", s));
    // The line break, the quote and the lone backslash must each be escaped again on saving, or
    // the text would be cut or changed when it is read back.
    EXPECT_EQ(s, "a\nb\\qc\\d\"e\\");
    EXPECT_EQ(copy.mfn_p_GetSection("Field")->m_FontInfo.m_nWeight, 700);
}

TEST_F(Lang, ShippedEnglishFile) {
    std::string folder = std::string(KVSA_RUNTIME_DIR) + "/language";
    ASSERT_TRUE(lm.mfn_b_LoadLangInfo(folder.c_str(), "kvsa*.lng"));
    ASSERT_TRUE(lm.mfn_b_SetCurLangByLangName("English"));
    EXPECT_EQ(lm.mfn_s_Query("Field", "KB"), "KB");
    EXPECT_EQ(lm.mfn_s_Query("Report", "Daily Dept."), "Daily Dept.");
    // A key without an entry is returned as it was asked for, so the program still has an English
    // text to show.
    EXPECT_EQ(lm.mfn_s_Query("Report", "Not In The File"), "Not In The File");
}

// Keys match ignoring case, so two keys of one section that differ only in
// case leave one text for both (the later one): "PageViews" once replaced
// every "Pageviews". Read line by line as written, since the loaded data
// keeps only the survivor.
TEST_F(Lang, ShippedFilesHoldEveryKeyOncePerSection) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(KVSA_SOURCE_DIR) / "runtime" / "language";
    size_t nFiles = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string sName = e.path().filename().string();
        // The same choice as the pattern "kvsa*.lng" used for loading.
        if (sName.rfind("kvsa", 0) != 0 || e.path().extension() != ".lng") continue;
        ++nFiles;
        std::istringstream in(kvsatest::ReadFile(e.path().string()));
        std::string sLine, sSection;
        // The line break between section and key cannot occur in either, as both come from a
        // single line. Two different pairs can therefore never form the same map key.
        std::map<std::string, std::string> mapSeen;  // section + lower-cased key -> key as written
        std::set<std::string> setSections;
        for (int iLine = 1; std::getline(in, sLine); ++iLine) {
            // getline removes only the line feed, so files with Windows line ends still have a
            // carriage return here.
            if (!sLine.empty() && sLine.back() == '\r') sLine.pop_back();
            if (sLine.empty() || sLine[0] == ';') continue;
            if (sLine[0] == '[') {
                // For "[Field]" the bracket is found at position 6, so 5 characters are taken from
                // position 1, giving "Field".
                sSection = fn_s_LowerAscii(sLine.substr(1, sLine.find(']') - 1));
                // A repeated section is an error in a shipped file because its later appearance
                // replaces the earlier one, and the first texts would be lost.
                EXPECT_TRUE(setSections.insert(sSection).second)
                    << sName << ":" << iLine << " [" << sSection << "] again";
                continue;
            }
            const size_t nEq = sLine.find('=');
            if (nEq == std::string::npos) continue;
            std::string sKey = sLine.substr(0, nEq);
            while (!sKey.empty() && sKey.back() == ' ') sKey.pop_back();
            // emplace keeps the first spelling when the key is already there, so the message can
            // show both the repeat and the key it collides with.
            const auto [it, bNew] = mapSeen.emplace(sSection + "\n" + fn_s_LowerAscii(sKey), sKey);
            EXPECT_TRUE(bNew) << sName << ":" << iLine << " [" << sSection << "] " << sKey << " repeats " << it->second;
        }
    }
    // Without this, a wrong or empty folder would let the test pass with nothing read.
    EXPECT_GE(nFiles, 1u);

    ASSERT_TRUE(lm.mfn_b_LoadLangInfo((std::string(KVSA_RUNTIME_DIR) + "/language").c_str(), "kvsa*.lng"));
    ASSERT_TRUE(lm.mfn_b_SetCurLangByLangName("English"));
    // Both spellings of "Pageviews" must come back exactly as asked. Since keys match ignoring
    // case, one entry could not give two different texts, so neither spelling may be an entry of
    // this section.
    for (const char* pcszHead : {"Pageviews", "PageViews", "Hits", "% of Total &nbsp;Pageviews"})
        EXPECT_EQ(lm.mfn_s_Query("Field", pcszHead), pcszHead);
}

// Two bytes make one Chinese character. Each becomes a capitalised syllable, with a space before
// it unless it starts the text.
TEST_F(Lang, PinyinOfChineseNames) {
    // GB2312 "北京" (Beijing) and "上海" (Shanghai).
    EXPECT_EQ(lm.mfn_s_TranslateChineseToEnglish("\xb1\xb1\xbe\xa9"), "Bei Jing");
    // The literal is split because a hex escape takes all the hex digits that follow, and "b"
    // would be read as part of it. No space is added between the last syllable and the plain
    // letter.
    EXPECT_EQ(lm.mfn_s_TranslateChineseToEnglish("a\xc9\xcf\xba\xa3"
                                                 "b"),
              "a Shang Haib");
    EXPECT_EQ(lm.mfn_s_TranslateChineseToEnglish("plain"), "plain");
    // A lead byte without its second byte is left as it is.
    EXPECT_EQ(lm.mfn_s_TranslateChineseToEnglish("x\xb1"), "x\xb1");
    ASSERT_TRUE(lm.mfn_b_SetCurLang(Write("kvsaChinese.lng", "[info]\nlang name=Chinese\ncharset=GB2312\n").c_str()));
    EXPECT_TRUE(lm.mfn_b_IsCurChinese());
    // With a Chinese language current the name is readable as it stands, so the same call returns
    // it unchanged.
    EXPECT_EQ(lm.mfn_s_TranslateChineseToEnglish("\xb1\xb1\xbe\xa9"), "\xb1\xb1\xbe\xa9");
}
