// Helpers of the export tests: a click on a check list entry's text (WindowDriver::Pick
// clicks at the row's left edge, which on a check list is the entry's check box).
#pragma once

#include <string>

#include "afx/afxwin.h"
#include "support/window_driver.h"
#include "win/keystate.h"

namespace exporttest {

// Clicks the text of the entry `text` of a check list, as a person selects it without
// touching its check (with Ctrl held: adds it to the selection); false when there is no
// such entry.
inline bool ClickEntryText(HWND list, const std::wstring& text, bool withCtrl = false) {
    const int index = static_cast<int>(
        ::SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())));
    if (index < 0) return false;
    const int top = static_cast<int>(::SendMessageW(list, LB_GETTOPINDEX, 0, 0));
    if (index < top) ::SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
    const int height = static_cast<int>(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    const int row = index - static_cast<int>(::SendMessageW(list, LB_GETTOPINDEX, 0, 0));
    const LPARAM at = MAKELPARAM(height + 8, row * height + height / 2);
    if (withCtrl) orv::SetKeyStateForTest(VK_CONTROL, true);
    ::PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON | (withCtrl ? MK_CONTROL : 0), at);
    ::PostMessageW(list, WM_LBUTTONUP, withCtrl ? MK_CONTROL : 0, at);
    orvtest::WindowDriver::Pump();
    if (withCtrl) orv::SetKeyStateForTest(VK_CONTROL, false);
    return true;
}

}  // namespace exporttest
