// Tool tips: tools and their texts (also asked for by callback), the tips that relayed mouse
// messages show and hide, and the notifications the tools' windows receive in order.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/window_driver.h"
#include "uithread.h"

namespace {

// A window with two child controls, a tool tip owned by it, and the tool tip notifications
// it receives (code, id).
struct TipHost {
    std::vector<std::pair<UINT, UINT_PTR>> notes;
    std::wstring answer = L"asked";
    UINT answerFlags = 0;
    wintest::Handler handler = [this](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_NOTIFY) {
            auto* hdr = reinterpret_cast<NMHDR*>(lp);
            notes.emplace_back(hdr->code, hdr->idFrom);
            if (hdr->code == TTN_GETDISPINFOW) {
                auto* info = reinterpret_cast<NMTTDISPINFOW*>(lp);
                info->lpszText = answer.data();
                info->uFlags |= answerFlags;
            }
            return 0;
        }
        return DefWindowProcW(h, msg, wp, lp);
    };
    HWND hwnd = wintest::CreateHandlerWindow(&handler, nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, L"Host");
    HWND button = CreateWindowExW(0, L"Button", L"OK", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, hwnd,
                                  reinterpret_cast<HMENU>(1), nullptr, nullptr);
    HWND edit = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE, 0, 30, 50, 20, hwnd,
                                reinterpret_cast<HMENU>(2), nullptr, nullptr);
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, L"", WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, hwnd, nullptr, nullptr,
                               nullptr);
    TipHost() { wintest::Drain(); }
    ~TipHost() { DestroyWindow(hwnd); }

    TOOLINFOW Info(HWND control, LPCWSTR text = nullptr) const {
        TOOLINFOW ti{};
        ti.cbSize = sizeof(ti);
        ti.uFlags = TTF_IDISHWND;
        ti.hwnd = hwnd;
        ti.uId = reinterpret_cast<UINT_PTR>(control);
        ti.lpszText = const_cast<LPWSTR>(text);
        return ti;
    }
    BOOL Add(HWND control, LPCWSTR text) {
        TOOLINFOW ti = Info(control, text);
        return static_cast<BOOL>(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    }
    void Relay(HWND over, UINT msg = WM_MOUSEMOVE, LPARAM at = MAKELPARAM(5, 5)) {
        MSG m{over, msg, 0, at, 0, {}};
        SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
    std::wstring Shown() const { return wintest::TextOf(tip); }
};

TEST(ToolTip, RelayedMovesShowAndHideTheToolsTips) {
    TipHost host;
    ASSERT_NE(host.tip, nullptr);
    ASSERT_TRUE(host.Add(host.button, L"Press me"));
    ASSERT_TRUE(host.Add(host.edit, LPSTR_TEXTCALLBACKW));
    EXPECT_FALSE(host.Add(host.button, L"again"));  // the tool exists
    EXPECT_EQ(SendMessageW(host.tip, TTM_GETTOOLCOUNT, 0, 0), 2);
    const auto button = reinterpret_cast<UINT_PTR>(host.button), edit = reinterpret_cast<UINT_PTR>(host.edit);
    struct Step {
        HWND over;
        UINT msg;
        std::wstring shown;
        std::vector<std::pair<UINT, UINT_PTR>> notes;
    };
    const std::vector<Step> steps{
        {host.button, WM_MOUSEMOVE, L"Press me", {{TTN_SHOW, button}}},
        {host.button, WM_MOUSEMOVE, L"Press me", {}},  // still there: nothing new
        {host.edit, WM_MOUSEMOVE, L"asked", {{TTN_POP, button}, {TTN_GETDISPINFOW, edit}, {TTN_SHOW, edit}}},
        {host.edit, WM_LBUTTONDOWN, L"", {{TTN_POP, edit}}},
        {host.hwnd, WM_MOUSEMOVE, L"", {}},  // over no tool
        {host.edit, WM_MOUSEMOVE, L"asked", {{TTN_GETDISPINFOW, edit}, {TTN_SHOW, edit}}},
        {host.hwnd, WM_MOUSEMOVE, L"", {{TTN_POP, edit}}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        host.notes.clear();
        host.Relay(steps[i].over, steps[i].msg);
        EXPECT_EQ(host.Shown(), steps[i].shown) << i;
        EXPECT_EQ(host.notes, steps[i].notes) << i;
    }
    // The callback text is asked for each time unless the answer keeps it.
    host.answerFlags = TTF_DI_SETITEM;
    host.answer = L"kept";
    host.Relay(host.edit);
    host.Relay(host.hwnd);
    host.answer = L"changed";
    host.notes.clear();
    host.Relay(host.edit);
    EXPECT_EQ(host.Shown(), L"kept");
    EXPECT_EQ(host.notes, (std::vector<std::pair<UINT, UINT_PTR>>{{TTN_SHOW, edit}}));
}

TEST(ToolTip, TextsActivationPopAndDeletion) {
    TipHost host;
    host.Add(host.button, L"First");
    TOOLINFOW ti = host.Info(host.button, L"Second");
    SendMessageW(host.tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    wchar_t buffer[80] = {};
    ti.lpszText = buffer;
    EXPECT_EQ(SendMessageW(host.tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&ti)), 6);
    EXPECT_STREQ(buffer, L"Second");
    EXPECT_EQ(SendMessageW(host.tip, TTM_GETTEXTW, 4, reinterpret_cast<LPARAM>(&ti)), 3);
    EXPECT_STREQ(buffer, L"Sec");

    host.Relay(host.button);
    EXPECT_EQ(host.Shown(), L"Second");
    TOOLINFOW current{};
    current.cbSize = sizeof(current);
    ASSERT_TRUE(SendMessageW(host.tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&current)));
    EXPECT_EQ(current.uId, reinterpret_cast<UINT_PTR>(host.button));
    ti.lpszText = const_cast<LPWSTR>(L"Third");
    SendMessageW(host.tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(host.Shown(), L"Third");  // the shown tip follows
    SendMessageW(host.tip, TTM_POP, 0, 0);
    EXPECT_EQ(host.Shown(), L"");
    EXPECT_FALSE(SendMessageW(host.tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&current)));

    SendMessageW(host.tip, TTM_ACTIVATE, FALSE, 0);
    host.Relay(host.button);
    EXPECT_EQ(host.Shown(), L"");
    SendMessageW(host.tip, TTM_ACTIVATE, TRUE, 0);
    host.Relay(host.button);
    EXPECT_EQ(host.Shown(), L"Third");
    host.notes.clear();
    SendMessageW(host.tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(host.Shown(), L"");
    EXPECT_EQ(host.notes.size(), 1u);
    EXPECT_EQ(SendMessageW(host.tip, TTM_GETTOOLCOUNT, 0, 0), 0);
    // Tools that do not exist.
    EXPECT_EQ(SendMessageW(host.tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&ti)), 0);
    EXPECT_FALSE(SendMessageW(host.tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_FALSE(SendMessageW(host.tip, TTM_ADDTOOLW, 0, 0));
    SendMessageW(host.tip, TTM_RELAYEVENT, 0, 0);
}

TEST(ToolTip, ARectangleToolOfAWindowShowsOverItsRectangleOnly) {
    TipHost host;
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = host.hwnd;
    ti.uId = 7;
    ti.rect = {10, 10, 40, 20};
    ti.lpszText = const_cast<LPWSTR>(L"Area");
    ASSERT_TRUE(SendMessageW(host.tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    host.Relay(host.hwnd, WM_MOUSEMOVE, MAKELPARAM(15, 15));
    EXPECT_EQ(host.Shown(), L"Area");
    host.Relay(host.hwnd, WM_MOUSEMOVE, MAKELPARAM(45, 15));
    EXPECT_EQ(host.Shown(), L"");
    ti.rect = {40, 10, 60, 20};
    SendMessageW(host.tip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
    host.Relay(host.hwnd, WM_MOUSEMOVE, MAKELPARAM(45, 15));
    EXPECT_EQ(host.Shown(), L"Area");
}

TEST(ToolTip, DelaysAndWidth) {
    TipHost host;
    EXPECT_EQ(SendMessageW(host.tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 5000);
    SendMessageW(host.tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 32767);
    SendMessageW(host.tip, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
    SendMessageW(host.tip, TTM_SETDELAYTIME, TTDT_RESHOW, 1);
    EXPECT_EQ(SendMessageW(host.tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 32767);
    EXPECT_EQ(SendMessageW(host.tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 0);
    EXPECT_EQ(SendMessageW(host.tip, TTM_GETDELAYTIME, TTDT_RESHOW, 0), 1);
    SendMessageW(host.tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 200);
    EXPECT_EQ(SendMessageW(host.tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 2000);
    EXPECT_EQ(SendMessageW(host.tip, TTM_GETDELAYTIME, TTDT_RESHOW, 0), 40);
    SendMessageW(host.tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, -1);
    EXPECT_EQ(SendMessageW(host.tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
    EXPECT_EQ(SendMessageW(host.tip, TTM_SETMAXTIPWIDTH, 0, 300), -1);
    EXPECT_EQ(SendMessageW(host.tip, TTM_GETMAXTIPWIDTH, 0, 0), 300);
    EXPECT_EQ(SendMessageW(host.tip, TTM_SETMAXTIPWIDTH, 0, -5), 300);
    EXPECT_EQ(SendMessageW(host.tip, TTM_GETMAXTIPWIDTH, 0, 0), -1);
}

TEST(ToolTip, TheTipPopsWhenTheAutomaticPopDelayPasses) {
    TipHost host;
    host.Add(host.button, L"Soon gone");
    SendMessageW(host.tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 20);
    host.Relay(host.button);
    EXPECT_EQ(host.Shown(), L"Soon gone");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!host.Shown().empty() && std::chrono::steady_clock::now() < deadline) {
        MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        orvtest::WindowDriver::Pump();
    }
    EXPECT_EQ(host.Shown(), L"");
    ASSERT_FALSE(host.notes.empty());
    EXPECT_EQ(host.notes.back().first, TTN_POP);
}

}  // namespace
