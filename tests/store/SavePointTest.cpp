// Save points of the store: a complete journal left by a killed run is
// finished at the next start, pending files without one are dropped, a run
// reads back its own pending files, and the touched days wait in
// "unreported.dat" until their report sets are written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/FileUtil.h"
#include "base/KArchive.h"
#include "base/KException.h"
#include "base/KFile.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "store/StatDataManager.h"
#include "tests/testutil/TestUtil.h"

namespace fs = std::filesystem;

namespace {

using kvsatest::ReadFile;
using kvsatest::TempDir;
using kvsatest::WriteFile;

struct Folder {
    TempDir dir;
    CProjectData project;
    CProfileData profile;

    Folder() { profile.m_strDataFolder = dir.path(); }
    std::string file(const std::string& s) const { return dir.file(s); }
    bool has(const std::string& s) const { return fs::exists(file(s)); }

    // "main.dat" of a store whose first record lies at t, as bytes.
    std::string MainDatOf(long t) {
        TempDir other;
        CProfileData p;
        p.m_strDataFolder = other.path();
        CStatDataManager s;
        s.mfn_v_Init(project, p);
        s.m_tmFirstRecord = CKTime(t);
        s.m_tmLastRecord = CKTime(t + 60);
        s.mfn_b_SaveInfoData();
        return ReadFile(other.file("main.dat"));
    }

    // A journal as a save point before the checksum wrote it: target and
    // pending names.
    void WriteJournal(const std::vector<std::pair<std::string, std::string>>& entries) {
        WriteFile(file("journal.dat"), JournalBytes(0x10000u, entries));
    }
    static std::string JournalBytes(unsigned int dwVer,
                                    const std::vector<std::pair<std::string, std::string>>& entries) {
        CKFile f;
        EXPECT_TRUE(f.mfn_b_OpenMemoryWrite("journal.dat"));
        CKArchive ar(&f, CKArchive::store);
        ar << dwVer << static_cast<int>(entries.size());
        for (const auto& [t, p] : entries) {
            ar.WriteString(t);
            ar.WriteString(p);
        }
        ar.Close();
        return f.mfn_s_CloseMemoryWrite();
    }
    // The same with its checksum, as a save point writes it now: version
    // 0x10001, then the 64-bit FNV-1a of the bytes before it, little-endian.
    static std::string CheckedJournalBytes(const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string s = JournalBytes(0x10001u, entries);
        uint64_t h = 0xcbf29ce484222325ULL;
        for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ULL;
        for (int i = 0; i < 8; ++i, h >>= 8) s.push_back(static_cast<char>(h & 0xff));
        return s;
    }
    // Every file of the folder with its bytes.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> m;
        for (auto& e : fs::directory_iterator(dir.path())) m[e.path().filename().string()] = ReadFile(e.path());
        return m;
    }
};

}  // namespace

TEST(SavePoint, StartFinishesTheRenamesAndRemovalsOfACompleteJournal) {
    Folder f;
    WriteFile(f.file("main.dat"), f.MainDatOf(1000));
    WriteFile(f.file("main.dat.pending"), f.MainDatOf(5000));
    WriteFile(f.file("live.dat"), "open visits of the old save point");
    WriteFile(f.file("20240301.dat"), "renamed before the kill");
    WriteFile(f.file("20240302.dat.pending"), "day");
    f.WriteJournal({{"20240301.dat", "20240301.dat.pending"},
                    {"20240302.dat", "20240302.dat.pending"},
                    {"live.dat", ""},
                    {"main.dat", "main.dat.pending"}});
    CStatDataManager store;
    store.mfn_v_Init(f.project, f.profile);
    EXPECT_EQ(store.m_tmFirstRecord.GetTime(), 5000);
    EXPECT_EQ(ReadFile(f.file("20240301.dat")), "renamed before the kill");
    EXPECT_EQ(ReadFile(f.file("20240302.dat")), "day");
    for (const char* gone : {"live.dat", "journal.dat", "main.dat.pending", "20240302.dat.pending"})
        EXPECT_FALSE(f.has(gone)) << gone;
}

// A rename of the journal that the file system refuses stops the start
// with its cause; the journal stays for the start after.
TEST(SavePoint, AJournalRenameThatFailsSaysWhyAndKeepsTheJournal) {
    Folder f;
    WriteFile(f.file("main.dat"), f.MainDatOf(1000));
    WriteFile(f.file("main.dat.pending"), f.MainDatOf(5000));
    WriteFile(f.file("20240302.dat.pending"), "day");
    fs::create_directories(f.file("20240302.dat/x"));  // a file cannot take a folder's name
    WriteFile(f.file("journal.dat"), Folder::CheckedJournalBytes(
                                         {{"20240302.dat", "20240302.dat.pending"}, {"main.dat", "main.dat.pending"}}));
    CStatDataManager store;
    std::string sWhat;
    kvsatest::CaptureStdout([&] { sWhat = kvsatest::ThrownText([&] { store.mfn_v_Init(f.project, f.profile); }); });
    EXPECT_EQ(sWhat, "failed in renaming " + f.file("20240302.dat.pending") + ": Is a directory");
    for (const char* kept : {"journal.dat", "20240302.dat.pending", "main.dat.pending"})
        EXPECT_TRUE(f.has(kept)) << kept;
}

