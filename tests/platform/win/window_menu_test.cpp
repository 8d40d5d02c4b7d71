// Windows and their menus (the menu bar of a top-level window), and the default handling of
// the system commands and the icon query.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/winerror.h"
#include "uithread.h"

using wintest::Handler;

namespace {

// A class of plain windows (DefWindowProcW) with `icon` as its class icon.
HWND PlainWindow(const wchar_t* className, HICON icon, HMENU menu = nullptr, HWND parent = nullptr,
                 DWORD style = WS_OVERLAPPEDWINDOW) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &DefWindowProcW;
    wc.hIcon = icon;
    wc.lpszClassName = className;
    WNDCLASSEXW known{};
    known.cbSize = sizeof(known);
    if (!GetClassInfoExW(nullptr, className, &known)) RegisterClassExW(&wc);
    return CreateWindowExW(0, className, L"plain", style, 0, 0, 100, 100, parent, menu, nullptr, nullptr);
}

HMENU OneItemMenu(const wchar_t* text) {
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_STRING, 1, text);
    return bar;
}

TEST(WindowMenu, TopLevelWindowKeepsItsMenuAndDestroysItWithItself) {
    HMENU first = OneItemMenu(L"&First");
    HWND top = PlainWindow(L"OrvWindowMenuPlain", nullptr, first);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(GetMenu(top), first);
    EXPECT_TRUE(DrawMenuBar(top));

    HMENU second = OneItemMenu(L"&Second");
    EXPECT_TRUE(SetMenu(top, second));
    EXPECT_EQ(GetMenu(top), second);
    EXPECT_TRUE(IsMenu(first));  // the replaced menu stays alive

    HWND child = PlainWindow(L"OrvWindowMenuPlain", nullptr, reinterpret_cast<HMENU>(7), top, WS_CHILD);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetMenu(child), nullptr);  // its "menu" was its id
    EXPECT_EQ(GetDlgCtrlID(child), 7);
    SetLastError(0);
    EXPECT_FALSE(SetMenu(child, first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CHILD_WINDOW_MENU));
    EXPECT_FALSE(DrawMenuBar(child));
    HMENU gone = CreateMenu();
    DestroyMenu(gone);
    EXPECT_FALSE(SetMenu(top, gone));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    EXPECT_EQ(GetMenu(top), second);

    DestroyWindow(top);
    EXPECT_FALSE(IsMenu(second));
    EXPECT_TRUE(IsMenu(first));
    EXPECT_EQ(GetMenu(top), nullptr);
    EXPECT_FALSE(SetMenu(top, first));
    EXPECT_FALSE(DrawMenuBar(top));
    HWND bare = PlainWindow(L"OrvWindowMenuPlain", nullptr);
    EXPECT_TRUE(SetMenu(bare, nullptr));  // no menu, and none wanted
    EXPECT_EQ(GetMenu(bare), nullptr);
    DestroyWindow(bare);
    DestroyMenu(first);
}

struct SysCommandCase {
    const char* name;
    WPARAM command;
    bool refuseClose;  // the window's WM_CLOSE keeps it
    bool alive, iconic, zoomed;
};

void PrintTo(const SysCommandCase& c, std::ostream* os) { *os << c.name; }

class SystemCommands : public testing::TestWithParam<SysCommandCase> {};

TEST_P(SystemCommands, DefaultHandlingActsOnThePlainWindow) {
    const SysCommandCase& c = GetParam();
    std::vector<UINT> seen;
    Handler handler = [&](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_CLOSE) {
            seen.push_back(msg);
            if (c.refuseClose) return 0;
        }
        return DefWindowProcW(h, msg, wp, lp);
    };
    HWND w = wintest::CreateHandlerWindow(&handler, nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_NE(w, nullptr);
    SendMessageW(w, WM_SYSCOMMAND, c.command, 0);
    EXPECT_EQ(IsWindow(w) != FALSE, c.alive);
    if (c.alive) {
        EXPECT_EQ(IsIconic(w) != FALSE, c.iconic);
        EXPECT_EQ(IsZoomed(w) != FALSE, c.zoomed);
        DestroyWindow(w);
    }
    const bool closing = (c.command & 0xFFF0) == SC_CLOSE;
    EXPECT_EQ(seen, closing ? std::vector<UINT>{WM_CLOSE} : std::vector<UINT>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemCommands,
    testing::Values(SysCommandCase{"CloseClosesThePlainWindow", SC_CLOSE, false, false, false, false},
                    SysCommandCase{"CloseWithTheLowBitsSet", SC_CLOSE | 0x2, false, false, false, false},
                    SysCommandCase{"CloseGoesThroughTheWindowsClose", SC_CLOSE, true, true, false, false},
                    SysCommandCase{"Minimize", SC_MINIMIZE, false, true, true, false},
                    SysCommandCase{"Maximize", SC_MAXIMIZE, false, true, false, true},
                    SysCommandCase{"KeyMenuDoesNothing", SC_KEYMENU, false, true, false, false}),
    [](const testing::TestParamInfo<SysCommandCase>& info) { return std::string(info.param.name); });

TEST(SystemCommands, RestoreUndoesMaximize) {
    Handler handler = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(h, msg, wp, lp); };
    HWND w = wintest::CreateHandlerWindow(&handler, nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SendMessageW(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    ASSERT_TRUE(IsZoomed(w));
    SendMessageW(w, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsZoomed(w));
    EXPECT_FALSE(IsIconic(w));
    DestroyWindow(w);
}

TEST(SystemCommands, QueryDragIconAnswersTheClassIcon) {
    HICON icon = reinterpret_cast<HICON>(static_cast<ULONG_PTR>(0x4711));
    HWND withIcon = PlainWindow(L"OrvWindowMenuWithIcon", icon);
    HWND without = PlainWindow(L"OrvWindowMenuPlain", nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(withIcon, WM_QUERYDRAGICON, 0, 0)), icon);
    EXPECT_EQ(SendMessageW(without, WM_QUERYDRAGICON, 0, 0), 0);
    EXPECT_EQ(SendMessageW(withIcon, WM_ICONERASEBKGND, 0, 0), 0);
    DestroyWindow(withIcon);
    DestroyWindow(without);
}

}  // namespace
