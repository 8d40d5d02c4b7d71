// A stop (the relay's, or Outlook's shutdown) that comes in while a run the event manager's own
// timers started waits inside a call of the database interface object: the window, the event
// manager and the connection object stay until the timer's message has been handled, and the
// stop is carried out then.
#include <gtest/gtest.h>

#include <filesystem>

#include "hookwell/dbchanges.h"
#include "hookwell/modulestate.h"
#include "hookwell/profile_fixture.h"
#include "ui/msgbox.h"
#include "win/message.h"

namespace hookwelltest {
namespace {

class TimerRunStopTest : public ConnectedProfileTest {
protected:
    orvtest::RecordingDBInterface::State& Dbi() { return orvtest::RecordingDBInterface::Shared(); }
    void Tick(UINT_PTR id) { ::SendMessageW(m_manager->GetSafeHwnd(), WM_TIMER, id, 0); }
};

TEST_F(TimerRunStopTest, AStopDuringARunOfTheTimersIsCarriedOutOnceTheTimerReturned) {
    enum class Source { Schedule, StartUp, ChangeQueue, DatabaseChanges };
    const struct {
        Source source;
        const wchar_t* call;  // the call of the database interface object the stop interrupts
        bool relay;           // the relay's stop, else Outlook's shutdown then its disconnection
        const char* when;
    } cases[] = {
        {Source::Schedule, L"Save", true, "the relay's stop during an interval run"},
        {Source::StartUp, L"Load", false, "Outlook's shutdown during the start-up run"},
        {Source::ChangeQueue, L"SavePerItem", true, "the relay's stop while the change queue is stored"},
        {Source::DatabaseChanges, L"LoadDBChanges", false, "Outlook's shutdown while database changes load"},
    };
    const auto offlineFile = m_home.path() / "OVOffline.ov";
    ASSERT_TRUE(m_app->WriteProfileString(GetAdminOptionsSection(), L"OfflineFile", offlineFile.wstring().c_str()));
    ASSERT_TRUE(m_app->WriteProfileInt(GetAdminOptionsSection(), L"OutlookChangeDelay", 0));
    const std::wstring entryId = m_outlook.entryId, storeId = m_outlook.folder.text(L"StoreID");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        // Every case starts from a connected object (the one before was stopped).
        if (!m_link->ExistingEventManager()) {
            if (c.relay) {
                ASSERT_EQ(S_OK, m_link->OnConnectNoAddIn(App()));
            } else {
                // Inside Outlook (the object still starts at once: it was told there is no add-in).
                ASSERT_EQ(S_OK, m_link->OnConnection(App(), ext_cm_AfterStartup, nullptr, nullptr));
            }
        }
        m_manager = m_link->GetEventManager();
        ASSERT_TRUE(m_manager->GetSafeHwnd());
        Dbi().syncEnabled = VARIANT_TRUE;
        Dbi().syncMinutes = 60;
        Dbi().syncFolders = {entryId};
        Dbi().syncTypes = {c.source == Source::StartUp ? L"0" : L"1"};
        Dbi().syncKind = c.source == Source::StartUp ? 0 : 1;
        switch (c.source) {
        case Source::Schedule:
            m_manager->ApplySchedule(FALSE);
            m_manager->StartScheduledRun(nullptr);
            break;
        case Source::StartUp:
            m_manager->ApplySchedule(TRUE);
            Tick(2);  // the start-up run begins; its folders run on the queue timer
            break;
        case Source::ChangeQueue:
            m_manager->ChangeQueue().AddEvent(L"A1", entryId.c_str(), storeId.c_str(), hookwell::kSinkEventModified,
                                              CPrimKeyCache());
            break;
        case Source::DatabaseChanges: {
            ASSERT_TRUE(m_manager->ReplayDBChangeJournal());
            hookwell::CDBChangeRecordArray records;
            hookwell::CDBChangeRecord r;
            r.folderEntryId = entryId.c_str();
            r.folderStoreId = storeId.c_str();
            r.transactionNr = L"1";
            r.operation = L'u';
            r.keyNames = L"CustomerNo";
            r.keyValues = L"1";
            records.Add(r);
            ASSERT_EQ(15, ::SendMessageW(m_manager->GetSafeHwnd(), WM_DBCHANGESDATA, 0, reinterpret_cast<LPARAM>(&records)));
            break;
        }
        }
        bool stopped = false, heldDuringStop = false, closingDuringStop = false;
        hookwell::CEventManager* const manager = m_manager;
        if (c.relay) m_link->AddRef();  // the relay's reference, let go at its stop
        Dbi().before = [&](const std::wstring& call) {
            if (stopped || call.substr(0, call.find(L' ')) != c.call) return;
            stopped = true;
            if (c.relay) {
                m_link->OnDisconnectOutside();
                m_link->Release();
            } else {
                m_link->OnBeginShutdown(nullptr);
                m_link->OnDisconnection(ext_dm_HostShutdown, nullptr);
            }
            heldDuringStop = m_link->ExistingEventManager() == manager && ::IsWindow(manager->GetSafeHwnd());
            closingDuringStop = m_link->IsClosingFlag();
        };
        orv::MessageBoxSink::Reset();
        Tick(hookwell::kQueueTimer);
        Dbi().before = nullptr;
        m_manager = nullptr;
        ASSERT_TRUE(stopped) << "the run reached " << orv::WideToUtf8(c.call);
        EXPECT_TRUE(heldDuringStop) << "the run's window and event manager stay until the timer returned";
        EXPECT_TRUE(closingDuringStop) << "the run's remaining steps see the stop";
        EXPECT_EQ(nullptr, m_link->ExistingEventManager()) << "the stop was carried out";
        EXPECT_FALSE(m_link->HasApplication());
        EXPECT_FALSE(m_link->IsClosingFlag());
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hookwell::ExecDBChangesEvent(), 0)) << "detection goes on";
        EXPECT_EQ(0u, orv::MessageBoxSink::ShownCount())
            << orv::WideToUtf8(orv::MessageBoxSink::ShownCount() ? orv::MessageBoxSink::Shown()[0].text : L"");
        if (!c.relay) {
            // Outlook's stop leaves the object as the relay's would (the relay then lets it go).
            m_link->OnDisconnectOutside();
        }
    }
    // The fixture's stop finds nothing left to do.
    m_manager = m_link->GetEventManager();
}

}  // namespace
}  // namespace hookwelltest
