// The database changes the window takes: kept in the journal before it answers, loaded one
// folder's group per step (single keys, or the whole folder once at an "r"), taken out of the
// journal after the load; the journal replayed at the next start, a damaged one set aside; a
// folder that cannot be opened keeps its group for a bounded time, then every change is
// logged as dropped. And the placeholders, intervals and semaphore count of detection.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "hookwell/dbchangejournal.h"
#include "hookwell/dbchanges.h"
#include "hookwell/modulestate.h"
#include "hookwell/profile_fixture.h"
#include "support/scoped_clock.h"
#include "win/message.h"

namespace hookwelltest {
namespace {

hookwell::CDBChangeRecord DBChangeRecordOf(const std::wstring& folder, const std::wstring& store, wchar_t operation,
                                           const std::wstring& key) {
    hookwell::CDBChangeRecord r;
    r.folderEntryId = folder.c_str();
    r.folderStoreId = store.c_str();
    r.transactionNr = key.c_str();
    r.operation = operation;
    r.keyNames = L"CustomerNo";
    r.keyValues = key.c_str();
    return r;
}

class DBChangeLoadTest : public ConnectedProfileTest {
protected:
    void SetUp() override {
        ConnectedProfileTest::SetUp();
        if (HasFatalFailure()) return;
        // The journal beside an offline file of this test's own.
        m_offline = m_home.path() / "OVOffline.ov";
        ASSERT_TRUE(m_app->WriteProfileString(GetAdminOptionsSection(), L"OfflineFile", m_offline.wstring().c_str()));
        ASSERT_TRUE(m_manager->ReplayDBChangeJournal());
        linked = m_outlook.folder.text(L"EntryID");
        linkedStore = m_outlook.folder.text(L"StoreID");
        other = projects.text(L"EntryID");
        otherStore = projects.text(L"StoreID");
    }
    std::filesystem::path JournalPath() const { return m_offline.parent_path() / hookwell::kDBChangeJournalName; }
    // The journal's records as "folder:op:key".
    std::vector<std::wstring> Journal() {
        hookwell::CDBChangeRecordArray read;
        CString error;
        EXPECT_TRUE(hookwell::LoadDBChangeJournal(JournalPath().wstring().c_str(), read, error));
        std::vector<std::wstring> out;
        for (INT_PTR i = 0; i < read.GetSize(); ++i)
            out.push_back(Short(read[i].folderEntryId) + L":" + read[i].operation + L":" + read[i].keyValues.GetString());
        return out;
    }
    std::wstring Short(const CString& entryId) const { return entryId == linked.c_str() ? L"A" : L"B"; }
    LRESULT Send(std::initializer_list<hookwell::CDBChangeRecord> records) {
        hookwell::CDBChangeRecordArray array;
        for (const auto& r : records) array.Add(r);
        return ::SendMessageW(m_manager->GetSafeHwnd(), WM_DBCHANGESDATA, 0, reinterpret_cast<LPARAM>(&array));
    }
    std::vector<std::wstring> RunCalls() {
        std::vector<std::wstring> runs;
        for (const auto& c : Calls())
            if (c.rfind(L"LoadDBChanges", 0) == 0 || c.rfind(L"Load ", 0) == 0 || c.rfind(L"LogMessage", 0) == 0)
                runs.push_back(c);
        Calls().clear();
        return runs;
    }
    hookwell::CDBChangeRecord A(wchar_t op, const wchar_t* key) { return DBChangeRecordOf(linked, linkedStore, op, key); }
    hookwell::CDBChangeRecord B(wchar_t op, const wchar_t* key) { return DBChangeRecordOf(other, otherStore, op, key); }

