#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/winerror.h"
#include "uithread.h"

using wintest::Handler;
using wintest::TextOf;

namespace {

struct Event {
    HWND hwnd;
    UINT msg;
};

// A handler that records the life-cycle messages of every window it serves.
Handler Recorder(std::vector<Event>& log) {
    return [&log](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_CREATE || msg == WM_DESTROY || msg == WM_NCDESTROY || msg == WM_SHOWWINDOW ||
            msg == WM_ENABLE || msg == WM_SETFOCUS || msg == WM_KILLFOCUS || msg == WM_COMMAND)
            log.push_back({hw, msg});
        return DefWindowProcW(hw, msg, wp, lp);
    };
}

}  // namespace

TEST(Window, TreeOrderIdsAndLookup) {
    std::vector<Event> log;
    Handler h = Recorder(log);
    HWND top = wintest::CreateHandlerWindow(&h, nullptr, WS_OVERLAPPEDWINDOW, 0, L"Main Title");
    ASSERT_NE(top, nullptr);
    HWND c1 = wintest::CreateHandlerWindow(&h, top, WS_CHILD, 101, L"one");
    HWND c2 = wintest::CreateHandlerWindow(&h, top, WS_CHILD, 102, L"two");
    HWND c3 = wintest::CreateHandlerWindow(&h, top, WS_CHILD, 103, L"three");
    HWND grand = wintest::CreateHandlerWindow(&h, c2, WS_CHILD, 201);
    ASSERT_TRUE(c1 && c2 && c3 && grand);
    EXPECT_EQ(GetWindow(top, GW_CHILD), c1);
    EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
    EXPECT_EQ(GetWindow(c3, GW_HWNDPREV), c2);
    EXPECT_EQ(GetWindow(c2, GW_HWNDFIRST), c1);
    EXPECT_EQ(GetWindow(c1, GW_HWNDLAST), c3);
    EXPECT_EQ(GetWindow(c3, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetParent(grand), c2);
    EXPECT_EQ(GetParent(top), nullptr);
    EXPECT_TRUE(IsChild(top, grand));
    EXPECT_FALSE(IsChild(c1, grand));
    EXPECT_EQ(GetDlgItem(top, 102), c2);
    EXPECT_EQ(GetDlgItem(top, 201), nullptr);  // only direct children
    EXPECT_EQ(GetDlgCtrlID(c3), 103);
    EXPECT_EQ(GetWindowLongPtrW(c3, GWLP_ID), 103);

    wchar_t cls[100];
    EXPECT_EQ(GetClassNameW(top, cls, 100), 20);
    EXPECT_STREQ(cls, L"OrvTestHandlerWindow");
    EXPECT_EQ(FindWindowW(L"orvtesthandlerwindow", L"MAIN TITLE"), top);
    EXPECT_EQ(FindWindowW(L"OrvTestHandlerWindow", L"other"), nullptr);
    EXPECT_EQ(FindWindowExW(top, nullptr, nullptr, L"two"), c2);
    EXPECT_EQ(FindWindowExW(top, c1, L"OrvTestHandlerWindow", nullptr), c2);
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(c1, &pid), orv::WinCurrentThreadId());
    EXPECT_NE(pid, 0u);

    // Reparenting moves the subtree.
    EXPECT_EQ(SetParent(grand, c3), c2);
    EXPECT_EQ(GetParent(grand), c3);
    EXPECT_EQ(GetWindow(c2, GW_CHILD), nullptr);
    EXPECT_EQ(SetParent(c3, grand), nullptr);  // no cycles

    log.clear();
    ASSERT_TRUE(DestroyWindow(top));
    for (HWND w : {top, c1, c2, c3, grand}) EXPECT_FALSE(IsWindow(w));
    // WM_DESTROY parent first, then WM_NCDESTROY children first.
    std::vector<Event> expected{{top, WM_DESTROY},     {c1, WM_DESTROY},     {c2, WM_DESTROY},
                                {c3, WM_DESTROY},      {grand, WM_DESTROY},  {c1, WM_NCDESTROY},
                                {c2, WM_NCDESTROY},    {grand, WM_NCDESTROY}, {c3, WM_NCDESTROY},
                                {top, WM_NCDESTROY}};
    ASSERT_EQ(log.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(log[i].hwnd, expected[i].hwnd) << i;
        EXPECT_EQ(log[i].msg, expected[i].msg) << i;
    }
    EXPECT_FALSE(DestroyWindow(top));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(Window, MessageOnlyWindowsAreFoundOnlyUnderHwndMessage) {
    Handler h = [](HWND hw, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(hw, msg, wp, lp); };
    HWND w = wintest::CreateHandlerWindow(&h, HWND_MESSAGE, 0, 0, L"hidden sink");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(FindWindowW(nullptr, L"hidden sink"), nullptr);
    EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, nullptr, L"hidden sink"), w);
    EXPECT_EQ(GetParent(w), nullptr);
    DestroyWindow(w);
}

