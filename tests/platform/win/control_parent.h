// Test helper: a top-level parent window that records the notifications its child controls
// send (WM_COMMAND id and code, in order), and makes child controls.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "uithread.h"
#include "win/winuser.h"

namespace wintest {

class ControlParent {
public:
    using Command = std::pair<int, WORD>;  // (control id, notification code)

    ControlParent() { m_hwnd = CreateHandlerWindow(&m_handler, nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, L"Parent"); }
    ~ControlParent() {
        if (IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
    }
    ControlParent(const ControlParent&) = delete;
    ControlParent& operator=(const ControlParent&) = delete;

    HWND hwnd() const { return m_hwnd; }
    HWND Make(const wchar_t* cls, DWORD style, int id, const wchar_t* text = L"", int width = 200, int height = 80) {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, width, height, m_hwnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    // The notification codes received so far (of every control), and forgets them.
    std::vector<WORD> TakeCodes() {
        std::vector<WORD> codes;
        for (auto& c : commands) codes.push_back(c.second);
        commands.clear();
        return codes;
    }

    std::vector<Command> commands;
    // Other messages the parent received, by id (WM_MEASUREITEM...).
    std::vector<UINT> others;

private:
    Handler m_handler = [this](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_COMMAND) commands.emplace_back(LOWORD(wp), HIWORD(wp));
        if (msg == WM_MEASUREITEM) {
            others.push_back(msg);
            reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = 20;
            return TRUE;
        }
        return DefWindowProcW(hw, msg, wp, lp);
    };
    HWND m_hwnd = nullptr;
};

inline std::wstring WindowText(HWND h) {
    int n = GetWindowTextLengthW(h);
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    GetWindowTextW(h, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

}  // namespace wintest
