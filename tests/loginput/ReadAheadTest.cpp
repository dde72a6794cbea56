// Reading ahead on worker threads against reading directly: over a table of
// inputs (fixture logs, archives, damaged and odd files, several sources,
// small buffers that make every batch boundary a block change) both hand out
// the same records with the same progress, read states and run-log lines;
// a resume from the states of a read-ahead pass cut anywhere reads on as
// the direct pass would; a rewind starts over; a pre-work hook sees every
// record handed out, before it is handed out.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "app/ProgressCallbackData.h"
#include "base/Globals.h"
#include "loginput/RecordPreWork.h"
#include "tests/loginput/SourceFixtures.h"
#include "tests/testutil/TestUtil.h"

using kvsatest::Settings;
using kvsatest::Source;

namespace {

// Every slot of a record as text, plus its source name.
std::string RecordText(const CKField& rec) {
    std::string s;
    for (int i = 0; i < kLogFieldSlotCount; ++i) {
        const UKFieldValue& v = rec.m_aValue[i];
        if (g_aVarType[i] == emVTString)
            s += v.m_pch ? std::string(v.m_pch) : std::string("<null>");
        else
            s += std::to_string(v.m_i64);
        s += '|';
    }
    return s;
}

std::string StatesText(const kvector<CLogFileReadState>& aStates) {
    std::string s;
    for (const CLogFileReadState& st : aStates) {
        s += "[";
        for (const CLogFileItem& it : st.m_aItems)
            s += it.m_sPath + "#" + it.m_sMember + " size=" + std::to_string(it.m_i64Size) +
                 " pos=" + std::to_string(it.m_i64Position) + " off=" + std::to_string(it.m_i64Offset) +
                 " fin=" + std::to_string(it.m_bFinished) + " md5=" + it.m_sHeadDigest + ";";
        s += "]";
    }
    return s;
}

// What one pass shows: per record its text and progress, every iStateStep
// records (and at the end) the read states, then the run-log lines.
struct SPass {
    std::vector<std::string> aRecords;
    std::string sStates;
    std::string sLog;
};

constexpr int kSmallBuffer = 32768;

void PrepareManager(CHTTPLogFileManager& manager, const CLogFileCfgData& cfg, bool bAhead, int iBufLen,
                    const kvector<CLogFileReadState>* pStates) {
    CUnixProgressCallbackData progress;
    ASSERT_TRUE(manager.mfn_b_Init(cfg, progress));
    manager.mfn_v_SetReadAhead(bAhead);
    for (size_t i = 0; i < manager.mfn_n_GetReaderCount(); ++i)
        if (manager.mfn_p_GetReader(i) && iBufLen > 0) manager.mfn_p_GetReader(i)->mfn_v_SetBufLen(iBufLen);
    if (pStates) manager.mfn_b_SetLogFileReadState(*pStates);
}

// Reads at most nMax records (all when negative).
SPass ReadPass(const CLogFileCfgData& cfg, bool bAhead, int iBufLen, int64_t nMax = -1,
               const kvector<CLogFileReadState>* pStates = nullptr, kvector<CLogFileReadState>* pOut = nullptr) {
    SPass pass;
    kvsatest::CapturedRunLog log;
    {
        CHTTPLogFileManager manager;
        PrepareManager(manager, cfg, bAhead, iBufLen, pStates);
        kvector<CLogFileReadState> aStates;
        int64_t n = 0;
        try {
            while (nMax < 0 || n < nMax) {
                CKField* p = manager.mfn_p_ReadNextRecord();
                if (!p) break;
                ++n;
                pass.aRecords.push_back(RecordText(*p) + " at=" + std::to_string(manager.mfn_i64_AnalyzePos()) +
                                        "/" + std::to_string(manager.mfn_i64_GetTotalLength()));
                if (n % 97 == 1) {
                    manager.mfn_b_GetLogFileReadState(aStates);
                    pass.sStates += std::to_string(n) + ":" + StatesText(aStates) + "\n";
                }
            }
        } catch (const std::exception& e) {
            pass.sStates += std::string("exception: ") + e.what() + "\n";
        }
        manager.mfn_b_GetLogFileReadState(aStates);
        pass.sStates += "end:" + StatesText(aStates) + " at=" + std::to_string(manager.mfn_i64_AnalyzePos());
        if (pOut) *pOut = aStates;
    }
    pass.sLog = log.Text();
    return pass;
}

void ExpectSamePass(const SPass& direct, const SPass& ahead, const std::string& sCase) {
    ASSERT_EQ(direct.aRecords.size(), ahead.aRecords.size()) << sCase;
    for (size_t i = 0; i < direct.aRecords.size(); ++i)
        ASSERT_EQ(direct.aRecords[i], ahead.aRecords[i]) << sCase << " record " << i;
    EXPECT_EQ(direct.sStates, ahead.sStates) << sCase;
    EXPECT_EQ(direct.sLog, ahead.sLog) << sCase;
}

// Combined lines of varied length over several days, a few of them out of
// the time window, blank or broken.
std::string GeneratedLog(int nLines, int iSeed) {
    std::string s;
    unsigned r = static_cast<unsigned>(iSeed) * 2654435761u + 1;
    for (int i = 0; i < nLines; ++i) {
        r = r * 1103515245u + 12345u;
        const int iDay = 1 + (i * 5 / nLines);
        const int iSec = i % 3600;
        char szTime[64];
        std::snprintf(szTime, sizeof(szTime), "[%02d/Mar/2009:%02d:%02d:%02d +0100]", iDay, (iSec / 60) % 24,
                      iSec % 60, (i / 7) % 60);
        const std::string sPath = "/p" + std::to_string(r % 1000) + std::string(r % 300, 'x');
        if (r % 101 == 0) {
            s += "\r\n";
        } else if (r % 103 == 0) {
            s += "garbage without a date\n";
        } else if (r % 107 == 0) {
            s += "10.0.0.1 - - [01/Jan/1990:00:00:00 +0000] \"GET /old HTTP/1.0\" 200 1 \"-\" \"a\"\n";
        } else {
            s += "10.0." + std::to_string(r % 200) + ".7 - - " + szTime + " \"GET " + sPath + "?q=" +
                 std::to_string(i) + " HTTP/1.1\" 200 " + std::to_string(r % 9000) + " \"http://r/" +
                 std::to_string(r % 17) + "\" \"Agent " + std::to_string(r % 5) + "\"" +
                 (r % 13 == 0 ? "\r\n" : "\n");
        }
    }
    return s;
}

void WriteGz(const std::string& sPath, const std::string& sData) {
    gzFile gz = gzopen(sPath.c_str(), "wb");
    ASSERT_TRUE(gz);
    gzwrite(gz, sData.data(), static_cast<unsigned>(sData.size()));
    gzclose(gz);
}

struct SInput {
    std::string sName;
    std::vector<std::vector<std::string>> aSources;  // per source its files
    int iBufLen;
};

std::vector<SInput> Inputs(kvsatest::TempDir& dir) {
    std::vector<SInput> a;
    const std::string sGen = dir.file("gen.log");
    kvsatest::WriteFile(sGen, GeneratedLog(12000, 1));
    const std::string sGen2 = dir.file("gen2.log");
    kvsatest::WriteFile(sGen2, GeneratedLog(7000, 2));
    const std::string sGz = dir.file("gen.log.gz");
    WriteGz(sGz, GeneratedLog(9000, 3));
    // A gzip stream cut in the middle, and one damaged inside.
    const std::string sGzBytes = kvsatest::ReadFile(sGz);
    const std::string sCut = dir.file("cut.log.gz");
    kvsatest::WriteFile(sCut, sGzBytes.substr(0, sGzBytes.size() / 2));
    const std::string sBad = dir.file("bad.log.gz");
    kvsatest::WriteFile(sBad, kvsatest::Patched(sGzBytes, sGzBytes.size() / 3, std::string(64, '\x55')));
    // Lines far longer than the carry-over, a file without a final line
    // feed, an empty file and one of binary bytes.
    std::string sLong;
    for (int i = 0; i < 40; ++i)
        sLong += "10.0.0.2 - - [02/Mar/2009:10:00:" + std::to_string(10 + i) + " +0000] \"GET /" +
                 std::string(static_cast<size_t>(i % 4 == 0 ? 70000 : 100), 'L') + " HTTP/1.1\" 200 5\n";
    const std::string sLongFile = dir.file("long.log");
    kvsatest::WriteFile(sLongFile, sLong);
    const std::string sNoLf = dir.file("nolf.log");
    kvsatest::WriteFile(sNoLf, GeneratedLog(300, 4) + "10.0.0.3 - - [03/Mar/2009:10:00:00 +0000] \"GET /end\" 200 1");
    const std::string sEmpty = dir.file("empty.log");
    kvsatest::WriteFile(sEmpty, "");
    std::string sBin;
    for (int i = 0; i < 70000; ++i) sBin += static_cast<char>((i * 7919) & 0xFF);
    const std::string sBinFile = dir.file("binary.log");
    kvsatest::WriteFile(sBinFile, sBin);
    const std::string sW3C = kvsatest::DataPath("loginput/iis_w3c_u_ex091101.log");

    a.push_back({"fixture logs, default buffer",
                 {{kvsatest::DataPath("loginput/apache_2015_excerpt.log"),
                   kvsatest::DataPath("loginput/honeynet_2004_excerpt.log"), sW3C}},
                 0});
    a.push_back({"sample log, small buffer", {{kvsatest::DataPath("sample/access.log")}}, kSmallBuffer});
    a.push_back({"generated, default buffer", {{sGen}}, 0});
    a.push_back({"generated, small buffer", {{sGen}}, kSmallBuffer});
    a.push_back({"two sources merged", {{sGen}, {sGen2, sNoLf}}, kSmallBuffer});
    a.push_back({"gzip", {{sGz}}, 0});
    a.push_back({"gzip cut short and damaged", {{sCut, sBad, sGen2}}, 0});
    a.push_back({"long lines, no final LF, empty, binary", {{sLongFile, sNoLf, sEmpty, sBinFile}}, kSmallBuffer});
    a.push_back({"tar.gz and zip archives",
                 {{kvsatest::ArchiveFixture("logs.tar.gz"), kvsatest::ArchiveFixture("logs.zip")}},
                 kSmallBuffer});
    a.push_back({"W3C with its header", {{sW3C}}, kSmallBuffer});
    return a;
}

CLogFileCfgData ConfigOf(const SInput& in) {
    std::vector<CServerLogCfgData> aSrc;
    for (size_t i = 0; i < in.aSources.size(); ++i) aSrc.push_back(Source("s" + std::to_string(i), in.aSources[i]));
    return Settings(aSrc);
}

}  // namespace

