// The module as a whole: its message boxes, its registration, its registered messages and
// named event, and the linked folder list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "eventlog/nteventlog.h"
#include "hookwell/app_fixture.h"
#include "hookwell/modulestate.h"
#include "hookwell/registration.h"
#include "framework/core/linkkeycopy.h"
#include "hookwell/settings.h"
#include "registry/regdata.h"
#include "registry/winreg.h"
#include "support/child_process.h"
#include "support/com_server.h"
#include "support/scoped_home.h"
#include "sync/syncapi.h"
#include "ui/msgbox.h"
#include "win/message.h"

namespace hookwelltest {
namespace {

// The module makes the event when it loads, in the process's home; the test program makes it
// before its first test, once the program's home is set (tests that run in homes of their own
// then find it as the module's threads would).
class ExecEventAtProgramStart : public ::testing::Environment {
public:
    void SetUp() override { hookwell::ExecDBChangesEvent(); }
};
[[maybe_unused]] const ::testing::Environment* const kExecEventAtProgramStart =
    ::testing::AddGlobalTestEnvironment(new ExecEventAtProgramStart);

using ModuleBoxTest = HookwellAppTest;

TEST_F(ModuleBoxTest, OkOnlyWarningIsBlockedButQuestionsAndRefusalsAreShown) {
    ASSERT_TRUE(m_app->WriteProfileInt(GetAdminOptionsSection(), L"BlockMessageBox", 1));
    EXPECT_EQ(IDIGNORE, m_app->DoMessageBox(L"warning", MB_OK | MB_ICONWARNING, 0));
    EXPECT_EQ(0u, orv::MessageBoxSink::ShownCount());

    orv::MessageBoxSink::ScriptAnswers({IDYES});
    EXPECT_EQ(IDYES, m_app->DoMessageBox(L"question?", MB_YESNO, 0));
    m_app->SetShowingRefusal(TRUE);
    orv::MessageBoxSink::ScriptAnswers({IDOK});
    EXPECT_EQ(IDOK, m_app->DoMessageBox(L"refused", MB_OK, 0));
    m_app->SetShowingRefusal(FALSE);
    auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ(L"Orvantis", shown[0].caption);
}

// While the database interface object cannot be made, a person still sees why a command is
// refused; every other box answers 0 (a question: the choice that changes nothing) and is
// written to the event log.
TEST_F(ModuleBoxTest, DisabledModuleShowsTheRefusalsAndLogsEveryOtherBox) {
    ASSERT_TRUE(SUCCEEDED(RegisterEventLogClass()));
    const auto entries = m_home.path() / "events.txt";
    orv::eventlog::SetEntryFile(entries.string());
    m_app->SetDisabled(TRUE);
    EXPECT_EQ(0, m_app->DoMessageBox(L"question?", MB_YESNO, 0));
    EXPECT_EQ(0, m_app->DoMessageBox(L"Error create COM object:Ledgerlane.DBInterface", MB_OK | MB_ICONERROR, 0));
    EXPECT_EQ(0u, orv::MessageBoxSink::ShownCount());
    m_app->SetShowingRefusal(TRUE);
    orv::MessageBoxSink::ScriptAnswers({IDOK});
    EXPECT_EQ(IDOK, m_app->DoMessageBox(L"Current Outlook Folder Tasks is not linked", MB_OK | MB_ICONINFORMATION, 0));
    m_app->SetShowingRefusal(FALSE);
    m_app->SetDisabled(FALSE);
    orv::eventlog::SetEntryFile("");
    RevokeEventLogClass();
    auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(L"Current Outlook Folder Tasks is not linked", shown[0].text);
    std::ifstream in(entries);
    const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ("WARNING Orvantis: Not shown while the database interface object cannot be made: question?\n"
              "ERROR Orvantis: Not shown while the database interface object cannot be made: "
              "Error create COM object:Ledgerlane.DBInterface\n",
              logged);
}

TEST_F(ModuleBoxTest, OutsideBoxesBelongToOutlooksVisibleMainWindow) {
    WNDCLASSEXW outlookClass{};
    outlookClass.cbSize = sizeof(outlookClass);
    outlookClass.lpfnWndProc = DefWindowProcW;
    outlookClass.lpszClassName = hookwell::kOutlookMainWindowClass;
    RegisterClassExW(&outlookClass);
    CWnd outlookWindow;
    ASSERT_TRUE(outlookWindow.CreateEx(0, hookwell::kOutlookMainWindowClass, L"Outlook", WS_POPUP | WS_VISIBLE, 0, 0,
                                       1, 1, nullptr, nullptr));
    m_app->SetOutside(TRUE);
    orv::MessageBoxSink::ScriptAnswers({IDOK});
    m_app->DoMessageBox(L"owned", MB_OK, 0);
    auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(outlookWindow.GetSafeHwnd(), shown[0].owner);
    EXPECT_NE(0u, shown[0].type & MB_ICONWARNING);
    outlookWindow.DestroyWindow();
}

TEST(ModuleStateTest, MessagesAreRegisteredByNameAndTheEventIsNamed) {
    for (const auto& message : hookwell::ModuleMessages()) {
        EXPECT_NE(0u, *message.id) << message.name;
        EXPECT_EQ(RegisterWindowMessageW(message.name), *message.id) << message.name;
    }
    ASSERT_NE(nullptr, hookwell::ExecDBChangesEvent());
    HANDLE opened = OpenEventW(EVENT_ALL_ACCESS, FALSE, L"ExecDBChanges");
    ASSERT_NE(nullptr, opened);
    SetEvent(opened);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hookwell::ExecDBChangesEvent(), 0));
    ResetEvent(opened);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(hookwell::ExecDBChangesEvent(), 0));
    CloseHandle(opened);
}

