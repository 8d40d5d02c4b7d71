// Frame windows with a message bar, the status bar's panes and the progress control.
#include <gtest/gtest.h>

#include "afx/afxwin.h"

namespace {

TEST(Frame, MessageBarShowsTextsAndTheIdlePromptOfTheModule) {
    CFrameWnd frame;
    RECT rc{0, 0, 500, 300};
    ASSERT_TRUE(frame.Create(nullptr, L"Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rc));
    EXPECT_EQ(frame.GetMessageBar(), nullptr);
    frame.SetMessageText(L"nowhere to go");  // no bar: nothing happens

    CStatusBar bar;
    ASSERT_TRUE(bar.Create(&frame));
    EXPECT_EQ(frame.GetMessageBar(), &bar);
    EXPECT_EQ(bar.GetDlgCtrlID(), AFX_IDW_STATUS_BAR);
    // At the bottom of the frame's client area (inside its caption and sizing frame).
    RECT placed, client;
    bar.GetWindowRect(&placed);
    frame.ScreenToClient(&placed);
    frame.GetClientRect(&client);
    EXPECT_EQ(client.bottom, 300 - GetSystemMetrics(SM_CYCAPTION) - 2 * GetSystemMetrics(SM_CYFRAME));
    EXPECT_EQ(placed.top, client.bottom - CFrameWnd::kStatusBarHeight);
    EXPECT_EQ(placed.right - placed.left, client.right);

    frame.SetMessageText(L"Working");
    EXPECT_EQ(bar.GetPaneText(0), CString(L"Working"));
    CString text;
    bar.GetWindowText(text);
    EXPECT_EQ(text, CString(L"Working"));
    frame.SetMessageText(AFX_IDS_IDLEMESSAGE);
    EXPECT_EQ(bar.GetPaneText(0), CString(L"Ready"));
    frame.SendMessage(WM_SETMESSAGESTRING, 4711);  // an id without text gives the empty text
    EXPECT_EQ(bar.GetPaneText(0), CString());
}

TEST(Frame, StatusBarPanesTakeTheirIdsTextsAndTheFirstTakesTheRest) {
    CFrameWnd frame;
    RECT rc{0, 0, 500, 300};
    ASSERT_TRUE(frame.Create(nullptr, L"Frame", WS_OVERLAPPEDWINDOW, rc));
    CStatusBar bar;
    ASSERT_TRUE(bar.Create(&frame));
    const UINT ids[] = {ID_SEPARATOR, 59136, 59137};
    EXPECT_FALSE(bar.SetIndicators(ids, 0));
    ASSERT_TRUE(bar.SetIndicators(ids, 3));
    EXPECT_EQ(bar.GetCount(), 3);
    EXPECT_EQ(bar.GetPaneText(1), CString(L"CAP"));
    EXPECT_EQ(bar.GetPaneText(2), CString());
    EXPECT_EQ(bar.CommandToIndex(59137), 2);
    EXPECT_EQ(bar.CommandToIndex(1), -1);
    EXPECT_EQ(bar.GetItemID(1), 59136u);
    EXPECT_FALSE(bar.SetPaneText(3, L"x"));
    EXPECT_TRUE(bar.SetPaneText(1, L"NUM"));
    EXPECT_EQ(bar.GetPaneText(1), CString(L"NUM"));

    // The bar spans the frame's client area (the window less its sizing frame).
    RECT first, last, client;
    frame.GetClientRect(&client);
    const LONG width = 500 - 2 * GetSystemMetrics(SM_CXFRAME);
    EXPECT_EQ(client.right, width);
    bar.GetItemRect(0, &first);
    bar.GetItemRect(2, &last);
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.right, width - 2 * CStatusBar::kIndicatorWidth);
    EXPECT_EQ(last.left, width - CStatusBar::kIndicatorWidth);
    EXPECT_EQ(last.right, width);
    EXPECT_EQ(first.bottom, CFrameWnd::kStatusBarHeight);
}

TEST(Frame, ProgressControlKeepsItsPositionInsideTheRange) {
    CFrameWnd frame;
    RECT rc{0, 0, 500, 300};
    ASSERT_TRUE(frame.Create(nullptr, L"Frame", WS_OVERLAPPEDWINDOW, rc));
    CProgressCtrl progress;
    RECT none{0, 0, 0, 0};
    ASSERT_TRUE(progress.Create(WS_CHILD | PBS_SMOOTH, none, &frame, 7));
    int low = -1, high = -1;
    progress.GetRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 100);
    EXPECT_EQ(progress.SetPos(42), 0);
    EXPECT_EQ(progress.GetPos(), 42);
    EXPECT_EQ(progress.SetPos(250), 42);
    EXPECT_EQ(progress.GetPos(), 100);
    progress.SetRange(10, 20);
    EXPECT_EQ(progress.GetPos(), 20);
    progress.SetRange32(-5, 5);
    progress.GetRange(low, high);
    EXPECT_EQ(low, -5);
    EXPECT_EQ(high, 5);
    EXPECT_EQ(progress.GetPos(), 5);
    progress.SetPos(-9);
    EXPECT_EQ(progress.GetPos(), -5);
}

TEST(Frame, MdiFrameAnswersItsActiveChildAndWhetherItIsMaximised) {
    CMDIFrameWnd frame;
    RECT rc{0, 0, 500, 300};
    ASSERT_TRUE(frame.Create(nullptr, L"Frame", WS_OVERLAPPEDWINDOW, rc));
    BOOL maximized = TRUE;
    EXPECT_EQ(frame.MDIGetActive(&maximized), nullptr);
    EXPECT_FALSE(maximized);
    CMDIChildWnd notCreated;
    EXPECT_FALSE(notCreated.Create(nullptr, L"x", 0, rc, nullptr));

    auto* child = new CMDIChildWnd;  // its window goes with the frame's; the object is deleted after
    ASSERT_TRUE(child->Create(nullptr, L"Child", WS_VISIBLE, rc, &frame));
    EXPECT_TRUE(child->GetStyle() & WS_CHILD);
    EXPECT_EQ(child->GetMDIFrame(), &frame);
    EXPECT_EQ(frame.MDIGetActive(&maximized), child);
    EXPECT_FALSE(maximized);
    frame.MDIMaximize(child);
    EXPECT_EQ(frame.MDIGetActive(&maximized), child);
    EXPECT_TRUE(maximized);
    EXPECT_EQ(frame.MDIGetActive(), child);
    frame.DestroyWindow();
    EXPECT_EQ(frame.MDIGetActive(), nullptr);
    delete child;
}

}  // namespace