TEST(ReadAhead, SameRecordsProgressStatesAndLinesAsDirectReading) {
    kvsatest::TempDir dir;
    for (const SInput& in : Inputs(dir)) {
        const CLogFileCfgData cfg = ConfigOf(in);
        const SPass direct = ReadPass(cfg, false, in.iBufLen);
        const SPass ahead = ReadPass(cfg, true, in.iBufLen);
        EXPECT_FALSE(direct.aRecords.empty()) << in.sName;
        // The damaged streams write their error lines, which must come out
        // at the same place.
        if (in.sName.find("damaged") != std::string::npos) {
            EXPECT_NE(direct.sLog, "") << in.sName;
        }
        ExpectSamePass(direct, ahead, in.sName);
    }
}

TEST(ReadAhead, ResumeFromStatesOfAPassCutAnywhere) {
    kvsatest::TempDir dir;
    const std::string sGen = dir.file("gen.log");
    kvsatest::WriteFile(sGen, GeneratedLog(12000, 5));
    const CLogFileCfgData cfg = Settings({Source("s0", {sGen})});
    const SPass whole = ReadPass(cfg, false, kSmallBuffer);
    const int64_t nAll = static_cast<int64_t>(whole.aRecords.size());
    ASSERT_GT(nAll, 9000);
    // Cuts at the start, inside and at the edges of batches and blocks, and
    // at the end.
    const int64_t nBatch = static_cast<int64_t>(CReadAheadSource::kMaxRecords);
    for (int64_t nCut : {int64_t{0}, int64_t{1}, int64_t{150}, nBatch - 1, nBatch, nBatch + 1, 2 * nBatch + 1,
                         nAll - 1, nAll}) {
        kvector<CLogFileReadState> aDirect, aAhead;
        ReadPass(cfg, false, kSmallBuffer, nCut, nullptr, &aDirect);
        ReadPass(cfg, true, kSmallBuffer, nCut, nullptr, &aAhead);
        ASSERT_EQ(StatesText(aDirect), StatesText(aAhead)) << "cut " << nCut;
        // The next run over the same file reads on after the cut.
        const SPass rest = ReadPass(cfg, true, 0, -1, &aAhead);
        std::vector<std::string> aExpect(whole.aRecords.begin() + nCut, whole.aRecords.end());
        ASSERT_EQ(rest.aRecords.size(), aExpect.size()) << "cut " << nCut;
        const SPass restDirect = ReadPass(cfg, false, 0, -1, &aDirect);
        ExpectSamePass(restDirect, rest, "resume after " + std::to_string(nCut));
    }
}

