// Scheduled and start-up runs: the timers the schedule arms, the start-up run, a run asked for
// by the outside scheduler, one synchronised folder per tick, offline folders passed over, a
// cancelled run, and errors inside a timer kept in the handler.
#include <gtest/gtest.h>

#include <thread>

#include "hookwell/profile_fixture.h"
#include "sync/syncapi.h"

namespace hookwelltest {
namespace {

class ScheduleTest : public ConnectedProfileTest {
protected:
    orvtest::RecordingDBInterface::State& Dbi() { return orvtest::RecordingDBInterface::Shared(); }
    void Schedule(int kind, int minutes, std::vector<std::wstring> folders, std::vector<std::wstring> types) {
        Dbi().syncEnabled = VARIANT_TRUE;
        Dbi().syncKind = kind;
        Dbi().syncMinutes = minutes;
        Dbi().syncFolders = std::move(folders);
        Dbi().syncTypes = std::move(types);
    }
    // The run-log lines written since the calls were last cleared (housekeeping left out).
    std::vector<std::wstring> LogLines() {
        std::vector<std::wstring> lines;
        for (const auto& call : Calls())
            if (call.rfind(L"LogMessage ", 0) == 0 && call != L"LogMessage - 1001")
                lines.push_back(call.substr(11, call.size() - 14));
        return lines;
    }
    int Count(const std::wstring& call) {
        return static_cast<int>(std::count(Calls().begin(), Calls().end(), call));
    }
    void Tick(UINT_PTR id) { m_manager->OnTimer(id); }
    static bool SyncMutexFreeForOthers() {
        bool free = false;
        std::thread other([&] {
            HANDLE mutex = ::OpenMutexW(SYNCHRONIZE, FALSE, L"OVSyncMutex");
            if (!mutex) return;
            const DWORD wait = ::WaitForSingleObject(mutex, 0);
            free = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
            if (free) ::ReleaseMutex(mutex);
            ::CloseHandle(mutex);
        });
        other.join();
        return free;
    }
    oltest::Obj AddMailFolder(const wchar_t* name) {
        IDispatch* made = nullptr;
        EXPECT_EQ(S_OK, orv::outlook::test::AddFolder(m_outlook.folder.get(), name, orv::outlook::olTaskItem, &made));
        return oltest::Obj(made);
    }
};

TEST_F(ScheduleTest, ScheduleArmsItsTimerOnlyWithinTheBounds) {
    struct Case {
        const char* name;
        int kind, minutes;
        BOOL atStartup;
        UINT interval, startup, task;
    } cases[] = {
        {"interval 0", 1, 0, FALSE, 0, 0, 0},
        {"interval 1441", 1, 1441, FALSE, 0, 0, 0},
        {"interval 1", 1, 1, FALSE, 60000, 0, 0},
        {"interval 1440", 1, 1440, FALSE, 86400000, 0, 0},
        {"start-up at start", 0, 60, TRUE, 0, 3000, 0},
        {"start-up reapplied", 0, 60, FALSE, 0, 0, 0},
        {"outside scheduler", 2, 60, FALSE, 0, 0, 1000},
    };
    for (const Case& c : cases) {
        m_manager->DisarmStartupTimerForTest();
        Schedule(c.kind, c.minutes, {}, {});
        m_manager->ApplySchedule(c.atStartup);
        EXPECT_EQ(c.interval, m_manager->ArmedTimerPeriod(1)) << c.name;
        EXPECT_EQ(c.startup, m_manager->ArmedTimerPeriod(2)) << c.name;
        EXPECT_EQ(c.task, m_manager->ArmedTimerPeriod(3)) << c.name;
    }
}

TEST_F(ScheduleTest, StartupRunStartsOnceAndWaitsWhileBusy) {
    Schedule(0, 60, {}, {});
    m_manager->ApplySchedule(TRUE);
    m_manager->SetBusy(1);
    Tick(2);
    EXPECT_EQ(-1, m_manager->RunPosition());
    EXPECT_EQ(3000u, m_manager->ArmedTimerPeriod(2));
    m_manager->SetBusy(0);
    Tick(2);
    EXPECT_EQ(0, m_manager->RunPosition());
    EXPECT_EQ(0u, m_manager->ArmedTimerPeriod(2));
    Tick(100);  // an empty schedule ends at once
    EXPECT_EQ(-1, m_manager->RunPosition());
    EXPECT_EQ((std::vector<std::wstring>{L"Starting on Outlook startup signal", L"End-scheduled synchronization"}),
              LogLines());
}

TEST_F(ScheduleTest, TaskRequestRunsOnlyItsFoldersAndFreesTheMutex) {
    const std::wstring a = m_outlook.entryId, b = projects.text(L"EntryID");
    ASSERT_TRUE(m_app->WriteProfileString(GetFolderSection(a.c_str()), L"TaskName", L"A"));
    ASSERT_TRUE(m_app->WriteProfileString(GetFolderSection(b.c_str()), L"TaskName", L"B"));
    Schedule(2, 60, {a, b}, {L"1", L"1"});
    m_manager->ApplySchedule(FALSE);
    ASSERT_EQ(2, m_manager->ScheduledFolders().GetSize());
    ASSERT_TRUE(m_app->WriteProfileInt(GetAdminOptionsSection(), L"TaskRun", 1));
    ASSERT_TRUE(m_app->WriteProfileString(GetAdminOptionsSection(), L"TaskName", L"A"));
    Calls().clear();
    Tick(3);
    EXPECT_EQ(0, AdminInt(L"TaskRun", -1));
    EXPECT_TRUE(m_manager->HoldsTaskLock());
    for (int i = 0; i < 5 && m_manager->RunPosition() >= 0; ++i) Tick(100);
    EXPECT_EQ(-1, m_manager->RunPosition());
    EXPECT_EQ((std::vector<std::wstring>{L"Starting on Windows scheduler signal", L"Start-scheduled synchronization:A",
                                         L"Scheduled synchronization:A Folder:Linked",
                                         L"End-scheduled synchronization:A"}),
              LogLines());
    EXPECT_EQ(1, Count(L"Save all"));
    EXPECT_EQ(1, AdminInt(L"AutoRunExit", 0));
    EXPECT_FALSE(m_manager->HoldsTaskLock());
    EXPECT_TRUE(SyncMutexFreeForOthers());
}

TEST_F(ScheduleTest, OneFolderPerTickAndACancelEndsTheRun) {
    oltest::Obj c = AddMailFolder(L"Third"), d = AddMailFolder(L"Fourth");
    Schedule(1, 60, {m_outlook.entryId, c.text(L"EntryID"), projects.text(L"EntryID"), d.text(L"EntryID")},
             {L"0", L"4", L"0", L"0"});
    m_manager->ApplySchedule(FALSE);
    ASSERT_EQ(4, m_manager->ScheduledFolders().GetSize());
    m_manager->StartScheduledRun(nullptr);
    Tick(100);
    EXPECT_EQ(1, Count(L"Load all none"));
    EXPECT_EQ(1, m_manager->RunPosition());
    Dbi().results[L"Load"] = {E_ABORT, L"cancelled"};
    Tick(100);  // the type 4 folder is passed over, Projects is cancelled
    EXPECT_EQ(2, Count(L"Load all none"));
    EXPECT_EQ(4, m_manager->RunPosition());
    Tick(100);
    EXPECT_EQ(-1, m_manager->RunPosition());
    EXPECT_EQ(2, Count(L"Load all none"));
    EXPECT_EQ(L"End-scheduled synchronization", LogLines().back());
}

TEST_F(ScheduleTest, OfflineFolderIsPassedOverAndTheNextRunsInTheSameTick) {
    ASSERT_EQ(S_OK, orv::outlook::test::SetOffline(App(), true));
    Dbi().offlineRecording = {m_outlook.entryId};
    Schedule(1, 60, {m_outlook.entryId, projects.text(L"EntryID")}, {L"1", L"1"});
    m_manager->ApplySchedule(FALSE);
    m_manager->StartScheduledRun(nullptr);
    Calls().clear();
    Tick(100);
    EXPECT_EQ((std::vector<std::wstring>{L"Start-scheduled synchronization",
                                         L"Scheduled synchronization (Outlook offline mode) ignoring folder:Linked",
                                         L"Scheduled synchronization Folder:Projects"}),
              LogLines());
    EXPECT_EQ(1, Count(L"Save all"));
}

TEST_F(ScheduleTest, ErrorInsideATimerIsLoggedAndFreesTheBusyMark) {
    ASSERT_EQ(S_OK, orv::outlook::test::SetOffline(App(), true));
    Schedule(1, 60, {m_outlook.entryId, projects.text(L"EntryID")}, {L"1", L"1"});
    m_manager->ApplySchedule(FALSE);
    m_manager->StartScheduledRun(nullptr);
    Dbi().results[L"GetDBFlags"] = {E_FAIL, L"flags failed"};
    const INT_PTR queued = m_manager->QueuedLogCount();
    Tick(100);
    EXPECT_EQ(0, m_manager->GetBusy());
    EXPECT_EQ(queued + 1, m_manager->QueuedLogCount());
    EXPECT_EQ(1, m_manager->RunPosition());  // the failing folder is passed over next time
    Dbi().results.erase(L"GetDBFlags");
    Tick(100);
    EXPECT_EQ(1, Count(L"Save all"));
}

}  // namespace
}  // namespace hookwelltest
