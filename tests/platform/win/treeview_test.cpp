// The tree view: where items go, opening and closing branches, the caret, deleting, hit tests,
// sorting, and what the parent hears of each, in order.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "notify_parent.h"
#include "tree_items.h"
#include "win/commctrl.h"

namespace {

using orv::kTreeIndent;
using orv::kTreeItemHeight;
using orv::kTreeLabelPad;
using wintest::NotifyParent;
using wintest::TreeAdd;

HTREEITEM TreeNext(HWND tree, UINT how, HTREEITEM item = nullptr) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

std::wstring TreeText(HWND tree, HTREEITEM item) {
    wchar_t buffer[64] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = buffer;
    tv.cchTextMax = 64;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    return buffer;
}

// The texts of the children of `parent`, in order.
std::wstring TreeChildren(HWND tree, HTREEITEM parent = TVI_ROOT) {
    std::wstring out;
    for (HTREEITEM h = TreeNext(tree, TVGN_CHILD, parent); h; h = TreeNext(tree, TVGN_NEXT, h))
        out += (out.empty() ? L"" : L",") + TreeText(tree, h);
    return out;
}

UINT TreeState(HWND tree, HTREEITEM item, UINT mask = 0xFFFF) {
    return static_cast<UINT>(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask));
}

LRESULT TreeSend(HWND tree, UINT msg, WPARAM wParam, HTREEITEM item) {
    return SendMessageW(tree, msg, wParam, reinterpret_cast<LPARAM>(item));
}

TEST(TreeView, InsertPlacesItemsFirstLastSortedOrAfterASibling) {
    NotifyParent parent;
    HWND tree = parent.Make(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_LINESATROOT, 204);
    HTREEITEM m = TreeAdd(tree, L"m");
    TreeAdd(tree, L"x");
    TreeAdd(tree, L"a", TVI_ROOT, TVI_FIRST);
    TreeAdd(tree, L"N", TVI_ROOT, TVI_SORT);  // before the first that compares greater, ignoring case
    TreeAdd(tree, L"after-m", nullptr, m);
    EXPECT_EQ(TreeChildren(tree), L"a,m,after-m,N,x");
    HTREEITEM child = TreeAdd(tree, L"child", m);
    EXPECT_EQ(TreeNext(tree, TVGN_PARENT, child), m);
    EXPECT_EQ(TreeNext(tree, TVGN_PARENT, m), nullptr);
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 6);
    // A sibling that is not a child of the parent, or a parent that is not an item: no item.
    EXPECT_EQ(TreeAdd(tree, L"bad", m, TreeNext(tree, TVGN_ROOT)), nullptr);
    EXPECT_EQ(TreeAdd(tree, L"bad", reinterpret_cast<HTREEITEM>(0x7777)), nullptr);
    EXPECT_EQ(SendMessageW(tree, TVM_INSERTITEMW, 0, 0), 0);
    EXPECT_TRUE(parent.Take().empty());  // inserting sends nothing
}

TEST(TreeView, ExpandingAsksTheParentWhichMayRefuseAndLeaveTheBranchClosed) {
    NotifyParent parent;
    HWND tree = parent.Make(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_LINESATROOT, 204);
    HTREEITEM folder = TreeAdd(tree, L"folder");
    HTREEITEM child = TreeAdd(tree, L"child", folder);
    HTREEITEM leaf = TreeAdd(tree, L"leaf");
    std::vector<UINT> actions;
    parent.inspect = [&](const NMHDR* h) {
        if (h->code == TVN_ITEMEXPANDINGW || h->code == TVN_ITEMEXPANDEDW)
            actions.push_back(reinterpret_cast<const NMTREEVIEWW*>(h)->action);
    };
    struct Case {
        const char* what;
        HTREEITEM item;
        UINT code;
        LRESULT refuse;
        LRESULT answer;
        bool openAfter;
        std::vector<UINT> notes;
    };
    const std::vector<Case> cases = {
        {"refused", folder, TVE_EXPAND, 1, FALSE, false, {TVN_ITEMEXPANDINGW}},
        {"accepted", folder, TVE_EXPAND, 0, TRUE, true, {TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}},
        {"already open", folder, TVE_EXPAND, 0, TRUE, true, {}},
        {"closed once opened: no more questions", folder, TVE_COLLAPSE, 1, TRUE, false, {}},
        {"toggled", folder, TVE_TOGGLE, 1, TRUE, true, {}},
        {"no children, no button", leaf, TVE_EXPAND, 0, FALSE, false, {}},
        {"invalid handle", reinterpret_cast<HTREEITEM>(0x4242), TVE_EXPAND, 0, FALSE, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        parent.answers[TVN_ITEMEXPANDINGW] = c.refuse;
        EXPECT_EQ(TreeSend(tree, TVM_EXPAND, c.code, c.item), c.answer);
        EXPECT_EQ(parent.Take(), c.notes);
        if (c.item != reinterpret_cast<HTREEITEM>(0x4242)) {
            EXPECT_EQ((TreeState(tree, c.item) & TVIS_EXPANDED) != 0, c.openAfter);
        }
    }
    EXPECT_EQ(actions, (std::vector<UINT>{TVE_EXPAND, TVE_EXPAND, TVE_EXPAND}));
    EXPECT_EQ(TreeNext(tree, TVGN_NEXTVISIBLE, folder), child);

    // A person's click on the button always asks, also once the branch was opened.
    parent.answers[TVN_ITEMEXPANDINGW] = 1;
    RECT row{};
    std::memcpy(&row, &folder, sizeof(folder));
    ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&row)));
    SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kTreeIndent / 2, row.top + 2));
    EXPECT_EQ(parent.Take(), std::vector<UINT>{TVN_ITEMEXPANDINGW});
    EXPECT_TRUE(TreeState(tree, folder) & TVIS_EXPANDED);

    // An item that says it has children shows a button, so the parent can fill it when asked.
    HTREEITEM lazy = TreeAdd(tree, L"lazy");
    TVITEMW tv{};
    tv.mask = TVIF_CHILDREN;
    tv.hItem = lazy;
    tv.cChildren = 1;
    SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    parent.answers.clear();
    EXPECT_TRUE(TreeSend(tree, TVM_EXPAND, TVE_EXPAND, lazy));
    EXPECT_EQ(parent.Take(), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
}