TEST(Window, CreationFailsCleanly) {
    EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    // WM_CREATE answering -1 destroys the window (WM_DESTROY and WM_NCDESTROY still come).
    std::vector<UINT> seen;
    Handler refuse = [&](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        seen.push_back(msg);
        if (msg == WM_CREATE) return -1;
        return DefWindowProcW(hw, msg, wp, lp);
    };
    EXPECT_EQ(wintest::CreateHandlerWindow(&refuse, nullptr), nullptr);
    EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<UINT>(WM_NCDESTROY)), seen.end());
    // A bad parent handle and a child without parent.
    Handler h = [](HWND hw, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(hw, msg, wp, lp); };
    EXPECT_EQ(wintest::CreateHandlerWindow(&h, reinterpret_cast<HWND>(0x1234560), WS_CHILD), nullptr);
    EXPECT_EQ(wintest::CreateHandlerWindow(&h, nullptr, WS_CHILD), nullptr);
    // Registering a class twice for one instance fails.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"OrvTestTwice";
    ATOM a = RegisterClassExW(&wc);
    EXPECT_GE(a, 0xC000);
    EXPECT_EQ(RegisterClassExW(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    EXPECT_TRUE(GetClassInfoExW(nullptr, L"orvtesttwice", &info));
    EXPECT_EQ(info.lpfnWndProc, &DefWindowProcW);
    EXPECT_TRUE(UnregisterClassW(L"OrvTestTwice", nullptr));
    EXPECT_FALSE(GetClassInfoExW(nullptr, L"OrvTestTwice", &info));
}

namespace {
WNDPROC g_previous = nullptr;
LRESULT Upper(HWND hw, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SETTEXT && lp) {
        std::wstring t(reinterpret_cast<LPCWSTR>(lp));
        for (auto& c : t) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
        return CallWindowProcW(g_previous, hw, msg, wp, reinterpret_cast<LPARAM>(t.c_str()));
    }
    return CallWindowProcW(g_previous, hw, msg, wp, lp);
}
}  // namespace

TEST(Window, TextStateAndSubclassing) {
    std::vector<Event> log;
    Handler h = Recorder(log);
    HWND top = wintest::CreateHandlerWindow(&h, nullptr, WS_POPUP | WS_VISIBLE, 0, L"start");
    HWND child = wintest::CreateHandlerWindow(&h, top, WS_CHILD | WS_VISIBLE, 5);
    EXPECT_EQ(TextOf(top), L"start");
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_FALSE(ShowWindow(top, SW_HIDE) == FALSE);  // was visible
    EXPECT_FALSE(IsWindowVisible(child));             // its parent is hidden
    EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE);
    ShowWindow(top, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(child));
    ShowWindow(top, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(top));
    ShowWindow(top, SW_RESTORE);
    EXPECT_FALSE(IsIconic(top));

    log.clear();
    EXPECT_FALSE(EnableWindow(child, FALSE));  // was enabled
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_TRUE(EnableWindow(child, FALSE));   // already disabled: no message
    EXPECT_TRUE(EnableWindow(child, TRUE));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].msg, static_cast<UINT>(WM_ENABLE));

    log.clear();
    EXPECT_EQ(SetFocus(child), nullptr);
    EXPECT_EQ(GetFocus(), child);
    EXPECT_EQ(SetFocus(top), child);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].hwnd, child);
    EXPECT_EQ(log[1].msg, static_cast<UINT>(WM_KILLFOCUS));

    // Subclassing through GWLP_WNDPROC and CallWindowProcW.
    g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Upper)));
    ASSERT_NE(g_previous, nullptr);
    SetWindowTextW(top, L"Mixed Case");
    EXPECT_EQ(TextOf(top), L"MIXED CASE");
    EXPECT_EQ(GetWindowTextLengthW(top), 10);
    SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous));
    SetWindowTextW(top, L"Back");
    EXPECT_EQ(TextOf(top), L"Back");
    wchar_t small[3];
    EXPECT_EQ(GetWindowTextW(top, small, 3), 2);
    EXPECT_STREQ(small, L"Ba");
    EXPECT_EQ(SetWindowLongPtrW(top, GWLP_USERDATA, 77), reinterpret_cast<LONG_PTR>(&h));
    EXPECT_EQ(GetWindowLongPtrW(top, GWLP_USERDATA), 77);
    SetWindowLongPtrW(top, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&h));
    EXPECT_EQ(GetWindowLongPtrW(top, 64), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    DestroyWindow(top);
}

