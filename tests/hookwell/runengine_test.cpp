// The run engine: for each kind of caller, the calls the database interface object gets, the
// result, the box shown and "ExecDBChanges" signalled at the end.
#include <gtest/gtest.h>

#include <optional>

#include "hookwell/manager_fixture.h"
#include "hookwell/modulestate.h"
#include "mapi/mapitest.h"
#include "sync/syncapi.h"
#include "ui/msgbox.h"

namespace hookwelltest {
namespace {

class RunEngineTest : public EventManagerTest {
protected:
    void SetUp() override {
        EventManagerTest::SetUp();
        if (HasFatalFailure()) return;
        m_outlook.Open("runengine");
    }
    void TearDown() override {
        EventManagerTest::TearDown();
        m_outlook.Close();
    }
    MAPIFolder* Folder() {
        MAPIFolder* folder = nullptr;
        m_outlook.folder.get()->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&folder));
        return folder;
    }
    static bool ExecSignalled() { return WaitForSingleObject(hookwell::ExecDBChangesEvent(), 0) == WAIT_OBJECT_0; }

    OutlookWithFolder m_outlook;
};

struct RunCase {
    const char* name;
    int operation;
    BOOL selected;
    std::optional<std::vector<CString>> first, second;
    BOOL ignoreNotLinked;
    std::map<std::wstring, orvtest::RecordingDBInterface::Answer> answers;
    HRESULT result;
    std::vector<std::wstring> calls;
    std::wstring box;  // the warning shown, if any
};

TEST_F(RunEngineTest, EachCallerGivesItsCallsAndResult) {
    const std::wstring user = L"SetOutlookUser - -";
    const std::vector<CString> none;
    const std::vector<CString> two = {L"E1", L"E2"};
    const RunCase cases[] = {
        {"load all", 0, FALSE, {}, {}, FALSE, {}, S_OK,
         {user, L"Connect", L"BlockChangesLog", L"Load all none", L"Disconnect"}, L""},
        {"load listed items, unlinked ignored", 0, TRUE, two, {}, TRUE, {}, S_OK,
         {user, L"Connect", L"BlockChangesLog", L"Load selected ignore array2", L"Disconnect"}, L""},
        {"connect refused", 0, FALSE, {}, {}, FALSE, {{L"Connect", {S_FALSE, L""}}}, S_FALSE,
         {user, L"Connect", L"Disconnect"}, L""},
        {"store all", 1, FALSE, {}, {}, FALSE, {}, S_OK,
         {user, L"Connect", L"BlockChangesLog", L"Save all", L"Disconnect"}, L""},
        {"store with two empty lists", 1, FALSE, none, none, FALSE, {}, S_OK,
         {user, L"Connect", L"BlockChangesLog", L"SavePerItem empty empty", L"Disconnect"}, L""},
        {"load and store, load refused", 2, FALSE, {}, {}, FALSE, {{L"Load", {S_FALSE, L""}}}, S_FALSE,
         {user, L"Connect", L"BlockChangesLog", L"Load all none", L"Disconnect"}, L""},
        {"store and load", 3, TRUE, {}, {}, FALSE, {}, S_OK,
         {user, L"Connect", L"BlockChangesLog", L"Save selected", L"Load selected none", L"Disconnect"}, L""},
        {"database changes without lists", 5, FALSE, {}, {}, FALSE, {}, S_OK,
         {user, L"Connect", L"BlockChangesLog", L"Disconnect"}, L""},
        {"database changes", 5, FALSE, two, none, FALSE, {}, S_OK,
         {user, L"Connect", L"BlockChangesLog", L"LoadDBChanges - array2 empty", L"Disconnect"}, L""},
        {"nothing", 4, FALSE, {}, {}, FALSE, {}, S_OK, {}, L""},
        {"load fails", 0, FALSE, {}, {}, FALSE, {{L"Load", {E_FAIL, L"load failed"}}}, E_FAIL,
         {user, L"Connect", L"BlockChangesLog", L"Load all none", L"Disconnect"},
         L"load failed [trace info:SyncFolder::stLoad]"},
        {"cancelled by the user", 1, FALSE, {}, {}, FALSE, {{L"Save", {E_ABORT, L"cancelled"}}}, E_ABORT,
         {user, L"Connect", L"BlockChangesLog", L"Save all", L"Disconnect"}, L""},
        {"disconnect fails after the run", 0, FALSE, {}, {}, FALSE, {{L"Disconnect", {E_FAIL, L"gone"}}}, E_FAIL,
         {user, L"Connect", L"BlockChangesLog", L"Load all none", L"Disconnect"},
         L"gone [trace info:SyncFolder::Disconnect]"},
    };
    for (const RunCase& c : cases) {
        orvtest::RecordingDBInterface::Shared().results = c.answers;
        Calls().clear();
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        CStringArray first, second;
        if (c.first)
            for (const auto& t : *c.first) first.Add(t);
        if (c.second)
            for (const auto& t : *c.second) second.Add(t);
        ResetEvent(hookwell::ExecDBChangesEvent());
        const HRESULT hr = m_manager->SyncFolder(c.operation, c.selected, Folder(), c.first ? &first : nullptr,
                                                 c.second ? &second : nullptr, c.ignoreNotLinked, nullptr);
        EXPECT_EQ(c.result, hr) << c.name;
        EXPECT_EQ(c.calls, Calls()) << c.name;
        EXPECT_TRUE(ExecSignalled()) << c.name;
        auto shown = orv::MessageBoxSink::Shown();
        if (c.box.empty()) {
            EXPECT_TRUE(shown.empty()) << c.name;
        } else {
            ASSERT_EQ(1u, shown.size()) << c.name;
            EXPECT_EQ(c.box, shown[0].text) << c.name;
            EXPECT_NE(0u, shown[0].type & MB_ICONWARNING) << c.name;
        }
    }
}

