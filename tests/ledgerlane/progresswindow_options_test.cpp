// The progress window's own choices, driven by a person on the test's thread: "Don't show
// this dialog box during Load/Store" (entry 3 of "Options"), "Bring to top" (how the window
// comes up), "Auto scroll" (whether the newest message becomes current), "Clear list" (the
// list of the tab shown), and the header menu of both message lists ("Export...").
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "framework/controls/gridcolcustomize.h"
#include "framework/core/regmessages.h"
#include "ledgerlane/dbinterface.h"
#include "ledgerlane/progressdlg.h"
#include "ledgerlane/runwindows.h"
#include "support/quiet_sinks.h"
#include "support/test_env.h"
#include "support/window_driver.h"
#include "win/listview.h"
#include "win/tabctrl.h"

namespace progressoptions_test {

using orvtest::WindowDriver;
using D = CProgressDialog;

class ProgressWindowOptions : public orvtest::LedgerlaneAppTest {
protected:
    void SetUp() override {
        LedgerlaneAppTest::SetUp();
        if (HasFatalFailure()) return;
        m_app->WriteProfileInt(L"Settings", L"MaxProgressRows", 100);
        m_app->WriteProfileInt(L"Settings", L"ShowDetails", 1);
        m_app->WriteProfileInt(L"Settings", L"AutoScroll", 1);
        m_app->WriteProfileInt(L"Settings", L"BringToTop", 1);
    }
    void TearDown() override {
        // The run ends, as the process-wide state of the progress window had it before.
        if (m_dialog.GetSafeHwnd()) m_dialog.SendMessage(WM_SET_BUTTON_TEXT, IDS_DBI_CLOSE);
        if (m_dialog.GetSafeHwnd()) m_dialog.DestroyWindow();
        LedgerlaneAppTest::TearDown();
    }
    void Open() {
        ASSERT_TRUE(m_dialog.Open(nullptr));
        m_dialog.SendMessage(WM_SET_BUTTON_TEXT, IDS_DBI_CANCEL);
    }
    // Shows the messages as the window shows a batch taken from its queue (the queue itself
    // belongs to the window's thread, which this window does without).
    void Show(const std::vector<std::pair<std::wstring, int>>& messages) {
        for (std::size_t i = 0; i < messages.size(); ++i)
            m_dialog.ShowLogMessage(messages[i].first.c_str(), messages[i].second, i + 1 == messages.size());
    }
    HWND Control(UINT id) const { return ::GetDlgItem(m_dialog.GetSafeHwnd(), static_cast<int>(id)); }
    int Rows(UINT list) const { return static_cast<int>(::SendMessageW(Control(list), LVM_GETITEMCOUNT, 0, 0)); }
    int CurrentRow(UINT list) const {
        return static_cast<int>(::SendMessageW(Control(list), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    }
    HWND HeaderOf(UINT list) const { return reinterpret_cast<HWND>(::SendMessageW(Control(list), LVM_GETHEADER, 0, 0)); }
    std::wstring Options() const { return m_app->GetProfileString(L"Settings", L"Options", L"").GetString(); }
    // Double-clicks the first row of "Errors" as a person would.
    void DoubleClickFirstError() {
        RECT row{};
        row.left = LVIR_BOUNDS;
        ASSERT_TRUE(::SendMessageW(Control(D::kIdErrors), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)));
        const LPARAM point = MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2);
        ::SendMessageW(Control(D::kIdErrors), WM_LBUTTONDBLCLK, MK_LBUTTON, point);
    }

