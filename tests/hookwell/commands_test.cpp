// Commands of the ribbon and command bars: refusals on unlinked or switched-off folders (shown
// even while boxes are blocked), busy drops, the direct operations, unknown numbers, help, and
// what the configuration redoes afterwards.
#include <gtest/gtest.h>

#include "hookwell/profile_fixture.h"
#include "ui/msgbox.h"

namespace hookwelltest {
namespace {

class CommandsTest : public ConnectedProfileTest {
protected:
    void SetUp() override {
        ConnectedProfileTest::SetUp();
        if (HasFatalFailure()) return;
        // The linked folder is the explorer's current folder.
        IDispatch* explorer = nullptr;
        ASSERT_NE(nullptr, m_link->GetActiveExplorer(&explorer));
        ASSERT_EQ(S_OK, orv::outlook::test::SwitchFolder(explorer, m_outlook.folder.get()));
        explorer->Release();
        Calls().clear();
        orv::MessageBoxSink::Reset();
    }
    void Command(UINT command, WPARAM flag = 0) { m_manager->OnComBarButton(flag, static_cast<LPARAM>(command)); }
    std::vector<std::wstring> Boxes() {
        std::vector<std::wstring> texts;
        for (const auto& box : orv::MessageBoxSink::Shown()) texts.push_back(box.text);
        return texts;
    }
    bool Called(const std::wstring& call) { return std::count(Calls().begin(), Calls().end(), call) > 0; }
};

TEST_F(CommandsTest, RefusalsShowEvenWithBoxesBlocked) {
    ASSERT_TRUE(m_app->WriteProfileInt(GetAdminOptionsSection(), L"BlockMessageBox", 1));
    const CString section = GetFolderSection(m_outlook.entryId.c_str());
    struct Case {
        const char* name;
        VARIANT_BOOL linked;
        int disableStoreItem;
        UINT command;
        std::wstring box;  // empty: the command ran
        std::wstring call;
    } cases[] = {
        {"unlinked folder", VARIANT_FALSE, 0, 33014,
         L"Current Outlook Folder Linked is not linked to a database. Please switch to a linked folder.",
         L"Load all none"},
        {"store item switched off", VARIANT_TRUE, 1, 33006,
         L"Operation is disabled in folder Linked configuration.(Assign Table->Options)", L"Save selected"},
        {"switch value 2 does not switch off", VARIANT_TRUE, 2, 33006, L"", L"Save selected"},
        {"load item ignoring unlinked items", VARIANT_TRUE, 1, 33010, L"", L"Load selected ignore none"},
    };
    for (const Case& c : cases) {
        orvtest::RecordingDBInterface::Shared().linked = c.linked;
        ASSERT_TRUE(m_app->WriteProfileInt(section, L"DisableTBARStoreItem", c.disableStoreItem));
        Calls().clear();
        orv::MessageBoxSink::Reset();
        Command(c.command, c.command == 33010 ? 1 : 0);
        if (c.box.empty()) {
            EXPECT_TRUE(Boxes().empty()) << c.name;
            EXPECT_TRUE(Called(c.call)) << c.name;
        } else {
            EXPECT_EQ(std::vector<std::wstring>{c.box}, Boxes()) << c.name;
            EXPECT_NE(0u, orv::MessageBoxSink::Shown()[0].type & MB_ICONINFORMATION) << c.name;
            EXPECT_FALSE(Called(c.call)) << c.name;
        }
    }
}

// A refused command says why: without Outlook's current folder only that lookup's error shows
// (no refusal naming no folder); without the database interface object its creation error
// shows once per click, never "not linked", also once the module's other boxes are off.
TEST_F(CommandsTest, ARefusalSaysWhyWhenThereIsNoCurrentFolderOrNoDatabaseInterfaceObject) {
    const std::wstring createError =
        L"Please close Outlook and reinstall Orvantis. Error create COM object:Ledgerlane.DBInterface";
    m_manager->ReleaseDBInterface();
    orvtest::RecordingDBInterface::Revoke();
    for (int click = 1; click <= 2; ++click) {
        orv::MessageBoxSink::Reset();
        Command(33014);
        EXPECT_EQ(std::vector<std::wstring>{createError}, Boxes()) << "click " << click;
        EXPECT_TRUE(m_app->IsDisabled());
    }
    orvtest::RecordingDBInterface::Register();
    orvtest::RecordingDBInterface::Shared().linked = VARIANT_TRUE;
    IDBInterface* dbi = nullptr;
    ASSERT_TRUE(m_manager->GetDBInterface(&dbi));  // made again: the module's boxes are back
    dbi->Release();
    IDispatch* explorer = nullptr;
    ASSERT_NE(nullptr, m_link->GetActiveExplorer(&explorer));
    ASSERT_EQ(S_OK, orv::outlook::test::CloseExplorer(explorer));
    explorer->Release();
    orv::MessageBoxSink::Reset();
    Command(33014);
    EXPECT_EQ(std::vector<std::wstring>{L"Could not get a handle to the outlook explorer."}, Boxes());
    EXPECT_FALSE(Called(L"Load all none"));
}

TEST_F(CommandsTest, BusyDropsAllowedCommandsSilentlyButNotRefusals) {
    m_manager->SetBusy(1);
    Command(33014);
    Command(3);
    EXPECT_FALSE(Called(L"Load all none"));
    EXPECT_TRUE(Boxes().empty());
    orvtest::RecordingDBInterface::Shared().linked = VARIANT_FALSE;
    Command(33019);
    EXPECT_EQ(1u, Boxes().size());
    m_manager->SetBusy(0);
}

TEST_F(CommandsTest, DirectOperationsUnknownNumbersAndHelp) {
    Command(3);
    EXPECT_TRUE(Called(L"Save all"));
    EXPECT_TRUE(Called(L"Load all none"));
    Command(33021);
    EXPECT_EQ(std::vector<std::wstring>{L"Unknown lParam:33021"}, Boxes());
    Command(33020);
    EXPECT_EQ(1, m_app->GetHelpRequestCount());
    EXPECT_EQ(3u, m_app->GetLastHelpCommand());
    EXPECT_TRUE(m_manager->IsCommandEnabled(33020));
}

TEST_F(CommandsTest, SyncFolderDirectionsRunTheirOperations) {
    const std::vector<std::vector<std::wstring>> operations = {
        {L"Load all none"}, {L"Load selected none"}, {L"Save all"}, {L"Save selected"},
        {L"Load all none", L"Save all"}, {L"Save all", L"Load all none"}};
    for (int direction = 0; direction < static_cast<int>(operations.size()); ++direction) {
        Calls().clear();
        EXPECT_EQ(S_OK, m_link->SyncFolder(m_outlook.folder.get(), direction)) << direction;
        std::vector<std::wstring> ran;
        for (const auto& call : Calls())
            if (call.rfind(L"Load", 0) == 0 || call.rfind(L"Save", 0) == 0) ran.push_back(call);
        EXPECT_EQ(operations[direction], ran) << direction;
    }
    Calls().clear();
    EXPECT_EQ(E_INVALIDARG, m_link->SyncFolder(m_outlook.folder.get(), 6));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(CommandsTest, ConfigurationRereadsTheScheduleOnlyWhenAsked) {
    for (long result : {0L, 1L}) {
        orvtest::RecordingDBInterface::Shared().settingsResult = result;
        m_manager->SetOfflineCheckTimer(30000);
        Calls().clear();
        Command(33002);
        EXPECT_TRUE(Called(L"SettingsDialog")) << result;
        EXPECT_EQ(result == 1, Called(L"GetSyncSettings")) << result;
        EXPECT_EQ(1000u, m_manager->GetOfflineCheckPeriod()) << result;
        EXPECT_EQ(0, m_manager->StoreTable().GetCount()) << result;
    }
}

}  // namespace
}  // namespace hookwelltest