TEST(SavePoint, PendingAndHalfWrittenFilesWithoutAJournalAreDropped) {
    Folder f;
    WriteFile(f.file("main.dat"), f.MainDatOf(1000));
    WriteFile(f.file("main.dat.pending"), f.MainDatOf(5000));
    WriteFile(f.file("20240301.dat.pending"), "day of a save point never made");
    WriteFile(f.file("ip.dat.tmp-Ab12Cd"), "cut");
    WriteFile(f.file("20240301.dat"), "kept");
    CStatDataManager store;
    store.mfn_v_Init(f.project, f.profile);
    EXPECT_EQ(store.m_tmFirstRecord.GetTime(), 1000);
    EXPECT_EQ(ReadFile(f.file("20240301.dat")), "kept");
    for (const char* gone : {"main.dat.pending", "20240301.dat.pending", "ip.dat.tmp-Ab12Cd"})
        EXPECT_FALSE(f.has(gone)) << gone;
}

// A journal that cannot be trusted is done neither in whole nor in part:
// the start stops and leaves every file of the folder as it was.
TEST(SavePoint, DamagedJournalStopsTheStartAndLeavesTheFolder) {
    const std::vector<std::pair<std::string, std::string>> good = {
        {"20240302.dat", "20240302.dat.pending"}, {"live.dat", ""}, {"main.dat", "main.dat.pending"}};
    const std::string sChecked = Folder::CheckedJournalBytes(good);
    struct Case {
        std::string name;
        std::string journal;
    };
    std::vector<Case> cases = {
        {"target outside the folder", Folder::JournalBytes(0x10000u, {{"../main.dat", "main.dat.pending"}})},
        {"a name no save point writes", Folder::JournalBytes(0x10000u, {{"main.dar", "main.dat.pending"}})},
        {"pending of another target", Folder::JournalBytes(0x10000u, {{"main.dat", "20240302.dat.pending"}})},
        {"both gone", Folder::JournalBytes(0x10000u, {{"20240303.dat", "20240303.dat.pending"}})},
        {"old form with a byte appended", Folder::JournalBytes(0x10000u, good) + "x"},
        {"cut by one byte", sChecked.substr(0, sChecked.size() - 1)},
        {"a byte appended", sChecked + '\0'},
        {"zero-filled", std::string(sChecked.size(), '\0')},
        {"empty", ""},
    };
    for (size_t i = 0; i < sChecked.size(); ++i) {
        std::string s = sChecked;
        s[i] = static_cast<char>(s[i] ^ (1 << (i % 8)));
        cases.push_back({"bit flipped in byte " + std::to_string(i), s});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        WriteFile(f.file("main.dat"), f.MainDatOf(1000));
        WriteFile(f.file("main.dat.pending"), f.MainDatOf(5000));
        WriteFile(f.file("20240302.dat.pending"), "day");
        WriteFile(f.file("live.dat"), "open visits");
        WriteFile(f.file("journal.dat"), c.journal);
        const auto before = f.Files();
        CStatDataManager store;
        const std::string sWhat = kvsatest::ThrownText([&] { store.mfn_v_Init(f.project, f.profile); });
        EXPECT_EQ(sWhat.rfind("save point journal " + f.file("journal.dat") + " not used: ", 0), 0u) << sWhat;
        EXPECT_EQ(f.Files(), before);
    }
    // Intact, the checked form is done.
    Folder f;
    WriteFile(f.file("main.dat"), f.MainDatOf(1000));
    WriteFile(f.file("main.dat.pending"), f.MainDatOf(5000));
    WriteFile(f.file("20240302.dat.pending"), "day");
    WriteFile(f.file("live.dat"), "open visits");
    WriteFile(f.file("journal.dat"), sChecked);
    CStatDataManager store;
    store.mfn_v_Init(f.project, f.profile);
    EXPECT_EQ(store.m_tmFirstRecord.GetTime(), 5000);
    EXPECT_EQ(ReadFile(f.file("20240302.dat")), "day");
    for (const char* gone : {"live.dat", "journal.dat", "main.dat.pending", "20240302.dat.pending"})
        EXPECT_FALSE(f.has(gone)) << gone;
}

