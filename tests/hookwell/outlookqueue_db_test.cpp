// The Outlook change queue through the real database interface object and item module, on
// every driver: a queued modification stores its item, and a queued delete deletes the row of
// an item whose key is known only from the change (handed over in "Temp\<EntryID>").
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "framework/outlook/itemobjects.h"
#include "framework/outlook/ownitemprops.h"
#include "hookwell/dbchangejournal.h"
#include "hookwell/olcalls.h"
#include "hookwell/syncrun_fixture.h"
#include "registry/winreg.h"
#include "time/clock.h"
#include "support/child_process.h"

namespace hookwelltest {
namespace {

class OutlookQueueRuns : public SyncRunFixture {
protected:
    void TearDown() override {
        if (m_link) m_link->OnDisconnectOutside();
        SyncRunFixture::TearDown();
    }
    hookwell::CEventManager* Manager() { return m_link->GetEventManager(); }
    // Deletes the item after taking its key off it: the key is known only to the caller.
    void DeleteItemTakingItsKey(const wchar_t* subject, std::wstring& entryId, CString& names, CString& values) {
        Obj item = ItemBySubject(subject);
        ASSERT_TRUE(item.get());
        entryId = item.text(L"EntryID");
        IMAPIProp* prop = GetItemMAPIProp(item.get());
        ASSERT_TRUE(prop);
        ULONG namesTag = 0, valuesTag = 0;
        const bool read = ReadPrimKeyProps(prop, names, values, namesTag, valuesTag);
        const bool deleted = read && DeletePrimKeyProps(prop, namesTag, valuesTag);
        prop->Release();
        ASSERT_TRUE(deleted);
        ASSERT_EQ(S_OK, item.call(L"Delete"));
    }
    // The start watches the linked folder (rows of deleted items are deleted without a
    // question); Load all gives the two rows their items.
    void StartAndLoadAll() {
        m_app->WriteProfileString(GetFolderSection(m_outlook.entryId.c_str()), L"Options",
                                  L"0,0,0,0,0,0,1,0,30,1,0,0,1,0,0,0");
        ASSERT_EQ(S_OK, m_link->OnConnectNoAddIn(m_outlook.outlook.get())) << orv::WideToUtf8(Boxes());
        ASSERT_TRUE(Manager()->EnsureWindow());
        // The test takes the queue's steps itself: the queue timer, which would take them while
        // the test hands notifications over, is stopped.
        ::KillTimer(Manager()->GetSafeHwnd(), hookwell::kQueueTimer);
        ASSERT_EQ(S_OK, m_link->SyncFolder(m_outlook.folder.get(), 0)) << orv::WideToUtf8(Boxes());
    }
    static bool QueueTempSectionExists() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, GetProfileRegistryPath() + L"\\Temp", 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
};

TEST_P(OutlookQueueRuns, AQueuedDeleteRemovesTheRowByTheKeyHandedOverAndAModificationIsStored) {
    // Rows of deleted items are deleted without a question.
    m_app->WriteProfileString(GetFolderSection(m_outlook.entryId.c_str()), L"Options",
                              L"0,0,0,0,0,0,1,0,30,1,0,0,1,0,0,0");
    ASSERT_EQ(S_OK, m_link->OnConnectNoAddIn(m_outlook.outlook.get())) << orv::WideToUtf8(Boxes());
    ASSERT_TRUE(Manager()->EnsureWindow());
    ASSERT_EQ(S_OK, Manager()->SyncFolder(hookwell::kSyncLoad, FALSE,
                                          hookwell::ol::AsMapiFolder(m_outlook.folder.get()), nullptr,
                                          nullptr, FALSE, nullptr))
        << orv::WideToUtf8(Boxes());
    ASSERT_EQ(Subjects(), (std::vector<std::wstring>{L"First row", L"Second row"}));
    // The start and the run watched the linked folder; its sink is taken off and what it queued
    // is dropped, so that the queue holds only the changes this test puts there.
    Manager()->SinkHandler().RemoveAllSinks();
    {
        CSingleLock lock(&Manager()->ChangeQueue().m_lock, TRUE);
        Manager()->ChangeQueue().RemoveAll();
    }

    // The deleted item's key leaves it with the item: only the change knows it.
    std::wstring secondId;
    CString names, values;
    ASSERT_NO_FATAL_FAILURE(DeleteItemTakingItsKey(L"Second row", secondId, names, values));
    Obj first = ItemBySubject(L"First row");
    ASSERT_EQ(S_OK, first.put(L"Subject", L"First, edited"));
    ASSERT_EQ(S_OK, first.call(L"Save"));

    const CString storeId(m_outlook.folder.text(L"StoreID").c_str());
    const CString folderId(m_outlook.entryId.c_str());
    hookwell::CSinkEventDataArray& queue = Manager()->ChangeQueue();
    queue.AddEvent(first.text(L"EntryID").c_str(), folderId, storeId, hookwell::kSinkEventModified, CPrimKeyCache());
    queue.AddEvent(secondId.c_str(), folderId, storeId, hookwell::kSinkEventDeleted,
                   CPrimKeyCache(names, values, L"Second row"));
    bool handedOver = false;
    Manager()->SetOutlookStoreHookForTest([&] { handedOver = handedOver || QueueTempSectionExists(); });
    // The delete's batch first, then the modification queued before it (a run watches the
    // folder again after it, and what its sink reports joins the queue: ticks go on until the
    // queue is empty).
    for (int tick = 0; tick < 10; ++tick) {
        Manager()->ProcessOutlookChanges();
        CSingleLock lock(&queue.m_lock, TRUE);
        if (queue.GetSize() == 0) break;
    }
    Manager()->SetOutlookStoreHookForTest(nullptr);
    EXPECT_TRUE(handedOver);
    EXPECT_FALSE(QueueTempSectionExists());
    EXPECT_EQ(Titles(), (std::vector<std::wstring>{L"First, edited"})) << orv::WideToUtf8(Boxes());
    EXPECT_EQ(0, queue.GetSize());
}

// An item added and then deleted in Outlook before its addition was stored (its keys were never
// known, so no delete of it is queued): the delete moved it out of the folder, and it gets no
// row; an item added beside it does.
TEST_P(OutlookQueueRuns, AnItemDeletedBeforeItsAdditionWasStoredGetsNoRow) {
    ASSERT_NO_FATAL_FAILURE(StartAndLoadAll());
    Manager()->SinkHandler().RemoveAllSinks();
    hookwell::CSinkEventDataArray& queue = Manager()->ChangeQueue();
    {
        CSingleLock lock(&queue.m_lock, TRUE);
        queue.RemoveAll();
    }
    const CString storeId(m_outlook.folder.text(L"StoreID").c_str());
    const CString folderId(m_outlook.entryId.c_str());
    for (const wchar_t* subject : {L"Deleted at once", L"Kept"}) {
        Obj item = m_outlook.folder.obj(L"Items").obj(L"Add", {_variant_t(LONG(orv::outlook::olTaskItem))});
        ASSERT_EQ(S_OK, item.put(L"Subject", subject));
        ASSERT_EQ(S_OK, item.call(L"Save"));
        queue.AddEvent(item.text(L"EntryID").c_str(), folderId, storeId, hookwell::kSinkEventAdded, CPrimKeyCache());
    }
    ASSERT_EQ(S_OK, ItemBySubject(L"Deleted at once").call(L"Delete"));
    for (int tick = 0; tick < 10; ++tick) {
        Manager()->ProcessOutlookChanges();
        CSingleLock lock(&queue.m_lock, TRUE);
        if (queue.GetSize() == 0) break;
    }
    EXPECT_EQ(Titles(), (std::vector<std::wstring>{L"First row", L"Kept", L"Second row"})) << orv::WideToUtf8(Boxes());
}

// An item deleted after the step found it still in its folder, before the store run stored it:
// the run gives it a row and its key, and the delete (reported without keys: the key cache had
// none for it) finds that key on the item and deletes the row after the run.
TEST_P(OutlookQueueRuns, AnItemDeletedWhileItsBatchIsBeingStoredLosesTheRowTheRunGaveIt) {
    ASSERT_NO_FATAL_FAILURE(StartAndLoadAll());
    const CString storeId(m_outlook.folder.text(L"StoreID").c_str());
    const CString folderId(m_outlook.entryId.c_str());
    hookwell::CAdviseSink* sink = Manager()->SinkHandler().FindSink(folderId, storeId);
    ASSERT_TRUE(sink && sink->WatchesChanges());
    for (const wchar_t* subject : {L"Deleted during its store", L"Kept"}) {
        Obj item = m_outlook.folder.obj(L"Items").obj(L"Add", {_variant_t(LONG(orv::outlook::olTaskItem))});
        ASSERT_EQ(S_OK, item.put(L"Subject", subject));
        ASSERT_EQ(S_OK, item.call(L"Save"));
    }
    bool deleted = false;
    // Set before the additions are reported: the window's queue timer may store them while
    // this thread answers the sink (a step of the test's own or of the timer: whichever runs).
    Manager()->SetOutlookStoreHookForTest([&] {
        if (deleted) return;
        deleted = true;
        // The batch was checked; the sink reports the delete before the run starts.
        ASSERT_EQ(S_OK, ItemBySubject(L"Deleted during its store").call(L"Delete"));
        DeliverPendingNotifications();
    });
    DeliverPendingNotifications();  // the sink reports both additions
    hookwell::CSinkEventDataArray& queue = Manager()->ChangeQueue();
    for (int tick = 0; tick < 10; ++tick) {
        Manager()->ProcessOutlookChanges();
        DeliverPendingNotifications();
        CSingleLock lock(&queue.m_lock, TRUE);
        CSingleLock sinkLock(&sink->Queue().m_lock, TRUE);
        if (deleted && queue.GetSize() == 0 && sink->Queue().GetSize() == 0) break;
    }
    Manager()->SetOutlookStoreHookForTest(nullptr);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(Titles(), (std::vector<std::wstring>{L"First row", L"Kept", L"Second row"})) << orv::WideToUtf8(Boxes());
}

// Past the 10-second pause after a failed run, and well within the time the changes are kept
// for. The clock set runs on from its setting, and a failed run on a busy machine takes
// seconds, so the next try is due a pause after the failed run's end, not after its start.
constexpr long long kPastThePause = 60;

// The table renamed away fails every store run, as a database that is down does. The queued
// change waits, in the store-run journal, and is stored once the table is back; a change whose
// runs fail for 10 minutes is written to the run log, and the next start stores it.
TEST_P(OutlookQueueRuns, AChangeWhoseStoreRunFailsIsStoredOnceTheTableIsBack) {
    const std::filesystem::path offline = m_home->path() / "OVOffline.ov";
    m_app->WriteProfileString(GetAdminOptionsSection(), L"OfflineFile", offline.wstring().c_str());
    ASSERT_NO_FATAL_FAILURE(StartAndLoadAll());
    struct ClockBack {
        ~ClockBack() { orv::ResetClock(); }
    } clockBack;
    const std::wstring journal = offline.wstring() + L".run";
    const CString storeId(m_outlook.folder.text(L"StoreID").c_str());
    const CString folderId(m_outlook.entryId.c_str());
    auto tableAway = [&](bool away) {
        ASSERT_TRUE(m_db.ExecDirect(away ? L"ALTER TABLE tasks RENAME TO tasks_away" : L"ALTER TABLE tasks_away RENAME TO tasks",
                                    FALSE));
        m_db.CloseStatement();
    };
    // The folder's sink is taken off: the queue holds only the change made here.
    auto editAndQueue = [&](const wchar_t* from, const wchar_t* to) {
        Manager()->SinkHandler().RemoveAllSinks();
        {
            CSingleLock lock(&Manager()->ChangeQueue().m_lock, TRUE);
            Manager()->ChangeQueue().RemoveAll();
        }
        Obj item = ItemBySubject(from);
        ASSERT_TRUE(item.get());
        ASSERT_EQ(S_OK, item.put(L"Subject", to));
        ASSERT_EQ(S_OK, item.call(L"Save"));
        Manager()->ChangeQueue().AddEvent(item.text(L"EntryID").c_str(), folderId, storeId, hookwell::kSinkEventModified,
                                          CPrimKeyCache());
    };
    auto journalCount = [&]() -> INT_PTR {
        hookwell::CSinkEventDataArray read;
        CString error;
        return read.Load(journal.c_str(), error) ? read.GetSize() : -1;
    };
    long long now = static_cast<long long>(std::time(nullptr));

    ASSERT_NO_FATAL_FAILURE(editAndQueue(L"First row", L"First, edited"));
    ASSERT_NO_FATAL_FAILURE(tableAway(true));
    orv::SetClockTime(now);
    Manager()->ProcessOutlookChanges();
    EXPECT_EQ(1, Manager()->HeldOutlookBatchCount()) << orv::WideToUtf8(Boxes());
    EXPECT_EQ(1, journalCount());
    ASSERT_NO_FATAL_FAILURE(tableAway(false));
    orv::SetClockTime(now += kPastThePause);
    Manager()->ProcessOutlookChanges();
    EXPECT_EQ(0, Manager()->HeldOutlookBatchCount());
    EXPECT_EQ(Titles(), (std::vector<std::wstring>{L"First, edited", L"Second row"})) << orv::WideToUtf8(Boxes());
    EXPECT_FALSE(std::filesystem::exists(journal));

    ASSERT_NO_FATAL_FAILURE(editAndQueue(L"First, edited", L"First, again"));
    ASSERT_NO_FATAL_FAILURE(tableAway(true));
    orv::SetClockTime(now += 1);
    Manager()->ProcessOutlookChanges();
    EXPECT_EQ(1, Manager()->HeldOutlookBatchCount());
    orv::SetClockTime(now += 10 * 60 + 1);
    Manager()->ProcessOutlookChanges();
    EXPECT_EQ(0, Manager()->HeldOutlookBatchCount());
    EXPECT_EQ(1, journalCount()) << "given up for now, kept for the next start";
    ASSERT_NO_FATAL_FAILURE(tableAway(false));
    EXPECT_EQ(Titles(), (std::vector<std::wstring>{L"First, edited", L"Second row"}));
    m_link->OnDisconnectOutside();
    ASSERT_EQ(S_OK, m_link->OnConnectNoAddIn(m_outlook.outlook.get()));
    ASSERT_TRUE(Manager()->EnsureWindow());
    hookwell::CSinkEventDataArray& queue = Manager()->ChangeQueue();
    for (int tick = 0; tick < 10; ++tick) {
        Manager()->ProcessOutlookChanges();
        CSingleLock lock(&queue.m_lock, TRUE);
        if (queue.GetSize() == 0 && !Manager()->HasOfflineChanges()) break;
    }
    EXPECT_EQ(Titles(), (std::vector<std::wstring>{L"First, again", L"Second row"})) << orv::WideToUtf8(Boxes());
    EXPECT_FALSE(std::filesystem::exists(journal));
}

// A detected row change whose load fails (the table renamed away, as a database that is down):
// its rows are marked at the source already, so the group stays in the database change journal
// and is loaded after the pause once the table is back.
TEST_P(OutlookQueueRuns, ADatabaseChangeWhoseLoadFailsIsLoadedOnceTheTableIsBack) {
    const std::filesystem::path offline = m_home->path() / "OVOffline.ov";
    m_app->WriteProfileString(GetAdminOptionsSection(), L"OfflineFile", offline.wstring().c_str());
    ASSERT_NO_FATAL_FAILURE(StartAndLoadAll());
    ASSERT_TRUE(Manager()->ReplayDBChangeJournal());
    struct ClockBack {
        ~ClockBack() { orv::ResetClock(); }
    } clockBack;
    auto exec = [&](const wchar_t* sql) {
        ASSERT_TRUE(m_db.ExecDirect(sql, FALSE)) << orv::WideToUtf8(sql);
        m_db.CloseStatement();
    };
    ASSERT_NO_FATAL_FAILURE(exec(L"UPDATE tasks SET title = 'Changed in the table' WHERE id = 1"));
    hookwell::CDBChangeRecordArray detected;
    hookwell::CDBChangeRecord record;
    record.folderEntryId = m_outlook.entryId.c_str();
    record.folderStoreId = m_outlook.folder.text(L"StoreID").c_str();
    record.transactionNr = L"1";
    record.operation = L'u';
    record.keyNames = L"id";
    record.keyValues = L"1";
    detected.Add(record);
    ASSERT_EQ(hookwell::kDBChangesTaken, Manager()->QueueDBChanges(&detected));
    auto journalCount = [&]() -> INT_PTR {
        hookwell::CDBChangeRecordArray read;
        CString error;
        return hookwell::LoadDBChangeJournal(Manager()->GetDBChangeJournalFile(), read, error) ? read.GetSize() : -1;
    };
    ASSERT_NO_FATAL_FAILURE(exec(L"ALTER TABLE tasks RENAME TO tasks_away"));
    long long now = static_cast<long long>(std::time(nullptr));
    orv::SetClockTime(now);
    Manager()->ProcessDBChanges();
    EXPECT_EQ(1, journalCount());
    EXPECT_EQ(Subjects(), (std::vector<std::wstring>{L"First row", L"Second row"}));
    ASSERT_NO_FATAL_FAILURE(exec(L"ALTER TABLE tasks_away RENAME TO tasks"));
    orv::SetClockTime(now + kPastThePause);
    Manager()->ProcessDBChanges();
    EXPECT_EQ(0, journalCount());
    EXPECT_EQ(Subjects(), (std::vector<std::wstring>{L"Changed in the table", L"Second row"})) << orv::WideToUtf8(Boxes());
}

ORV_DB_SUITE(OutlookQueueRuns);

// The same folder in a profile file that a second process opens: that process stores a queued
// batch and is killed during its store run; its next start stores the batch again.
class OutlookQueueKilledRuns : public OutlookQueueRuns {
protected:
    OutlookQueueKilledRuns() { m_fileProfile = true; }
    void SetUp() override {
        // The journal of the store run lies in the temporary directory both processes share.
        const char* tmp = std::getenv("TMPDIR");
        m_hadTmp = tmp != nullptr;
        m_savedTmp = tmp ? tmp : "";
        OutlookQueueRuns::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ::setenv("TMPDIR", m_home->path().c_str(), 1);
    }
    void TearDown() override {
        OutlookQueueRuns::TearDown();
        if (m_hadTmp)
            ::setenv("TMPDIR", m_savedTmp.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    long StoredNewRows() {
        long rows = 0;
        for (const auto& title : Titles()) rows += title.rfind(L"New-", 0) == 0 ? 1 : 0;
        return rows;
    }
    std::string m_savedTmp;
    bool m_hadTmp = false;
};

TEST_P(OutlookQueueKilledRuns, ABatchKilledDuringItsStoreRunIsStoredOnceByTheNextStart) {
    constexpr int kNew = 120;
    m_app->WriteProfileString(GetFolderSection(m_outlook.entryId.c_str()), L"Options",
                              L"0,0,0,0,0,0,1,0,30,1,0,0,1,0,0,0");
    ASSERT_EQ(S_OK, m_link->SyncFolder(m_outlook.folder.get(), 0)) << orv::WideToUtf8(Boxes());  // Load all
    Obj items = m_outlook.folder.obj(L"Items");
    for (int i = 1; i <= kNew; ++i) {
        Obj item = items.obj(L"Add", {_variant_t(LONG(orv::outlook::olTaskItem))});
        ASSERT_EQ(S_OK, item.put(L"Subject", (L"New-" + std::to_wstring(i)).c_str()));
        ASSERT_EQ(S_OK, item.call(L"Save"));
    }
    std::wstring secondId;
    CString names, values;
    ASSERT_NO_FATAL_FAILURE(DeleteItemTakingItsKey(L"Second row", secondId, names, values));
    items = Obj();

    const std::string profile = m_outlook.profile(), folderId = orv::WideToUtf8(m_outlook.entryId);
    bool killedInRun = false;
    {
        orvtest::ChildProcess child("orv_hookwell_queue_child",
                                    {"dbstore", profile, folderId, orv::WideToUtf8(secondId),
                                     orv::WideToUtf8(names.GetString()), orv::WideToUtf8(values.GetString()), "New-"});
        ASSERT_TRUE(child.Started());
        for (int i = 0; i < 6000 && child.Running(); ++i) {
            const long stored = StoredNewRows();
            if (stored >= kNew / 3) {
                killedInRun = stored < kNew;
                child.Kill();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    EXPECT_TRUE(killedInRun) << "the store run ended before it was killed";
    {
        orvtest::ChildProcess child("orv_hookwell_queue_child", {"dbrerun", profile, folderId});
        ASSERT_TRUE(child.Started());
        EXPECT_EQ(0, child.Wait(120000));
    }
    const std::vector<std::wstring> titles = Titles();
    std::set<std::wstring> distinct(titles.begin(), titles.end());
    EXPECT_EQ(titles.size(), distinct.size()) << "a row was written twice";
    EXPECT_EQ(static_cast<size_t>(kNew + 1), titles.size());
    EXPECT_EQ(0u, distinct.count(L"Second row"));
    EXPECT_EQ(1u, distinct.count(L"First row"));
    EXPECT_EQ(kNew, StoredNewRows());
}

// The second process stops itself at a named point of its store run's SavePerItem (the first
// and a later item's row about to be written, a later item's row inserted before its item holds
// the key); its next start stores what was left, each change once, and gives Outlook nothing
// back. The cases run one after the other on the same folder and table: each adds its own
// items and deletes an item stored by the case before it.
TEST_P(OutlookQueueKilledRuns, AStoreRunKilledAtANamedPointOfSavePerItemIsStoredOnceByTheNextStart) {
    constexpr int kNew = 50;
    struct KillCase {
        const char* point;
        int pass;
        bool keyless;  // the delete comes without keys: the item keeps its own, which the run reads
    };
    const KillCase cases[] = {{"before-row-write", 1, false},
                              {"before-row-write", 30, false},
                              {"row-inserted", 30, false},
                              {"before-row-write", 1, true},
                              {"row-inserted", 30, true}};
    m_app->WriteProfileString(GetFolderSection(m_outlook.entryId.c_str()), L"Options",
                              L"0,0,0,0,0,0,1,0,30,1,0,0,1,0,0,0");
    ASSERT_EQ(S_OK, m_link->SyncFolder(m_outlook.folder.get(), 0)) << orv::WideToUtf8(Boxes());  // Load all
    const std::string profile = m_outlook.profile(), folderId = orv::WideToUtf8(m_outlook.entryId);
    const auto marker = m_home->path() / "killed-at";
    std::wstring doomed = L"Second row";
    size_t expectedRows = Titles().size();
    for (size_t c = 0; c < std::size(cases); ++c) {
        const KillCase& kill = cases[c];
        SCOPED_TRACE(std::string(kill.point) + " " + std::to_string(kill.pass) + (kill.keyless ? " keyless" : ""));
        const std::wstring prefix = L"K" + std::to_wstring(c) + L"-";
        Obj items = m_outlook.folder.obj(L"Items");
        for (int i = 1; i <= kNew; ++i) {
            Obj item = items.obj(L"Add", {_variant_t(LONG(orv::outlook::olTaskItem))});
            ASSERT_EQ(S_OK, item.put(L"Subject", (prefix + std::to_wstring(i)).c_str()));
            ASSERT_EQ(S_OK, item.call(L"Save"));
        }
        items = Obj();
        std::wstring doomedId;
        CString names, values;
        if (kill.keyless) {
            Obj item = ItemBySubject(doomed.c_str());
            ASSERT_TRUE(item.get());
            doomedId = item.text(L"EntryID");
            ASSERT_EQ(S_OK, item.call(L"Delete"));
        } else {
            ASSERT_NO_FATAL_FAILURE(DeleteItemTakingItsKey(doomed.c_str(), doomedId, names, values));
        }
        std::filesystem::remove(marker);
        {
            orvtest::ChildProcess child(
                "orv_hookwell_queue_child",
                {"dbstore", profile, folderId, orv::WideToUtf8(doomedId), orv::WideToUtf8(names.GetString()),
                 orv::WideToUtf8(values.GetString()), orv::WideToUtf8(prefix), kill.point,
                 std::to_string(kill.pass), marker.string()});
            ASSERT_TRUE(child.Started());
            EXPECT_EQ(-1, child.Wait(180000)) << "the process was not stopped";
        }
        ASSERT_TRUE(std::filesystem::exists(marker)) << "the store run did not reach the point";
        {
            orvtest::ChildProcess child("orv_hookwell_queue_child", {"dbrerun", profile, folderId});
            ASSERT_TRUE(child.Started());
            EXPECT_EQ(0, child.Wait(120000)) << "changes still waited after the rerun";
        }
        expectedRows += kNew - 1;
        const std::vector<std::wstring> titles = Titles();
        const std::set<std::wstring> distinct(titles.begin(), titles.end());
        EXPECT_EQ(titles.size(), distinct.size()) << "a row was written twice";
        EXPECT_EQ(expectedRows, titles.size());
        EXPECT_EQ(0u, distinct.count(doomed)) << "the deleted item's row is still there";
        long stored = 0;
        for (const auto& title : titles) stored += title.rfind(prefix, 0) == 0 ? 1 : 0;
        EXPECT_EQ(kNew, stored);
        // Nothing came back into Outlook: the folder holds each item once, as the table does.
        const std::vector<std::wstring> subjects = Subjects();
        EXPECT_EQ(std::multiset<std::wstring>(titles.begin(), titles.end()),
                  std::multiset<std::wstring>(subjects.begin(), subjects.end()));
        doomed = prefix + L"1";
    }
}

ORV_DB_SUITE(OutlookQueueKilledRuns);

}  // namespace
}  // namespace hookwelltest
