// A check of a dialog's layout, for tests of dialogs with designed places: the client area
// has the template's size (when the template is given), every control lies in it, no two
// controls overlap (a group box or a tab control may hold others; controls shown in turn
// share one place) and every text fits its control in the text metrics of
// win/textmetrics.h (check boxes and radio buttons on one line after their mark, push
// buttons on one line, static texts wrapped into their height). A combo box counts with its
// field (14 dialog units): its window holds the open list. Each fault is a test failure
// naming the control.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "base/textconv.h"
#include "win/gdi.h"
#include "win/textmetrics.h"

namespace orvtest {

namespace layoutcheck {

// A child's rectangle in its parent's client area; a top-level window's on the screen.
inline RECT WindowRectOf(HWND h) {
    RECT r{};
    ::GetWindowRect(h, &r);
    if (::GetWindowLongW(h, GWL_STYLE) & WS_CHILD)
        ::MapWindowPoints(nullptr, ::GetParent(h), reinterpret_cast<LPPOINT>(&r), 2);
    return r;
}

inline bool IsClass(HWND h, const wchar_t* name) {
    wchar_t cls[64] = {};
    ::GetClassNameW(h, cls, 64);
    return CString(cls).CompareNoCase(name) == 0;
}

// The rectangle a control shows: a combo box's window holds its open list's height, its
// field is 14 dialog units high.
inline RECT ShownRect(HWND c) {
    RECT r = WindowRectOf(c);
    if (IsClass(c, L"ComboBox")) r.bottom = std::min<LONG>(r.bottom, r.top + 14 * orv::kTextCharHeight / 8);
    return r;
}

// Group boxes and tab controls hold other controls.
inline bool IsContainer(HWND c) {
    if (IsClass(c, L"SysTabControl32")) return true;
    return IsClass(c, L"Button") && (::GetWindowLongPtrW(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

inline bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

inline bool Overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

inline bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::wstring TextOf(HWND h) {
    wchar_t text[512] = {};
    ::GetWindowTextW(h, text, 512);
    return text;
}

// The text that does not fit its control: check boxes and radio buttons on one line after
// their mark, push buttons on one line, static texts wrapped into their height.
inline std::string CutText(HWND c, HDC dc) {
    std::wstring text = TextOf(c);
    if (text.empty()) return {};
    RECT r = WindowRectOf(c);
    const LONG width = r.right - r.left, height = r.bottom - r.top;
    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(c, GWL_STYLE));
    RECT need{0, 0, width, 0};
    if (IsClass(c, L"Button")) {
        const DWORD type = style & BS_TYPEMASK;
        if (type == BS_GROUPBOX) return {};
        ::DrawTextW(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_SINGLELINE);
        const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
        const LONG room = push ? width - 6 : width - 17;
        if (need.right > room) return "text wider than its button";
        return {};
    }
    if (IsClass(c, L"Static") && (style & 0x1F) <= SS_RIGHT) {
        ::DrawTextW(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK);
        if (need.bottom > height) return "text taller than its static";
    }
    return {};
}

inline std::string Name(HWND c) {
    return std::to_string(::GetDlgCtrlID(c)) + " \"" + orv::WideToUtf8(TextOf(c)) + "\"";
}

}  // namespace layoutcheck

// `t`: the template the dialog was made from, whose size the client area has; null for a
// dialog that has been resized since.
inline void ExpectTidyDialogLayout(HWND dialog, const orv::afx::DialogTemplate* t) {
    using namespace layoutcheck;
    RECT client{};
    ::GetClientRect(dialog, &client);
    if (t) {
        EXPECT_EQ(client.right, t->place.cx * orv::kTextCharWidth / 4);
        EXPECT_EQ(client.bottom, t->place.cy * orv::kTextCharHeight / 8);
    }
    std::vector<HWND> controls;
    for (HWND c = ::GetWindow(dialog, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) controls.push_back(c);
    HDC dc = ::GetDC(dialog);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        HWND c = controls[i];
        const RECT r = ShownRect(c);
        EXPECT_TRUE(Inside(r, client)) << Name(c) << " at " << r.left << "," << r.top << "," << r.right << ","
                                       << r.bottom;
        const std::string cut = CutText(c, dc);
        EXPECT_TRUE(cut.empty()) << Name(c) << ": " << cut;
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            HWND o = controls[j];
            const RECT s = ShownRect(o);
            if (!Overlap(r, s) || SameRect(r, s)) continue;
            if ((IsContainer(c) && Inside(s, r)) || (IsContainer(o) && Inside(r, s))) continue;
            ADD_FAILURE() << Name(c) << " overlaps " << Name(o);
        }
    }
    ::ReleaseDC(dialog, dc);
}

}  // namespace orvtest