TEST(ReadAhead, RewindStartsOverAndDirectReadingCanFollow) {
    kvsatest::TempDir dir;
    const std::string sGen = dir.file("gen.log");
    kvsatest::WriteFile(sGen, GeneratedLog(9000, 6));
    const CLogFileCfgData cfg = Settings({Source("s0", {sGen}), Source("s1", {sGen})});
    const SPass whole = ReadPass(cfg, false, kSmallBuffer);

    CHTTPLogFileManager manager;
    PrepareManager(manager, cfg, true, kSmallBuffer, nullptr);
    // A first record only (the time-range reference), then part of a pass,
    // then a whole pass read ahead and one read directly.
    for (int64_t nStop : {int64_t{1}, int64_t{5000}, int64_t{-1}, int64_t{-2}}) {
        manager.mfn_v_ResetPointer();
        manager.mfn_v_SetReadAhead(nStop != -2);
        int64_t n = 0;
        while (nStop < 0 || n < nStop) {
            CKField* p = manager.mfn_p_ReadNextRecord();
            if (!p) break;
            ASSERT_LT(n, static_cast<int64_t>(whole.aRecords.size()));
            const std::string sGot = RecordText(*p);
            ASSERT_EQ(whole.aRecords[static_cast<size_t>(n)].substr(0, sGot.size()), sGot)
                << "pass " << nStop << " record " << n;
            ++n;
        }
        if (nStop < 0) {
            EXPECT_EQ(n, static_cast<int64_t>(whole.aRecords.size()));
        }
    }
}