    std::filesystem::path m_offline;
    std::wstring linked, linkedStore, other, otherStore;
};

const std::wstring kLoadingLine = L"LogMessage Database changes detected. Loading changes... -1";

TEST_F(DBChangeLoadTest, GroupsOfOneFolderAreLoadedOnePerStepAndLeaveTheJournalAfterTheirLoad) {
    EXPECT_EQ(15, Send({A(L'u', L"1"), A(L'i', L"2")}));
    EXPECT_EQ(15, Send({B(L'd', L"3"), A(L'u', L"4")}));
    // Taken means kept: the journal holds every change before the answer.
    EXPECT_EQ(Journal(), (std::vector<std::wstring>{L"A:u:1", L"A:i:2", L"B:d:3", L"A:u:4"}));
    Calls().clear();

    std::vector<std::wstring> journalDuringLoad;
    orvtest::RecordingDBInterface::Shared().before = [&](const std::wstring& call) {
        if (call.rfind(L"LoadDBChanges", 0) == 0) journalDuringLoad = Journal();
    };
    m_manager->ProcessDBChanges();
    // The group is still in the journal while its load runs.
    EXPECT_EQ(journalDuringLoad, (std::vector<std::wstring>{L"A:u:1", L"A:i:2", L"B:d:3", L"A:u:4"}));
    EXPECT_EQ(RunCalls(), (std::vector<std::wstring>{kLoadingLine, L"LoadDBChanges CustomerNo array2 empty"}));
    EXPECT_EQ(Journal(), (std::vector<std::wstring>{L"B:d:3", L"A:u:4"}));
    m_manager->ProcessDBChanges();
    EXPECT_EQ(RunCalls(), (std::vector<std::wstring>{kLoadingLine, L"LoadDBChanges CustomerNo empty array1"}));
    m_manager->ProcessDBChanges();
    EXPECT_EQ(RunCalls(), (std::vector<std::wstring>{kLoadingLine, L"LoadDBChanges CustomerNo array1 empty"}));
    EXPECT_EQ(0, m_manager->DBChangeQueue().GetSize());
    EXPECT_TRUE(Journal().empty());
    m_manager->ProcessDBChanges();
    EXPECT_TRUE(RunCalls().empty());
}

TEST_F(DBChangeLoadTest, ReloadInAGroupLoadsTheWholeFolderOnceAndSkippedOperationsStartNothing) {
    struct Case {
        const char* name;
        std::vector<wchar_t> operations;
        std::vector<std::wstring> runs;
    };
    const Case cases[] = {
        {"u, r, d reloads once", {L'u', L'r', L'd'}, {kLoadingLine, L"Load all none"}},
        {"only unknown operations", {L'x', L'q'}, {}},
        {"unknown ones among loads are skipped", {L'x', L'i'}, {kLoadingLine, L"LoadDBChanges CustomerNo array1 empty"}},
    };
    for (const Case& c : cases) {
        hookwell::CDBChangeRecordArray array;
        int key = 0;
        for (wchar_t op : c.operations) array.Add(A(op, std::to_wstring(++key).c_str()));
        ASSERT_EQ(15, ::SendMessageW(m_manager->GetSafeHwnd(), WM_DBCHANGESDATA, 0, reinterpret_cast<LPARAM>(&array)));
        Calls().clear();
        m_manager->ProcessDBChanges();
        EXPECT_EQ(RunCalls(), c.runs) << c.name;
        EXPECT_EQ(0, m_manager->DBChangeQueue().GetSize()) << c.name;
        EXPECT_TRUE(Journal().empty()) << c.name;
    }
}

TEST_F(DBChangeLoadTest, JournalOfAStoppedProcessIsLoadedAtTheNextStartAndADamagedOneIsSetAside) {
    EXPECT_EQ(15, Send({A(L'u', L"1"), B(L'd', L"2")}));
    // A process that ends here (killed, or its window destroyed) keeps them in the journal.
    m_link->OnDisconnectOutside();
    ASSERT_EQ(S_OK, m_link->OnConnectNoAddIn(App()));
    m_manager = m_link->GetEventManager();
    ASSERT_TRUE(m_manager->EnsureWindow());
    ASSERT_EQ(2, m_manager->DBChangeQueue().GetSize());
    EXPECT_EQ(L'u', m_manager->DBChangeQueue()[0].operation);
    Calls().clear();
    m_manager->ProcessDBChanges();
    EXPECT_EQ(RunCalls(), (std::vector<std::wstring>{kLoadingLine, L"LoadDBChanges CustomerNo array1 empty"}));

    // Damaged: refused, moved aside (never written over) and logged; the queue starts empty.
    {
        // five records announced, the first text longer than the bytes that follow
        const char bytes[] = "\x05\x00\xFF\xFE\xFF\x40garbage";
        std::ofstream damaged(JournalPath(), std::ios::binary | std::ios::trunc);
        damaged.write(bytes, sizeof bytes - 1);
    }
    EXPECT_FALSE(m_manager->ReplayDBChangeJournal());
    EXPECT_EQ(0, m_manager->DBChangeQueue().GetSize());
    int asideFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(JournalPath().parent_path()))
        if (entry.path().filename().string().rfind("OVDBChanges.ov.damaged-", 0) == 0) ++asideFiles;
    EXPECT_EQ(1, asideFiles);
    EXPECT_FALSE(std::filesystem::exists(JournalPath()));
    EXPECT_EQ(1, m_manager->QueuedLogCount());
}

TEST_F(DBChangeLoadTest, UnwritableJournalTakesNothingSoTheRowsStayUnmarked) {
    // The journal's place is a folder: it cannot be written.
    std::filesystem::create_directories(JournalPath());
    EXPECT_EQ(0, Send({A(L'u', L"1")}));
    EXPECT_EQ(0, m_manager->DBChangeQueue().GetSize());
    EXPECT_EQ(1, m_manager->QueuedLogCount());
}

TEST_F(DBChangeLoadTest, FolderThatCannotBeOpenedKeepsItsGroupForABoundedTimeThenEveryChangeIsLogged) {
    orvtest::ScopedClock clock(2026, 3, 1, 12, 0, 0);
    const std::wstring gone = L"00000000DEADBEEF";
    EXPECT_EQ(15, Send({DBChangeRecordOf(gone, linkedStore, L'u', L"1"), DBChangeRecordOf(gone, linkedStore, L'd', L"2"),
                        A(L'u', L"3")}));
    Calls().clear();
    m_manager->ProcessDBChanges();
    // Kept, behind the other folder's group, which goes first at the next step.
    ASSERT_EQ(3, m_manager->DBChangeQueue().GetSize());
    EXPECT_EQ(Journal().size(), 3u);
    m_manager->ProcessDBChanges();
    EXPECT_EQ(RunCalls(), (std::vector<std::wstring>{kLoadingLine, L"LoadDBChanges CustomerNo array1 empty"}));
    orvtest::ScopedClock::Set(2026, 3, 1, 12, 4, 59);
    m_manager->ProcessDBChanges();
    EXPECT_EQ(2, m_manager->DBChangeQueue().GetSize());
    EXPECT_EQ(0, m_manager->QueuedLogCount());
    orvtest::ScopedClock::Set(2026, 3, 1, 12, 5, 1);
    m_manager->ProcessDBChanges();
    EXPECT_EQ(0, m_manager->DBChangeQueue().GetSize());
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(2, m_manager->QueuedLogCount());
}

// The detection marked the rows handled when the window took them: a load cut by a stop (the
// closing flag set while it runs) or by a cancel (the relay cancels before its deferred stop)
// puts the group back, where it stays in the journal; the next start loads it. After a cancel
// this window waits before it loads the group again.
TEST_F(DBChangeLoadTest, AGroupCutByAStopOrACancelStaysInTheJournalAndTheNextStartLoadsIt) {
    const struct {
        const char* name;
        bool stop;
    } cases[] = {{"stop", true}, {"cancel", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        orvtest::ScopedClock clock(2026, 3, 1, 12, 0, 0);
        ASSERT_EQ(15, Send({A(L'u', L"1"), A(L'i', L"2"), B(L'd', L"3")}));
        orvtest::RecordingDBInterface::Shared().results[L"LoadDBChanges"] = {E_ABORT, L""};
        orvtest::RecordingDBInterface::Shared().before = [&](const std::wstring& call) {
            if (c.stop && call.rfind(L"LoadDBChanges", 0) == 0) m_link->SetClosingFlag(TRUE);
        };
        Calls().clear();
        m_manager->ProcessDBChanges();
        orvtest::RecordingDBInterface::Shared().before = nullptr;
        orvtest::RecordingDBInterface::Shared().results.erase(L"LoadDBChanges");
        EXPECT_EQ(RunCalls(), (std::vector<std::wstring>{kLoadingLine, L"LoadDBChanges CustomerNo array2 empty"}));
        EXPECT_EQ(Journal(), (std::vector<std::wstring>{L"A:u:1", L"A:i:2", L"B:d:3"}));
        EXPECT_EQ(0, m_manager->QueuedLogCount()) << "nothing was dropped";
        if (!c.stop) {
            // Not again at once: the command that cancelled, or the stop, comes first.
            m_manager->ProcessDBChanges();
            EXPECT_TRUE(RunCalls().empty());
        }
        m_link->OnDisconnectOutside();
        m_link->SetClosingFlag(FALSE);  // the next start is a new process
        ASSERT_EQ(S_OK, m_link->OnConnectNoAddIn(App()));
        m_manager = m_link->GetEventManager();
        ASSERT_TRUE(m_manager->EnsureWindow());
        m_manager->ProcessDBChanges();
        m_manager->ProcessDBChanges();
        EXPECT_EQ(RunCalls(), (std::vector<std::wstring>{kLoadingLine, L"LoadDBChanges CustomerNo array2 empty",
                                                         kLoadingLine, L"LoadDBChanges CustomerNo empty array1"}));
        EXPECT_TRUE(Journal().empty());
    }
}

// A cancel without a stop: the same window loads the group after its pause.
TEST_F(DBChangeLoadTest, AGroupCutByACancelIsLoadedByTheSameWindowAfterAPause) {
    orvtest::ScopedClock clock(2026, 3, 1, 12, 0, 0);
    ASSERT_EQ(15, Send({A(L'u', L"1")}));
    orvtest::RecordingDBInterface::Shared().results[L"LoadDBChanges"] = {E_ABORT, L""};
    m_manager->ProcessDBChanges();
    orvtest::RecordingDBInterface::Shared().results.erase(L"LoadDBChanges");
    Calls().clear();
    orvtest::ScopedClock::Set(2026, 3, 1, 12, 0, 9);
    m_manager->ProcessDBChanges();
    EXPECT_TRUE(RunCalls().empty());
    orvtest::ScopedClock::Set(2026, 3, 1, 12, 0, 11);
    m_manager->ProcessDBChanges();
    EXPECT_EQ(RunCalls(), (std::vector<std::wstring>{kLoadingLine, L"LoadDBChanges CustomerNo array1 empty"}));
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(0, m_manager->QueuedLogCount());
}

// The rows were marked when the window took them: a load that fails (the database busy or down)
// keeps its group in the journal and tries it again after a pause, until a load works; a
// folder whose loads fail for the bound drops the group and logs every change.
TEST_F(DBChangeLoadTest, AFailedLoadIsTriedAgainAfterAPauseAndDroppedOnlyAfterTheBound) {
    orvtest::ScopedClock clock(2026, 3, 1, 12, 0, 0);
    auto& dbi = orvtest::RecordingDBInterface::Shared();
    const auto failing = [&](bool fails) {
        if (fails)
            dbi.results[L"LoadDBChanges"] = {E_FAIL, L"database is locked"};
        else
            dbi.results.erase(L"LoadDBChanges");
    };
    ASSERT_EQ(15, Send({A(L'u', L"1")}));
    failing(true);
    m_manager->ProcessDBChanges();
    EXPECT_EQ(Journal(), (std::vector<std::wstring>{L"A:u:1"}));
    orvtest::ScopedClock::Set(2026, 3, 1, 12, 0, 9);
    Calls().clear();
    m_manager->ProcessDBChanges();
    EXPECT_TRUE(RunCalls().empty());
    failing(false);
    orvtest::ScopedClock::Set(2026, 3, 1, 12, 0, 11);
    m_manager->ProcessDBChanges();
    EXPECT_EQ(RunCalls(), (std::vector<std::wstring>{kLoadingLine, L"LoadDBChanges CustomerNo array1 empty"}));
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(0, m_manager->QueuedLogCount());

    // Failing for the bound: dropped and logged.
    ASSERT_EQ(15, Send({A(L'i', L"2")}));
    failing(true);
    orvtest::ScopedClock::Set(2026, 3, 1, 12, 1, 0);
    m_manager->ProcessDBChanges();
    orvtest::ScopedClock::Set(2026, 3, 1, 12, 5, 59);
    m_manager->ProcessDBChanges();
    EXPECT_EQ(Journal(), (std::vector<std::wstring>{L"A:i:2"}));
    EXPECT_EQ(0, m_manager->QueuedLogCount());
    orvtest::ScopedClock::Set(2026, 3, 1, 12, 6, 10);
    m_manager->ProcessDBChanges();
    failing(false);
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(1, m_manager->QueuedLogCount());
}

// ---- placeholders, intervals, the semaphore's count ----------------------------------------------

TEST(DetectPlaceholderTest, EveryValueGoesInWithItsQuotesDoubled) {
    hookwell::CDynWhereParamEx params;
    params.m_folder.m_folderPath = L"\\\\Mailbox\\O'Brien's \"Kunden\"";
    params.m_user.m_userName = L"Ann O'Neil";
    params.m_user.m_email = L"ann@example.com";
    hookwell::CDynWhereParamEx copy(params);
    struct Case {
        const wchar_t* sql;
        const wchar_t* transaction;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"update log set done = 1 where nr = '{_DETECT_TRAN_NR}'", L"O'Neil",
         L"update log set done = 1 where nr = 'O''Neil'"},
        {L"update log set done = 1 where nr = {_DETECT_TRAN_NR}", L"17", L"update log set done = 1 where nr = 17"},
        {L"update log set done = 1 where nr = {_DETECT_TRAN_NR}", L"1; drop table log",
         L"update log set done = 1 where nr = '1; drop table log'"},
        {L"select * from log where folder = '{OUTLOOK_FOLDER_NAME}' and by <> '{DB_LOGIN_USER}'", nullptr,
         L"select * from log where folder = 'O''Brien''s \"Kunden\"' and by <> 'sync'"},
        {L"select * from log where owner = {OUTLOOK_USER} and nr = '{_DETECT_TRAN_NR}'", nullptr,
         L"select * from log where owner = 'Ann O''Neil' and nr = ''"},
    };
    for (const Case& c : cases) {
        CString sql = c.sql;
        copy.ReplaceDetectPlaceholders(sql, L"sync", L"dbuser", c.transaction);
        EXPECT_EQ(std::wstring(c.expected), std::wstring(sql.GetString())) << orv::WideToUtf8(c.sql);
    }
}

TEST(DetectIntervalTest, PollingSecondsGiveIntervalAndTimeout) {
    const struct {
        int seconds, intervalMs, timeoutS;
    } cases[] = {{0, 1000, 10}, {1, 1000, 10}, {2, 2000, 20}, {30, 30000, 300}, {45, 45000, 300}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.intervalMs, hookwell::CDBChangesThreadParams::IntervalOf(c.seconds)) << c.seconds;
        EXPECT_EQ(c.timeoutS, hookwell::CDBChangesThreadParams::TimeoutOf(c.seconds)) << c.seconds;
    }
}

class DetectExecCountTest : public HookwellAppTest {};

TEST_F(DetectExecCountTest, UnsetOrZeroCountIsWrittenBackAsThreeAndOneIsKept) {
    EXPECT_EQ(3, hookwell::ReadMaxDBDetectExec());
    EXPECT_EQ(3, m_app->GetProfileInt(GetAdminOptionsSection(), L"MaxDBDetectExec", -1));
    ASSERT_TRUE(m_app->WriteProfileInt(GetAdminOptionsSection(), L"MaxDBDetectExec", 0));
    EXPECT_EQ(3, hookwell::ReadMaxDBDetectExec());
    EXPECT_EQ(3, m_app->GetProfileInt(GetAdminOptionsSection(), L"MaxDBDetectExec", -1));
    ASSERT_TRUE(m_app->WriteProfileInt(GetAdminOptionsSection(), L"MaxDBDetectExec", 1));
    EXPECT_EQ(1, hookwell::ReadMaxDBDetectExec());
}

}  // namespace
}  // namespace hookwelltest