TEST(SavePoint, ARunReadsItsPendingFilesAndShowsThemAtTheSavePoint) {
    Folder f;
    CStatDataManager store;
    store.mfn_v_Init(f.project, f.profile);
    {
        CStatDataManLiveStatSetter live(store);
        store.m_iUniqueIPDayIdx = 20240301;
        store.m_mapUniqueIP["10.0.0.1"] = 1;
        store.m_mapUniqueIP["10.0.0.2"] = 1;
        store.mfn_b_SaveUniqueIPData();
        EXPECT_FALSE(f.has("ip.dat"));
        EXPECT_TRUE(f.has("ip.dat.pending"));
        store.mfn_b_LoadUniqueIPData();
        EXPECT_EQ(store.m_mapUniqueIP.GetCount(), 2u);
        EXPECT_EQ(store.m_iUniqueIPDayIdx, 20240301);
        store.mfn_b_SaveInfoData();
    }
    EXPECT_TRUE(f.has("ip.dat"));
    EXPECT_TRUE(f.has("main.dat"));
    EXPECT_FALSE(f.has("ip.dat.pending"));
    EXPECT_FALSE(f.has("journal.dat"));
    // Outside a run the store writes its files in place, as before.
    store.mfn_b_SaveUniqueIPData();
    EXPECT_FALSE(f.has("ip.dat.pending"));
}

