// Test helper: a top-level parent that records the WM_NOTIFY codes its child controls send, in
// order, and answers chosen codes with a value of the test's (a refusal).
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "uithread.h"
#include "win/commctrl.h"
#include "win/winuser.h"

namespace wintest {

class NotifyParent {
public:
    NotifyParent() { m_hwnd = CreateHandlerWindow(&m_handler, nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, L"Notify"); }
    ~NotifyParent() {
        if (IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
    }
    NotifyParent(const NotifyParent&) = delete;
    NotifyParent& operator=(const NotifyParent&) = delete;

    HWND hwnd() const { return m_hwnd; }
    HWND Make(const wchar_t* cls, DWORD style, int id, int width = 200, int height = 160) {
        return CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, width, height, m_hwnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    std::vector<UINT> Take() {
        std::vector<UINT> out;
        out.swap(codes);
        return out;
    }

    std::vector<UINT> codes;
    std::map<UINT, LRESULT> answers;               // code -> what the parent answers
    std::function<void(const NMHDR*)> inspect;     // sees each notification

private:
    Handler m_handler = [this](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_NOTIFY) {
            auto* hdr = reinterpret_cast<const NMHDR*>(lp);
            codes.push_back(hdr->code);
            if (inspect) inspect(hdr);
            auto it = answers.find(hdr->code);
            return it == answers.end() ? 0 : it->second;
        }
        return DefWindowProcW(hw, msg, wp, lp);
    };
    HWND m_hwnd = nullptr;
};

}  // namespace wintest
