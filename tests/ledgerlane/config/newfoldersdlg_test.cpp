// The new folders dialog driven as a person would: the item types in their order with the
// parent's type chosen, OK only with a name, and the name and type the opener gets back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../app_fixture.h"
#include "ledgerlane/config/newfoldersdlg.h"
#include "support/dialog_layout_check.h"
#include "support/scoped_home.h"
#include "support/window_driver.h"

namespace {

using orvtest::WindowDriver;

class NewFoldersDialogTest : public orvtest::LedgerlaneAppTest {
protected:
    orvtest::ScopedHome m_home{"newfolders"};
};

TEST_F(NewFoldersDialogTest, TypesInOrderParentTypeChosenAndOkOnlyWithAName) {
    struct Case {
        int preset;
        const wchar_t* pick;  // null: the choice is left as shown
        const wchar_t* name;
        const wchar_t* shown;  // the type shown when the dialog opens
        int type;              // the type after OK
    } const cases[] = {
        {10, nullptr, L"Customers", L"Contact Items", 10},
        {0, nullptr, L"Mail", L"Mail and Post Items", 6},  // a type not in the list: the first
        {9, L"Task Items", L" ", L"Calendar Items", 13},   // blanks are a name
    };
    for (const Case& c : cases) {
        CDlgNewFolders dialog(&m_main);
        dialog.m_folderType = c.preset;
        std::vector<std::wstring> entries;
        std::wstring shown;
        bool okAtFirst = true, okWithName = false;
        WindowDriver::ModalAnswer answer([&](HWND hDialog) {
            orvtest::ExpectTidyDialogLayout(hDialog, nullptr);
            HWND types = WindowDriver::Find(hDialog, CDlgNewFolders::IDC_TYPE);
            for (int i = 0; i < static_cast<int>(::SendMessageW(types, CB_GETCOUNT, 0, 0)); ++i) {
                wchar_t text[64] = {};
                ::SendMessageW(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                entries.emplace_back(text);
            }
            wchar_t text[64] = {};
            ::GetWindowTextW(types, text, 64);
            shown = text;
            HWND ok = WindowDriver::Find(hDialog, IDOK);
            okAtFirst = ::IsWindowEnabled(ok) != FALSE;
            WindowDriver::Type(c.name, WindowDriver::Find(hDialog, CDlgNewFolders::IDC_NAME));
            okWithName = ::IsWindowEnabled(ok) != FALSE;
            if (c.pick) {
                EXPECT_TRUE(WindowDriver::Pick(types, c.pick));
            }
            WindowDriver::Click(ok);
        });
        ASSERT_EQ(IDOK, dialog.DoModal());
        EXPECT_EQ((std::vector<std::wstring>{L"Mail and Post Items", L"Calendar Items", L"Task Items",
                                             L"Contact Items", L"Journal Items", L"Note Items"}),
                  entries);
        EXPECT_EQ(c.shown, shown);
        EXPECT_FALSE(okAtFirst);
        EXPECT_TRUE(okWithName);
        EXPECT_EQ(CString(c.name), dialog.m_name);
        EXPECT_EQ(c.type, dialog.m_folderType);
    }
}

TEST_F(NewFoldersDialogTest, CancelKeepsThePresetType) {
    CDlgNewFolders dialog(&m_main);
    dialog.m_folderType = 11;
    WindowDriver::ModalAnswer answer([&](HWND hDialog) {
        EXPECT_TRUE(WindowDriver::Pick(WindowDriver::Find(hDialog, CDlgNewFolders::IDC_TYPE), L"Note Items"));
        WindowDriver::Click(WindowDriver::Find(hDialog, IDCANCEL));
    });
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_EQ(11, dialog.m_folderType);
}

}  // namespace
