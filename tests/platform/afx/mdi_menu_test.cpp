// The multiple-document frame: the active child's menu is the frame's menu and the frame's
// own menu comes back when the last child closes; the children are made, activated, restored
// and destroyed through the multiple-document messages too.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "afx/afxwin.h"
#include "module/module.h"
#include "support/window_driver.h"

using orvtest::WindowDriver;

namespace {

constexpr UINT kMdiFrameId = 310, kMdiLedgerMenu = 311, kMdiJournalMenu = 312;

// The text of the first entry of a menu bar ("" without a menu).
std::wstring FirstTitle(HMENU bar) {
    wchar_t text[64] = {};
    if (!bar || ::GetMenuStringW(bar, 0, text, 64, MF_BYPOSITION) <= 0) return L"";
    return text;
}

// A child that records the WM_MDIACTIVATE it gets (losing child, gaining child).
class CRecordingChild : public CMDIChildWnd {
public:
    std::vector<std::pair<HWND, HWND>> activations;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        if (message == WM_MDIACTIVATE)
            activations.emplace_back(reinterpret_cast<HWND>(wParam), reinterpret_cast<HWND>(lParam));
        return CMDIChildWnd::OnWndMsg(message, wParam, lParam, pResult);
    }
};

// A frame made from its resources (its menu "&File") and two shared menus of its children.
class MdiMenus : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(frame.LoadFrame(kMdiFrameId, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
        ledger = ::LoadMenuW(orv::ThisModuleHandle(), MAKEINTRESOURCEW(kMdiLedgerMenu));
        journal = ::LoadMenuW(orv::ThisModuleHandle(), MAKEINTRESOURCEW(kMdiJournalMenu));
        ASSERT_NE(ledger, nullptr);
        ASSERT_NE(journal, nullptr);
    }
    void TearDown() override {
        frame.DestroyWindow();
        ::DestroyMenu(ledger);
        ::DestroyMenu(journal);
    }
    CRecordingChild* NewChild(const wchar_t* title, HMENU menu) {
        auto* child = new CRecordingChild;
        child->m_hMenuShared = menu;
        RECT rc{0, 0, 200, 150};
        EXPECT_TRUE(child->Create(nullptr, title, WS_VISIBLE | WS_OVERLAPPEDWINDOW, rc, &frame));
        children.emplace_back(child);
        return child;
    }
    std::wstring Shown() { return FirstTitle(::GetMenu(frame.GetSafeHwnd())); }

    CMDIFrameWnd frame;
    HMENU ledger = nullptr;
    HMENU journal = nullptr;
    std::vector<std::unique_ptr<CRecordingChild>> children;
};

TEST_F(MdiMenus, ActiveChildsMenuReplacesTheFramesAndItComesBackWhenTheLastCloses) {
    const HMENU own = ::GetMenu(frame.GetSafeHwnd());
    ASSERT_EQ(Shown(), L"&File");
    CRecordingChild* a = NewChild(L"a", ledger);
    EXPECT_EQ(Shown(), L"&Ledger");
    CRecordingChild* b = NewChild(L"b", journal);
    EXPECT_EQ(Shown(), L"&Journal");
    CRecordingChild* c = NewChild(L"c", nullptr);  // without a menu of its own
    EXPECT_EQ(Shown(), L"&File");
    a->MDIActivate();
    EXPECT_EQ(Shown(), L"&Ledger");

    // Closing as a person does (Ctrl+F4 on the active child): the next child's menu shows.
    frame.SetFocus();
    WindowDriver::PressWith({VK_CONTROL}, VK_F4);
    ASSERT_FALSE(::IsWindow(a->GetSafeHwnd()));
    EXPECT_EQ(frame.MDIGetActive(), c);
    EXPECT_EQ(Shown(), L"&File");
    b->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    EXPECT_EQ(Shown(), L"&File");
    c->MDIActivate();
    frame.MDIActivate(b);  // b is gone: nothing changes
    EXPECT_EQ(frame.MDIGetActive(), c);
    c->DestroyWindow();
    EXPECT_EQ(frame.MDIGetActive(), nullptr);
    EXPECT_EQ(::GetMenu(frame.GetSafeHwnd()), own);
    EXPECT_TRUE(::IsMenu(ledger));
    EXPECT_TRUE(::IsMenu(journal));
}

TEST_F(MdiMenus, ActivationTellsTheChildLosingAndTheChildGainingIt) {
    CRecordingChild* a = NewChild(L"a", ledger);
    CRecordingChild* b = NewChild(L"b", nullptr);
    const HWND ha = a->GetSafeHwnd(), hb = b->GetSafeHwnd();
    a->activations.clear();
    b->activations.clear();
    frame.SendMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(ha));
    using Pairs = std::vector<std::pair<HWND, HWND>>;
    EXPECT_EQ(a->activations, (Pairs{{hb, ha}}));
    EXPECT_EQ(b->activations, (Pairs{{hb, ha}}));
    frame.SendMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(ha));  // already active: nothing
    EXPECT_EQ(a->activations.size(), 1u);
    EXPECT_EQ(reinterpret_cast<HWND>(frame.SendMessage(WM_MDIGETACTIVE)), ha);
}

