// A folder sink on a folder of the emulated store: which changes of the folder's items it
// reports, when they wait in its queue, and how it reads a burst the store reports at once.
#include "hookwell/sink_fixture.h"
#include "support/child_process.h"

namespace hookwelltest {
namespace {

using hookwell::kSinkEventAdded;
using hookwell::kSinkEventDeleted;
using hookwell::kSinkEventModified;

// A deleted row is reported with the keys the key cache knows, and without keys when it knows
// none (the change queue then reads the item's own); during a run it waits in the queue. The
// same whether the store names the deleted row or reports the whole change as one
// TABLE_CHANGED.
TEST_F(SinkFolderTest, ADeletedRowIsReportedWithTheKeysTheCacheKnowsOrWithoutKeys) {
    for (const auto report : {orv::mapi::test::TableBurst::Rows, orv::mapi::test::TableBurst::Changed}) {
        SCOPED_TRACE(report == orv::mapi::test::TableBurst::Rows ? "row notifications" : "TABLE_CHANGED");
        m_windowThread.Clear();
        orv::mapi::test::SetTableBurstReport(report);
        const auto known = AddItem(L"known");
        const auto unknown = AddItem(L"unknown");
        const auto duringRun = AddItem(L"during a run");
        hookwell::GetKeyCache().StoreKey(Hex(known), CPrimKeyCache(L"ID", L"1", L"known"));
        hookwell::CAdviseSink* sink = Watch(FALSE, TRUE);
        DeleteItem(known);
        ASSERT_TRUE(m_windowThread.WaitForCount(1));
        Settle();
        DeleteItem(unknown);
        ASSERT_TRUE(m_windowThread.WaitForCount(2));
        Settle();
        EXPECT_EQ((std::vector<std::wstring>{Change(known, kSinkEventDeleted), Change(unknown, kSinkEventDeleted)}),
                  m_windowThread.Received());
        const auto events = m_windowThread.ReceivedEvents();
        ASSERT_EQ(2u, events.size());
        EXPECT_EQ(L"1", std::wstring(events[0].key.m_strKeyValues));
        EXPECT_TRUE(events[1].key.m_strKeyValues.IsEmpty());

        sink->Pause(hookwell::kSyncStore);
        ASSERT_TRUE(sink->UpdateKeyCache(FALSE));  // read again during the run, as after a reload
        DeleteItem(duringRun);
        Settle();
        EXPECT_EQ(std::vector<std::wstring>{Change(duringRun, kSinkEventDeleted)}, QueueOf(sink));
        EXPECT_EQ(2u, m_windowThread.Received().size());  // waits for the end of the run
        Unwatch(sink);
        m_sinks.erase(std::find(m_sinks.begin(), m_sinks.end(), sink));
    }
}

// During a store run an item the key cache does not know is saved with the key the run gave
// it: the key is learnt, and the change waits in the queue, since the one notification can also
// carry another's save made around the run's. Resume drops it when the item shows the time of
// the run's last write, and keeps it when the run's times say another saved the item (0).
TEST_F(SinkFolderTest, AChangeOfAnItemGivenItsKeyDuringARunWaitsForResumeToTellWhoseItIs) {
    struct Case {
        const char* name;
        bool savedElsewhere;
        std::vector<std::wstring> (*expected)(const std::vector<BYTE>& item);
    };
    const Case cases[] = {
        {"the run's save alone", false, [](const std::vector<BYTE>&) { return std::vector<std::wstring>{}; }},
        {"another's save besides", true,
         [](const std::vector<BYTE>& item) { return std::vector<std::wstring>{Change(item, kSinkEventModified)}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = AddItem(L"new");
        hookwell::CAdviseSink* sink = Watch(TRUE, FALSE);
        Settle();
        sink->Pause(hookwell::kSyncStore);
        {
            IMessage* m = OpenItem(item, MAPI_MODIFY);
            ASSERT_TRUE(m);
            BOOL written = FALSE;
            ULONG namesTag = 0, valuesTag = 0;
            CString error;
            EXPECT_TRUE(WritePrimKeyProps(m, L"ID", L"7", written, namesTag, valuesTag, error));
            EXPECT_EQ(S_OK, m->SaveChanges(0));
            m->Release();
        }
        Settle();
        ASSERT_EQ(std::vector<std::wstring>{Change(item, kSinkEventModified)}, QueueOf(sink));
        CPrimKeyCache learnt;
        EXPECT_TRUE(hookwell::GetKeyCache().LookupKey(Hex(item), learnt));
        EXPECT_EQ(L"7", std::wstring(learnt.m_strKeyValues));

        sink->TrimOwnChanges();
        CMapStringToString stamps;
        const FILETIME elsewhere{};
        stamps.SetAt(Hex(item), c.savedElsewhere ? hookwell::ModificationStampText(elsewhere)
                                                 : CString(SinkItemModificationTime(item).c_str()));
        sink->AddRunChanges(nullptr, nullptr, nullptr, &stamps);
        sink->Resume();
        EXPECT_EQ(c.expected(item), QueueOf(sink));
        Unwatch(sink);
        m_sinks.erase(std::find(m_sinks.begin(), m_sinks.end(), sink));
    }
}

// A deleted row named by an instance key no snapshot of the sink holds (the store added and
// removed it between two reads): the sink reads the folder again and reports each row that
// left, with its keys; also during a run, against the snapshot its pause kept.
TEST_F(SinkFolderTest, ADeleteOfAnUnknownInstanceKeyIsFoundByReadingTheFolderAgain) {
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "during a run" : "outside runs");
        m_windowThread.Clear();
        const auto gone = AddItem(L"gone");
        const auto kept = AddItem(L"kept");
        hookwell::GetKeyCache().StoreKey(Hex(gone), CPrimKeyCache(L"ID", L"3", L"gone"));
        hookwell::CAdviseSink* sink = Watch(FALSE, TRUE);
        Settle();
        if (paused) sink->Pause(hookwell::kSyncStore);
        DeleteItem(gone);
        // Before the store's own notification is handed over: one naming a key never seen.
        BYTE unknownKey[] = {0xEE, 0xEE, 0xEE, 0xEE};
        NOTIFICATION note{};
        note.ulEventType = fnevTableModified;
        note.info.tab.ulTableEvent = TABLE_ROW_DELETED;
        note.info.tab.propIndex.ulPropTag = PR_INSTANCE_KEY;
        note.info.tab.propIndex.Value.bin.cb = sizeof(unknownKey);
        note.info.tab.propIndex.Value.bin.lpb = unknownKey;
        note.info.tab.propPrior.ulPropTag = PR_NULL;
        sink->OnNotify(1, &note);
        // The store's own notification may have been taken first (the folder read again then
        // finds nothing more): its report may still be on its way from the store's thread.
        // Either comes; both may (the delete is then reported twice).
        std::vector<std::wstring> reported;
        for (int i = 0; i < 1000 && reported.empty(); ++i) {
            if (!paused) m_windowThread.WaitForCount(1, 10);
            else if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            reported = paused ? QueueOf(sink) : m_windowThread.Received();
        }
        ASSERT_FALSE(reported.empty());
        for (const std::wstring& change : reported) EXPECT_EQ(Change(gone, kSinkEventDeleted), change);
        if (!paused) { EXPECT_EQ(L"3", std::wstring(m_windowThread.ReceivedEvents()[0].key.m_strKeyValues)); }
        Settle();
        Unwatch(sink);
        m_sinks.erase(std::find(m_sinks.begin(), m_sinks.end(), sink));
        DeleteItem(kept);
        Settle();
    }
}

// An instance key a notification named stays known after a read of the folder that does not
// hold it (a read can lag behind the notifications), so that the row's later delete is named.
TEST_F(SinkFolderTest, AnInstanceKeyANotificationNamedOutlivesAReadThatLacksIt) {
    const auto item = AddItem(L"named by a notification");
    hookwell::GetKeyCache().StoreKey(Hex(item), CPrimKeyCache(L"ID", L"4", L"named"));
    hookwell::CAdviseSink* sink = Watch(TRUE, TRUE);
    Settle();
    BYTE namedKey[] = {0xEE, 0xEE, 0xEE, 0x01};
    SPropValue columns[3] = {};
    columns[0].ulPropTag = PR_INSTANCE_KEY;
    columns[0].Value.bin.cb = sizeof(namedKey);
    columns[0].Value.bin.lpb = namedKey;
    columns[1].ulPropTag = PR_ENTRYID;
    columns[1].Value.bin.cb = static_cast<ULONG>(item.size());
    columns[1].Value.bin.lpb = const_cast<BYTE*>(item.data());
    columns[2].ulPropTag = PR_LAST_MODIFICATION_TIME;
    NOTIFICATION note{};
    note.ulEventType = fnevTableModified;
    note.info.tab.ulTableEvent = TABLE_ROW_MODIFIED;
    note.info.tab.propIndex = columns[0];
    note.info.tab.propPrior.ulPropTag = PR_NULL;
    note.info.tab.row.cValues = 3;
    note.info.tab.row.lpProps = columns;
    sink->OnNotify(1, &note);
    ASSERT_TRUE(sink->UpdateKeyCache(FALSE));  // the folder's read names the row by its own key
    m_windowThread.Clear();
    note.info.tab.ulTableEvent = TABLE_ROW_DELETED;
    note.info.tab.row.cValues = 0;
    note.info.tab.row.lpProps = nullptr;
    sink->OnNotify(1, &note);
    EXPECT_EQ(std::vector<std::wstring>{Change(item, kSinkEventDeleted)}, m_windowThread.Received());
}

// The folder in a profile file that another process opens and changes.
class SinkFolderBesideAnotherProcess : public SinkFolderTest {
protected:
    SinkFolderBesideAnotherProcess() { m_fileProfile = true; }
};

TEST_F(SinkFolderBesideAnotherProcess, AnItemChangedByAnotherProcessGivesItsChange) {
    const auto item = AddItem(L"item");
    const auto other = AddItem(L"left alone");
    Watch(TRUE, FALSE);
    orvtest::ChildProcess child("orv_outlook_helper", {"set", m_profile, orv::WideToUtf8(Hex(item).GetString()),
                                                       "Subject", "changed elsewhere"});
    ASSERT_EQ(0, child.Started() ? child.Wait() : -1);
    ASSERT_TRUE(m_windowThread.WaitForCount(1));
    Settle();
    EXPECT_EQ(std::vector<std::wstring>{Change(item, kSinkEventModified)}, m_windowThread.Received());
}

TEST_F(SinkFolderTest, AModificationThatLeftTheStampGivesAChangeOnlyWhenTheReadStateIsLinked) {
    struct Case {
        const char* name;
        bool readStateLinked;
        size_t changes;
    };
    const Case cases[] = {{"read state not linked", false, 1}, {"read state linked", true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_app->WriteProfileString(Section() + L"\\LinkedFields", L"Unread", c.readStateLinked ? L"Read" : L""));
        const auto item = AddItem(L"item");
        hookwell::CAdviseSink* sink = Watch(TRUE, FALSE);
        const size_t received = m_windowThread.Received().size();  // counted before the change can come
        ChangeSubject(item, L"changed");
        ASSERT_TRUE(m_windowThread.WaitForCount(received + 1));
        const size_t before = m_windowThread.Received().size();
        MarkRead(item);
        if (c.changes > 1) {
            ASSERT_TRUE(m_windowThread.WaitForCount(before + (c.changes - 1)));
        }
        Settle();
        EXPECT_EQ(before + (c.changes - 1), m_windowThread.Received().size());
        if (c.readStateLinked) {
            EXPECT_EQ(Change(item, kSinkEventModified), m_windowThread.Received().back());
        }
        Unwatch(sink);
        m_sinks.clear();
    }
}

TEST_F(SinkFolderTest, ChangesWaitInTheQueueDuringARunAndUntilTheWindowTakesThem) {
    hookwell::CAdviseSink* sink = Watch(TRUE, TRUE);
    const auto first = AddItem(L"first");
    ASSERT_TRUE(m_windowThread.WaitForCount(1));

    sink->Pause(hookwell::kSyncLoad);
    const auto duringRun = AddItem(L"during the run");
    Settle();
    EXPECT_EQ(std::vector<std::wstring>{Change(duringRun, kSinkEventAdded)}, QueueOf(sink));
    sink->TrimOwnChanges();
    sink->Resume();  // not the run's own: it stays queued

    m_windowThread.SetAnswer(0);  // no window took them
    const auto notTaken = AddItem(L"not taken");
    for (int i = 0; i < 100 && QueueOf(sink).size() < 2; ++i) Settle();
    EXPECT_EQ(std::vector<std::wstring>({Change(duringRun, kSinkEventAdded), Change(notTaken, kSinkEventAdded)}),
              QueueOf(sink));

    m_windowThread.SetAnswer(4);
    const auto taken = AddItem(L"taken");
    ASSERT_TRUE(m_windowThread.WaitForCount(4));
    EXPECT_EQ(std::vector<std::wstring>({Change(first, kSinkEventAdded), Change(duringRun, kSinkEventAdded),
                                         Change(notTaken, kSinkEventAdded), Change(taken, kSinkEventAdded)}),
              m_windowThread.Received());
    EXPECT_TRUE(QueueOf(sink).empty());
}

TEST_F(SinkFolderTest, AnEmptyFolderAlsoHearsOfNewItemsFromTheStoreUntilItsTableSpeaks) {
    hookwell::CAdviseSink* sink = Watch(TRUE, FALSE);
    EXPECT_TRUE(sink->HasStoreAdvise());
    const auto item = AddItem(L"new");
    ASSERT_TRUE(m_windowThread.WaitForCount(1));
    Settle();
    EXPECT_EQ(std::vector<std::wstring>{Change(item, kSinkEventAdded)}, m_windowThread.Received());  // once
    EXPECT_FALSE(sink->HasStoreAdvise());

    Unwatch(sink);
    m_sinks.clear();
    hookwell::CAdviseSink* filled = Watch(TRUE, FALSE);
    EXPECT_FALSE(filled->HasStoreAdvise());
    Unwatch(filled);
    m_sinks.clear();
    hookwell::CAdviseSink* noAutoSave = Watch(FALSE, TRUE);
    EXPECT_FALSE(noAutoSave->HasStoreAdvise());
}

TEST_F(SinkFolderTest, ABurstReportedAsTableChangedGivesTheChangesItHides) {
    const auto kept = AddItem(L"kept");
    const auto replaced = AddItem(L"replaced");
    const auto removed = AddItem(L"removed");
    hookwell::GetKeyCache().StoreKey(Hex(replaced), CPrimKeyCache(L"ID", L"2", L""));
    hookwell::GetKeyCache().StoreKey(Hex(removed), CPrimKeyCache(L"ID", L"3", L""));
    orv::mapi::test::SetTableBurstReport(orv::mapi::test::TableBurst::Changed);
    Watch(TRUE, TRUE);
    // One burst: the same number of rows before and after for the replaced row.
    ChangeSubject(kept, L"kept, changed");
    DeleteItem(replaced);
    const auto added = AddItem(L"added");
    DeleteItem(removed);
    const auto alsoAdded = AddItem(L"also added");
    Settle();
    ASSERT_TRUE(m_windowThread.WaitForCount(5));
    auto received = m_windowThread.Received();
    std::sort(received.begin(), received.end());
    std::vector<std::wstring> expected = {Change(kept, kSinkEventModified), Change(replaced, kSinkEventDeleted),
                                          Change(added, kSinkEventAdded), Change(removed, kSinkEventDeleted),
                                          Change(alsoAdded, kSinkEventAdded)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, received);
}

// Holds the store's notification thread in its first notification until released.
class SinkHubGate final : public IMAPIAdviseSink {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IMAPIAdviseSink) return E_NOINTERFACE;
        *ppv = static_cast<IMAPIAdviseSink*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG n = --m_refs;
        if (!n) delete this;
        return n;
    }
    STDMETHODIMP_(ULONG) OnNotify(ULONG, LPNOTIFICATION) override {
        std::unique_lock<std::mutex> g(m_lock);
        m_entered = true;
        m_cv.notify_all();
        m_cv.wait(g, [this] { return m_open; });
        return 0;
    }
    bool WaitEntered() {
        std::unique_lock<std::mutex> g(m_lock);
        return m_cv.wait_for(g, std::chrono::seconds(5), [this] { return m_entered; });
    }
    void Open() {
        std::lock_guard<std::mutex> g(m_lock);
        m_open = true;
        m_cv.notify_all();
    }

private:
    std::atomic<ULONG> m_refs{1};
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_entered = false;
    bool m_open = false;
};

