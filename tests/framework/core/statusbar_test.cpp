// The status texts and the status progress of the application object in the status bar of
// the main view, and the maximised state of the main view's active child.
#include <gtest/gtest.h>

#include <memory>

#include "afx/frame.h"
#include "core_test_util.h"
#include "framework/core/ovapp.h"
#include "framework/views/mainview.h"
#include "framework/views/progressmsg.h"

namespace {

class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"StatusTest");
        m_view = std::make_unique<CMainView>();
        RECT rc{0, 0, 1000, 600};
        ASSERT_TRUE(m_view->Create(nullptr, L"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rc));
        ASSERT_TRUE(m_bar.Create(m_view.get()));
        const UINT panes[] = {ID_SEPARATOR, 0xE900};
        m_bar.SetIndicators(panes, 2);
        m_app->m_pMainWnd = m_view.get();
    }
    void TearDown() override {
        m_app->m_pMainWnd = nullptr;
        m_bar.DestroyWindow();
        m_view.reset();
        m_app->ExitInstance();
        m_app.reset();
    }
    CProgressCtrl* Progress() {
        return DYNAMIC_DOWNCAST(CProgressCtrl, CWnd::FromHandlePermanent(::GetDlgItem(m_bar.m_hWnd, 1)));
    }

    std::unique_ptr<COVApp> m_app;
    std::unique_ptr<CMainView> m_view;
    CStatusBar m_bar;
};

TEST_F(StatusBarTest, ProgressShowsTheTextWithItsPercentageAndClears) {
    m_app->ShowStatusProgress(CString(L"Loading:"), 0, 7);
    EXPECT_EQ(m_bar.GetPaneText(0), CString(L"Loading: 0%"));
    CProgressCtrl* progress = Progress();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->IsWindowVisible());
    int low = -1, high = -1;
    progress->GetRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 100);
    EXPECT_EQ(m_view->GetViewObjectCount(), 1);

    // In the right fifth of the first pane, two pixels inside.
    RECT pane, placed;
    m_bar.GetItemRect(0, &pane);
    progress->GetWindowRect(&placed);
    m_bar.ScreenToClient(&placed);
    RECT client;
    m_view->GetClientRect(&client);  // the bar spans the frame's client area
    EXPECT_EQ(pane.right, client.right - CStatusBar::kIndicatorWidth);
    EXPECT_EQ(placed.right, pane.right);
    EXPECT_EQ(placed.right - placed.left, pane.right / 5);
    EXPECT_EQ(placed.top, 2);
    EXPECT_EQ(placed.bottom, CFrameWnd::kStatusBarHeight - 2);

    m_app->ShowStatusProgress(CString(L"Loading:"), 3, 7);
    EXPECT_EQ(m_bar.GetPaneText(0), CString(L"Loading: 42%"));
    EXPECT_EQ(progress->GetPos(), 42);
    m_app->ShowStatusProgress(CString(L"Loading:"), 7, 7);
    EXPECT_EQ(m_bar.GetPaneText(0), CString(L"Loading: 100%"));
    EXPECT_EQ(progress->GetPos(), 100);

    // The end: no text (or 0 of 0) shows the idle prompt and hides the bar; the control stays.
    m_app->ShowStatusProgress(orv::TextOrId(), 0, 0);
    EXPECT_EQ(m_bar.GetPaneText(0), CString());
    EXPECT_FALSE(progress->IsWindowVisible());
    m_app->ShowStatusProgress(CString(L"Saving:"), 0, 4);
    EXPECT_EQ(Progress(), progress);
    EXPECT_TRUE(progress->IsWindowVisible());
    EXPECT_EQ(m_bar.GetPaneText(0), CString(L"Saving: 0%"));
    m_app->ShowStatusProgress(CString(L"Saving:"), 0, 0);
    EXPECT_FALSE(progress->IsWindowVisible());
    EXPECT_EQ(m_view->GetViewObjectCount(), 1);

    // ShowStatusMessage: an id without text shows the fallback; id 0 clears.
    m_app->ShowStatusMessage(4711, 1, 2);
    EXPECT_EQ(m_bar.GetPaneText(0), CString(L"Kan message niet laden. Message nummer:4711 50%"));
    EXPECT_TRUE(progress->IsWindowVisible());
    m_app->ShowStatusMessage(0, 1, 2);
    EXPECT_EQ(m_bar.GetPaneText(0), CString());
    EXPECT_FALSE(progress->IsWindowVisible());
}

TEST_F(StatusBarTest, PlainTextWithMaximumMinusOneAndTheHiddenBar) {
    m_app->ShowStatusProgress(CString(L"Ready to go"), 5, -1);
    EXPECT_EQ(m_bar.GetPaneText(0), CString(L"Ready to go"));
    EXPECT_EQ(Progress(), nullptr);  // no progress control for a plain text
    EXPECT_TRUE(SetStatusBarText(L"direct"));
    EXPECT_EQ(m_bar.GetPaneText(0), CString(L"direct"));
    EXPECT_TRUE(ShowMaxRowsMessage());  // no string table here: the text of 3001 is empty
    EXPECT_TRUE(SetStatusBarText(nullptr));

    m_bar.ShowWindow(SW_HIDE);
    EXPECT_FALSE(SetStatusBarText(L"hidden"));
    m_app->ShowStatusProgress(CString(L"Loading:"), 0, 7);
    EXPECT_EQ(m_bar.GetPaneText(0), CString());
    EXPECT_EQ(Progress(), nullptr);
    EXPECT_EQ(m_view->GetStatusProgressCtrl(TRUE), nullptr);
}