    CProgressDialog m_dialog;
};

// Checking the box writes 0 into entry 3 of "Options", unchecking 1; the entries before it are
// kept, missing ones come as "0".
TEST_F(ProgressWindowOptions, DontShowWritesEntryThreeOfOptions) {
    struct Case {
        const wchar_t* stored;
        UINT check;
        const wchar_t* written;
    } cases[] = {
        {L"1,1,1,1,1", BST_CHECKED, L"1,1,1,0,1"},
        {L"1,1,1,0,1", BST_UNCHECKED, L"1,1,1,1,1"},
        {L"", BST_CHECKED, L"0,0,0,0"},
        {L"1", BST_UNCHECKED, L"1,0,0,1"},
    };
    ASSERT_NO_FATAL_FAILURE(Open());
    HWND box = Control(D::kIdDontShow);
    EXPECT_EQ(::SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    for (const Case& c : cases) {
        m_app->WriteProfileString(L"Settings", L"Options", c.stored);
        ASSERT_NE(static_cast<UINT>(::SendMessageW(box, BM_GETCHECK, 0, 0)), c.check);  // so that a click comes
        WindowDriver::Check(box, c.check);
        EXPECT_EQ(Options(), c.written) << c.stored;
    }
}

// Unchecked, the window that comes up again shows minimised without taking the front and
// the choice is stored; checked, it comes up restored with the "Log all" tab.
TEST_F(ProgressWindowOptions, BringToTopDecidesHowTheWindowComesUp) {
    ASSERT_NO_FATAL_FAILURE(Open());
    HWND box = Control(D::kIdBringToTop);
    EXPECT_EQ(::SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    WindowDriver::Check(box, BST_UNCHECKED);
    EXPECT_EQ(m_app->GetProfileInt(L"Settings", L"BringToTop", 9), 0u);
    m_dialog.ShowWindow(SW_HIDE);
    m_dialog.SendMessage(WM_SHOW_REDRAW);
    EXPECT_TRUE(m_dialog.IsWindowVisible());
    EXPECT_TRUE(m_dialog.IsIconic());

    WindowDriver::Check(box, BST_CHECKED);
    EXPECT_EQ(m_app->GetProfileInt(L"Settings", L"BringToTop", 9), 1u);
    ASSERT_TRUE(WindowDriver::PickTab(Control(D::kIdTabs), 1));
    m_dialog.SendMessage(WM_SHOW_REDRAW);
    EXPECT_TRUE(m_dialog.IsWindowVisible());
    EXPECT_FALSE(m_dialog.IsIconic());
    EXPECT_EQ(::SendMessageW(Control(D::kIdTabs), TCM_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(::IsWindowVisible(Control(D::kIdLogAll)));

    // The stored choice is the next window's.
    m_dialog.DestroyWindow();
    m_app->WriteProfileInt(L"Settings", L"BringToTop", 0);
    CProgressDialog next;
    ASSERT_TRUE(next.Open(nullptr));
    EXPECT_EQ(next.IsDlgButtonChecked(D::kIdBringToTop), BST_UNCHECKED);
    next.DestroyWindow();
}

// With "Auto scroll" the newest message becomes the current row; without, the current row
// stays where it was. The choice is stored.
TEST_F(ProgressWindowOptions, AutoScrollMakesTheNewestMessageCurrent) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Show({{L"one", 0}, {L"two", 0}});
    EXPECT_EQ(CurrentRow(D::kIdLogAll), 1);
    HWND box = Control(D::kIdAutoScroll);
    WindowDriver::Check(box, BST_UNCHECKED);
    EXPECT_EQ(m_app->GetProfileInt(L"Settings", L"AutoScroll", 9), 0u);
    Show({{L"three", 0}, {L"four", 1}});
    EXPECT_EQ(Rows(D::kIdLogAll), 4);
    EXPECT_EQ(CurrentRow(D::kIdLogAll), 1);
    WindowDriver::Check(box, BST_CHECKED);
    EXPECT_EQ(m_app->GetProfileInt(L"Settings", L"AutoScroll", 9), 1u);
    Show({{L"five", 0}});
    EXPECT_EQ(CurrentRow(D::kIdLogAll), 4);
}

// On "Log all" the button empties "Log all" and the "Errors" rows no longer lead there; on
// "Errors" it empties "Errors" and leaves "Log all".
TEST_F(ProgressWindowOptions, ClearListEmptiesTheListOfTheTabShown) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Show({{L"fine", 0}, {L"a warning", 1}, {L"an error", 2}, {L"fine again", 0}});
    ASSERT_EQ(Rows(D::kIdLogAll), 4);
    ASSERT_EQ(Rows(D::kIdErrors), 2);
    WindowDriver::Click(Control(D::kIdClearList));
    EXPECT_EQ(Rows(D::kIdLogAll), 0);
    EXPECT_EQ(Rows(D::kIdErrors), 2);

    Show({{L"later", 0}, {L"later still", 0}});
    ASSERT_TRUE(WindowDriver::PickTab(Control(D::kIdTabs), 1));
    ASSERT_TRUE(::IsWindowVisible(Control(D::kIdErrors)));
    ASSERT_NO_FATAL_FAILURE(DoubleClickFirstError());
    EXPECT_EQ(::SendMessageW(Control(D::kIdTabs), TCM_GETCURSEL, 0, 0), 1);  // nowhere to go
    EXPECT_EQ(CurrentRow(D::kIdLogAll), 1);

    WindowDriver::Click(Control(D::kIdClearList));
    EXPECT_EQ(Rows(D::kIdErrors), 0);
    EXPECT_EQ(Rows(D::kIdLogAll), 2);
}

// Both lists open the export menu on their headers and on their rows.
TEST_F(ProgressWindowOptions, BothListsOfferTheExportOnTheirHeaderAndRows) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Show({{L"fine", 0}, {L"a warning", 1}});
    for (int tab : {0, 1}) {
        const UINT list = tab == 0 ? D::kIdLogAll : D::kIdErrors;
        ASSERT_TRUE(WindowDriver::PickTab(Control(D::kIdTabs), tab));
        for (HWND where : {HeaderOf(list), Control(list)}) {
            WindowDriver::MenuAnswer answer({});
            WindowDriver::RightClick(where);
            ASSERT_EQ(answer.Seen().size(), 1u) << tab;
            ASSERT_EQ(answer.Seen()[0].size(), 1u) << tab;
            EXPECT_EQ(answer.Seen()[0][0].text, L"Export...") << tab;
            EXPECT_FALSE(answer.Seen()[0][0].state & MF_GRAYED) << tab;
        }
    }
}


// "Export..." on the header of "Log all" writes its rows, long ones in two columns, to the
// file the person names.
TEST_F(ProgressWindowOptions, ExportOnTheLogAllHeaderWritesItsRows) {
    orvtest::QuietSinks sinks;
    orvtest::TempDir dir{"progressexport"};
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::wstring longText = std::wstring(259, L'l') + L"tail";
    Show({{L"first line", 0}, {longText, -1}});
    const std::wstring target = dir.path().wstring() + L"/log.csv";
    orv::PickerSink::ScriptAnswers({target});
    {
        WindowDriver::MenuAnswer answer({L"Export..."});
        WindowDriver::RightClick(HeaderOf(D::kIdLogAll));
        ASSERT_FALSE(answer.Missed());
        WindowDriver::Pump();
    }
    ASSERT_EQ(orv::PickerSink::Shown().size(), 1u);
    std::ifstream file(dir.path() / "log.csv", std::ios::binary);
    ASSERT_TRUE(file.good());
    std::stringstream written;
    written << file.rdbuf();
    EXPECT_NE(written.str().find("Messages"), std::string::npos);
    EXPECT_NE(written.str().find("first line"), std::string::npos);
    EXPECT_NE(written.str().find(std::string(259, 'l')), std::string::npos);
    EXPECT_NE(written.str().find("tail"), std::string::npos);
}

// A wider window widens the lists and their column headers with them, so that the header
// menu opens on the whole header.
TEST_F(ProgressWindowOptions, TheListHeadersFollowTheWindowsWidth) {
    ASSERT_NO_FATAL_FAILURE(Open());
    RECT window{};
    m_dialog.GetWindowRect(&window);
    WindowDriver::DragSize(m_dialog.GetSafeHwnd(), window.right - window.left + 120, window.bottom - window.top);
    for (UINT list : {D::kIdLogAll, D::kIdErrors}) {
        RECT client{}, header{};
        ::GetClientRect(Control(list), &client);
        ::GetWindowRect(HeaderOf(list), &header);
        EXPECT_EQ(header.right - header.left, client.right) << list;
    }
}

}  // namespace progressoptions_test