// Progress and read states asked for only now and then (as the engine does
// every few thousand records) are those of the record just read, also when
// whole batches, blocks and file changes passed unasked in between.
TEST(ReadAhead, PositionsAskedRarelyAreThoseOfTheRecordJustRead) {
    kvsatest::TempDir dir;
    const std::string sGen = dir.file("gen.log");
    kvsatest::WriteFile(sGen, GeneratedLog(12000, 7));
    const std::string sGen2 = dir.file("gen2.log");
    kvsatest::WriteFile(sGen2, GeneratedLog(5000, 8));
    const std::string sGz = dir.file("gen.log.gz");
    WriteGz(sGz, GeneratedLog(6000, 9));
    const int64_t nBatch = static_cast<int64_t>(CReadAheadSource::kMaxRecords);
    const auto bAsk = [nBatch](int64_t n) {
        return n % 1777 == 0 || n == nBatch || n == nBatch + 1 || n == 3 * nBatch - 1 || n == 4 * nBatch;
    };
    const auto pass = [&](const CLogFileCfgData& cfg, bool bAhead, int iBufLen) {
        std::string s;
        CHTTPLogFileManager manager;
        PrepareManager(manager, cfg, bAhead, iBufLen, nullptr);
        kvector<CLogFileReadState> aStates;
        int64_t n = 0;
        while (manager.mfn_p_ReadNextRecord()) {
            if (!bAsk(++n)) continue;
            manager.mfn_b_GetLogFileReadState(aStates);
            s += std::to_string(n) + ": at=" + std::to_string(manager.mfn_i64_AnalyzePos()) + " " +
                 StatesText(aStates) + "\n";
        }
        manager.mfn_b_GetLogFileReadState(aStates);
        return s + "end " + std::to_string(n) + ": at=" + std::to_string(manager.mfn_i64_AnalyzePos()) + " " +
               StatesText(aStates);
    };
    const std::vector<SInput> aInputs = {
        {"one file, small buffer", {{sGen}}, kSmallBuffer},
        {"three files, one gzip", {{sGen2, sGz, sGen}}, 0},
        {"two sources merged", {{sGen}, {sGen2, sGz}}, kSmallBuffer},
    };
    for (const SInput& in : aInputs) {
        const CLogFileCfgData cfg = ConfigOf(in);
        const std::string sDirect = pass(cfg, false, in.iBufLen);
        EXPECT_GT(std::count(sDirect.begin(), sDirect.end(), '\n'), 5) << in.sName;
        EXPECT_EQ(sDirect, pass(cfg, true, in.iBufLen)) << in.sName;
    }
}

