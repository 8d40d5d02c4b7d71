// The Outlook change queue of a process that is killed: a batch killed in its store run, and
// changes killed while they wait for their delay, are stored after the next start, once; the
// offline change file killed while it is written holds
// whole batches, and back online each recorded change is stored once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "hookwell/changequeues.h"
#include "process/process.h"
#include "support/child_process.h"
#include "support/scoped_home.h"

namespace hookwelltest {
namespace {

class QueueKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        m_hadTmp = tmp != nullptr;
        m_savedTmp = tmp ? tmp : "";
        ::setenv("TMPDIR", m_home.path().c_str(), 1);
        wchar_t temp[MAX_PATH + 1] = {};
        ASSERT_GT(::GetTempPathW(MAX_PATH + 1, temp), 0u);
        m_offlineFile = std::filesystem::path(temp) / "OVOffline.ov";
        m_results = m_home.path() / "stored.txt";
        m_marker = m_home.path() / "marker";
    }
    void TearDown() override {
        if (m_hadTmp)
            ::setenv("TMPDIR", m_savedTmp.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    // Starts the child, waits for its marker and kills it.
    void KillAtMarker(const std::vector<std::string>& args, int extraMs = 0) {
        std::filesystem::remove(m_marker);
        orvtest::ChildProcess child("orv_hookwell_queue_child", args);
        ASSERT_TRUE(child.Started());
        for (int i = 0; i < 3000 && !std::filesystem::exists(m_marker) && child.Running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(std::filesystem::exists(m_marker));
        if (extraMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(extraMs));
        child.Kill();
    }
    std::vector<std::string> Rerun() {
        std::filesystem::remove(m_results);
        orvtest::ChildProcess child("orv_hookwell_queue_child", {"rerun", m_results.string()});
        EXPECT_TRUE(child.Started());
        EXPECT_EQ(0, child.Wait(60000));
        std::vector<std::string> lines;
        std::ifstream in(m_results);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    static std::vector<std::string> QueueKillFileIds(const std::filesystem::path& path) {
        hookwell::CSinkEventDataArray read;
        CString error;
        if (!read.Load(path.wstring().c_str(), error)) return {"unreadable"};
        std::vector<std::string> ids;
        for (INT_PTR i = 0; i < read.GetSize(); ++i) ids.push_back(orv::WideToUtf8(read[i].entryId.GetString()));
        return ids;
    }

    orvtest::ScopedHome m_home{"queuekill"};
    std::filesystem::path m_offlineFile, m_results, m_marker;
    std::string m_savedTmp;
    bool m_hadTmp = false;
};

TEST_F(QueueKillTest, ABatchKilledInItsStoreRunIsStoredOnceAfterTheNextStart) {
    ASSERT_NO_FATAL_FAILURE(KillAtMarker({"store", m_results.string(), m_marker.string(), "50"}));
    std::string expected = "save=";
    for (int i = 1; i <= 50; ++i) expected += (i > 1 ? ",I" : "I") + std::to_string(i);
    expected += " delete=D";
    EXPECT_EQ(std::vector<std::string>{expected}, Rerun());
    // Nothing waits any more: a second start stores nothing.
    EXPECT_TRUE(Rerun().empty());
}

// Changes the window took that wait for their delay when the process is killed are stored at
// the next start, once, and in one batch that begins with the delete.
TEST_F(QueueKillTest, ChangesWaitingForTheirDelayWhenKilledAreStoredOnceAfterTheNextStart) {
    ASSERT_NO_FATAL_FAILURE(KillAtMarker({"queued", m_marker.string(), "50"}));
    std::string expected = "save=";
    for (int i = 1; i <= 50; ++i) expected += (i > 1 ? ",I" : "I") + std::to_string(i);
    expected += " delete=D";
    EXPECT_EQ(std::vector<std::string>{expected}, Rerun());
    EXPECT_TRUE(Rerun().empty());
}

TEST_F(QueueKillTest, TheOfflineFileKilledWhileWrittenHoldsWholeBatchesEachStoredOnceOnline) {
    constexpr int kBatch = 200;
    std::mt19937 random(20261217u);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(
            KillAtMarker({"offline", m_marker.string(), std::to_string(kBatch)}, static_cast<int>(random() % 60)));
        const std::vector<std::string> ids = QueueKillFileIds(m_offlineFile);
        ASSERT_NE(std::vector<std::string>{"unreadable"}, ids);
        ASSERT_EQ(0u, ids.size() % kBatch);
        // Every batch whole and in its order: "<pid>-<batch>-1" .. "-200".
        for (size_t i = 0; i < ids.size(); ++i) {
            const std::string& id = ids[i];
            EXPECT_EQ("-" + std::to_string(i % kBatch + 1), id.substr(id.rfind('-'))) << id;
        }
    }
    const std::vector<std::string> recorded = QueueKillFileIds(m_offlineFile);
    const std::vector<std::string> stored = Rerun();
    std::multiset<std::string> storedIds;
    for (const std::string& line : stored) {
        const std::string save = line.substr(5, line.find(" delete=") - 5);
        for (size_t start = 0; start < save.size();) {
            const size_t comma = save.find(',', start);
            storedIds.insert(save.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            start = comma == std::string::npos ? save.size() : comma + 1;
        }
    }
    EXPECT_EQ(std::multiset<std::string>(recorded.begin(), recorded.end()), storedIds);
    EXPECT_TRUE(QueueKillFileIds(m_offlineFile).empty());
    EXPECT_TRUE(Rerun().empty());
}

}  // namespace
}  // namespace hookwelltest