// The save point that ends an analysis may sync beside the report: until
// it is made, the run reads its files under their pending names and a
// start over a copy of the folder (a kill then) finds the save point
// before; it is made when the store finishes it, saves again or goes, or
// on its own thread once the caller reads no more. Without the switch, or
// with fewer files than its floor, the save point is made at once.
TEST(SavePoint, ASaveSyncedBesideTheReportCountsOnlyOnceMade) {
    enum class EMadeBy { kFinish, kNextSave, kLetGo, kBeside, kSwitchOff, kFewFiles };
    for (const EMadeBy eBy : {EMadeBy::kFinish, EMadeBy::kNextSave, EMadeBy::kLetGo, EMadeBy::kBeside,
                              EMadeBy::kSwitchOff, EMadeBy::kFewFiles}) {
        SCOPED_TRACE(static_cast<int>(eBy));
        Folder f;
        {
            CStatDataManager store;
            store.mfn_v_Init(f.project, f.profile);
            // Beside the report however few files the save point syncs,
            // but for a floor above its count.
            if (eBy == EMadeBy::kFewFiles)
                store.mfn_v_SetSyncBesideReport(true, 64);
            else
                store.mfn_v_SetSyncBesideReport(eBy != EMadeBy::kSwitchOff, 1);
            CStatDataManLiveStatSetter live(store);
            store.m_iUniqueIPDayIdx = 20240301;
            store.m_mapUniqueIP["10.0.0.1"] = 1;
            store.m_mapUniqueIP["10.0.0.2"] = 1;
            store.mfn_b_SaveUniqueIPData();
            store.m_mapTouchedDay[20240301] = 1;
            ASSERT_TRUE(store.mfn_b_SaveInfoData(true));
            if (eBy == EMadeBy::kSwitchOff || eBy == EMadeBy::kFewFiles) {
                EXPECT_TRUE(f.has("ip.dat"));
                EXPECT_FALSE(f.has("ip.dat.pending"));
                continue;
            }
            EXPECT_FALSE(f.has("ip.dat"));
            EXPECT_FALSE(f.has("main.dat"));
            EXPECT_FALSE(f.has("journal.dat"));
            store.m_mapUniqueIP.RemoveAll();
            store.mfn_b_LoadUniqueIPData();
            EXPECT_EQ(store.m_mapUniqueIP.GetCount(), 2u);

            // Killed here: the next start drops what the save point wrote.
            TempDir copy;
            fs::copy(f.dir.path(), copy.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
            {
                CProfileData p = f.profile;
                p.m_strDataFolder = copy.path();
                CStatDataManager next;
                next.mfn_v_Init(f.project, p);
                EXPECT_TRUE(fs::is_empty(copy.path()));
            }
            if (eBy == EMadeBy::kBeside) {
                store.mfn_v_MakeSavePointBeside();
                for (int i = 0; i < 5000 && !f.has("ip.dat"); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                EXPECT_TRUE(f.has("ip.dat"));
            }
            if (eBy == EMadeBy::kFinish || eBy == EMadeBy::kBeside) store.mfn_v_FinishSavePoint();
            if (eBy == EMadeBy::kNextSave) store.mfn_b_SetTouchedDaysReported();
        }
        EXPECT_TRUE(f.has("ip.dat"));
        EXPECT_TRUE(f.has("main.dat"));
        EXPECT_TRUE(f.has("sums.dat"));
        EXPECT_EQ(f.has("unreported.dat"), eBy != EMadeBy::kNextSave);
        for (const auto& [sName, sBytes] : f.Files()) {
            EXPECT_EQ(sName.find(".pending"), std::string::npos) << sName;
            EXPECT_EQ(sName.find(".tmp-"), std::string::npos) << sName;
            EXPECT_NE(sName, "journal.dat");
        }
        CStatDataManager after;
        after.mfn_v_Init(f.project, f.profile);
        after.mfn_b_LoadUniqueIPData();
        EXPECT_EQ(after.m_mapUniqueIP.GetCount(), 2u);
    }
}

TEST(SavePoint, TouchedDaysWaitUntilTheirReportsAreWritten) {
    Folder f;
    {
        CStatDataManager store;
        store.mfn_v_Init(f.project, f.profile);
        store.mfn_b_SaveInfoData();
        EXPECT_FALSE(f.has("unreported.dat"));
        store.m_mapTouchedDay[20240301] = 1;
        store.m_mapTouchedDay[20240305] = 1;
        store.mfn_b_SaveInfoData();
    }
    const std::string sMain = ReadFile(f.file("main.dat"));
    CStatDataManager store;
    store.mfn_v_Init(f.project, f.profile);
    EXPECT_EQ(store.m_mapTouchedDay.size(), 2u);
    EXPECT_EQ(store.m_mapTouchedDay.count(20240305), 1u);
    store.mfn_b_SetTouchedDaysReported();
    EXPECT_FALSE(f.has("unreported.dat"));
    EXPECT_EQ(ReadFile(f.file("main.dat")), sMain);  // main.dat is as it was
    store.mfn_v_Init(f.project, f.profile);
    EXPECT_TRUE(store.m_mapTouchedDay.empty());
}

// A save point whose "main.dat" would hold the bytes the last one of the
// store wrote leaves the file as it is; a lone change (here the removal of
// "unreported.dat") is made without a journal; a "main.dat" put in place
// by anyone else, or other bytes, are written as always.
TEST(SavePoint, SameMainFileStaysAndALoneChangeNeedsNoJournal) {
    Folder f;
    CStatDataManager store;
    store.mfn_v_Init(f.project, f.profile);
    store.m_tmFirstRecord = CKTime(1000);
    store.m_tmLastRecord = CKTime(2000);
    store.m_mapTouchedDay[20240301] = 1;
    store.mfn_b_SaveInfoData();
    ASSERT_TRUE(f.has("unreported.dat"));
    const std::string sMain = ReadFile(f.file("main.dat"));
    const auto inode = [&f] {
        struct stat st {};
        return stat(f.file("main.dat").c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const auto nIno = inode();
    const std::string sSums = ReadFile(f.file("sums.dat"));

    store.mfn_b_SetTouchedDaysReported();
    EXPECT_FALSE(f.has("unreported.dat"));
    EXPECT_EQ(inode(), nIno);
    EXPECT_EQ(ReadFile(f.file("main.dat")), sMain);
    // The checksum list of the first save stays: a removal alone leaves
    // it as it is.
    EXPECT_EQ(ReadFile(f.file("sums.dat")), sSums);
    for (const auto& e : fs::directory_iterator(f.dir.path()))
        if (e.path().filename() != "sums.dat") {
            EXPECT_EQ(e.path().filename().string(), "main.dat") << "left over";
        }

    // Replaced behind the store's back: written again.
    WriteFile(f.file("main.dat.new"), "other");
    fs::rename(f.file("main.dat.new"), f.file("main.dat"));
    store.mfn_b_SaveInfoData();
    EXPECT_EQ(ReadFile(f.file("main.dat")), sMain);
    // Other bytes, with "unreported.dat" again: both through the journal.
    store.m_tmLastRecord = CKTime(3000);
    store.m_mapTouchedDay[20240302] = 1;
    store.mfn_b_SaveInfoData();
    EXPECT_NE(ReadFile(f.file("main.dat")), sMain);
    EXPECT_TRUE(f.has("unreported.dat"));
    EXPECT_FALSE(f.has("journal.dat"));
    CStatDataManager again;
    again.mfn_v_Init(f.project, f.profile);
    EXPECT_EQ(again.m_tmLastRecord.GetTime(), 3000);
    EXPECT_EQ(again.m_mapTouchedDay.size(), 1u);
}

TEST(SavePoint, OneStoreLocksAFolderAtATime) {
    Folder f;
    const std::string sDb = f.file("db");
    CStatDataManager a, b;
    a.mfn_v_LockFolder(sDb + "/");
    EXPECT_TRUE(fs::is_directory(sDb));
    try {
        b.mfn_v_LockFolder(sDb);
        ADD_FAILURE() << "a second lock was granted";
    } catch (const CKException& e) {
        EXPECT_EQ(std::string(e.what()), "the data folder " + sDb + " is in use by another run");
    }
    a.mfn_v_UnlockFolder();
    EXPECT_NO_THROW(b.mfn_v_LockFolder(sDb));
}