TEST_F(StatusBarTest, OnlyAMainViewShowsProgressAndOnlyAFrameWithABarShowsTexts) {
    CFrameWnd plainFrame;
    RECT rc{0, 0, 400, 300};
    ASSERT_TRUE(plainFrame.Create(nullptr, L"Plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rc));
    m_app->m_pMainWnd = &plainFrame;
    EXPECT_FALSE(SetStatusBarText(L"no bar"));
    CStatusBar bar;
    ASSERT_TRUE(bar.Create(&plainFrame));
    EXPECT_TRUE(SetStatusBarText(L"bar"));
    EXPECT_EQ(bar.GetPaneText(0), CString(L"bar"));
    m_app->ShowStatusProgress(CString(L"Loading:"), 1, 2);  // not a main view: nothing
    EXPECT_EQ(bar.GetPaneText(0), CString(L"bar"));
    EXPECT_EQ(::GetDlgItem(bar.m_hWnd, 1), nullptr);
    m_app->m_pMainWnd = m_view.get();
}

TEST_F(StatusBarTest, ActiveChildMaximized) {
    EXPECT_FALSE(m_app->IsActiveChildMaximized());  // no child
    RECT rc{0, 0, 200, 100};
    CMDIChildWnd first, second;
    ASSERT_TRUE(first.Create(nullptr, L"First", WS_VISIBLE | WS_MAXIMIZE, rc, m_view.get()));
    EXPECT_TRUE(m_app->IsActiveChildMaximized());
    ASSERT_TRUE(second.Create(nullptr, L"Second", WS_VISIBLE, rc, m_view.get()));
    EXPECT_FALSE(m_app->IsActiveChildMaximized());
    second.MDIMaximize();
    EXPECT_TRUE(m_app->IsActiveChildMaximized());
    second.MDIRestore();
    first.MDIActivate();
    EXPECT_TRUE(m_app->IsActiveChildMaximized());
    first.DestroyWindow();  // the previously active child takes over
    BOOL maximized = TRUE;
    EXPECT_EQ(m_view->MDIGetActive(&maximized), &second);
    EXPECT_FALSE(maximized);
    EXPECT_FALSE(m_app->IsActiveChildMaximized());

    CFrameWnd plainFrame;
    ASSERT_TRUE(plainFrame.Create(nullptr, L"Plain", WS_OVERLAPPEDWINDOW, rc));
    m_app->m_pMainWnd = &plainFrame;
    EXPECT_FALSE(m_app->IsActiveChildMaximized());
    m_app->m_pMainWnd = nullptr;
    EXPECT_FALSE(m_app->IsActiveChildMaximized());
    m_app->m_pMainWnd = m_view.get();
}

TEST(MainView, PlainMessageBarUsesItsClientAreaAndAForeignIdOneGivesNoControl) {
    CMainView view;
    RECT rc{0, 0, 500, 300};
    ASSERT_TRUE(view.Create(nullptr, L"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rc));
    CWnd bar;
    RECT barRect{0, 280, 500, 300};
    ASSERT_TRUE(bar.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, barRect, &view, AFX_IDW_STATUS_BAR));
    CProgressCtrl* progress = view.GetStatusProgressCtrl(TRUE);
    ASSERT_NE(progress, nullptr);
    RECT placed;
    progress->GetWindowRect(&placed);
    bar.ScreenToClient(&placed);
    EXPECT_EQ(placed.left, 400);
    EXPECT_EQ(placed.right, 500);
    EXPECT_EQ(placed.top, 2);
    EXPECT_EQ(placed.bottom, 18);
    EXPECT_EQ(view.GetStatusProgressCtrl(FALSE), progress);
    view.ReleaseViewObjects();
    EXPECT_EQ(::GetDlgItem(bar.m_hWnd, 1), nullptr);  // the control went with its object

    CWnd foreign;
    RECT none{0, 0, 0, 0};
    ASSERT_TRUE(foreign.Create(nullptr, L"", WS_CHILD, none, &bar, 1));
    EXPECT_EQ(view.GetStatusProgressCtrl(TRUE), nullptr);
    EXPECT_EQ(view.GetViewObjectCount(), 0);
}

// A progress message shows its text at 0 for the length of its scope and clears it after.
TEST_F(StatusBarTest, ProgressMessageShowsForItsScopeOnly) {
    {
        CProgressMsg progress(L"Converting:", 12);
        EXPECT_EQ(m_bar.GetPaneText(0), CString(L"Converting: 0%"));
        ASSERT_NE(Progress(), nullptr);
        EXPECT_TRUE(Progress()->IsWindowVisible());
    }
    EXPECT_EQ(m_bar.GetPaneText(0), CString());
    EXPECT_FALSE(Progress()->IsWindowVisible());
}

}  // namespace