TEST_F(RunEngineTest, ClosingConnectionAbortsAtOnceAndLeavesTheEventAlone) {
    ResetEvent(hookwell::ExecDBChangesEvent());
    m_link->SetClosingFlag(TRUE);
    EXPECT_EQ(E_ABORT, m_manager->SyncFolder(0, FALSE, Folder(), nullptr, nullptr, FALSE, nullptr));
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(ExecSignalled());
    m_link->SetClosingFlag(FALSE);
}

TEST_F(RunEngineTest, ConnectionObjectMapsDirectionsAndRefusesOthers) {
    EXPECT_EQ(E_INVALIDARG, m_link->SyncFolder(m_outlook.folder.get(), 6));
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(S_OK, m_link->SyncFolder(m_outlook.folder.get(), 5));
    EXPECT_EQ((std::vector<std::wstring>{L"SetOutlookUser - -", L"Connect", L"BlockChangesLog", L"Save all",
                                         L"Load all none", L"Disconnect"}),
              Calls());
}

TEST_F(RunEngineTest, AWatchedFolderIsPausedForTheRunAndResumedOnEveryWayOut) {
    IMAPISession* session = nullptr;
    ASSERT_EQ(S_OK, orv::mapi::test::Logon(m_outlook.profile(), &session));
    m_manager->SinkHandler().SetSession(session);
    session->Release();
    const CString entryId(m_outlook.entryId.c_str());
    const CString storeId(m_outlook.folder.text(L"StoreID").c_str());
    ASSERT_TRUE(m_manager->SinkHandler().AdviseFolder(entryId, storeId, TRUE, TRUE, FALSE));
    // The link has the sink's switches. A run may take the folder's sink off and watch the folder
    // anew (its folder was empty when it was advised, so after each run): it is looked up after
    // each run.
    orvtest::RecordingDBInterface::Shared().deleteRecord = {m_outlook.entryId};
    orvtest::RecordingDBInterface::Shared().autoSave = {m_outlook.entryId};
    const auto folderSink = [&] { return m_manager->SinkHandler().FindSink(entryId, storeId); };
    const std::wstring user = L"SetOutlookUser - -";
    const std::wstring watch = L"GetDBFlags " + m_outlook.entryId;
    const RunCase cases[] = {
        {"load all", 0, FALSE, {}, {}, FALSE, {}, S_OK,
         {user, L"Connect", L"Load all none", L"GetChanges", L"GetChangeStamps", watch, L"Disconnect"}, L""},
        {"failing GetChanges", 1, FALSE, {}, {}, FALSE, {{L"GetChanges", {E_FAIL, L"no changes"}}}, E_FAIL,
         {user, L"Connect", L"Save all", L"GetChanges", watch, L"Disconnect"},
         L"no changes [trace info:SyncFolder::GetChanges]"},
        {"cancelled store", 1, FALSE, {}, {}, FALSE, {{L"Save", {E_ABORT, L"cancelled"}}}, E_ABORT,
         {user, L"Connect", L"Save all", L"GetChanges", L"GetChangeStamps", watch, L"Disconnect"}, L""},
    };
    for (const RunCase& c : cases) {
        orvtest::RecordingDBInterface::Shared().results = c.answers;
        Calls().clear();
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        EXPECT_EQ(c.result, m_manager->SyncFolder(c.operation, FALSE, Folder(), nullptr, nullptr, FALSE, nullptr))
            << c.name;
        EXPECT_EQ(c.calls, Calls()) << c.name;
        ASSERT_TRUE(folderSink()) << c.name;
        EXPECT_FALSE(folderSink()->IsPaused()) << c.name;
        auto shown = orv::MessageBoxSink::Shown();
        ASSERT_EQ(c.box.empty() ? 0u : 1u, shown.size()) << c.name;
        if (!c.box.empty()) {
            EXPECT_EQ(c.box, shown[0].text) << c.name;
        }
    }
    // An object without the stamps' interface: the run goes on without them.
    orvtest::RecordingDBInterface::Shared().results = {};
    orvtest::RecordingDBInterface::Shared().stamps = false;
    Calls().clear();
    EXPECT_EQ(S_OK, m_manager->SyncFolder(0, FALSE, Folder(), nullptr, nullptr, FALSE, nullptr));
    EXPECT_EQ((std::vector<std::wstring>{user, L"Connect", L"Load all none", L"GetChanges", watch, L"Disconnect"}),
              Calls());
    orvtest::RecordingDBInterface::Shared().stamps = true;
    ASSERT_TRUE(folderSink());
    EXPECT_FALSE(folderSink()->IsPaused());
    // While closing the run is given up at once; the sink is not left paused.
    m_link->SetClosingFlag(TRUE);
    EXPECT_EQ(E_ABORT, m_manager->SyncFolder(0, FALSE, Folder(), nullptr, nullptr, FALSE, nullptr));
    m_link->SetClosingFlag(FALSE);
    ASSERT_TRUE(folderSink());
    EXPECT_FALSE(folderSink()->IsPaused());
}

}  // namespace
}  // namespace hookwelltest
