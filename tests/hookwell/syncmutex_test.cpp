// "OVSyncMutex" between processes: while another process holds it the window thread keeps
// serving and the request waits; each request runs once, in one of two watching processes;
// a holder killed mid-run frees the mutex for the next request.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "hookwell/manager_fixture.h"
#include "support/child_process.h"

namespace hookwelltest {
namespace {

class SyncMutexTest : public EventManagerTest {
protected:
    void Request(const wchar_t* task) {
        ASSERT_TRUE(m_app->WriteProfileString(GetAdminOptionsSection(), L"TaskName", task));
        ASSERT_TRUE(m_app->WriteProfileInt(GetAdminOptionsSection(), L"TaskRun", 1));
    }
    int TaskRun() { return m_app->GetProfileInt(GetAdminOptionsSection(), L"TaskRun", -1); }
    // Serves timer 3 as the window thread does; a run taken is ended at once. Answers the runs.
    int Serve(std::chrono::milliseconds time) {
        int runs = 0;
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            m_manager->OnTimer(3);
            if (m_manager->RunPosition() >= 0) {
                ++runs;
                for (int i = 0; i < 5 && m_manager->RunPosition() >= 0; ++i) m_manager->OnTimer(100);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        return runs;
    }
    static bool WaitForFile(const std::filesystem::path& file) {
        for (int i = 0; i < 1000 && !std::filesystem::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return std::filesystem::exists(file);
    }
    static int Lines(const std::filesystem::path& file) {
        std::ifstream in(file);
        int n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }
    std::filesystem::path Marker(const char* name) {
        auto path = std::filesystem::path(m_home.path()) / name;
        std::filesystem::remove(path);
        return path;
    }
};

TEST_F(SyncMutexTest, HeldElsewhereTheRequestWaitsAndAKilledHolderFreesIt) {
    const auto marker = Marker("holding");
    orvtest::ChildProcess holder("orv_hookwell_syncmutex_child", {"hold", marker.string()});
    ASSERT_TRUE(holder.Started());
    ASSERT_TRUE(WaitForFile(marker));
    Request(L"A");
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(0, Serve(std::chrono::milliseconds(100)));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));  // never waited
    EXPECT_EQ(1, TaskRun());
    EXPECT_EQ(-1, m_manager->RunPosition());

    holder.Kill();
    Calls().clear();
    m_manager->OnTimer(3);
    EXPECT_EQ(0, m_manager->RunPosition());
    EXPECT_EQ(L"A", std::wstring(m_manager->RunTaskName().GetString()));
    EXPECT_EQ(0, TaskRun());
    EXPECT_TRUE(std::any_of(Calls().begin(), Calls().end(),
                            [](const std::wstring& call) { return call.find(L"taken over") != std::wstring::npos; }));
    for (int i = 0; i < 5 && m_manager->RunPosition() >= 0; ++i) m_manager->OnTimer(100);
    EXPECT_FALSE(m_manager->HoldsTaskLock());
}

TEST_F(SyncMutexTest, EachRequestRunsOnceInOneOfTwoWatchingProcesses) {
    const auto marker = Marker("watched");
    orvtest::ChildProcess watcher("orv_hookwell_syncmutex_child", {"watch", marker.string(), "1500"});
    ASSERT_TRUE(watcher.Started());
    int here = 0;
    const int requests = 4;
    for (int n = 0; n < requests; ++n) {
        Request(L"T");
        here += Serve(std::chrono::milliseconds(250));
        EXPECT_EQ(0, TaskRun()) << n;
    }
    EXPECT_EQ(0, watcher.Wait());
    EXPECT_EQ(requests, here + Lines(marker));
}

}  // namespace
}  // namespace hookwelltest
