#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "afx/afxwin.h"

namespace {

UINT g_wmRegistered = RegisterWindowMessageW(L"WM_AFX_TEST_REGISTERED");
constexpr UINT kPlain = WM_APP + 10;
constexpr UINT kNotifyCode = static_cast<UINT>(-12);  // notification codes are negative

class CBaseWnd : public CWnd {
public:
    std::vector<std::string> calls;

protected:
    LRESULT OnPlain(WPARAM wParam, LPARAM) {
        calls.push_back("base plain");
        return static_cast<LRESULT>(wParam) + 1;
    }
    void OnBaseCommand() { calls.push_back("base command 500"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
ON_MESSAGE(kPlain, OnPlain)
ON_COMMAND(500, OnBaseCommand)
END_MESSAGE_MAP()

class CTestWnd : public CBaseWnd {
public:
    UINT_PTR lastTimer = 0;
    int timerCount = 0;
    bool created = false;
    bool destroyed = false;

protected:
    int OnCreate(LPCREATESTRUCT cs) {
        created = cs != nullptr;
        return CWnd::OnCreate(cs);
    }
    void OnDestroy() {
        destroyed = true;
        CWnd::OnDestroy();
    }
    void OnTimer(UINT_PTR id) {
        lastTimer = id;
        ++timerCount;
    }
    LRESULT OnRegistered(WPARAM wParam, LPARAM lParam) {
        calls.push_back("registered");
        return static_cast<LRESULT>(wParam * 10) + lParam;
    }
    void OnOverride() { calls.push_back("derived command 500"); }
    void OnButton() { calls.push_back("clicked 600"); }
    void OnRange(UINT id) { calls.push_back("range " + std::to_string(id)); }
    void OnNotifyChild(NMHDR* hdr, LRESULT* result) {
        calls.push_back("notify " + std::to_string(hdr->idFrom));
        *result = 77;
    }
    void OnUpdate(CCmdUI* ui) { ui->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestWnd, CBaseWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_REGISTERED_MESSAGE(g_wmRegistered, OnRegistered)
ON_COMMAND(500, OnOverride)
ON_BN_CLICKED(600, OnButton)
ON_COMMAND_RANGE(700, 710, OnRange)
ON_NOTIFY(kNotifyCode, 800, OnNotifyChild)
ON_UPDATE_COMMAND_UI(500, OnUpdate)
END_MESSAGE_MAP()

// A button that handles its own click (reflected) and tells the parent nothing.
class CSelfButton : public CWnd {
public:
    int clicks = 0;
    int notifies = 0;

protected:
    void OnClicked() { ++clicks; }
    void OnOwnNotify(NMHDR*, LRESULT* result) {
        ++notifies;
        *result = 5;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSelfButton, CWnd)
ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
ON_NOTIFY_REFLECT(kNotifyCode, OnOwnNotify)
END_MESSAGE_MAP()

void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

}  // namespace

TEST(MessageMap, RoutesMessagesCommandsAndNotifications) {
    CTestWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"map test", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    EXPECT_TRUE(wnd.created);
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
    CString title;
    wnd.GetWindowText(title);
    EXPECT_EQ(title, L"map test");

    // A plain message handled by the base class's map.
    EXPECT_EQ(wnd.SendMessage(kPlain, 41), 42);
    // A registered message: the entry refers to the variable.
    EXPECT_EQ(wnd.SendMessage(g_wmRegistered, 3, 4), 34);
    // The derived entry hides the base one.
    wnd.SendMessage(WM_COMMAND, MAKELONG(500, 0), 0);
    wnd.SendMessage(WM_COMMAND, MAKELONG(705, 0), 0);
    wnd.SendMessage(WM_COMMAND, MAKELONG(711, 0), 0);  // outside the range: nobody
    HWND button = CreateWindowExW(0, L"Button", L"b", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, wnd.m_hWnd,
                                  reinterpret_cast<HMENU>(600), nullptr, nullptr);
    SendMessageW(button, BM_CLICK, 0, 0);  // WM_COMMAND/BN_CLICKED to the parent
    NMHDR hdr{button, 800, kNotifyCode};
    EXPECT_EQ(wnd.SendMessage(WM_NOTIFY, 800, reinterpret_cast<LPARAM>(&hdr)), 77);
    std::vector<std::string> expected{"base plain", "registered", "derived command 500", "range 705", "clicked 600",
                                      "notify 800"};
    EXPECT_EQ(wnd.calls, expected);

    CCmdUI ui;
    ui.m_nID = 500;
    EXPECT_TRUE(ui.DoUpdate(&wnd));
    EXPECT_FALSE(ui.m_bEnabled);
    ui.m_nID = 501;
    EXPECT_FALSE(ui.DoUpdate(&wnd));

    // Timers through the map.
    EXPECT_EQ(wnd.SetTimer(9, 10), 9u);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (wnd.timerCount == 0 && std::chrono::steady_clock::now() < deadline) {
        MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        Pump();
    }
    EXPECT_EQ(wnd.lastTimer, 9u);
    EXPECT_TRUE(wnd.KillTimer(9));

    HWND h = wnd.m_hWnd;
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_TRUE(wnd.destroyed);
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

TEST(MessageMap, ChildNotificationsAreReflectedToTheControlFirst) {
    CTestWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    HWND own = CreateWindowExW(0, L"Button", L"own", WS_CHILD, 0, 0, 1, 1, parent.m_hWnd,
                               reinterpret_cast<HMENU>(600), nullptr, nullptr);
    CSelfButton self;
    ASSERT_TRUE(self.SubclassWindow(own));
    SendMessageW(own, BM_CLICK, 0, 0);
    EXPECT_EQ(self.clicks, 1);
    EXPECT_TRUE(parent.calls.empty());  // the control took it
    NMHDR hdr{own, 800, kNotifyCode};
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 800, reinterpret_cast<LPARAM>(&hdr)), 5);
    EXPECT_EQ(self.notifies, 1);
    EXPECT_TRUE(parent.calls.empty());

    // Unsubclassed, the parent gets it again.
    EXPECT_EQ(self.UnsubclassWindow(), own);
    SendMessageW(own, BM_CLICK, 0, 0);
    ASSERT_EQ(parent.calls.size(), 1u);
    EXPECT_EQ(parent.calls[0], "clicked 600");
    parent.DestroyWindow();
}

namespace {
// A control that answers its own colours: a brush of its own for WM_CTLCOLOREDIT.
class CColouredControl : public CWnd {
public:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        if (message == WM_CTLCOLOREDIT) {
            ++asked;
            *pResult = reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
            return TRUE;
        }
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    }
    int asked = 0;
};
}  // namespace

TEST(MessageMap, AControlAnswersItsColoursWhenTheParentDoesNot) {
    CTestWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    HWND child = CreateWindowExW(0, L"Edit", L"", WS_CHILD, 0, 0, 1, 1, parent.m_hWnd, reinterpret_cast<HMENU>(601),
                                 nullptr, nullptr);
    CColouredControl control;
    HDC dc = ::GetDC(child);
    const auto ask = [&] {
        return parent.SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(child));
    };
    EXPECT_EQ(ask(), 0);  // a window without an object of its own: nobody answers
    ASSERT_TRUE(control.SubclassWindow(child));
    EXPECT_EQ(ask(), reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE)));
    EXPECT_EQ(control.asked, 1);
    ::ReleaseDC(child, dc);
    control.UnsubclassWindow();
    parent.DestroyWindow();
}

namespace {
class CUpperEdit : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SETTEXT && lParam) {
            std::wstring t(reinterpret_cast<LPCWSTR>(lParam));
            for (auto& c : t) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
            return CWnd::WindowProc(message, wParam, reinterpret_cast<LPARAM>(t.c_str()));
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class CSelfDeleting : public CWnd {
public:
    explicit CSelfDeleting(bool* gone) : m_gone(gone) {}
    ~CSelfDeleting() override { *m_gone = true; }

protected:
    void PostNcDestroy() override { delete this; }

private:
    bool* m_gone;
};
}  // namespace

TEST(Wnd, SubclassDlgItemKeepsTheControlsOwnBehaviour) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    CreateWindowExW(0, L"Edit", L"", WS_CHILD, 0, 0, 1, 1, parent.m_hWnd, reinterpret_cast<HMENU>(42), nullptr,
                    nullptr);
    CUpperEdit edit;
    ASSERT_TRUE(edit.SubclassDlgItem(42, &parent));
    EXPECT_FALSE(edit.SubclassDlgItem(42, &parent));  // already attached
    edit.SetWindowText(L"abc");
    CString text;
    parent.GetDlgItemText(42, text);
    EXPECT_EQ(text, L"ABC");
    EXPECT_EQ(parent.GetDlgItem(42), &edit);
    parent.SetDlgItemInt(42, 17);
    EXPECT_EQ(parent.GetDlgItemInt(42), 17u);
    // A window without a CWnd gets a temporary one.
    HWND other = CreateWindowExW(0, L"Static", L"tmp", WS_CHILD, 0, 0, 1, 1, parent.m_hWnd,
                                 reinterpret_cast<HMENU>(43), nullptr, nullptr);
    CWnd* temp = CWnd::FromHandle(other);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(other), nullptr);
    EXPECT_EQ(temp->GetParent(), &parent);
    CWnd::DeleteTempMap();
    EXPECT_TRUE(IsWindow(other));  // deleting temporaries leaves the window alone
    // The destructor of an attached CWnd destroys its window.
    HWND editHandle = edit.m_hWnd;
    parent.DestroyWindow();
    EXPECT_FALSE(IsWindow(editHandle));
    EXPECT_EQ(edit.m_hWnd, nullptr);
}

TEST(Wnd, PostNcDestroyMayDeleteTheObject) {
    bool gone = false;
    auto* wnd = new CSelfDeleting(&gone);
    ASSERT_TRUE(wnd->CreateEx(0, nullptr, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    HWND h = wnd->m_hWnd;
    wnd->PostMessage(WM_CLOSE);  // WM_CLOSE -> DestroyWindow -> WM_NCDESTROY -> delete
    Pump();
    EXPECT_TRUE(gone);
    EXPECT_FALSE(IsWindow(h));
}

TEST(Wnd, NullPointerGivesNullHandle) {
    EXPECT_EQ(orv::afx::SafeHwnd(nullptr), nullptr);
    CWnd empty;
    EXPECT_EQ(empty.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(empty.DestroyWindow());
}
