// The global settings' table (defaults and unset rules) and the administrator options dialog
// driven as a person would: a fresh registry shows the defaults, the example texts follow the
// separators, Cancel writes nothing, OK writes every value in its fixed order (the keys'
// exports compared with what they must hold), an out-of-range number keeps the value read.
#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../app_fixture.h"
#include "base/textconv.h"
#include "framework/core/adminoptions.h"
#include "ledgerlane/config/adminoptionsdlg.h"
#include "registry/winreg.h"
#include "support/registry_export.h"
#include "support/scoped_home.h"
#include "support/window_driver.h"

namespace adminoptionsdlgtest {

using orvtest::WindowDriver;
using Dlg = CAdvancedAdminOptionsDlg;

std::vector<std::string> ExportSection(const CString& section) { return orvtest::ExportProfileSection(section); }

// The control of an id; of the number edits the edit itself (their spin buttons share the id).
HWND ControlOf(HWND dialog, int id) {
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(child) != id) continue;
        wchar_t className[64] = {};
        ::GetClassNameW(child, className, 64);
        if (id != Dlg::IDC_CHANGE_DELAY && id != Dlg::IDC_TIME_TOLERANCE) return child;
        if (::wcscasecmp(className, L"Edit") == 0) return child;
    }
    return WindowDriver::Find(dialog, id);
}

std::wstring TextOf(HWND dialog, int id) {
    wchar_t text[256] = {};
    ::GetWindowTextW(ControlOf(dialog, id), text, 256);
    return text;
}

