// The dialogs the item control tests drive, made from templates: one owner-drawn list box with
// strings, extended selection and a vertical scroll bar that the check list takes over, or one
// drop-down list combo box that the combo box control takes over.
#pragma once

#include <gtest/gtest.h>

#include "afx/dialog.h"
#include "framework/controls/checklistboxctrl.h"
#include "framework/controls/comboboxctrl.h"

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

inline void MakeComboDialog(CDialog& dialog, CComboBoxCtrl& combo, int comboId, DWORD moreStyle = 0) {
    orv::afx::DialogTemplate form;
    form.id = 2;
    form.caption = L"Choice";
    form.style = WS_POPUP | WS_CAPTION;
    const DWORD style = static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST) | moreStyle;
    form.controls.push_back({L"ComboBox", comboId, L"", style, 0});
    ASSERT_TRUE(dialog.CreateIndirect(form, nullptr));
    ASSERT_TRUE(combo.SubclassControl(static_cast<UINT>(comboId), &dialog));
}

}  // namespace orvtest
