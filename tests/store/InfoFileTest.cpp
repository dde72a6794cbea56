// The profile store's binding to its data folder and its info file
// "main.dat": folder creation, the empty-store rule, the byte layout, the
// round trip of every field and the refusal of cut or damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "base/FileUtil.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "store/StatDataManager.h"
#include "tests/testutil/TestUtil.h"

namespace fs = std::filesystem;

namespace {

using kvsatest::Le32;
using kvsatest::Le64;
using kvsatest::Patched;
using kvsatest::ReadFile;
using kvsatest::ScopedValue;
using kvsatest::TempDir;
using kvsatest::WriteFile;

struct Bound {
    TempDir dir;
    CProjectData project;
    CProfileData profile;
    CStatDataManager store;
    std::string folder;

    // Binds the store to a folder two levels below the temporary one.
    Bound() : folder(dir.file("db/profile")) {
        profile.m_strDataFolder = folder + "/";
        store.mfn_v_Init(project, profile);
    }
    std::string MainDat() const { return folder + "/main.dat"; }
    // The bytes of "main.dat" as the tests write them by hand: without the
    // checksum list of the save point (as a folder of an earlier build), so
    // that the file's own layout checks are what reads them.
    void WriteMainDatByHand(const std::string& bytes) const {
        std::filesystem::remove(folder + "/sums.dat");
        WriteFile(MainDat(), bytes);
    }
};

CLogFileReadState ReadState(const std::string& path, int64_t offset) {
    CLogFileReadState state;
    CLogFileItem item;
    item.m_sPath = path;
    item.m_ModTime = CKTime(1700000000);
    item.m_sHeadDigest = "0123456789abcdef0123456789abcdef";
    item.m_i64Offset = offset;
    item.m_bFinished = true;
    state.m_aItems.push_back(item);
    return state;
}

void Fill(CStatDataManager& s) {
    s.m_tmFirstRecord = CKTime(1700000000);
    s.m_tmLastRecord = CKTime(1700090000);
    s.m_mapDayFile[s.mfn_s_GetFileName(s.m_tmFirstRecord)] = s.m_tmFirstRecord.GetDayIdx();
    s.m_mapDayFile[s.mfn_s_GetFileName(s.m_tmLastRecord)] = s.m_tmLastRecord.GetDayIdx();
    s.m_vecLogFileReadState.push_back(ReadState("/var/log/a.log", 1234));
    s.m_vecLogFileReadState.push_back(ReadState("/var/log/b.log", 99));
    s.m_mapReportSetFolder[0] = "/srv/reports/all";
    s.m_mapReportSetFolder[202311] = "/srv/reports/2023-11";
    s.m_iUniqueIPDayIdx = 20231116;
    s.m_iStoredUniqueIPDayIdx = 20231115;
}

TEST(InfoFileTest, BindCreatesFolderAndStartsEmpty) {
    Bound b;
    EXPECT_TRUE(fn_b_IsDir(b.folder));
    EXPECT_EQ(b.store.m_strDataFolder, b.folder);  // trailing '/' dropped
    EXPECT_FALSE(fn_b_IsFileExist(b.MainDat().c_str()));
    EXPECT_TRUE(b.store.mfn_b_IsEmptyData());

    // Every second of one day names the same day file.
    const CKTime t(1700000000);
    const std::string name = b.folder + "/" + std::to_string(t.GetDayIdx()) + ".dat";
    EXPECT_EQ(name.size(), b.folder.size() + 13);
    EXPECT_EQ(b.store.mfn_s_GetFileName(t), name);
    EXPECT_EQ(b.store.mfn_s_GetFileName(CKTime(t.GetTime() + 60)), name);

    {
        CStatDataManLiveStatSetter live(b.store);
        EXPECT_TRUE(b.store.m_bLiveStatus);
    }
    EXPECT_FALSE(b.store.m_bLiveStatus);
}

TEST(InfoFileTest, EmptyDataNeedsNoDayFileAndNoRecordSpan) {
    CStatDataManager s;
    s.m_tmFirstRecord = CKTime(100);
    s.m_tmLastRecord = CKTime(100);
    EXPECT_TRUE(s.mfn_b_IsEmptyData());
    s.m_mapDayFile["x/20231114.dat"] = 20231114;
    EXPECT_FALSE(s.mfn_b_IsEmptyData());
    s.m_mapDayFile.clear();
    s.m_tmLastRecord = CKTime(101);
    EXPECT_FALSE(s.mfn_b_IsEmptyData());
}

TEST(InfoFileTest, LimitTimeIsRelativeToTheRecordTheRangeNames) {
    Bound b;
    b.store.m_tmFirstRecord = CKTime(1600000000);
    b.store.m_tmLastRecord = CKTime(1700000000);
    for (int mode : {18, 28, 38, 40}) {
        b.profile.m_TimeRange.mfn_v_SetMode(mode);
        const CKTime ref = b.profile.m_TimeRange.mfn_e_GetReference() == emTRRFirstRecord ? b.store.m_tmFirstRecord
                                                                                          : b.store.m_tmLastRecord;
        CKTime wantStart, wantEnd, start, end;
        b.profile.m_TimeRange.mfn_v_GetLimitTime(ref, wantStart, wantEnd);
        b.store.mfn_v_GetLimitTime(start, end);
        EXPECT_EQ(start.GetTime(), wantStart.GetTime()) << mode;
        EXPECT_EQ(end.GetTime(), wantEnd.GetTime()) << mode;
        EXPECT_NE(start.GetTime(), 0) << mode;
    }
}

TEST(InfoFileTest, SaveWritesHeaderAndLoadGivesEveryFieldBack) {
    ScopedValue<unsigned int> ver(g_dwReadDatFileVer, 0x10001);
    Bound b;
    Fill(b.store);
    ASSERT_TRUE(b.store.mfn_b_SaveInfoData());

    const std::string bytes = ReadFile(b.MainDat());
    EXPECT_EQ(kvsatest::Hex(bytes.substr(0, 24)),
              kvsatest::Hex(Le32(0x10000) + Le64(1700000000) + Le64(1700090000) + Le32(2)));
    // The file ends with the report sets and the two unique-address days.
    EXPECT_EQ(kvsatest::Hex(bytes.substr(bytes.size() - 8)), kvsatest::Hex(Le32(20231116) + Le32(20231115)));

    CStatDataManager r;
    b.store.m_mapTouchedDay[20231116] = 1;
    b.store.mfn_v_Init(b.project, b.profile);  // binding again reloads, touched days go
    EXPECT_TRUE(b.store.m_mapTouchedDay.empty());
    r.mfn_v_Init(b.project, b.profile);
    CStatDataManager want;
    want.m_strDataFolder = b.folder;
    Fill(want);
    for (const CStatDataManager* got : {&b.store, &r}) {
        EXPECT_EQ(got->m_tmFirstRecord.GetTime(), 1700000000);
        EXPECT_EQ(got->m_tmLastRecord.GetTime(), 1700090000);
        EXPECT_EQ(got->m_mapDayFile, want.m_mapDayFile);
        EXPECT_EQ(got->m_mapReportSetFolder, want.m_mapReportSetFolder);
        EXPECT_EQ(got->m_iUniqueIPDayIdx, 20231116);
        EXPECT_EQ(got->m_iStoredUniqueIPDayIdx, 20231115);
        ASSERT_EQ(got->m_vecLogFileReadState.size(), 2u);
        const CLogFileItem& item = got->m_vecLogFileReadState[1].m_aItems.at(0);
        EXPECT_EQ(item.m_sPath, "/var/log/b.log");
        EXPECT_EQ(item.m_i64Offset, 99);
        EXPECT_EQ(item.m_sHeadDigest, "0123456789abcdef0123456789abcdef");
        EXPECT_TRUE(item.m_bFinished);
        EXPECT_FALSE(got->mfn_b_IsEmptyData());
    }

    // The unique-address days are the file's own tail: an older program
    // data file does not hide them, and a file without them reads as 0.
    ScopedValue<unsigned int> old(g_dwReadDatFileVer, 0x10000);
    r.mfn_b_LoadInfoData();
    EXPECT_EQ(r.m_iUniqueIPDayIdx, 20231116);
    EXPECT_EQ(r.m_iStoredUniqueIPDayIdx, 20231115);
    const std::string whole = ReadFile(b.MainDat());
    b.WriteMainDatByHand(whole.substr(0, whole.size() - 8));
    r.mfn_b_LoadInfoData();
    EXPECT_EQ(r.m_iUniqueIPDayIdx, 0);
    EXPECT_EQ(r.m_iStoredUniqueIPDayIdx, 0);
    EXPECT_EQ(r.m_mapReportSetFolder.size(), 2u);
}

TEST(InfoFileTest, LaterReportSetOfSamePeriodWins) {
    ScopedValue<unsigned int> ver(g_dwReadDatFileVer, 0x10001);
    Bound b;
    auto str = [](const std::string& s) {
        return Le32(static_cast<uint32_t>(s.size() + 1)) + s + std::string(1, '\0');
    };
    WriteFile(b.MainDat(), Le32(0x10000) + Le64(10) + Le64(20) + Le32(0) + Le32(0) + Le32(2) + Le32(2023) +
                               str("/old") + Le32(2023) + str("/new") + Le32(0) + Le32(0));
    b.store.mfn_b_LoadInfoData();
    ASSERT_EQ(b.store.m_mapReportSetFolder.size(), 1u);
    EXPECT_EQ(b.store.m_mapReportSetFolder[2023], "/new");
}

TEST(InfoFileTest, CutOrDamagedFileThrows) {
    ScopedValue<unsigned int> ver(g_dwReadDatFileVer, 0x10001);
    Bound b;
    Fill(b.store);
    b.store.mfn_b_SaveInfoData();
    const std::string good = ReadFile(b.MainDat());

    // Every cut short of the whole file is refused, except the one that
    // leaves a file without the optional unique-address days.
    for (size_t n = 0; n < good.size(); ++n) {
        if (n == good.size() - 8) continue;
        b.WriteMainDatByHand(good.substr(0, n));
        CStatDataManager s;
        EXPECT_THROW(s.mfn_v_Init(b.project, b.profile), CKException) << n;
    }
    // A cut in the middle reports the archive's end of file.
    b.WriteMainDatByHand(good.substr(0, 22));
    EXPECT_EQ(kvsatest::ThrownText([&] {
                  CStatDataManager s;
                  s.mfn_v_Init(b.project, b.profile);
              }),
              "end of file");

    // Huge or negative counts are refused before anything is sized from
    // them: the day-file count, and (in a file without day files) the
    // read-state count.
    b.store.m_mapDayFile.clear();
    b.store.mfn_b_SaveInfoData();
    const std::string noDays = ReadFile(b.MainDat());
    struct Case {
        const std::string* file;
        size_t pos;
    } cases[] = {{&good, 20}, {&noDays, 24}};
    for (const Case& c : cases) {
        for (uint32_t count : {0x7FFFFFFFu, 0x80000000u}) {
            WriteFile(b.MainDat(), Patched(*c.file, c.pos, Le32(count)));
            CStatDataManager s;
            EXPECT_THROW(s.mfn_v_Init(b.project, b.profile), CKException) << c.pos << " " << count;
        }
    }
}

TEST(InfoFileTest, SaveIntoMissingFolderThrowsCreatingText) {
    Bound b;
    b.store.m_strDataFolder = b.dir.file("gone");
    EXPECT_EQ(kvsatest::ThrownText([&] { b.store.mfn_b_SaveInfoData(); }),
              "failed in creating " + b.dir.file("gone") + "/main.dat: No such file or directory");
    EXPECT_FALSE(fn_b_IsDir(b.dir.file("gone")));
}

}  // namespace