TEST_F(MdiMenus, FrameDestroyedWithAChildsMenuShownKeepsThatMenu) {
    const HMENU own = ::GetMenu(frame.GetSafeHwnd());
    NewChild(L"a", ledger);
    ASSERT_EQ(Shown(), L"&Ledger");
    frame.DestroyWindow();
    EXPECT_TRUE(::IsMenu(ledger));
    EXPECT_FALSE(::IsMenu(own));  // the frame's own menu went with its window
}

TEST_F(MdiMenus, SetMenuMessageAnswersTheMenuBefore) {
    const HMENU own = ::GetMenu(frame.GetSafeHwnd());
    EXPECT_EQ(frame.m_hWndMDIClient, frame.GetSafeHwnd());
    EXPECT_EQ(reinterpret_cast<HMENU>(
                  frame.SendMessage(WM_MDISETMENU, reinterpret_cast<WPARAM>(journal), 0)),
              own);
    EXPECT_EQ(Shown(), L"&Journal");
    EXPECT_EQ(reinterpret_cast<HMENU>(frame.SendMessage(WM_MDISETMENU, 0, 0)), journal);  // unchanged
    EXPECT_EQ(reinterpret_cast<HMENU>(frame.SendMessage(WM_MDIREFRESHMENU)), journal);
    frame.SendMessage(WM_MDISETMENU, reinterpret_cast<WPARAM>(own), 0);
    EXPECT_EQ(::GetMenu(frame.GetSafeHwnd()), own);
}

// A plain window class for children made through WM_MDICREATE; it records the creation data.
LPARAM g_mdiCreateData = 0;
LRESULT CALLBACK PlainMdiChildProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* mcs = static_cast<MDICREATESTRUCTW*>(cs->lpCreateParams);
        g_mdiCreateData = mcs ? mcs->lParam : -1;
    }
    return ::DefWindowProcW(h, msg, wParam, lParam);
}

TEST_F(MdiMenus, ChildrenAreMadeRestoredAndDestroyedThroughMessages) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &PlainMdiChildProc;
    wc.hInstance = orv::ThisModuleHandle();
    wc.lpszClassName = L"OrvTestMdiPlainChild";
    static const ATOM atom = ::RegisterClassExW(&wc);
    ASSERT_NE(atom, 0);
    CRecordingChild* framed = NewChild(L"framed", ledger);
    ASSERT_EQ(Shown(), L"&Ledger");

    MDICREATESTRUCTW mcs{L"OrvTestMdiPlainChild", L"Plain", orv::ThisModuleHandle(), 10, 10, 200, 100,
                         WS_VISIBLE | WS_MAXIMIZE, 4711};
    const HWND plain = reinterpret_cast<HWND>(frame.SendMessage(WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(g_mdiCreateData, 4711);
    EXPECT_EQ(::GetParent(plain), frame.GetSafeHwnd());
    EXPECT_TRUE(::GetWindowLongPtrW(plain, GWL_STYLE) & WS_CHILD);
    BOOL maximized = FALSE;
    EXPECT_EQ(reinterpret_cast<HWND>(frame.SendMessage(WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized))),
              plain);
    EXPECT_TRUE(maximized);
    EXPECT_EQ(Shown(), L"&File");  // a plain child has no menu of its own

    frame.SendMessage(WM_MDIRESTORE, reinterpret_cast<WPARAM>(plain));
    EXPECT_FALSE(::IsZoomed(plain));
    frame.SendMessage(WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(plain));
    EXPECT_TRUE(::IsZoomed(plain));

    // Posted, as a child that failed its set-up does for itself.
    frame.PostMessage(WM_MDIDESTROY, reinterpret_cast<WPARAM>(plain));
    WindowDriver::Pump();
    EXPECT_FALSE(::IsWindow(plain));
    EXPECT_EQ(frame.MDIGetActive(), framed);
    EXPECT_EQ(Shown(), L"&Ledger");

    mcs.szClass = L"NoSuchClass";
    EXPECT_EQ(frame.SendMessage(WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)), 0);
    CWnd outsider;
    RECT rc{0, 0, 10, 10};
    ASSERT_TRUE(outsider.CreateEx(0, nullptr, L"outsider", WS_OVERLAPPED, rc, nullptr, 0));
    frame.SendMessage(WM_MDIDESTROY, reinterpret_cast<WPARAM>(outsider.GetSafeHwnd()));  // not a child
    EXPECT_TRUE(::IsWindow(outsider.GetSafeHwnd()));
}

}  // namespace
