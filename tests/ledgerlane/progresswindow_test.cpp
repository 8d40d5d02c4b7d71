// The progress window on its own thread, driven through its registered messages and its
// controls: batches of queued messages and the row limit, one-line texts, long warnings in
// "Errors", the details part opened by the first error, the Cancel question, and a kill that
// comes before the window exists.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "framework/core/regmessages.h"
#include "ledgerlane/dbinterface.h"
#include "ledgerlane/progressdlg.h"
#include "ledgerlane/runwindows.h"
#include "support/dialog_layout_check.h"
#include "ui/msgbox.h"
#include "win/button.h"
#include "win/listview.h"
#include "win/tabctrl.h"

namespace progresswindow_test {

using runwindows::Kind;

class ProgressWindow : public orvtest::LedgerlaneAppTest {
protected:
    void SetUp() override {
        LedgerlaneAppTest::SetUp();
        if (HasFatalFailure()) return;
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_app->WriteProfileInt(L"Settings", L"MaxProgressRows", 100);
        m_app->WriteProfileInt(L"Settings", L"ShowDetails", 1);
        m_app->WriteProfileInt(L"Settings", L"AutoScroll", 1);
    }
    void TearDown() override {
        runwindows::Kill(Kind::Progress, TRUE);
        runwindows::SetBeforeResumeHook(nullptr);
        orv::MessageBoxSink::Reset();
        LedgerlaneAppTest::TearDown();
    }
    // Opens the window and starts a run on it (the button reads "&Cancel").
    void OpenForRun() {
        ASSERT_TRUE(runwindows::Start(Kind::Progress, nullptr));
        m_window = runwindows::Handle(Kind::Progress);
        ASSERT_NE(m_window, nullptr);
        runwindows::Send(Kind::Progress, WM_SET_BUTTON_TEXT, IDS_DBI_CANCEL);
    }
    // Queues the messages and has the window take them at once.
    void Show(const std::vector<std::pair<std::wstring, int>>& messages) {
        for (const auto& [text, status] : messages) runwindows::QueueProgressMessage(text.c_str(), status);
        runwindows::Send(Kind::Progress, WM_ADD_MESSAGE);
    }
    HWND Control(UINT id) const { return ::GetDlgItem(m_window, static_cast<int>(id)); }
    int Rows(UINT list) const { return static_cast<int>(::SendMessageW(Control(list), LVM_GETITEMCOUNT, 0, 0)); }
    std::wstring Cell(UINT list, int row, int column) const {
        wchar_t buffer[600] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = buffer;
        item.cchTextMax = 600;
        ::SendMessageW(Control(list), LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return buffer;
    }
    int Image(UINT list, int row) const {
        LVITEMW item{};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        ::SendMessageW(Control(list), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return item.iImage;
    }
    int CurrentRow(UINT list) const {
        return static_cast<int>(::SendMessageW(Control(list), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    }
    std::wstring Text(UINT id) const {
        wchar_t buffer[200] = {};
        ::GetWindowTextW(Control(id), buffer, 200);
        return buffer;
    }
    void Click(UINT id) const { ::SendMessageW(Control(id), BM_CLICK, 0, 0); }

    HWND m_window = nullptr;
};

TEST_F(ProgressWindow, ABatchLargerThanTheLimitEmptiesLogAllAndShowsTheNewest) {
    OpenForRun();
    Show({{L"old one", -1}, {L"old two", 0}});
    ASSERT_EQ(Rows(CProgressDialog::kIdLogAll), 2);
    std::vector<std::pair<std::wstring, int>> batch;
    for (int i = 0; i < 150; ++i) batch.emplace_back(L"Updated: " + std::to_wstring(i), 0);
    Show(batch);
    ASSERT_EQ(Rows(CProgressDialog::kIdLogAll), 100);
    EXPECT_EQ(Cell(CProgressDialog::kIdLogAll, 0, 0), L"Updated: 50");
    EXPECT_EQ(Cell(CProgressDialog::kIdLogAll, 99, 0), L"Updated: 149");
    EXPECT_EQ(Image(CProgressDialog::kIdLogAll, 99), 1);  // success
    EXPECT_EQ(CurrentRow(CProgressDialog::kIdLogAll), 99);  // auto scroll
    // Both lists show the five images of the message strip.
    for (UINT list : {CProgressDialog::kIdLogAll, CProgressDialog::kIdErrors}) {
        auto* images = CImageList::FromHandle(
            reinterpret_cast<HIMAGELIST>(::SendMessageW(Control(list), LVM_GETIMAGELIST, LVSIL_SMALL, 0)));
        ASSERT_NE(images, nullptr);
        EXPECT_EQ(images->GetImageCount(), 5);
    }
}

TEST_F(ProgressWindow, ARowLimitBelowAHundredIsWrittenBackAs4000) {
    m_app->WriteProfileInt(L"Settings", L"MaxProgressRows", 50);
    OpenForRun();
    EXPECT_EQ(m_app->GetProfileInt(L"Settings", L"MaxProgressRows", 0), 4000u);
}

TEST_F(ProgressWindow, ATextWithLineBreaksAndTabsShowsOnOneLine) {
    OpenForRun();
    Show({{L"first\r\nsecond\tthird\n", -1}});
    EXPECT_EQ(Cell(CProgressDialog::kIdLogAll, 0, 0), L"firstsecond third");
    EXPECT_EQ(Image(CProgressDialog::kIdLogAll, 0), 4);  // information
    EXPECT_EQ(Text(CProgressDialog::kIdStatusLine), L"firstsecond third");
}

// A long warning continues in the second column of "Errors"; a double click on it makes its
// message current in "Log all" and shows that tab.
TEST_F(ProgressWindow, ALongWarningShowsInTwoColumnsAndItsDoubleClickFindsItInLogAll) {
    OpenForRun();
    const std::wstring warning = std::wstring(259, L'w') + std::wstring(41, L'x');
    Show({{L"before", 0}, {warning, 1}, {L"after", 0}});
    ASSERT_EQ(Rows(CProgressDialog::kIdErrors), 1);
    EXPECT_EQ(Cell(CProgressDialog::kIdErrors, 0, 0), std::wstring(259, L'w'));
    EXPECT_EQ(Cell(CProgressDialog::kIdErrors, 0, 1), std::wstring(41, L'x'));
    EXPECT_EQ(Image(CProgressDialog::kIdErrors, 0), 2);
    EXPECT_EQ(Cell(CProgressDialog::kIdLogAll, 1, 1), std::wstring(41, L'x'));
    EXPECT_EQ(CurrentRow(CProgressDialog::kIdLogAll), 2);

    ::SendMessageW(Control(CProgressDialog::kIdTabs), TCM_SETCURSEL, 1, 0);
    RECT row{};
    row.left = LVIR_BOUNDS;
    ASSERT_TRUE(::SendMessageW(Control(CProgressDialog::kIdErrors), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)));
    const LPARAM point = MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2);
    ::SendMessageW(Control(CProgressDialog::kIdErrors), WM_LBUTTONDBLCLK, MK_LBUTTON, point);
    EXPECT_EQ(CurrentRow(CProgressDialog::kIdLogAll), 1);
    EXPECT_EQ(::SendMessageW(Control(CProgressDialog::kIdTabs), TCM_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(::IsWindowVisible(Control(CProgressDialog::kIdLogAll)));
}

TEST_F(ProgressWindow, TheFirstErrorOpensTheDetails) {
    m_app->WriteProfileInt(L"Settings", L"ShowDetails", 0);
    OpenForRun();
    EXPECT_EQ(Text(CProgressDialog::kIdDetails), L"&Details >>");
    EXPECT_FALSE(::IsWindowVisible(Control(CProgressDialog::kIdLogAll)));
    Show({{L"a warning", 1}});
    EXPECT_EQ(Text(CProgressDialog::kIdDetails), L"&Details >>");
    Show({{L"an error", 2}});
    EXPECT_EQ(Text(CProgressDialog::kIdDetails), L"<< &Details");
    EXPECT_TRUE(::IsWindowVisible(Control(CProgressDialog::kIdLogAll)));
    EXPECT_EQ(Image(CProgressDialog::kIdErrors, 1), 3);
}

// No changes nothing; Yes asks the run to stop, shows "&Close" and logs the interruption as a
// warning; "&Close" then hides the window, which stays until it is killed.
TEST_F(ProgressWindow, CancelAnsweredNoChangesNothingAndYesStopsTheRun) {
    OpenForRun();
    orv::MessageBoxSink::ScriptAnswers({IDNO});
    Click(CProgressDialog::kIdCancel);
    ASSERT_EQ(orv::MessageBoxSink::Shown().size(), 1u);
    EXPECT_EQ(orv::MessageBoxSink::Shown()[0].text, L"Do you really want to abort?");
    EXPECT_EQ(Text(CProgressDialog::kIdCancel), L"&Cancel");
    EXPECT_FALSE(runwindows::IsProgressCancelled());
    EXPECT_EQ(Rows(CProgressDialog::kIdLogAll), 0);

    orv::MessageBoxSink::ScriptAnswers({IDYES});
    Click(CProgressDialog::kIdCancel);
    EXPECT_EQ(Text(CProgressDialog::kIdCancel), L"&Close");
    EXPECT_TRUE(runwindows::IsProgressCancelled());
    ASSERT_EQ(Rows(CProgressDialog::kIdLogAll), 1);
    EXPECT_EQ(Cell(CProgressDialog::kIdLogAll, 0, 0), L"Interrupted by user (pressed cancel button).");
    EXPECT_EQ(Cell(CProgressDialog::kIdErrors, 0, 0), L"Interrupted by user (pressed cancel button).");

    EXPECT_TRUE(::IsWindowVisible(m_window));
    Click(CProgressDialog::kIdCancel);  // "&Close"
    EXPECT_FALSE(::IsWindowVisible(m_window));
    EXPECT_EQ(orv::MessageBoxSink::Shown().size(), 2u);  // no more questions
    EXPECT_TRUE(runwindows::Exists(Kind::Progress));
}

// The controls stand where the template places them and follow the window's edges as it
// grows: the lists and the tabs grow, Cancel and Details move right, Clear list and Auto
// scroll right and down, the hint down; the check boxes stay. Closing the details leaves the
// window ending at the etched line.
TEST_F(ProgressWindow, ControlsFollowTheWindowsEdgesAndTheCollapsedWindowEndsAtTheLine) {
    OpenForRun();
    using D = CProgressDialog;
    const UINT ids[] = {D::kIdCancel, D::kIdDetails, D::kIdLogAll, D::kIdErrors, D::kIdTabs,      D::kIdClearList,
                        D::kIdAutoScroll, D::kIdErrorsHint, D::kIdDontShow, D::kIdBringToTop, D::kIdProgressBar};
    // Resizes the window by (dx, dy) and tells it, as a person's drag does.
    auto resize = [this](LONG dx, LONG dy) {
        RECT window{}, client{};
        ::GetWindowRect(m_window, &window);
        ::SetWindowPos(m_window, nullptr, 0, 0, window.right - window.left + dx, window.bottom - window.top + dy,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ::GetClientRect(m_window, &client);
        ::SendMessageW(m_window, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
    };
    // A control's rectangle in the window's client area.
    auto place = [this](UINT id, RECT& r) {
        ::GetWindowRect(Control(id), &r);
        ::MapWindowPoints(nullptr, m_window, reinterpret_cast<LPPOINT>(&r), 2);
    };
    std::map<UINT, RECT> before;
    for (UINT id : ids) place(id, before[id]);
    RECT logAll = before[D::kIdLogAll], errors = before[D::kIdErrors];
    EXPECT_TRUE(logAll.left == errors.left && logAll.top == errors.top && logAll.right == errors.right &&
                logAll.bottom == errors.bottom);
    // Placed in dialog units (7 from the left, 5 from the top for Cancel).
    EXPECT_EQ(before[D::kIdDontShow].left, 7 * 6 / 4);
    EXPECT_EQ(before[D::kIdCancel].top, 5 * 13 / 8);

    orvtest::ExpectTidyDialogLayout(m_window, nullptr);
    resize(0, 0);  // the window opened a little wider than designed
    for (UINT id : ids) place(id, before[id]);
    const LONG dx = 60, dy = 40;
    resize(dx, dy);
    struct Follow {
        UINT id;
        LONG left, top, right, bottom;  // how far each edge moved
    };
    const Follow follows[] = {
        {D::kIdCancel, dx, 0, dx, 0},          {D::kIdDetails, dx, 0, dx, 0},      {D::kIdLogAll, 0, 0, dx, dy},
        {D::kIdErrors, 0, 0, dx, dy},          {D::kIdTabs, 0, 0, dx, dy},         {D::kIdClearList, dx, dy, dx, dy},
        {D::kIdAutoScroll, dx, dy, dx, dy},    {D::kIdErrorsHint, 0, dy, 0, dy},   {D::kIdDontShow, 0, 0, 0, 0},
        {D::kIdBringToTop, 0, 0, 0, 0},        {D::kIdProgressBar, 0, 0, dx, 0},
    };
    orvtest::ExpectTidyDialogLayout(m_window, nullptr);
    for (const Follow& f : follows) {
        RECT now{};
        place(f.id, now);
        const RECT& was = before[f.id];
        EXPECT_EQ(now.left - was.left, f.left) << f.id;
        EXPECT_EQ(now.top - was.top, f.top) << f.id;
        EXPECT_EQ(now.right - was.right, f.right) << f.id;
        EXPECT_EQ(now.bottom - was.bottom, f.bottom) << f.id;
    }

    Click(D::kIdDetails);
    EXPECT_EQ(Text(D::kIdDetails), L"&Details >>");
    RECT client{}, line{};
    ::GetClientRect(m_window, &client);
    place(D::kIdLine, line);
    EXPECT_EQ(client.bottom, line.bottom);
}

TEST_F(ProgressWindow, AKillBeforeTheWindowExistsEndsItsThreadAtTheFirstIdleTime) {
    runwindows::SetBeforeResumeHook([] { runwindows::Kill(Kind::Progress, FALSE); });
    ASSERT_TRUE(runwindows::Start(Kind::Progress, nullptr));
    runwindows::SetBeforeResumeHook(nullptr);
    EXPECT_TRUE(runwindows::WaitForEnd(Kind::Progress));
    EXPECT_FALSE(runwindows::Exists(Kind::Progress));
    EXPECT_EQ(runwindows::Handle(Kind::Progress), nullptr);
    for (const auto& entry : runwindows::Received(Kind::Progress)) EXPECT_EQ(entry.find(L"WM_KILL_THREAD"), std::wstring::npos);
}

}  // namespace progresswindow_test
