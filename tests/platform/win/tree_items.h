// Test helper: adds an item to a tree view control.
#pragma once

#include "win/commctrl.h"

namespace wintest {

// Inserts `text` under `parent` after `after` with `data`; answers the new item (null when refused).
inline HTREEITEM TreeAdd(HWND tree, const wchar_t* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST,
                         LPARAM data = 0) {
    TVINSERTSTRUCTW tvis{};
    tvis.hParent = parent;
    tvis.hInsertAfter = after;
    tvis.item.mask = TVIF_TEXT | TVIF_PARAM;
    tvis.item.pszText = const_cast<wchar_t*>(text);
    tvis.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&tvis)));
}

}  // namespace wintest