TEST(TreeView, SelectingAsksTheParentOpensTheBranchAndFollowsClosingAndDeleting) {
    NotifyParent parent;
    HWND tree = parent.Make(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_LINESATROOT, 204);
    HTREEITEM store = TreeAdd(tree, L"store");
    HTREEITEM inbox = TreeAdd(tree, L"inbox", store, TVI_LAST, 11);
    HTREEITEM sent = TreeAdd(tree, L"sent", store, TVI_LAST, 12);
    std::vector<std::pair<LPARAM, LPARAM>> moves;  // (old data, new data) of each SELCHANGED
    parent.inspect = [&](const NMHDR* h) {
        if (h->code == TVN_SELCHANGEDW) {
            auto* nm = reinterpret_cast<const NMTREEVIEWW*>(h);
            moves.emplace_back(nm->itemOld.lParam, nm->itemNew.lParam);
        }
    };

    parent.answers[TVN_SELCHANGINGW] = 1;
    EXPECT_FALSE(TreeSend(tree, TVM_SELECTITEM, TVGN_CARET, inbox));
    EXPECT_EQ(TreeNext(tree, TVGN_CARET), nullptr);
    EXPECT_FALSE(TreeState(tree, store) & TVIS_EXPANDED);
    parent.answers.clear();
    EXPECT_TRUE(TreeSend(tree, TVM_SELECTITEM, TVGN_CARET, inbox));
    EXPECT_EQ(TreeNext(tree, TVGN_CARET), inbox);
    EXPECT_TRUE(TreeState(tree, inbox) & TVIS_SELECTED);
    EXPECT_TRUE(TreeState(tree, store) & TVIS_EXPANDED);  // the caret's branch opened
    EXPECT_TRUE(TreeSend(tree, TVM_SELECTITEM, TVGN_CARET, inbox));  // again: nothing sent
    EXPECT_TRUE(TreeSend(tree, TVM_SELECTITEM, TVGN_CARET, sent));
    EXPECT_FALSE(TreeState(tree, inbox) & TVIS_SELECTED);
    EXPECT_EQ(parent.Take(), (std::vector<UINT>{TVN_SELCHANGINGW, TVN_SELCHANGINGW, TVN_SELCHANGEDW,
                                                TVN_SELCHANGINGW, TVN_SELCHANGEDW}));

    // Deleting the caret's item: the caret moves to the sibling before it (none after).
    std::vector<LPARAM> deleted;
    parent.inspect = [&](const NMHDR* h) {
        auto* nm = reinterpret_cast<const NMTREEVIEWW*>(h);
        if (h->code == TVN_DELETEITEMW) deleted.push_back(nm->itemOld.lParam);
        if (h->code == TVN_SELCHANGEDW) moves.emplace_back(nm->itemOld.lParam, nm->itemNew.lParam);
    };
    moves.clear();
    EXPECT_TRUE(TreeSend(tree, TVM_DELETEITEM, 0, sent));
    EXPECT_EQ(TreeNext(tree, TVGN_CARET), inbox);
    EXPECT_EQ(deleted, std::vector<LPARAM>{12});
    EXPECT_EQ(moves, (std::vector<std::pair<LPARAM, LPARAM>>{{0, 11}}));
    EXPECT_FALSE(TreeSend(tree, TVM_DELETEITEM, 0, sent));  // gone: an invalid handle now
    EXPECT_FALSE(TreeSend(tree, TVM_SELECTITEM, TVGN_CARET, sent));

    // Closing the branch that holds the caret moves the caret to the closed item.
    moves.clear();
    EXPECT_TRUE(TreeSend(tree, TVM_EXPAND, TVE_COLLAPSE, store));
    EXPECT_EQ(TreeNext(tree, TVGN_CARET), store);
    EXPECT_EQ(moves, (std::vector<std::pair<LPARAM, LPARAM>>{{11, 0}}));

    // Deleting a branch announces the children first; deleting everything leaves no caret.
    TreeAdd(tree, L"drafts", store, TVI_LAST, 13);
    deleted.clear();
    parent.Take();
    EXPECT_TRUE(TreeSend(tree, TVM_DELETEITEM, 0, TVI_ROOT));
    EXPECT_EQ(deleted, (std::vector<LPARAM>{13, 11, 0}));
    EXPECT_EQ(parent.Take(), (std::vector<UINT>{TVN_DELETEITEMW, TVN_DELETEITEMW, TVN_DELETEITEMW}));
    EXPECT_EQ(TreeNext(tree, TVGN_CARET), nullptr);
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
}