// ---- registration -------------------------------------------------------------------------------

class ModuleRegistrationTest : public ::testing::Test {
protected:
    orvtest::ScopedHome m_home{"hookwellreg"};

    void SetUp() override {
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        orvtest::CallModuleEntry(HOOKWELL_MODULE_PATH, "DllUnregisterServer");
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            HKEY key = nullptr;
            ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, AddinKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                                     &key, nullptr));
            const DWORD behavior = 3;
            RegSetValueExW(key, L"LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&behavior),
                           sizeof(behavior));
            RegCloseKey(key);
        }
    }
    void TearDown() override { orv::MessageBoxSink::Reset(); }
    static std::wstring AddinKey() { return std::wstring(hookwell::kAddinsKey) + L"Hookwell.Tetherlink.1"; }
    static bool AddinKeyExists(HKEY root) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, AddinKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }
};

TEST_F(ModuleRegistrationTest, WritesTheScriptAndRemovesTheAddinKeys) {
    ASSERT_EQ(S_OK, orvtest::CallModuleEntry(HOOKWELL_MODULE_PATH, "DllRegisterServer"));
    std::wstring text;
    ASSERT_TRUE(orvtest::ReadClassesText(L"Hookwell.Tetherlink\\CurVer", nullptr, text));
    EXPECT_EQ(L"Hookwell.Tetherlink.1", text);
    const std::wstring cls = L"CLSID\\{EB8DB968-CDDD-422A-A720-1C7F366071E8}";
    ASSERT_TRUE(orvtest::ReadClassesText(cls + L"\\InprocServer32", L"ThreadingModel", text));
    EXPECT_EQ(L"Apartment", text);
    ASSERT_TRUE(orvtest::ReadClassesText(cls + L"\\InprocServer32", nullptr, text));
    EXPECT_EQ(std::filesystem::path(HOOKWELL_MODULE_PATH).filename(), std::filesystem::path(text).filename());
    EXPECT_TRUE(orvtest::ClassesKeyExists(cls + L"\\Programmable"));
    EXPECT_FALSE(AddinKeyExists(HKEY_LOCAL_MACHINE));
    EXPECT_FALSE(AddinKeyExists(HKEY_CURRENT_USER));
    EXPECT_EQ(0u, orv::MessageBoxSink::ShownCount());
}

// An add-in key that cannot be deleted is switched off with "LoadBehavior" 2 instead, and the
// registration goes on; the key that could be deleted is gone.
TEST_F(ModuleRegistrationTest, AnAddinKeyThatCannotBeDeletedIsSwitchedOff) {
    HKEY stuck = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, AddinKey().c_str(), 0, KEY_ALL_ACCESS, &stuck));
    ASSERT_EQ(ERROR_SUCCESS, orv::RegDenyKeyDeletion(stuck, true));
    EXPECT_EQ(S_OK, orvtest::CallModuleEntry(HOOKWELL_MODULE_PATH, "DllRegisterServer"));
    EXPECT_TRUE(orvtest::ClassesKeyExists(L"Hookwell.Tetherlink"));
    EXPECT_FALSE(AddinKeyExists(HKEY_LOCAL_MACHINE));
    DWORD behavior = 0, size = sizeof(behavior);
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(stuck, L"LoadBehavior", nullptr, nullptr,
                                              reinterpret_cast<BYTE*>(&behavior), &size));
    EXPECT_EQ(2u, behavior);
    // Removed again it is switched off again; once it can be deleted it goes.
    EXPECT_TRUE(hookwell::RemoveAddinRegistration(FALSE));
    ASSERT_EQ(ERROR_SUCCESS, orv::RegDenyKeyDeletion(stuck, false));
    EXPECT_TRUE(hookwell::RemoveAddinRegistration(FALSE));
    EXPECT_FALSE(AddinKeyExists(HKEY_CURRENT_USER));
    RegCloseKey(stuck);
}