// A data folder moved elsewhere: the day-file entries main.dat names by the
// old folder's paths are read as the moved folder's, one per day, and the
// next save writes them so.
TEST(InfoFileTest, DayFilesOfAMovedFolderAreRebasedOnLoad) {
    Bound b;
    Fill(b.store);
    // A stale entry of an earlier move of the same day.
    b.store.m_mapDayFile["/old/place/20231114.dat"] = 20231114;
    b.store.mfn_b_SaveInfoData();
    b.store.mfn_v_LetGo();
    const std::string sMoved = b.dir.file("moved");
    fs::rename(b.folder, sMoved);
    CProfileData profile;
    profile.m_strDataFolder = sMoved;
    CStatDataManager s;
    s.mfn_v_Init(b.project, profile);
    std::map<std::string, int> got(s.m_mapDayFile.begin(), s.m_mapDayFile.end());
    const std::map<std::string, int> want = {{sMoved + "/20231114.dat", 20231114}, {sMoved + "/20231115.dat", 20231115}};
    EXPECT_EQ(got, want);
    s.mfn_b_SaveInfoData();
    CStatDataManager again;
    again.mfn_v_Init(b.project, profile);
    got = std::map<std::string, int>(again.m_mapDayFile.begin(), again.m_mapDayFile.end());
    EXPECT_EQ(got, want);
}