// Every window keeps the font it is given, the built-in controls too; it answers null until
// then and after it is given null.
TEST(Window, KeepsTheFontItIsGiven) {
    Handler h = [](HWND hw, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(hw, msg, wp, lp); };
    HWND top = wintest::CreateHandlerWindow(&h, nullptr, WS_POPUP, 0);
    HFONT font = CreateFontW(-12, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, L"Sans");
    ASSERT_NE(font, nullptr);
    for (const wchar_t* cls : {L"", L"Edit", L"Button", L"RICHEDIT50W", L"SysMonthCal32", L"ListBox"}) {
        HWND w = *cls ? CreateWindowExW(0, cls, L"", WS_CHILD, 0, 0, 50, 20, top, nullptr, nullptr, nullptr) : top;
        ASSERT_NE(w, nullptr) << cls;
        EXPECT_EQ(SendMessageW(w, WM_GETFONT, 0, 0), 0) << cls;
        SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)), font) << cls;
        SendMessageW(w, WM_SETFONT, 0, FALSE);
        EXPECT_EQ(SendMessageW(w, WM_GETFONT, 0, 0), 0) << cls;
    }
    DestroyWindow(top);
    DeleteObject(font);
}

// A button going down is announced with WM_MOUSEACTIVATE, which a child passes to its parent
// by default; an answer that eats the click keeps it from the window.
TEST(Window, MouseActivationAnnouncesAClick) {
    struct Case {
        LRESULT parentAnswer;
        bool clickArrives;
    } cases[] = {{0, true}, {MA_NOACTIVATE, true}, {MA_ACTIVATEANDEAT, false}, {MA_NOACTIVATEANDEAT, false}};
    for (const Case& c : cases) {
        std::vector<std::pair<WPARAM, LPARAM>> announced;
        std::vector<UINT> childSaw;
        LRESULT childAnswer = 0;
        Handler parentHandler = [&](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            if (msg == WM_MOUSEACTIVATE) {
                announced.emplace_back(wp, lp);
                return c.parentAnswer;
            }
            return DefWindowProcW(hw, msg, wp, lp);
        };
        Handler childHandler = [&](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            if (msg == WM_MOUSEACTIVATE || msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN) childSaw.push_back(msg);
            const LRESULT r = DefWindowProcW(hw, msg, wp, lp);
            if (msg == WM_MOUSEACTIVATE) childAnswer = r;
            return r;
        };
        HWND top = wintest::CreateHandlerWindow(&parentHandler, nullptr, WS_POPUP | WS_VISIBLE, 0);
        HWND child = wintest::CreateHandlerWindow(&childHandler, top, WS_CHILD | WS_VISIBLE, 7);
        PostMessageW(child, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 4));
        MSG m{};
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        ASSERT_EQ(announced.size(), 1u) << c.parentAnswer;
        EXPECT_EQ(announced[0].first, reinterpret_cast<WPARAM>(top));
        EXPECT_EQ(announced[0].second, MAKELPARAM(HTCLIENT, WM_RBUTTONDOWN));
        EXPECT_EQ(childAnswer, c.parentAnswer ? c.parentAnswer : MA_ACTIVATE) << c.parentAnswer;
        const std::vector<UINT> want = c.clickArrives ? std::vector<UINT>{WM_MOUSEACTIVATE, WM_RBUTTONDOWN}
                                                      : std::vector<UINT>{WM_MOUSEACTIVATE};
        EXPECT_EQ(childSaw, want) << c.parentAnswer;
        DestroyWindow(top);
    }
    // A top-level window answers MA_ACTIVATE itself.
    Handler plain = [](HWND hw, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(hw, msg, wp, lp); };
    HWND alone = wintest::CreateHandlerWindow(&plain, nullptr, WS_POPUP, 0);
    EXPECT_EQ(SendMessageW(alone, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(alone), 0), MA_ACTIVATE);
    DestroyWindow(alone);
}

TEST(Window, DestroyOnlyOnTheOwnerThread) {
    Handler h = [](HWND hw, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(hw, msg, wp, lp); };
    HWND w = wintest::CreateHandlerWindow(&h, nullptr);
    BOOL fromOther = TRUE;
    std::thread([&] { fromOther = DestroyWindow(w); }).join();
    EXPECT_FALSE(fromOther);
    EXPECT_TRUE(IsWindow(w));
    DestroyWindow(w);
}

