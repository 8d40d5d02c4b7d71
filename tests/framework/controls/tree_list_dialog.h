// The dialog the tree tests drive: one static control taken over by a tree list, which then
// makes its header, tree and scroll bar.
#pragma once

#include <gtest/gtest.h>

#include "afx/dialog.h"
#include "framework/controls/treelistctrl.h"

namespace orvtest {

// The dialog is 320 x 260 pixels, the tree list `width` x `height` at (8, 8).
inline void MakeTreeListDialog(CDialog& dialog, CTreeListCtrl& list, int listId, int width = 300, int height = 200) {
    orv::afx::DialogTemplate form;
    form.id = 1;
    form.caption = L"Folders";
    form.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    form.controls.push_back({L"Static", listId, L"", WS_CHILD | WS_VISIBLE, 0});
    ASSERT_TRUE(dialog.CreateIndirect(form, nullptr));
    ASSERT_TRUE(list.SubclassDlgItem(static_cast<UINT>(listId), &dialog));
    dialog.MoveWindow(0, 0, 320, 260);
    list.MoveWindow(8, 8, width, height);
    list.CreateChildControls();
    ASSERT_NE(list.GetTree().GetSafeHwnd(), nullptr);
}

}  // namespace orvtest