TEST_F(SinkFolderTest, AReplacedRowInOneTableChangedGivesItsDeleteAndItsAdd) {
    const auto replaced = AddItem(L"replaced");
    hookwell::GetKeyCache().StoreKey(Hex(replaced), CPrimKeyCache(L"ID", L"2", L""));
    orv::mapi::test::SetTableBurstReport(orv::mapi::test::TableBurst::Changed);
    IMAPITable* other = nullptr;
    ASSERT_EQ(S_OK, m_folder->GetContentsTable(MAPI_UNICODE, &other));
    LPSRowSet rows = nullptr;
    ASSERT_EQ(S_OK, HrQueryAllRows(other, nullptr, nullptr, nullptr, 0, &rows));
    FreeProws(rows);
    auto* gate = new SinkHubGate;
    ULONG_PTR connection = 0;
    ASSERT_EQ(S_OK, other->Advise(fnevTableModified, gate, &connection));
    Watch(TRUE, TRUE);
    // The store's thread is held while the row is replaced: the sink hears of it at once.
    const auto trigger = AddItem(L"trigger");
    ASSERT_TRUE(gate->WaitEntered());
    DeleteItem(replaced);
    const auto added = AddItem(L"added");
    gate->Open();
    Settle();
    ASSERT_TRUE(m_windowThread.WaitForCount(3));
    Settle();
    auto received = m_windowThread.Received();
    std::sort(received.begin(), received.end());
    std::vector<std::wstring> expected = {Change(trigger, kSinkEventAdded), Change(replaced, kSinkEventDeleted),
                                          Change(added, kSinkEventAdded)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, received);
    other->Unadvise(connection);
    other->Release();
    gate->Release();
}