TEST(TreeView, HitTestAndRectanglesFollowTheRowsAndTheirParts) {
    NotifyParent parent;
    HWND tree = parent.Make(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_LINESATROOT, 204, 200, 3 * kTreeItemHeight);
    HTREEITEM top = TreeAdd(tree, L"top");
    HTREEITEM child = TreeAdd(tree, L"abc", top);
    TreeSend(tree, TVM_EXPAND, TVE_EXPAND, top);
    EXPECT_EQ(SendMessageW(tree, TVM_GETVISIBLECOUNT, 0, 0), 3);
    RECT label{};
    std::memcpy(&label, &child, sizeof(child));
    ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label)));
    // Level 1 with lines at root: the label starts two indents in; "abc" is 3 characters.
    EXPECT_EQ(label.left, 2 * kTreeIndent);
    EXPECT_EQ(label.top, kTreeItemHeight);
    EXPECT_EQ(label.right, 2 * kTreeIndent + 3 * orv::kTextCharWidth + 2 * kTreeLabelPad);
    struct Case {
        int x, y;
        UINT flags;
        HTREEITEM item;
    };
    const int y1 = kTreeItemHeight + 2;
    const std::vector<Case> cases = {
        {2, 2, TVHT_ONITEMBUTTON, top},
        {kTreeIndent + 2, 2, TVHT_ONITEMLABEL, top},
        {2, y1, TVHT_ONITEMINDENT, child},
        {kTreeIndent + 2, y1, TVHT_ONITEMINDENT, child},  // a leaf has no button
        {static_cast<int>(label.left) + 1, y1, TVHT_ONITEMLABEL, child},
        {static_cast<int>(label.right) + 5, y1, TVHT_ONITEMRIGHT, child},
        {5, 2 * kTreeItemHeight + 2, TVHT_NOWHERE, nullptr},
        {5, -1, TVHT_ABOVE, nullptr},
        {-1, 5, TVHT_TOLEFT, nullptr},
        {5, 3 * kTreeItemHeight, TVHT_BELOW, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        TVHITTESTINFO info{{c.x, c.y}, 0, nullptr};
        EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info))),
                  c.item);
        EXPECT_EQ(info.flags, c.flags);
    }
    // An item inside a closed branch has no rectangle; neither has a stale handle.
    TreeSend(tree, TVM_EXPAND, TVE_COLLAPSE, top);
    std::memcpy(&label, &child, sizeof(child));
    EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label)));
    HTREEITEM stale = reinterpret_cast<HTREEITEM>(0x5150);
    std::memcpy(&label, &stale, sizeof(stale));
    EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label)));
    EXPECT_EQ(TreeNext(tree, TVGN_NEXTVISIBLE, child), nullptr);
    EXPECT_EQ(TreeNext(tree, TVGN_NEXT, stale), nullptr);
}

