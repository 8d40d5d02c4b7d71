// The dialog the item control tests drive: one owner-drawn list box with strings, extended
// selection and a vertical scroll bar, made from a template; the check list takes it over.
#pragma once

#include <gtest/gtest.h>

#include "afx/dialog.h"
#include "framework/controls/checklistboxctrl.h"

namespace orvtest {

inline void MakeItemListDialog(CDialog& dialog, CCheckListBoxCtrl& list, int listId) {
    orv::afx::DialogTemplate rows;
    rows.id = 1;
    rows.caption = L"Rows";
    rows.style = WS_POPUP | WS_CAPTION;
    rows.controls.push_back({L"ListBox", listId, L"",
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
                                 LBS_HASSTRINGS | LBS_EXTENDEDSEL,
                             0});
    ASSERT_TRUE(dialog.CreateIndirect(rows, nullptr));
    ASSERT_TRUE(list.SubclassControl(static_cast<UINT>(listId), &dialog));
    list.MoveWindow(0, 0, 200, 200);
}

}  // namespace orvtest
