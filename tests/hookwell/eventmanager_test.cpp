// The event manager's window: its answers to change tracking's messages (also sent from
// another thread), its database interface object and the run log's queued texts.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "hookwell/manager_fixture.h"
#include "hookwell/modulestate.h"
#include "ui/msgbox.h"
#include "win/message.h"
#include "win/window.h"

namespace hookwelltest {
namespace {

using ::testing::ElementsAre;

TEST_F(EventManagerTest, WindowIsHiddenDisabledAndMadeOnce) {
    HWND window = m_manager->GetSafeHwnd();
    EXPECT_FALSE(::IsWindowVisible(window));
    EXPECT_FALSE(::IsWindowEnabled(window));
    ::EnableWindow(window, TRUE);
    ASSERT_TRUE(m_manager->EnsureWindow());
    EXPECT_EQ(window, m_manager->GetSafeHwnd());
    EXPECT_FALSE(::IsWindowEnabled(window));
    EXPECT_EQ(1000u, m_manager->GetOfflineCheckPeriod());
    EXPECT_TRUE(m_manager->IsReady());
    m_link->SetClosingFlag(TRUE);
    EXPECT_FALSE(m_manager->IsReady());
}

TEST_F(EventManagerTest, SinkAnswerFollowsDelayThenOfflineAlsoWithoutChanges) {
    struct Case {
        int delay;
        BOOL offline;
        LRESULT answer;
    };
    const Case cases[] = {{0, FALSE, 4}, {0, TRUE, 2}, {5, FALSE, 3}, {5, TRUE, 3}};
    for (const Case& c : cases) {
        m_app->WriteProfileInt(GetAdminOptionsSection(), L"OutlookChangeDelay", c.delay);
        m_manager->SetOutlookOffline(c.offline);
        EXPECT_EQ(c.answer, ::SendMessageW(m_manager->GetSafeHwnd(), WM_SINKEVENTDATA, 0, 0))
            << c.delay << " " << c.offline;
    }
    EXPECT_EQ(0, m_manager->ChangeQueue().GetSize());
}

TEST_F(EventManagerTest, ChangesAndRecordsSentFromAnotherThreadAreCopiedIntoTheQueues) {
    hookwell::CSinkEventDataArray sinkEvents;
    hookwell::CSinkEventData change;
    change.entryId = L"ITEM1";
    change.folderEntryId = L"F";
    change.eventType = hookwell::kSinkEventModified;
    change.time = 42;
    sinkEvents.Add(change);
    hookwell::CDBChangeRecordArray records;
    hookwell::CDBChangeRecord record;
    record.folderEntryId = L"F";
    record.keyValues = L"7";
    record.operation = L'U';
    records.Add(record);
    records.Add(record);

    LRESULT sinkAnswer = 0, dataAnswer = 0;
    std::atomic<LRESULT> errorAnswer{0};  // polled while the sender runs
    HWND window = m_manager->GetSafeHwnd();
    std::thread sender([&] {
        sinkAnswer = ::SendMessageW(window, WM_SINKEVENTDATA, 0, reinterpret_cast<LPARAM>(&sinkEvents));
        dataAnswer = ::SendMessageW(window, WM_DBCHANGESDATA, 0, reinterpret_cast<LPARAM>(&records));
        errorAnswer = ::SendMessageW(window, WM_DBCHANGESERROR, 0, reinterpret_cast<LPARAM>(L"detection failed"));
    });
    // The sent messages are handled while this thread dispatches.
    MSG msg;
    while (errorAnswer == 0) {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sender.join();
    EXPECT_EQ(4, sinkAnswer);
    EXPECT_EQ(15, dataAnswer);
    EXPECT_EQ(15, errorAnswer);
    ASSERT_EQ(1, m_manager->ChangeQueue().GetSize());
    EXPECT_EQ(L"ITEM1", std::wstring(m_manager->ChangeQueue()[0].entryId.GetString()));
    EXPECT_EQ(42u, m_manager->ChangeQueue()[0].time);
    EXPECT_EQ(1, sinkEvents.GetSize());  // the sink's own array is not changed here
    EXPECT_EQ(2, m_manager->DBChangeQueue().GetSize());
    EXPECT_EQ(1, m_manager->QueuedLogCount());
}

TEST_F(EventManagerTest, QueuedTextsWaitForTheObjectAndImmediateOnesWithoutItAreLost) {
    orvtest::RecordingDBInterface::Revoke();
    ::SendMessageW(m_manager->GetSafeHwnd(), WM_DBCHANGESERROR, 1, reinterpret_cast<LPARAM>(L"now"));
    ::SendMessageW(m_manager->GetSafeHwnd(), WM_DBCHANGESERROR, 0, reinterpret_cast<LPARAM>(L"later 1"));
    m_manager->QueueLogMessage(L"later 2");
    m_manager->FlushQueuedLogMessages();
    EXPECT_EQ(2, m_manager->QueuedLogCount());
    // The failed creation was shown once; from then on the module's boxes are off.
    auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(L"Please close Outlook and reinstall Orvantis. Error create COM object:Ledgerlane.DBInterface",
              shown[0].text);
    EXPECT_TRUE(m_app->IsDisabled());
    m_manager->FlushQueuedLogMessages();
    EXPECT_EQ(1u, orv::MessageBoxSink::ShownCount());

    // A later creation (a run, a command) ends that state; the queue then goes out in order.
    orvtest::RecordingDBInterface::Register();
    IDBInterface* dbi = nullptr;
    ASSERT_NE(nullptr, m_manager->GetDBInterface(&dbi));
    dbi->Release();
    EXPECT_FALSE(m_app->IsDisabled());
    m_manager->FlushQueuedLogMessages();
    EXPECT_EQ(0, m_manager->QueuedLogCount());
    EXPECT_THAT(Calls(), ElementsAre(L"LogMessage later 1 2", L"LogMessage later 2 2"));
}

TEST_F(EventManagerTest, ObjectIsToldItRunsOutsideAndReleasedWithBeforeExit) {
    m_link->OnConnectOutside(nullptr, 0, nullptr, nullptr);  // no application: nothing starts
    m_manager = m_link->GetEventManager();
    ASSERT_TRUE(m_manager->EnsureWindow());
    m_manager->LogMessage(L"line", TRUE, FALSE);
    m_manager->ReleaseDBInterface();
    EXPECT_THAT(Calls(), ElementsAre(L"SetRunOutside 10", L"KeepProgressOpen 0", L"LogMessage line -1", L"Disconnect",
                                     L"BeforeExit"));
    m_link->OnDisconnectOutside();
}

TEST_F(EventManagerTest, LinkedFoldersNeedTheObjectAndANamespaceIsAskedFor) {
    ASSERT_TRUE(m_app->WriteProfileString(L"Folders\\0D01", L"DataSource", L"dsn"));
    ASSERT_TRUE(m_app->WriteProfileString(L"Folders\\0D01", L"Table", L"tab"));
    CStringArray list;
    list.Add(L"stale");
    m_manager->GetAllLinkedFolders(list, FALSE);
    ASSERT_EQ(1, list.GetSize());
    EXPECT_EQ(L"0D01", std::wstring(list[0].GetString()));

    // Without an Outlook namespace: the text is shown and waits for the run log.
    m_app->WriteProfileInt(GetAdminOptionsSection(), L"BlockMessageBox", 0);
    EXPECT_EQ(nullptr, m_manager->GetNamespaceFolders(nullptr));
    auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(L"Could not get a handle to the namespace.", shown[0].text);
    EXPECT_EQ(1, m_manager->QueuedLogCount());

    orvtest::RecordingDBInterface::Revoke();
    hookwell::CEventManager other(m_link);
    other.GetAllLinkedFolders(list, FALSE);
    EXPECT_EQ(0, list.GetSize());
}

TEST_F(EventManagerTest, SecondClickBeforeTheFirstIsHandledIsDroppedAndAWaitingClickIsBusy) {
    VARIANT_BOOL busy = VARIANT_TRUE;
    ASSERT_EQ(S_OK, m_link->IsBusy(&busy));
    EXPECT_EQ(VARIANT_FALSE, busy);
    ASSERT_EQ(S_OK, m_link->OnBarClick(33014));
    ASSERT_EQ(S_OK, m_link->OnBarClick(33014));
    ASSERT_EQ(S_OK, m_link->IsBusy(&busy));
    EXPECT_EQ(VARIANT_TRUE, busy);
    MSG msg;
    int posted = 0;
    while (::PeekMessageW(&msg, m_manager->GetSafeHwnd(), WM_COMBAR_BUTTON, WM_COMBAR_BUTTON, PM_REMOVE)) {
        EXPECT_EQ(33014, msg.lParam);
        ++posted;
    }
    EXPECT_EQ(1, posted);
    ASSERT_EQ(S_OK, m_link->IsBusy(&busy));
    EXPECT_EQ(VARIANT_FALSE, busy);
}

// ---- batches out of the queues ------------------------------------------------------------------

hookwell::CSinkEventData SinkChange(LPCWSTR item, LPCWSTR folder, int type, ULONGLONG time) {
    hookwell::CSinkEventData e;
    e.entryId = item;
    e.folderEntryId = folder;
    e.folderStoreId = L"S";
    e.eventType = type;
    e.time = time;
    return e;
}

std::vector<std::wstring> Items(const hookwell::CSinkEventDataArray& queue) {
    std::vector<std::wstring> items;
    for (INT_PTR i = 0; i < queue.GetSize(); ++i) items.emplace_back(queue[i].entryId.GetString());
    return items;
}

TEST(ChangeBatchTest, SinkEventMovesKeepOneFolderAndTheLimitAndLeadWithADelete) {
    using hookwell::kSinkEventDeleted;
    using hookwell::kSinkEventModified;
    struct Case {
        const char* name;
        std::vector<hookwell::CSinkEventData> queued;
        ULONGLONG limit;  // 0: none
        std::vector<std::wstring> batch, left;
    };
    const Case cases[] = {
        {"limit before the first change",
         {SinkChange(L"a", L"A", kSinkEventModified, 10)}, 5, {}, {L"a"}},
        {"folders A, B, A",
         {SinkChange(L"a1", L"A", kSinkEventModified, 1), SinkChange(L"b1", L"B", kSinkEventModified, 2),
          SinkChange(L"a2", L"A", kSinkEventModified, 3)},
         0, {L"a1", L"a2"}, {L"b1"}},
        {"a delete leads its batch",
         {SinkChange(L"x", L"A", kSinkEventModified, 1), SinkChange(L"d", L"A", kSinkEventModified, 2),
          SinkChange(L"d", L"A", kSinkEventDeleted, 3), SinkChange(L"y", L"A", kSinkEventModified, 4)},
         0, {L"d", L"y"}, {L"x"}},
        {"an item back after its delete follows it",
         {SinkChange(L"x", L"A", kSinkEventModified, 1), SinkChange(L"d", L"A", kSinkEventDeleted, 2),
          SinkChange(L"d", L"A", hookwell::kSinkEventAdded, 3)},
         0, {L"d", L"d"}, {L"x"}},
        {"limit stops the walk",
         {SinkChange(L"a1", L"A", kSinkEventModified, 1), SinkChange(L"a2", L"A", kSinkEventModified, 9)}, 5,
         {L"a1"}, {L"a2"}},
    };
    for (const Case& c : cases) {
        hookwell::CSinkEventDataArray source, target;
        for (const auto& e : c.queued) source.Add(e);
        const ULONGLONG limit = c.limit;
        hookwell::MoveDueSinkEvents(source, target, c.limit ? &limit : nullptr);
        EXPECT_EQ(c.batch, Items(target)) << c.name;
        EXPECT_EQ(c.left, Items(source)) << c.name;
    }
}

TEST(ChangeBatchTest, RecordMovesTakeTheLeadingRunOfOneFolder) {
    hookwell::CDBChangeRecordArray source, target;
    for (LPCWSTR folder : {L"A", L"A", L"B", L"A"}) {
        hookwell::CDBChangeRecord r;
        r.folderEntryId = folder;
        r.folderStoreId = L"S";
        source.Add(r);
    }
    source.MoveFirstGroup(target);
    ASSERT_EQ(2, target.GetSize());
    ASSERT_EQ(2, source.GetSize());
    EXPECT_EQ(L"B", std::wstring(source[0].folderEntryId.GetString()));
    EXPECT_EQ(L"A", std::wstring(source[1].folderEntryId.GetString()));
}

}  // namespace
}  // namespace hookwelltest