TEST_F(SinkFolderTest, TableReloadReadsTheSnapshotAgain) {
    orv::mapi::test::SetTableBurstReport(orv::mapi::test::TableBurst::Reload);
    hookwell::CAdviseSink* sink = Watch(FALSE, TRUE);
    EXPECT_EQ(0, sink->GetSnapshotRowCount());
    AddItem(L"one");
    AddItem(L"two");
    for (int i = 0; i < 50 && sink->GetSnapshotRowCount() < 2; ++i) Settle();
    EXPECT_EQ(2, sink->GetSnapshotRowCount());
    EXPECT_EQ(0, m_windowThread.Messages());
}

TEST_F(SinkFolderTest, KeysCopiedOntoANewItemAreRemovedAndANewItemWithoutKeysIsLeftAlone) {
    hookwell::CAdviseSink* sink = Watch(TRUE, FALSE);
    const auto copied = AddItem(L"copied", L"ID", L"7");
    const auto fresh = AddItem(L"fresh");
    const std::wstring freshSaved = SinkItemModificationTime(fresh);
    ASSERT_TRUE(m_windowThread.WaitForCount(2));
    Settle();
    struct Case {
        const std::vector<BYTE>* item;
        const wchar_t* subject;
    };
    for (const Case& c : {Case{&copied, L"copied"}, Case{&fresh, L"fresh"}}) {
        IMessage* m = OpenItem(*c.item);
        ASSERT_TRUE(m);
        CString names, values;
        ULONG namesTag = 0, valuesTag = 0;
        EXPECT_FALSE(ReadPrimKeyProps(m, names, values, namesTag, valuesTag));
        LPSPropValue subject = nullptr;
        ASSERT_EQ(S_OK, HrGetOneProp(m, PR_SUBJECT_W, &subject));
        EXPECT_EQ(std::wstring(c.subject), subject->Value.lpszW);
        MAPIFreeBuffer(subject);
        m->Release();
    }
    // The item without keys was not saved again.
    EXPECT_EQ(freshSaved, SinkItemModificationTime(fresh));

    // The keys of an item a run makes while it holds the sink are the run's own: they stay.
    sink->Pause(1);
    const auto stored = AddItem(L"stored by a run", L"ID", L"8");
    for (int i = 0; i < 50 && QueueOf(sink).empty(); ++i) Settle();
    ASSERT_EQ(1u, QueueOf(sink).size());
    IMessage* m = OpenItem(stored);
    ASSERT_TRUE(m);
    CString names, values;
    ULONG namesTag = 0, valuesTag = 0;
    EXPECT_TRUE(ReadPrimKeyProps(m, names, values, namesTag, valuesTag));
    m->Release();
    sink->Resume();
}

}  // namespace
}  // namespace hookwelltest
