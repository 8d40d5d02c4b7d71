// Load all and Store all of a watched folder through the run engine with its real sink, the
// real database interface object and item module, on every driver: the run's own writes come
// back as no change; an edit in Outlook after the run is reported.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "hookwell/syncrun_fixture.h"
#include "mapi/mapitest.h"
#include "support/child_process.h"
#include "time/clock.h"
#include "win/message.h"

namespace hookwelltest {
namespace {

class SinkSyncRuns : public SyncRunFixture {
protected:
    void TearDown() override {
        if (m_link && m_link->GetEventManager()) m_link->GetEventManager()->SinkHandler().Close();
        SyncRunFixture::TearDown();
    }
    hookwell::CEventManager* Manager() { return m_link->GetEventManager(); }
    // The folder's sink with the link's switches (the link's options say the same, so a run
    // that watches the folder anew keeps them).
    hookwell::CAdviseSink* WatchFolder(BOOL deleteDBRecord = TRUE, BOOL autoSave = TRUE) {
        CString options;
        options.Format(L",,,,,,%d,,,,,,%d", deleteDBRecord ? 1 : 0, autoSave ? 1 : 0);
        EXPECT_TRUE(m_app->WriteProfileString(GetFolderSection(m_outlook.entryId.c_str()), L"Options", options));
        EXPECT_TRUE(Manager()->EnsureWindow());
        // These tests read what the sinks sent by themselves: the queue timer, which flushes
        // the sinks and stores the queue, is stopped.
        ::KillTimer(Manager()->GetSafeHwnd(), hookwell::kQueueTimer);
        IMAPISession* session = nullptr;
        EXPECT_EQ(S_OK, orv::mapi::test::Logon(m_outlook.profile(), &session));
        Manager()->SinkHandler().SetSession(session);
        session->Release();
        const CString storeId(m_outlook.folder.text(L"StoreID").c_str());
        return Manager()->SinkHandler().AdviseFolder(CString(m_outlook.entryId.c_str()), storeId, deleteDBRecord,
                                                     autoSave, FALSE);
    }
    hookwell::CAdviseSink* FolderSink() {
        return Manager()->SinkHandler().FindSink(CString(m_outlook.entryId.c_str()),
                                                 CString(m_outlook.folder.text(L"StoreID").c_str()));
    }
    std::vector<std::wstring> Reported() {
        std::vector<std::wstring> out;
        hookwell::CSinkEventDataArray& queue = Manager()->ChangeQueue();
        CSingleLock lock(&queue.m_lock, TRUE);
        for (INT_PTR i = 0; i < queue.GetSize(); ++i)
            out.push_back(std::wstring(queue[i].key.m_strSubject) + L":" + std::to_wstring(queue[i].eventType));
        return out;
    }
    void ClearReported() {
        CSingleLock lock(&Manager()->ChangeQueue().m_lock, TRUE);
        Manager()->ChangeQueue().RemoveAll();
    }
};

TEST_P(SinkSyncRuns, TheRunsOwnWritesComeBackAsNoChangeAndALaterEditIsReported) {
    hookwell::CAdviseSink* sink = WatchFolder();
    ASSERT_TRUE(sink);
    EXPECT_EQ(S_OK, m_link->SyncFolder(m_outlook.folder.get(), 0)) << orv::WideToUtf8(Boxes());
    Pump(400);
    EXPECT_EQ(Subjects(), (std::vector<std::wstring>{L"First row", L"Second row"}));
    EXPECT_TRUE(Reported().empty()) << orv::WideToUtf8(Reported().empty() ? L"" : Reported()[0]);
    // The folder was empty when it was watched: its sink is attached anew on the loaded items.
    sink = FolderSink();
    ASSERT_TRUE(sink);
    EXPECT_FALSE(sink->WasEmptyAtAdvise());
    EXPECT_EQ(0, sink->Queue().GetSize());

    Obj item = m_outlook.folder.obj(L"Items").obj(L"Add", {_variant_t(LONG(orv::outlook::olTaskItem))});
    ASSERT_EQ(S_OK, item.put(L"Subject", L"From Outlook"));
    ASSERT_EQ(S_OK, item.call(L"Save"));
    Pump(400);
    EXPECT_EQ(1u, Reported().size());  // the new item
    ClearReported();

    EXPECT_EQ(S_OK, m_link->SyncFolder(m_outlook.folder.get(), 2)) << orv::WideToUtf8(Boxes());  // Store all
    Pump(400);
    EXPECT_EQ(Titles(), (std::vector<std::wstring>{L"First row", L"From Outlook", L"Second row"}));
    EXPECT_EQ(0u, Reported().size());  // the keys the store wrote onto the item are its own
    EXPECT_FALSE(sink->IsPaused());

    ASSERT_EQ(S_OK, item.put(L"Subject", L"Edited in Outlook"));
    ASSERT_EQ(S_OK, item.call(L"Save"));
    Pump(400);
    // Reported as a modification of that item (each save of it is one).
    const auto reported = Reported();
    ASSERT_FALSE(reported.empty());
    for (const auto& change : reported) EXPECT_EQ(L"From Outlook:5", change);
}

TEST_P(SinkSyncRuns, ASinkWatchingNoChangesIsTakenOffForTheRunAndAttachedAnewUnlessItHoldsChanges) {
    struct DetachCase {
        const char* name;
        bool holdsChange;
    };
    for (const DetachCase& c : {DetachCase{"nothing held", false}, DetachCase{"a change held", true}}) {
        SCOPED_TRACE(c.name);
        hookwell::CAdviseSink* sink = WatchFolder(FALSE, FALSE);
        ASSERT_TRUE(sink);
        if (c.holdsChange) {
            hookwell::CSinkEventData held;
            held.entryId = L"held";
            held.eventType = hookwell::kSinkEventModified;
            CSingleLock lock(&sink->Queue().m_lock, TRUE);
            sink->Queue().Add(held);
        }
        bool attachedDuringRun = false;
        Manager()->SetRunHeldHookForTest([&] { attachedDuringRun = FolderSink() != nullptr; });
        const HRESULT hr = m_link->SyncFolder(m_outlook.folder.get(), 0);  // Load all
        Manager()->SetRunHeldHookForTest(nullptr);
        EXPECT_EQ(S_OK, hr) << orv::WideToUtf8(Boxes());
        EXPECT_EQ(c.holdsChange, attachedDuringRun);
        hookwell::CAdviseSink* after = FolderSink();
        ASSERT_TRUE(after);
        EXPECT_FALSE(after->IsPaused());
        Manager()->SinkHandler().RemoveSink(after->GetFolderId(), after->GetStoreId());
    }
}

ORV_DB_SUITE(SinkSyncRuns);

// The folder in a profile file that another process opens and changes while a run holds the
// folder's sink.
class SinkSyncRunsBesideAnotherProcess : public SinkSyncRuns {
protected:
    SinkSyncRunsBesideAnotherProcess() { m_fileProfile = true; }
    std::wstring ItemId(const wchar_t* subject) {
        Obj items = m_outlook.folder.obj(L"Items");
        const LONG count = items.get(L"Count").value.lVal;
        for (LONG i = 1; i <= count; ++i) {
            Obj item = items.obj(L"Item", {i});
            if (item.text(L"Subject") == subject) return item.text(L"EntryID");
        }
        return {};
    }
    // Entry id and kind of each change the sinks reported.
    std::vector<std::wstring> ReportedIds() {
        std::vector<std::wstring> out;
        hookwell::CSinkEventDataArray& queue = Manager()->ChangeQueue();
        CSingleLock lock(&queue.m_lock, TRUE);
        for (INT_PTR i = 0; i < queue.GetSize(); ++i)
            out.push_back(std::wstring(queue[i].entryId) + L":" + std::to_wstring(queue[i].eventType));
        return out;
    }
};

TEST_P(SinkSyncRunsBesideAnotherProcess, AnItemChangedByAnotherProcessDuringTheRunIsReportedAfterIt) {
    hookwell::CAdviseSink* sink = WatchFolder();
    ASSERT_TRUE(sink);
    ASSERT_EQ(S_OK, m_link->SyncFolder(m_outlook.folder.get(), 0)) << orv::WideToUtf8(Boxes());
    Pump(400);
    ClearReported();
    sink = FolderSink();  // attached anew on the loaded items
    ASSERT_TRUE(sink);

    struct RunCase {
        int operation;  // 0 Load all, 2 Store all
        const wchar_t* item;
        const char* newSubject;
    };
    for (const RunCase& c : {RunCase{0, L"First row", "First, changed elsewhere"},
                             RunCase{2, L"Second row", "Second, changed elsewhere"}}) {
        SCOPED_TRACE(c.operation);
        const std::wstring id = ItemId(c.item);
        ASSERT_FALSE(id.empty());
        bool heldWhilePaused = false;
        Manager()->SetRunHeldHookForTest([&] {
            orvtest::ChildProcess child("orv_outlook_helper",
                                        {"set", m_outlook.profile(), orv::WideToUtf8(id), "Subject", c.newSubject});
            ASSERT_EQ(0, child.Started() ? child.Wait() : -1);
            // The store of this process sees the other one's save and hands it to the paused sink.
            for (int i = 0; i < 150 && sink->Queue().GetSize() == 0; ++i) Pump(20);
            heldWhilePaused = sink->IsPaused() && sink->Queue().GetSize() > 0;
        });
        const HRESULT hr = m_link->SyncFolder(m_outlook.folder.get(), c.operation);
        Manager()->SetRunHeldHookForTest(nullptr);
        EXPECT_EQ(S_OK, hr) << orv::WideToUtf8(Boxes());
        Pump(400);
        Manager()->SinkHandler().FlushPendingEvents();  // as the queue timer does
        EXPECT_TRUE(heldWhilePaused);
        // That change alone: the run's own writes give none.
        const auto reported = ReportedIds();
        ASSERT_FALSE(reported.empty());
        for (const auto& change : reported) EXPECT_EQ(id + L":5", change);
        EXPECT_EQ(0, sink->Queue().GetSize());
        ClearReported();
    }
}

// The run writes two items; another process edits one of them after the run's write, while
// the run still holds the sink: that edit is reported after the run, the item only the run
// wrote is not.
TEST_P(SinkSyncRunsBesideAnotherProcess, AnEditOfAnItemTheRunWroteIsReportedAndTheRunsOwnWriteIsNot) {
    ASSERT_TRUE(WatchFolder());
    ASSERT_EQ(S_OK, m_link->SyncFolder(m_outlook.folder.get(), 0)) << orv::WideToUtf8(Boxes());
    Pump(400);
    // Two items of Outlook's own for the store to give their keys.
    for (const wchar_t* subject : {L"From Outlook", L"Only stored"}) {
        Obj item = m_outlook.folder.obj(L"Items").obj(L"Add", {_variant_t(LONG(orv::outlook::olTaskItem))});
        ASSERT_EQ(S_OK, item.put(L"Subject", subject));
        ASSERT_EQ(S_OK, item.call(L"Save"));
    }
    Pump(400);
    ClearReported();
    hookwell::CAdviseSink* sink = FolderSink();
    ASSERT_TRUE(sink);
    struct ClockBack {
        ~ClockBack() { orv::ResetClock(); }
    } clockBack;

    struct WrittenCase {
        const char* name;
        int operation;               // 0 Load all, 2 Store all
        bool rowsChanged;            // the table's rows changed first, so that the run writes both items
        const wchar_t* edited;       // the item the other process edits during the run
        const wchar_t* onlyWritten;  // the item only the run writes
    };
    for (const WrittenCase& c :
         {WrittenCase{"Load all", 0, true, L"First row (table)", L"Second row (table)"},
          WrittenCase{"Store all", 2, false, L"From Outlook", L"Only stored"}}) {
        SCOPED_TRACE(c.name);
        if (c.rowsChanged) {
            for (const wchar_t* sql : {L"UPDATE tasks SET title = 'First row (table)' WHERE id = 1",
                                       L"UPDATE tasks SET title = 'Second row (table)' WHERE id = 2"}) {
                ASSERT_TRUE(m_db.ExecDirect(sql, FALSE));
                m_db.CloseStatement();
            }
        }
        std::wstring editedId, onlyWrittenId;
        Manager()->SetRunHeldHookForTest([&] {
            // The run has written both items; its own notifications reach the held sink first.
            editedId = ItemId(c.edited);
            onlyWrittenId = ItemId(c.onlyWritten);
            ASSERT_FALSE(editedId.empty());
            ASSERT_FALSE(onlyWrittenId.empty());
            DeliverPendingNotifications();
            const INT_PTR held = sink->Queue().GetSize();
            orvtest::ChildProcess child("orv_outlook_helper", {"set", m_outlook.profile(), orv::WideToUtf8(editedId),
                                                               "Body", "changed elsewhere"});
            ASSERT_EQ(0, child.Started() ? child.Wait() : -1);
            for (int i = 0; i < 150 && sink->Queue().GetSize() == held; ++i) Pump(20);
            EXPECT_GT(sink->Queue().GetSize(), held);
        });
        const HRESULT hr = m_link->SyncFolder(m_outlook.folder.get(), c.operation);
        Manager()->SetRunHeldHookForTest(nullptr);
        EXPECT_EQ(S_OK, hr) << orv::WideToUtf8(Boxes());
        Pump(400);
        // The changes wait while the run's own may still come; then the queue timer flushes them.
        orv::SetClockTime(orv::ClockNow().tv_sec + hookwell::kOwnChangeWindowSeconds + 1);
        Manager()->SinkHandler().FlushPendingEvents();
        const auto reported = ReportedIds();
        EXPECT_NE(std::find(reported.begin(), reported.end(), editedId + L":5"), reported.end());
        for (const auto& change : reported) EXPECT_EQ(editedId + L":5", change);
        EXPECT_EQ(0, sink->Queue().GetSize());
        ClearReported();
    }
}

ORV_DB_SUITE(SinkSyncRunsBesideAnotherProcess);

}  // namespace
}  // namespace hookwelltest