TEST_F(ModuleRegistrationTest, RunningOutlookAskedAndAbortRegistersNothing) {
    const auto outlookExe = std::filesystem::temp_directory_path() / "OUTLOOK.EXE";
    std::filesystem::copy_file("/bin/sleep", outlookExe, std::filesystem::copy_options::overwrite_existing);
    orvtest::ChildProcess outlook(outlookExe.string(), {"60"});
    ASSERT_TRUE(outlook.Started());
    for (int i = 0; i < 200 && !hookwell::IsOutlookRunning(); ++i) Sleep(10);
    ASSERT_TRUE(hookwell::IsOutlookRunning());

    orv::MessageBoxSink::ScriptAnswers({IDRETRY, IDABORT});
    EXPECT_EQ(E_ABORT, orvtest::CallModuleEntry(HOOKWELL_MODULE_PATH, "DllRegisterServer"));
    auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ(L"Please close Outlook and click Retry button", shown[0].text);
    EXPECT_EQ(L"ERROR: Outlook is running", shown[0].caption);
    EXPECT_FALSE(orvtest::ClassesKeyExists(L"Hookwell.Tetherlink"));
    EXPECT_TRUE(AddinKeyExists(HKEY_CURRENT_USER));

    outlook.Kill();
    EXPECT_FALSE(hookwell::IsOutlookRunning());
}

// ---- the linked folders -------------------------------------------------------------------------

using LinkedFolderIdsTest = HookwellAppTest;

TEST_F(LinkedFolderIdsTest, ListsBothSetRemovesBothEmptyKeepsHalfLinks) {
    struct Case {
        const wchar_t* id;
        const wchar_t* source;
        const wchar_t* table;
        bool listed;
        bool kept;
    };
    const Case cases[] = {
        {L"AA01", L"dsn", L"tab", true, true},
        {L"AA02", L"", L"", false, false},
        {L"AA03", L"dsn", L"", false, true},
        {L"AA04", L"", L"tab", false, true},
    };
    for (const Case& c : cases) {
        CString section = CString(L"Folders\\") + c.id;
        ASSERT_TRUE(m_app->WriteProfileString(section, L"DataSource", c.source));
        ASSERT_TRUE(m_app->WriteProfileString(section, L"Table", c.table));
    }
    CStringArray ids;
    ASSERT_EQ(S_OK, hookwell::ReadLinkedFolderIds(ids));
    for (const Case& c : cases) {
        bool listed = false;
        for (INT_PTR i = 0; i < ids.GetSize(); ++i) listed = listed || ids[i] == c.id;
        EXPECT_EQ(c.listed, listed) << c.id;
        HKEY key = nullptr;
        const CString path = hookwell::GetAppRegistryRoot() + L"\\Folders\\" + c.id;
        const bool kept = RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (key) RegCloseKey(key);
        EXPECT_EQ(c.kept, kept) << c.id;
    }
    EXPECT_EQ(0, hookwell::GetAppRegistryRoot().CompareNoCase(L"SOFTWARE\\Velmora\\Orvantis"));
}

TEST_F(LinkedFolderIdsTest, MovedLinkKeepsTheTargetsOwnValuesAndAFailedMoveKeepsTheOldKey) {
    ASSERT_TRUE(m_app->WriteProfileString(L"Folders\\0A01", L"DataSource", L"dsn"));
    ASSERT_TRUE(m_app->WriteProfileString(L"Folders\\0A01", L"Table", L"tab"));
    ASSERT_TRUE(m_app->WriteProfileString(L"Folders\\0B02", L"Table", L"old table"));
    ASSERT_TRUE(m_app->WriteProfileString(L"Folders\\0B02", L"OwnValue", L"kept"));
    ASSERT_TRUE(MoveFolderLinkKey(111, L"0A01", L"0B02"));
    EXPECT_EQ(L"dsn", std::wstring(m_app->GetProfileString(L"Folders\\0B02", L"DataSource").GetString()));
    EXPECT_EQ(L"tab", std::wstring(m_app->GetProfileString(L"Folders\\0B02", L"Table").GetString()));
    EXPECT_EQ(L"kept", std::wstring(m_app->GetProfileString(L"Folders\\0B02", L"OwnValue").GetString()));
    HKEY key = nullptr;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, LinkKeyPath(L"0A01"), 0, KEY_READ, &key));

    // Onto itself: kept. From a link that is not there: reported, nothing changes.
    ASSERT_TRUE(MoveFolderLinkKey(111, L"0B02", L"0B02"));
    EXPECT_EQ(L"dsn", std::wstring(m_app->GetProfileString(L"Folders\\0B02", L"DataSource").GetString()));
    orv::MessageBoxSink::ScriptAnswers({IDOK});
    EXPECT_FALSE(MoveFolderLinkKey(111, L"0C03", L"0B02"));
    auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(0u, shown[0].text.find(L"Registry Key 0C03 error:\n")) << shown[0].text;
    EXPECT_EQ(L"dsn", std::wstring(m_app->GetProfileString(L"Folders\\0B02", L"DataSource").GetString()));
}

}  // namespace
}  // namespace hookwelltest