TEST(Window, OwnedWindowsGoFirstAndThreadEndRemovesWindows) {
    std::vector<Event> log;
    Handler h = Recorder(log);
    HWND owner = wintest::CreateHandlerWindow(&h, nullptr, WS_OVERLAPPED);
    HWND popup = wintest::CreateHandlerWindow(&h, owner, WS_POPUP);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
    EXPECT_EQ(GetParent(popup), owner);
    log.clear();
    DestroyWindow(owner);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().hwnd, popup);
    EXPECT_FALSE(IsWindow(popup));

    HWND fromThread = nullptr;
    std::thread([&] { fromThread = wintest::CreateHandlerWindow(&h, nullptr); }).join();
    EXPECT_NE(fromThread, nullptr);
    EXPECT_FALSE(IsWindow(fromThread));
}

TEST(Controls, ButtonsEditsAndDialogHelpers) {
    std::vector<Event> log;
    Handler h = Recorder(log);
    HWND dlg = wintest::CreateHandlerWindow(&h, nullptr, WS_POPUP);
    auto make = [&](LPCWSTR cls, DWORD style, int id, LPCWSTR text = L"") {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, dlg,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    };
    HWND edit = make(L"EDIT", 0, 10, L"initial");
    HWND check = make(L"Button", BS_AUTOCHECKBOX, 11);
    HWND r1 = make(L"Button", BS_AUTORADIOBUTTON | WS_GROUP, 20);
    HWND r2 = make(L"Button", BS_AUTORADIOBUTTON, 21);
    HWND r3 = make(L"Button", BS_AUTORADIOBUTTON, 22);
    HWND other = make(L"Button", BS_AUTORADIOBUTTON | WS_GROUP, 30);
    HWND label = make(L"Static", 0, 40, L"Label:");
    ASSERT_TRUE(edit && check && r1 && r2 && r3 && other && label);
    EXPECT_EQ(TextOf(edit), L"initial");
    EXPECT_EQ(TextOf(label), L"Label:");

    log.clear();
    EXPECT_TRUE(SetDlgItemTextW(dlg, 10, L"changed"));
    ASSERT_EQ(log.size(), 1u);  // EN_CHANGE to the parent
    EXPECT_EQ(log[0].msg, static_cast<UINT>(WM_COMMAND));
    wchar_t buffer[32];
    EXPECT_EQ(GetDlgItemTextW(dlg, 10, buffer, 32), 7u);
    EXPECT_STREQ(buffer, L"changed");

    struct IntCase {
        const wchar_t* text;
        BOOL isSigned;
        UINT value;
        BOOL ok;
    };
    for (const auto& c : std::vector<IntCase>{{L"42", FALSE, 42, TRUE},
                                              {L"  -17 ", TRUE, static_cast<UINT>(-17), TRUE},
                                              {L"-17", FALSE, 0, FALSE},
                                              {L"12x", TRUE, 0, FALSE},
                                              {L"", TRUE, 0, FALSE},
                                              {L"4294967295", FALSE, 4294967295u, TRUE},
                                              {L"4294967296", FALSE, 0, FALSE},
                                              {L"2147483648", TRUE, 0, FALSE}}) {
        SetDlgItemTextW(dlg, 10, c.text);
        BOOL ok = 2;
        EXPECT_EQ(GetDlgItemInt(dlg, 10, &ok, c.isSigned), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    SetDlgItemInt(dlg, 10, static_cast<UINT>(-5), TRUE);
    EXPECT_EQ(TextOf(edit), L"-5");

    EXPECT_EQ(IsDlgButtonChecked(dlg, 11), static_cast<UINT>(BST_UNCHECKED));
    SendMessageW(check, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 11), static_cast<UINT>(BST_CHECKED));
    CheckDlgButton(dlg, 11, BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    CheckDlgButton(dlg, 30, BST_CHECKED);
    CheckRadioButton(dlg, 20, 22, 21);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 21), static_cast<UINT>(BST_CHECKED));
    log.clear();
    SendMessageW(r3, BM_CLICK, 0, 0);  // an auto radio button clears the rest of its group only
    EXPECT_EQ(IsDlgButtonChecked(dlg, 20), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 21), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 22), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 30), 1u);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].msg, static_cast<UINT>(WM_COMMAND));
    DestroyWindow(dlg);
}