bool IsChecked(HWND dialog, int id) {
    return ::SendMessageW(WindowDriver::Find(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Replaces an edit's text as a person would: select all and delete (F2 empties a number
// edit), then type.
void Retype(HWND dialog, int id, const std::wstring& text, bool numberEdit = false) {
    HWND edit = ControlOf(dialog, id);
    ::SetFocus(edit);
    if (numberEdit) {
        // A number edit takes its digits from their keys.
        WindowDriver::Press(VK_F2);
        for (wchar_t digit : text) WindowDriver::Press(static_cast<UINT>(digit));
        return;
    }
    WindowDriver::PressWith({VK_CONTROL}, 'A');
    WindowDriver::Press(VK_DELETE);
    if (!text.empty()) WindowDriver::Type(text, edit);
}

class AdminOptionsDialogTest : public orvtest::LedgerlaneAppTest {
protected:
    void SetUp() override {
        LedgerlaneAppTest::SetUp();
        if (HasFatalFailure()) return;
        m_home = std::make_unique<orvtest::ScopedHome>("adminoptions");
    }
    void TearDown() override {
        m_home.reset();
        LedgerlaneAppTest::TearDown();
    }
    INT_PTR Run(std::function<void(HWND)> act) {
        WindowDriver::ModalAnswer answer(act);
        Dlg dialog(nullptr);
        return dialog.DoModal();
    }
    std::unique_ptr<orvtest::ScopedHome> m_home;
};

TEST_F(AdminOptionsDialogTest, AFreshRegistryShowsTheDefaultsAndCancelWritesNothing) {
    const INT_PTR result = Run([](HWND dialog) {
        EXPECT_EQ(L"1", TextOf(dialog, Dlg::IDC_TIME_TOLERANCE));
        EXPECT_EQ(L"0", TextOf(dialog, Dlg::IDC_CHANGE_DELAY));
        EXPECT_EQ(L",", TextOf(dialog, Dlg::IDC_BLOCKED_SEPARATOR));
        EXPECT_EQ(L",", TextOf(dialog, Dlg::IDC_INCLUDE_SEPARATOR));
        for (int id : {Dlg::IDC_SHOW_READONLY, Dlg::IDC_SHOW_MAPI_NAMED, Dlg::IDC_SQL_TRACE, Dlg::IDC_DEBUG,
                       Dlg::IDC_BLOCK_INSPECTOR, Dlg::IDC_BLOCK_COUNT, Dlg::IDC_IGNORE_STORES, Dlg::IDC_FORWARD_ONLY,
                       Dlg::IDC_NO_FAST_FORWARD, Dlg::IDC_IGNORE_ROWS, Dlg::IDC_SCAN_CACHE, Dlg::IDC_EXEC_IN_THREAD}) {
            SCOPED_TRACE(id);
            EXPECT_EQ(id == Dlg::IDC_SHOW_READONLY, IsChecked(dialog, id));
        }
        EXPECT_EQ(L"Example:Contracting,Public Folders", TextOf(dialog, Dlg::IDC_BLOCKED_EXAMPLE));
        // The examples follow the separators; an empty one removes the commas.
        Retype(dialog, Dlg::IDC_BLOCKED_SEPARATOR, L";");
        EXPECT_EQ(L"Example:Contracting;Public Folders", TextOf(dialog, Dlg::IDC_BLOCKED_EXAMPLE));
        Retype(dialog, Dlg::IDC_INCLUDE_SEPARATOR, L"");
        EXPECT_EQ(L"Example:Personal Folders\\ContactsPersonal Folders\\Shared", TextOf(dialog, Dlg::IDC_INCLUDE_EXAMPLE));
        WindowDriver::Click(WindowDriver::Find(dialog, Dlg::IDC_SQL_TRACE));
        WindowDriver::Click(WindowDriver::Find(dialog, IDCANCEL));
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_TRUE(ExportSection(L"Settings").empty());
    EXPECT_TRUE(ExportSection(GetAdminOptionsSection()).empty());
}

// OK writes every value in its order: the two values stored before stay at their places.
TEST_F(AdminOptionsDialogTest, OkWritesEveryValueInItsOrderAndKeepsAnOutOfRangeNumber) {
    ASSERT_TRUE(WriteSettingsInt(SettingsSection::AdminOptions, L"OutlookChangeDelay", 120));
    ASSERT_TRUE(WriteSettingsText(SettingsSection::AdminOptions, L"IncludeFoldersPathSep", L";"));
    const INT_PTR result = Run([](HWND dialog) {
        EXPECT_EQ(L"120", TextOf(dialog, Dlg::IDC_CHANGE_DELAY));
        EXPECT_EQ(L";", TextOf(dialog, Dlg::IDC_INCLUDE_SEPARATOR));
        Retype(dialog, Dlg::IDC_BLOCKED_FOLDERS, L"Contracting|Public Folders");
        Retype(dialog, Dlg::IDC_BLOCKED_SEPARATOR, L"|");
        Retype(dialog, Dlg::IDC_INCLUDE_SEPARATOR, L"");
        Retype(dialog, Dlg::IDC_CACHE_FILE, L"/tmp/OVCache.ov");
        Retype(dialog, Dlg::IDC_TIME_TOLERANCE, L"45", true);
        EXPECT_EQ(L"45", TextOf(dialog, Dlg::IDC_TIME_TOLERANCE));
        for (int id : {Dlg::IDC_SHOW_READONLY, Dlg::IDC_SQL_TRACE, Dlg::IDC_NO_FAST_FORWARD, Dlg::IDC_EXEC_IN_THREAD,
                       Dlg::IDC_IGNORE_STORES, Dlg::IDC_SCAN_CACHE})
            WindowDriver::Click(WindowDriver::Find(dialog, id));
        // The delay last: typed out of its range, then Enter.
        Retype(dialog, Dlg::IDC_CHANGE_DELAY, L"300000", true);
        EXPECT_EQ(L"300000", TextOf(dialog, Dlg::IDC_CHANGE_DELAY));
        WindowDriver::Press(VK_RETURN);
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ((std::vector<std::string>{
                  "ShowReadonlyFields=REG_DWORD:0",
                  "ShowMapiNamedFields=REG_DWORD:0",
                  "CacheFile=REG_SZ:/tmp/OVCache.ov",
                  "ScanCache=REG_DWORD:1",
                  "IgnoreRowsAffected=REG_DWORD:0",
              }),
              ExportSection(L"Settings"));
    EXPECT_EQ((std::vector<std::string>{
                  "OutlookChangeDelay=REG_DWORD:120",
                  "IncludeFoldersPathSep=REG_SZ:,",
                  "SQLTrace=REG_DWORD:1",
                  "BlockInspectorRefresh=REG_DWORD:0",
                  "BlockedFolders=REG_SZ:Contracting|Public Folders",
                  "IncludeFoldersPath=REG_SZ:",
                  "BlockedFoldersSep=REG_SZ:|",
                  "DEBUG=REG_DWORD:0",
                  "MaxTimeDifferenceSeconds=REG_DWORD:45",
                  "BlockSQLServerFastForward=REG_DWORD:1",
                  "ForceForwardOnly=REG_DWORD:0",
                  "BlockCountSQLStmt=REG_DWORD:0",
                  "ExecInThread=REG_DWORD:1",
                  "IgnoreStoresCheck=REG_DWORD:1",
              }),
              ExportSection(GetAdminOptionsSection()));
}

// The table's defaults and unset rules: what a read answers and what it writes back.
TEST_F(AdminOptionsDialogTest, DefaultsAndUnsetRulesOfTheSettingsTable) {
    using S = SettingsSection;
    struct Case {
        S section;
        const wchar_t* name;
        std::optional<int> stored;   // none: unset
        int read;
        std::optional<int> after;    // the stored value after the read (none: still unset)
    } cases[] = {
        {S::AdminOptions, L"SQLTrace", std::nullopt, 0, 0},
        {S::AdminOptions, L"SQLTrace", 2, 0, 0},
        {S::AdminOptions, L"SQLTrace", 1, 1, 1},
        {S::AdminOptions, L"MaxTimeDifferenceSeconds", std::nullopt, 1, 1},
        {S::AdminOptions, L"MaxTimeDifferenceSeconds", 0, 0, 0},
        {S::AdminOptions, L"BlockSQLServerFastForward", std::nullopt, 0, 0},
        {S::AdminOptions, L"DefaultDBVarcharLength", std::nullopt, 128, 128},
        {S::AdminOptions, L"MaxDBDetectExec", 0, 3, 3},
        {S::AdminOptions, L"RowsetSize", 0, 20, 20},
        {S::AdminOptions, L"MaxItemsScan", std::nullopt, 50, 50},
        {S::AdminOptions, L"UseStatusBar", std::nullopt, 1, std::nullopt},
        {S::AdminOptions, L"DEBUG", std::nullopt, 0, std::nullopt},
        {S::Settings, L"ShowReadonlyFields", std::nullopt, 1, std::nullopt},
        {S::Settings, L"IgnoreRowsAffected", std::nullopt, 0, 0},
        {S::Settings, L"MaxProgressRows", 50, 4000, 50},
        {S::Settings, L"SynchronizeGridSortCol", std::nullopt, 3, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(orv::WideToUtf8(c.name) + (c.stored ? " stored " + std::to_string(*c.stored) : " unset"));
        const CString section = GetSettingsSectionName(c.section);
        HKEY key = nullptr;
        ::RegCreateKeyExW(HKEY_CURRENT_USER, CString(L"SOFTWARE\\Velmora\\Orvantis\\") + section, 0, nullptr, 0,
                          KEY_ALL_ACCESS, nullptr, &key, nullptr);
        ::RegDeleteValueW(key, c.name);
        if (c.stored) ::RegSetValueExW(key, c.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*c.stored), 4);
        EXPECT_EQ(c.read, PeekSettingsInt(c.section, c.name));
        auto current = [&]() -> std::optional<int> {
            DWORD value = 0, size = 4, type = 0;
            if (::RegQueryValueExW(key, c.name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
                return std::nullopt;
            return static_cast<int>(value);
        };
        EXPECT_EQ(c.stored, current());  // a peek writes nothing
        EXPECT_EQ(c.read, ReadSettingsInt(c.section, c.name));
        EXPECT_EQ(c.after, current());
        ::RegCloseKey(key);
    }
    // Texts read with their defaults; every value of the table is found by its section.
    EXPECT_EQ(CString(L","), ReadSettingsText(S::AdminOptions, L"BlockedFoldersSep"));
    EXPECT_EQ(CString(L"200,100,100"), ReadSettingsText(S::Settings, L"Folder"));
    EXPECT_EQ(CString(L"94,76,169"), ReadSettingsText(S::Settings, L"PrimaryKey"));
    for (const SettingsValue& value : GetSettingsValues())
        EXPECT_EQ(&value, FindSettingsValue(value.section, value.name));
    EXPECT_EQ(nullptr, FindSettingsValue(S::Settings, L"DEBUG"));
}

}  // namespace adminoptionsdlgtest
