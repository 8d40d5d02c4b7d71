// The notification area: icons by window and id with tip, balloon and hidden state, their
// mouse messages, and the shell's restart announced to the top-level windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "uithread.h"
#include "win/notifyicon.h"
#include "win/winuser.h"

namespace notifyicon_test {

constexpr UINT kCallback = WM_APP + 10;

NOTIFYICONDATAW Record(HWND hwnd, UINT id, UINT flags = 0) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = hwnd;
    data.uID = id;
    data.uFlags = flags;
    data.uCallbackMessage = kCallback;
    return data;
}

template <std::size_t N>
void Put(WCHAR (&member)[N], const std::wstring& text) {
    std::fill(member, member + N, L'\0');
    std::copy_n(text.begin(), std::min(text.size(), N), member);  // no terminator when it fills the array
}

std::vector<orv::NotifyIconState> IconsOf(HWND hwnd) {
    std::vector<orv::NotifyIconState> mine;
    for (auto& icon : orv::GetNotifyIcons())
        if (icon.hwnd == hwnd) mine.push_back(icon);
    return mine;
}

// A top-level window of this thread (the shell's broadcasts reach it) with its handler.
struct TrayWindow {
    std::vector<std::pair<WPARAM, LPARAM>> callbacks;
    int taskbarCreated = 0;
    wintest::Handler handler = [this](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == kCallback) callbacks.emplace_back(wp, lp);
        if (msg == RegisterWindowMessageW(L"TaskbarCreated")) ++taskbarCreated;
        return DefWindowProcW(h, msg, wp, lp);
    };
    HWND hwnd = wintest::CreateHandlerWindow(&handler, nullptr, WS_POPUP);
    ~TrayWindow() { DestroyWindow(hwnd); }
};

}  // namespace notifyicon_test

using namespace notifyicon_test;

TEST(NotifyIcon, IconsAreKeptByWindowAndIdUntilDeletedOrTheWindowGoes) {
    TrayWindow w;
    NOTIFYICONDATAW data = Record(w.hwnd, 7, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    data.hIcon = reinterpret_cast<HICON>(0x1234);
    Put(data.szTip, std::wstring(200, L'x'));  // fills the array
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data)) << "added twice";
    NOTIFYICONDATAW second = Record(w.hwnd, 8, NIF_TIP);
    Put(second.szTip, L"second");
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &second));

    auto icons = IconsOf(w.hwnd);
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].id, 7u);
    EXPECT_EQ(icons[0].tip, std::wstring(127, L'x'));
    EXPECT_EQ(icons[0].icon, data.hIcon);
    EXPECT_EQ(icons[0].callbackMessage, kCallback);
    EXPECT_EQ(icons[1].tip, L"second");
    EXPECT_EQ(icons[1].callbackMessage, 0u) << "only the members the flags name";

    NOTIFYICONDATAW change = Record(w.hwnd, 7, NIF_TIP | NIF_STATE);
    Put(change.szTip, L"changed");
    change.dwState = change.dwStateMask = NIS_HIDDEN;
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &change));
    icons = IconsOf(w.hwnd);
    EXPECT_EQ(icons[0].tip, L"changed");
    EXPECT_TRUE(icons[0].hidden);
    EXPECT_EQ(icons[0].icon, data.hIcon);

    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &change));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &change));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &change));
    ASSERT_EQ(IconsOf(w.hwnd).size(), 1u);

    NOTIFYICONDATAW stray = Record(reinterpret_cast<HWND>(0x42), 1, NIF_TIP);
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &stray)) << "not a window";
    HWND gone = w.hwnd;
    DestroyWindow(w.hwnd);
    w.hwnd = nullptr;
    EXPECT_TRUE(IconsOf(gone).empty());
}