TEST(TreeView, PersonsClickSendsClickBeforeTheSelectionMoves) {
    NotifyParent parent;
    HWND tree = parent.Make(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_LINESATROOT, 204);
    TreeAdd(tree, L"first");
    HTREEITEM second = TreeAdd(tree, L"second");
    HTREEITEM caretAtClick = reinterpret_cast<HTREEITEM>(1);
    parent.inspect = [&](const NMHDR* h) {
        if (h->code == NM_CLICK) caretAtClick = TreeNext(tree, TVGN_CARET);
    };
    LPARAM at = MAKELPARAM(kTreeIndent + 4, kTreeItemHeight + 2);
    SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(tree, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(parent.Take(), (std::vector<UINT>{NM_SETFOCUS, NM_CLICK, TVN_SELCHANGINGW, TVN_SELCHANGEDW}));
    EXPECT_EQ(caretAtClick, nullptr);
    EXPECT_EQ(TreeNext(tree, TVGN_CARET), second);
    SendMessageW(tree, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(parent.Take(), (std::vector<UINT>{TVN_KEYDOWN, TVN_SELCHANGINGW, TVN_SELCHANGEDW}));
    EXPECT_EQ(TreeText(tree, TreeNext(tree, TVGN_CARET)), L"first");
}

int CALLBACK TreeByDataDescending(LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(b - a); }
int CALLBACK TreeCompareThatThrows(LPARAM a, LPARAM, LPARAM) {
    if (a == 2) throw std::runtime_error("cannot compare");
    return 0;
}

TEST(TreeView, SortingOrdersByCallbackOrTextAndAThrowingCallbackChangesNothing) {
    NotifyParent parent;
    HWND tree = parent.Make(WC_TREEVIEWW, TVS_HASBUTTONS, 204);
    HTREEITEM b = TreeAdd(tree, L"b", TVI_ROOT, TVI_LAST, 1);
    TreeAdd(tree, L"C", TVI_ROOT, TVI_LAST, 3);
    TreeAdd(tree, L"a", TVI_ROOT, TVI_LAST, 2);
    TreeAdd(tree, L"z", b, TVI_LAST, 5);
    TreeAdd(tree, L"y", b, TVI_LAST, 6);
    TVSORTCB sort{TVI_ROOT, TreeByDataDescending, 0};
    EXPECT_TRUE(SendMessageW(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort)));
    EXPECT_EQ(TreeChildren(tree), L"C,a,b");
    EXPECT_EQ(TreeChildren(tree, b), L"z,y");  // not recursive
    EXPECT_TRUE(TreeSend(tree, TVM_SORTCHILDREN, TRUE, nullptr));
    EXPECT_EQ(TreeChildren(tree), L"a,b,C");
    EXPECT_EQ(TreeChildren(tree, b), L"y,z");
    TVSORTCB throwing{TVI_ROOT, TreeCompareThatThrows, 0};
    EXPECT_FALSE(SendMessageW(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&throwing)));
    EXPECT_EQ(TreeChildren(tree), L"a,b,C");
    TVSORTCB badParent{reinterpret_cast<HTREEITEM>(0x999), TreeByDataDescending, 0};
    EXPECT_FALSE(SendMessageW(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&badParent)));
    EXPECT_FALSE(SendMessageW(tree, TVM_SORTCHILDRENCB, 0, 0));
}

TEST(TreeView, ItemFieldsRoundTripAndInvalidHandlesAnswerFalse) {
    NotifyParent parent;
    HWND tree = parent.Make(WC_TREEVIEWW, TVS_HASBUTTONS, 204);
    HTREEITEM item = TreeAdd(tree, L"folder", TVI_ROOT, TVI_LAST, 77);
    TVITEMW set{};
    set.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_TEXT;
    set.hItem = item;
    set.iImage = 3;
    set.iSelectedImage = 4;
    set.state = INDEXTOOVERLAYMASK(2);
    set.stateMask = TVIS_OVERLAYMASK;
    set.pszText = const_cast<wchar_t*>(L"renamed");
    EXPECT_TRUE(SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&set)));
    wchar_t small[4] = {};
    TVITEMW get{};
    get.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_TEXT | TVIF_PARAM;
    get.hItem = item;
    get.stateMask = 0xFFFF;
    get.pszText = small;
    get.cchTextMax = 4;
    EXPECT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(std::wstring(small), L"ren");  // cut to the buffer
    EXPECT_EQ(get.iImage, 3);
    EXPECT_EQ(get.iSelectedImage, 4);
    EXPECT_EQ(get.state & TVIS_OVERLAYMASK, INDEXTOOVERLAYMASK(2));
    EXPECT_EQ(get.lParam, 77);
    // Clearing the overlay as the folder page does.
    set.mask = TVIF_STATE;
    set.state = 0;
    EXPECT_TRUE(SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&set)));
    EXPECT_EQ(TreeState(tree, item, TVIS_OVERLAYMASK), 0u);

    HTREEITEM bad = reinterpret_cast<HTREEITEM>(0xDEAD0);
    get.hItem = bad;
    set.hItem = bad;
    EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
    EXPECT_FALSE(SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&set)));
    EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMW, 0, 0));
    EXPECT_EQ(TreeState(tree, bad), 0u);
    EXPECT_FALSE(TreeSend(tree, TVM_ENSUREVISIBLE, 0, bad));
    EXPECT_FALSE(TreeSend(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, bad));
    EXPECT_EQ(TreeNext(tree, TVGN_CHILD, bad), nullptr);
    EXPECT_TRUE(parent.Take().empty());
}

}  // namespace
