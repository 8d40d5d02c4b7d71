// Internal to the framework's controls: an owner-drawn control's own object answering the
// drawing messages its parent hands back to it (CWnd reflection).
#pragma once

#include "win/winuser.h"

namespace orv::afx {

// WM_DRAWITEM goes to the control's DrawItem, WM_MEASUREITEM to its MeasureItem, both
// answered TRUE; false for any other message.
template <typename Control>
bool AnswerOwnerDraw(Control& control, UINT message, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_DRAWITEM) control.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    else if (message == WM_MEASUREITEM) control.MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    else return false;
    if (pResult) *pResult = TRUE;
    return true;
}

}  // namespace orv::afx