TEST(NotifyIcon, BalloonsShowInOrderCutToTheirSizesAndNotOnAHiddenIcon) {
    TrayWindow w;
    NOTIFYICONDATAW data = Record(w.hwnd, 1, NIF_MESSAGE);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    const struct {
        std::wstring text;
        std::wstring title;
        DWORD flags;
        bool hidden;
    } balloons[] = {
        {L"first", L"Title", NIIF_INFO | NIIF_RESPECT_QUIET_TIME, false},
        {std::wstring(300, L'e'), std::wstring(100, L't'), NIIF_ERROR, false},
        {L"while hidden", L"", NIIF_WARNING, true},
    };
    for (const auto& b : balloons) {
        NOTIFYICONDATAW info = Record(w.hwnd, 1, NIF_INFO | NIF_STATE);
        info.dwStateMask = NIS_HIDDEN;
        info.dwState = b.hidden ? NIS_HIDDEN : 0;
        Put(info.szInfo, b.text);
        Put(info.szInfoTitle, b.title);
        info.dwInfoFlags = b.flags;
        info.uTimeout = 10000;
        EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &info));
    }
    auto icon = IconsOf(w.hwnd).at(0);
    ASSERT_EQ(icon.balloons.size(), 2u);
    EXPECT_EQ(icon.balloons[0].text, L"first");
    EXPECT_EQ(icon.balloons[0].flags, NIIF_INFO | NIIF_RESPECT_QUIET_TIME);
    EXPECT_EQ(icon.balloons[1].text, std::wstring(255, L'e'));
    EXPECT_EQ(icon.balloons[1].title, std::wstring(63, L't'));
    EXPECT_EQ(icon.balloons[1].timeout, 10000u);
    EXPECT_FALSE(icon.balloonShown) << "hiding takes the balloon away";

    NOTIFYICONDATAW shown = Record(w.hwnd, 1, NIF_INFO | NIF_STATE);
    shown.dwStateMask = NIS_HIDDEN;
    Put(shown.szInfo, L"again");
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &shown));
    EXPECT_TRUE(IconsOf(w.hwnd).at(0).balloonShown);
    NOTIFYICONDATAW cleared = Record(w.hwnd, 1, NIF_INFO);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &cleared));
    icon = IconsOf(w.hwnd).at(0);
    EXPECT_FALSE(icon.balloonShown);
    EXPECT_EQ(icon.balloons.size(), 3u);
}

TEST(NotifyIcon, MouseMessagesReachTheWindowInTheFormOfItsVersion) {
    TrayWindow w;
    NOTIFYICONDATAW data = Record(w.hwnd, 30139, NIF_MESSAGE);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    EXPECT_TRUE(orv::SendNotifyIconMouse(w.hwnd, 30139, WM_RBUTTONUP));
    data.uVersion = NOTIFYICON_VERSION_4;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_SETVERSION, &data));
    EXPECT_TRUE(orv::SendNotifyIconMouse(w.hwnd, 30139, WM_LBUTTONDBLCLK));
    data.uVersion = 9;
    EXPECT_FALSE(Shell_NotifyIconW(NIM_SETVERSION, &data));
    EXPECT_FALSE(orv::SendNotifyIconMouse(w.hwnd, 1, WM_RBUTTONUP)) << "no such icon";
    const std::vector<std::pair<WPARAM, LPARAM>> expected{
        {30139, WM_RBUTTONUP}, {0, MAKELONG(WM_LBUTTONDBLCLK, 30139)}};
    EXPECT_EQ(w.callbacks, expected);
}

TEST(NotifyIcon, RestartedShellForgetsTheIconsAndTellsTopLevelWindows) {
    TrayWindow top;
    int messageOnlyHeard = 0;
    wintest::Handler messageOnly = [&](HWND h, UINT m, WPARAM wp, LPARAM lp) {
        if (m == RegisterWindowMessageW(L"TaskbarCreated")) ++messageOnlyHeard;
        return DefWindowProcW(h, m, wp, lp);
    };
    HWND hidden = wintest::CreateHandlerWindow(&messageOnly);
    NOTIFYICONDATAW data = Record(top.hwnd, 1, NIF_MESSAGE);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    orv::RestartNotificationArea();
    EXPECT_TRUE(IconsOf(top.hwnd).empty());
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(top.taskbarCreated, 1);
    EXPECT_EQ(messageOnlyHeard, 0);
    EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &data)) << "added again";
    DestroyWindow(hidden);
}