namespace {

// Marks a record done and answers a word made of its path and address: a
// record handed out unprepared, or with another record's word, shows. With
// bThrowSome it throws instead for the records whose word is a multiple of
// 7 (ThrowsFor), leaving them undone.
class CTestPreWork : public CRecordPreWork {
public:
    explicit CTestPreWork(bool bThrowSome = false) : m_bThrowSome(bThrowSome) {}
    static uint64_t WordOf(const CKField& r) {
        uint64_t h = 1469598103934665603ull;
        for (const ELogFileFieldType e : {emLFFTFileName, emLFFTRemoteHost})
            for (const char* p = r.m_aValue[e].m_pch; p && *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
        return h | 1;
    }
    bool ThrowsFor(const CKField& r) const { return m_bThrowSome && WordOf(r) % 7 == 0; }
    uint64_t mfn_u64_Prepare(CKField& r) const override {
        if (ThrowsFor(r)) throw std::bad_alloc();
        r.m_Prepared.m_bDone = 1;
        return WordOf(r);
    }

private:
    bool m_bThrowSome;
};

}  // namespace

// With a pre-work hook the records are prepared on each source's reading
// worker: every record comes out prepared (with its own word beside it, for
// one source), in the order of direct reading, also when the engine stops
// early or a source ends in a damaged stream. A record the hook throws for
// comes out unprepared (word 0), for the engine to prepare, and the reading
// goes on.
TEST(ReadAhead, PreWorkPreparesEveryRecordBeforeItIsHandedOut) {
    kvsatest::TempDir dir;
    std::vector<SInput> aInputs;
    for (const SInput& in : Inputs(dir))
        if (in.sName.find("generated, small") != std::string::npos || in.sName.find("damaged") != std::string::npos ||
            in.sName.find("long lines") != std::string::npos || in.sName.find("two sources") != std::string::npos)
            aInputs.push_back(in);
    ASSERT_EQ(aInputs.size(), 4u);
    for (const bool bThrowSome : {false, true}) {
        for (const SInput& in : aInputs) {
            const CTestPreWork preWork(bThrowSome);
            const CLogFileCfgData cfg = ConfigOf(in);
            const SPass direct = ReadPass(cfg, false, in.iBufLen);
            size_t nThrown = 0;
            for (const int64_t nMax : {int64_t{-1}, int64_t{3000}}) {
                const std::string sCase =
                    in.sName + (nMax < 0 ? "" : ", stopped early") + (bThrowSome ? ", hook throwing" : "");
                CHTTPLogFileManager manager;
                PrepareManager(manager, cfg, true, in.iBufLen, nullptr);
                manager.mfn_v_SetRecordPreWork(&preWork);
                size_t n = 0;
                try {
                    for (; nMax < 0 || static_cast<int64_t>(n) < nMax; ++n) {
                        CKField* p = manager.mfn_p_ReadNextRecord();
                        if (!p) break;
                        ASSERT_LT(n, direct.aRecords.size()) << sCase;
                        const std::string sGot = RecordText(*p);
                        ASSERT_EQ(direct.aRecords[n].substr(0, sGot.size()), sGot) << sCase << " record " << n;
                        const bool bThrown = preWork.ThrowsFor(*p);
                        nThrown += bThrown;
                        ASSERT_EQ(p->m_Prepared.m_bDone, bThrown ? 0 : 1) << sCase << " record " << n;
                        size_t nHints = 0;
                        const uint64_t* pHints = manager.mfn_p_GetHints(nHints);
                        if (in.aSources.size() == 1) {
                            ASSERT_TRUE(pHints != nullptr && nHints > 0) << sCase << " record " << n;
                            ASSERT_EQ(pHints[0], bThrown ? 0 : CTestPreWork::WordOf(*p)) << sCase << " record " << n;
                        }
                    }
                } catch (const std::exception&) {
                    // A damaged stream ends the pass as it ends the direct one.
                }
                if (nMax < 0) {
                    EXPECT_EQ(n, direct.aRecords.size()) << sCase;
                }
            }
            if (bThrowSome) {
                EXPECT_GT(nThrown, 10u) << in.sName << ": the hook threw for some records";
            }
        }
    }
}
