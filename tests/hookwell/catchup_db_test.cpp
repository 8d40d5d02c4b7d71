// Changes made in Outlook while no connection object watched the linked folder are stored at its
// next start, on every driver: the first start watches the folder and a Load all gives the rows
// their items; with the connection object stopped an item is edited, one deleted and one added;
// the next start stores the three, a delete under the link's rule for deletes (without a
// question the row goes; where a question is asked and nobody answers, the row stays), and a
// start after that finds nothing more to store.
#include <chrono>
#include <filesystem>
#include <thread>

#include "framework/core/adminoptions.h"
#include "framework/core/foldersection.h"
#include "hookwell/syncrun_fixture.h"

namespace hookwelltest {
namespace {

class CatchUpAtStart : public SyncRunFixture {
protected:
    void TearDown() override {
        if (m_link) m_link->OnDisconnectOutside();
        SyncRunFixture::TearDown();
    }
    hookwell::CEventManager* Manager() { return m_link->GetEventManager(); }
    hookwell::CAdviseSink* Sink() {
        return Manager()->SinkHandler().FindSink(CString(m_outlook.entryId.c_str()),
                                                 CString(m_outlook.folder.text(L"StoreID").c_str()));
    }
    // A start of a new connection object, which watches the linked folder.
    void StartCatchUp() {
        if (!m_link) {
            ASSERT_EQ(S_OK, CComObject<hookwell::CTetherlink>::CreateInstance(&m_link));
            m_link->AddRef();
        }
        ASSERT_EQ(S_OK, m_link->OnConnectNoAddIn(m_outlook.outlook.get())) << orv::WideToUtf8(Boxes());
        ASSERT_TRUE(Manager()->EnsureWindow());
        ASSERT_TRUE(Sink());
    }
    // The connection object stopped and gone, its folder's changes handed over first.
    void StopCatchUp() {
        DeliverPendingNotifications();
        m_link->OnDisconnectOutside();
        m_link->Shutdown();
        m_link->Release();
        m_link = nullptr;
    }
    size_t QueuedCatchUp() {
        CSingleLock lock(&Manager()->ChangeQueue().m_lock, TRUE);
        CSingleLock sinkLock(&Sink()->Queue().m_lock, TRUE);
        return static_cast<size_t>(Manager()->ChangeQueue().GetSize() + Sink()->Queue().GetSize());
    }
    // Nothing waits: no change queued in the window or the sink, held or recorded, no run.
    bool CatchUpAtRest() {
        hookwell::CEventManager* manager = Manager();
        return manager->GetBusy() == 0 && manager->HeldOutlookBatchCount() == 0 && !manager->HasOfflineChanges() &&
               QueuedCatchUp() == 0;
    }
    // Waits (dispatching this thread's messages: the queue timer, the sink's deliveries) until
    // nothing waits, twice in a row a step apart; FALSE when that did not come within the bound.
    bool WaitForCatchUpRest() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        int quiet = 0;
        while (std::chrono::steady_clock::now() < end) {
            DeliverPendingNotifications();
            Pump(hookwell::kQueueTimerMs * 2);
            quiet = CatchUpAtRest() ? quiet + 1 : 0;
            if (quiet >= 2) return true;
        }
        return false;
    }
    // The body of the tests: the link's "Options", and the rows after the second start.
    void RunCatchUp(const wchar_t* options, const std::vector<std::wstring>& titles);
};

void CatchUpAtStart::RunCatchUp(const wchar_t* options, const std::vector<std::wstring>& titles) {
    m_app->WriteProfileString(GetFolderSection(m_outlook.entryId.c_str()), L"Options", options);
    m_app->WriteProfileString(GetAdminOptionsSection(), L"OfflineFile",
                              (m_home->path() / "OVOffline.ov").wstring().c_str());
    ASSERT_NO_FATAL_FAILURE(StartCatchUp());
    ASSERT_EQ(S_OK, m_link->SyncFolder(m_outlook.folder.get(), 0)) << orv::WideToUtf8(Boxes());
    ASSERT_EQ(Subjects(), (std::vector<std::wstring>{L"First row", L"Second row"}));
    ASSERT_TRUE(WaitForCatchUpRest());
    ASSERT_NO_FATAL_FAILURE(StopCatchUp());

    Obj first = ItemBySubject(L"First row");
    ASSERT_EQ(S_OK, first.put(L"Subject", L"First row, edited while stopped"));
    ASSERT_EQ(S_OK, first.call(L"Save"));
    ASSERT_EQ(S_OK, ItemBySubject(L"Second row").call(L"Delete"));
    Obj added = m_outlook.folder.obj(L"Items").obj(L"Add", {_variant_t(LONG(orv::outlook::olTaskItem))});
    ASSERT_EQ(S_OK, added.put(L"Subject", L"Added while stopped"));
    ASSERT_EQ(S_OK, added.call(L"Save"));
    DeliverPendingNotifications();
    EXPECT_EQ(Titles(), (std::vector<std::wstring>{L"First row", L"Second row"}));

    ASSERT_NO_FATAL_FAILURE(StartCatchUp());
    EXPECT_EQ(3u, QueuedCatchUp()) << "the start did not find the three changes";
    ASSERT_TRUE(WaitForCatchUpRest()) << orv::WideToUtf8(Boxes());
    EXPECT_EQ(Titles(), titles) << orv::WideToUtf8(Boxes());
    ASSERT_NO_FATAL_FAILURE(StopCatchUp());

    // Stored once: a later start finds nothing to store.
    ASSERT_NO_FATAL_FAILURE(StartCatchUp());
    EXPECT_EQ(0u, QueuedCatchUp());
    ASSERT_TRUE(WaitForCatchUpRest());
    EXPECT_EQ(Titles(), titles);
}

// Rows of deleted items are deleted without a question.
TEST_P(CatchUpAtStart, EditAddAndDeleteWhileStoppedAreStoredAtTheNextStartOnce) {
    RunCatchUp(L"0,0,0,0,0,0,1,0,30,1,0,0,1,0,0,0", {L"Added while stopped", L"First row, edited while stopped"});
}

// A question is asked before a row is deleted: nobody answers it, and the row stays.
TEST_P(CatchUpAtStart, ADeleteWhileStoppedAskedUnattendedKeepsItsRow) {
    RunCatchUp(L"0,0,0,0,0,0,1,0,30,0,0,0,1,0,0,0",
               {L"Added while stopped", L"First row, edited while stopped", L"Second row"});
}

ORV_DB_SUITE(CatchUpAtStart);

}  // namespace
}  // namespace hookwelltest
