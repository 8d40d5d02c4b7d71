// CTreeCtrl and CTabCtrl over their controls: items, texts and data through the wrappers,
// rectangles, sorting with a callback, and image lists handed back as the objects set.
#include <gtest/gtest.h>

#include <string>

#include "afx/afxwin.h"

namespace {

class CTreeHost : public CWnd {
public:
    CTreeHost() { CreateEx(0, nullptr, L"tree host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr); }
};

int CALLBACK TreeWrapperByData(LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(a - b); }

TEST(TreeCtrlWrapper, ItemsTextsDataRectanglesAndSorting) {
    CTreeHost host;
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, RECT{0, 0, 200, 200}, &host, 204));
    HTREEITEM store = tree.InsertItem(L"Store");
    HTREEITEM later = tree.InsertItem(L"Later", 1, 2, store);
    HTREEITEM first = tree.InsertItem(TVIF_TEXT | TVIF_PARAM, L"Inbox", 0, 0, 0, 0, 1, store, TVI_FIRST);
    tree.SetItemData(later, 9);
    EXPECT_EQ(tree.GetItemData(later), 9u);
    EXPECT_EQ(tree.GetItemText(first), CString(L"Inbox"));
    EXPECT_TRUE(tree.SetItemText(first, std::wstring(600, L'x').c_str()));
    EXPECT_EQ(tree.GetItemText(first).GetLength(), 600);  // longer than the first buffer
    int image = -1, selected = -1;
    EXPECT_TRUE(tree.GetItemImage(later, image, selected));
    EXPECT_EQ(image, 1);
    EXPECT_EQ(selected, 2);
    EXPECT_TRUE(tree.ItemHasChildren(store));
    EXPECT_FALSE(tree.ItemHasChildren(later));
    EXPECT_EQ(tree.GetChildItem(store), first);
    EXPECT_EQ(tree.GetNextSiblingItem(first), later);
    EXPECT_EQ(tree.GetParentItem(later), store);
    EXPECT_EQ(tree.GetRootItem(), store);
    EXPECT_EQ(tree.GetCount(), 3u);

    EXPECT_TRUE(tree.SelectItem(later));
    EXPECT_EQ(tree.GetSelectedItem(), later);
    EXPECT_TRUE(tree.GetItemState(store, TVIS_EXPANDED));
    RECT label{};
    ASSERT_TRUE(tree.GetItemRect(later, &label, TRUE));
    EXPECT_EQ(label.top, 2 * orv::kTreeItemHeight);
    UINT flags = 0;
    EXPECT_EQ(tree.HitTest(POINT{label.left + 1, label.top + 1}, &flags), later);
    EXPECT_EQ(flags, static_cast<UINT>(TVHT_ONITEMLABEL));

    TVSORTCB sort{store, TreeWrapperByData, 0};
    EXPECT_TRUE(tree.SortChildrenCB(&sort));
    EXPECT_EQ(tree.GetChildItem(store), first);  // data 1 before 9
    tree.SetItemState(store, INDEXTOOVERLAYMASK(2), TVIS_OVERLAYMASK);
    EXPECT_EQ(tree.GetItemState(store, TVIS_OVERLAYMASK), INDEXTOOVERLAYMASK(2));

    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, 0, 4, 1));
    EXPECT_EQ(tree.SetImageList(&images, TVSIL_NORMAL), nullptr);
    EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL), &images);
    EXPECT_EQ(tree.SetImageList(nullptr, TVSIL_NORMAL), &images);

    EXPECT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_EQ(tree.GetItemText(later), CString());  // a handle that went reads as nothing
    EXPECT_EQ(tree.GetItemData(later), 0u);
}

TEST(TreeCtrlWrapper, TabControlItemsSelectionAndRows) {
    CTreeHost host;
    CTabCtrl tab;
    ASSERT_TRUE(tab.Create(WS_VISIBLE | TCS_MULTILINE, RECT{0, 0, 100, 100}, &host, 12320));
    EXPECT_EQ(tab.InsertItem(0, L"General"), 0);
    EXPECT_EQ(tab.InsertItem(1, L"Advanced", 0), 1);
    EXPECT_EQ(tab.GetItemCount(), 2);
    EXPECT_EQ(tab.SetCurSel(1), -1);
    EXPECT_EQ(tab.GetCurSel(), 1);
    EXPECT_EQ(tab.GetRowCount(), 2);  // 7 and 8 characters do not share 100 pixels
    RECT r{};
    EXPECT_TRUE(tab.GetItemRect(1, &r));
    EXPECT_EQ(r.top, orv::kTabHeight);
    wchar_t text[16] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 16;
    EXPECT_TRUE(tab.GetItem(1, &item));
    EXPECT_EQ(std::wstring(text), L"Advanced");
    EXPECT_TRUE(tab.DeleteItem(0));
    EXPECT_EQ(tab.GetCurSel(), 0);
    EXPECT_FALSE(tab.DeleteItem(4));
}

}  // namespace
