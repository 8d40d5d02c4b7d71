// Tree view (WC_TREEVIEW, "SysTreeView32", built in). Headless: the items, their tree, texts,
// data, images and states, the caret (selected) item and the first visible row are kept;
// nothing is drawn. Geometry follows one model: rows of kTreeItemHeight pixels from the
// first visible row down; an item of level L (top-level items 0) starts its button at
// (L + r - 1) * kTreeIndent and its state image at (L + r) * kTreeIndent, r being 1 with
// TVS_LINESATROOT and 0 without; then come the state image (kTreeImageWidth, when a state
// image list is set and the item has a state image), the image (kTreeImageWidth, when a
// normal image list is set) and the label (the text's extent plus 2 * kTreeLabelPad).
//
// Contract (answers for a handle that is not an item of this tree: FALSE, 0 or NULL):
// - TVM_INSERTITEMW (TVINSERTSTRUCTW): hParent (NULL or TVI_ROOT: top level), hInsertAfter
//   TVI_FIRST, TVI_LAST, TVI_SORT (before the first sibling whose text compares greater,
//   ignoring case) or a sibling (an item that is not a child of hParent: NULL). Answers the
//   new item's handle; handles are never reused.
// - TVM_DELETEITEM (lParam the item; NULL or TVI_ROOT: every item): children go first, each
//   item sends TVN_DELETEITEMW (itemOld: hItem, lParam) before it goes. When the caret goes
//   with a branch, the caret moves to the next sibling, else the previous, else the parent
//   (TVN_SELCHANGEDW, itemOld.hItem NULL: the old item no longer exists); deleting every item
//   leaves no caret and sends no selection notification.
// - TVM_GETITEMW / TVM_SETITEMW (TVITEMW, hItem): TVIF_TEXT, TVIF_IMAGE, TVIF_SELECTEDIMAGE,
//   TVIF_PARAM, TVIF_STATE (the bits of stateMask; TVIS_OVERLAYMASK and TVIS_STATEIMAGEMASK
//   hold the overlay and the state image), TVIF_CHILDREN (1: the item shows a button also
//   without children, so that a parent can fill it on TVN_ITEMEXPANDING; 0: as its children
//   say). Setting states sends nothing. TVM_GETITEMSTATE answers state & lParam.
// - TVM_GETNEXTITEM (wParam TVGN_*, lParam the item): ROOT, NEXT, PREVIOUS, PARENT (NULL for
//   a top-level item), CHILD (NULL or TVI_ROOT: the first top-level item), FIRSTVISIBLE,
//   NEXTVISIBLE / PREVIOUSVISIBLE (NULL when the item itself is hidden in a closed branch),
//   LASTVISIBLE, CARET, DROPHILITE. TVM_GETCOUNT counts every item; TVM_GETVISIBLECOUNT
//   answers the number of whole rows the client area holds.
// - TVM_EXPAND (wParam TVE_EXPAND / TVE_COLLAPSE / TVE_TOGGLE, | TVE_COLLAPSERESET removes the
//   children): an item without a button answers FALSE. Until the item has TVIS_EXPANDEDONCE,
//   the parent gets TVN_ITEMEXPANDINGW (action TVE_EXPAND or TVE_COLLAPSE, itemNew the item);
//   a non-zero answer refuses: the branch keeps its state and the answer is FALSE; otherwise
//   the state changes, TVN_ITEMEXPANDEDW follows and a first expansion sets
//   TVIS_EXPANDEDONCE. A person's expansions (a click on the button, a double click, the
//   arrow keys, + and -) always notify. Collapsing a branch that holds the caret moves the
//   caret to the collapsed item (with the selection notifications).
// - TVM_SELECTITEM (wParam TVGN_CARET, TVGN_FIRSTVISIBLE or TVGN_DROPHILITE; lParam the item or
//   NULL for none): a new caret sends TVN_SELCHANGINGW (action TVC_UNKNOWN, itemOld, itemNew);
//   a non-zero answer refuses (FALSE); else the caret moves (TVIS_SELECTED follows it), its
//   closed ancestors open and it scrolls into view, then TVN_SELCHANGEDW. Selecting the caret
//   again answers TRUE and sends nothing.
// - TVM_GETITEMRECT (wParam TRUE: the label only; FALSE: the whole row; lParam a RECT whose
//   first bytes hold the item): FALSE for an item in a closed branch. TVM_HITTEST
//   (TVHITTESTINFO): flags TVHT_ABOVE / BELOW / TOLEFT / TORIGHT outside the client area,
//   NOWHERE below the last row, else ONITEMINDENT, ONITEMBUTTON, ONITEMSTATEICON, ONITEMICON,
//   ONITEMLABEL or ONITEMRIGHT; answers the item or NULL.
// - TVM_SORTCHILDREN (wParam recurse, lParam the parent; NULL or TVI_ROOT: the top level) sorts
//   by text ignoring case; TVM_SORTCHILDRENCB (lParam TVSORTCB) by the callback (negative:
//   first before second), keeping equal items in order. A callback that throws leaves the
//   children as they were and the answer is FALSE.
// - TVM_SETIMAGELIST (wParam TVSIL_NORMAL / TVSIL_STATE) answers the old list;
//   TVM_GETIMAGELIST. TVM_ENSUREVISIBLE opens closed ancestors and scrolls the item into view.
//   TVM_GETITEMHEIGHT, TVM_GETINDENT / TVM_SETINDENT, TVM_SETTEXTCOLOR / TVM_SETBKCOLOR (answer
//   the old colour, -1 the default) and their getters.
// - The user: a button-down on a button toggles the branch; on a row it takes the focus, and
//   the button-up sends NM_CLICK, then selects the item when the press was on its state
//   image, image or label (action TVC_BYMOUSE). A double click sends NM_DBLCLK and, unless
//   the parent answers non-zero, toggles the item's branch. A right button-down sends
//   NM_RCLICK. Keys send TVN_KEYDOWN first; Up / Down / Home / End / Page Up / Page Down move
//   the caret through the visible rows (TVC_BYKEYBOARD), Left closes the branch or goes to
//   the parent, Right opens it or goes to the first child, + / - open / close; Enter sends
//   NM_RETURN. WM_GETDLGCODE answers DLGC_WANTARROWS|DLGC_WANTCHARS.
// Notifications carry the W codes; both forms of each code are defined.
#pragma once

#include "base/wintypes.h"
#include "win/message.h"
#include "win/window.h"
// The notification codes, colours and image-mask macros shared by the common controls.
#include "win/listview.h"

#define WC_TREEVIEWW L"SysTreeView32"
#define WC_TREEVIEW WC_TREEVIEWW

struct _TREEITEM;
typedef _TREEITEM* HTREEITEM;
struct HIMAGELIST__;
typedef HIMAGELIST__* HIMAGELIST;


#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_EDITLABELS 0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020
#define TVS_RTLREADING 0x0040
#define TVS_NOTOOLTIPS 0x0080
#define TVS_CHECKBOXES 0x0100
#define TVS_TRACKSELECT 0x0200
#define TVS_SINGLEEXPAND 0x0400
#define TVS_INFOTIP 0x0800
#define TVS_FULLROWSELECT 0x1000
#define TVS_NOSCROLL 0x2000
#define TVS_NONEVENHEIGHT 0x4000
#define TVS_NOHSCROLL 0x8000

#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040

#define TVIS_SELECTED 0x0002
#define TVIS_CUT 0x0004
#define TVIS_DROPHILITED 0x0008
#define TVIS_BOLD 0x0010
#define TVIS_EXPANDED 0x0020
#define TVIS_EXPANDEDONCE 0x0040
#define TVIS_EXPANDPARTIAL 0x0080
#define TVIS_OVERLAYMASK 0x0F00
#define TVIS_STATEIMAGEMASK 0xF000
#define TVIS_USERMASK 0xF000

#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFD)))

#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
#define TVE_TOGGLE 0x0003
#define TVE_EXPANDPARTIAL 0x4000
#define TVE_COLLAPSERESET 0x8000

#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
#define TVGN_DROPHILITE 0x0008
#define TVGN_CARET 0x0009
#define TVGN_LASTVISIBLE 0x000A
#define TVSI_NOSINGLEEXPAND 0x8000

#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002

#define TVHT_NOWHERE 0x0001
#define TVHT_ONITEMICON 0x0002
#define TVHT_ONITEMLABEL 0x0004
#define TVHT_ONITEMINDENT 0x0008
#define TVHT_ONITEMBUTTON 0x0010
#define TVHT_ONITEMRIGHT 0x0020
#define TVHT_ONITEMSTATEICON 0x0040
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
#define TVHT_ABOVE 0x0100
#define TVHT_BELOW 0x0200
#define TVHT_TORIGHT 0x0400
#define TVHT_TOLEFT 0x0800

#define TVSIL_NORMAL 0
#define TVSIL_STATE 2

#define TV_FIRST 0x1100
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_SORTCHILDREN (TV_FIRST + 19)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_SORTCHILDRENCB (TV_FIRST + 21)
#define TVM_SETITEMHEIGHT (TV_FIRST + 27)
#define TVM_GETITEMHEIGHT (TV_FIRST + 28)
#define TVM_SETBKCOLOR (TV_FIRST + 29)
#define TVM_SETTEXTCOLOR (TV_FIRST + 30)
#define TVM_GETBKCOLOR (TV_FIRST + 31)
#define TVM_GETTEXTCOLOR (TV_FIRST + 32)
#define TVM_GETITEMSTATE (TV_FIRST + 39)
#define TVM_INSERTITEMW (TV_FIRST + 50)
#define TVM_GETITEMW (TV_FIRST + 62)
#define TVM_SETITEMW (TV_FIRST + 63)
#define TVM_INSERTITEM TVM_INSERTITEMW
#define TVM_GETITEM TVM_GETITEMW
#define TVM_SETITEM TVM_SETITEMW

#define TVN_FIRST (0U - 400U)
#define TVN_SELCHANGINGA (TVN_FIRST - 1)
#define TVN_SELCHANGEDA (TVN_FIRST - 2)
#define TVN_ITEMEXPANDINGA (TVN_FIRST - 5)
#define TVN_ITEMEXPANDEDA (TVN_FIRST - 6)
#define TVN_DELETEITEMA (TVN_FIRST - 9)
#define TVN_KEYDOWN (TVN_FIRST - 12)
#define TVN_SELCHANGINGW (TVN_FIRST - 50)
#define TVN_SELCHANGEDW (TVN_FIRST - 51)
#define TVN_ITEMEXPANDINGW (TVN_FIRST - 54)
#define TVN_ITEMEXPANDEDW (TVN_FIRST - 55)
#define TVN_DELETEITEMW (TVN_FIRST - 58)
#define TVN_SELCHANGING TVN_SELCHANGINGW
#define TVN_SELCHANGED TVN_SELCHANGEDW
#define TVN_ITEMEXPANDING TVN_ITEMEXPANDINGW
#define TVN_ITEMEXPANDED TVN_ITEMEXPANDEDW
#define TVN_DELETEITEM TVN_DELETEITEMW

struct TVITEMW {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
};
typedef TVITEMW* LPTVITEMW;
typedef TVITEMW TVITEM;
typedef TVITEMW* LPTVITEM;

struct TVINSERTSTRUCTW {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEMW item;
};
typedef TVINSERTSTRUCTW* LPTVINSERTSTRUCTW;
typedef TVINSERTSTRUCTW TVINSERTSTRUCT;
typedef TVINSERTSTRUCTW* LPTVINSERTSTRUCT;

struct NMTREEVIEWW {
    NMHDR hdr;
    UINT action;
    TVITEMW itemOld;
    TVITEMW itemNew;
    POINT ptDrag;
};
typedef NMTREEVIEWW* LPNMTREEVIEWW;
typedef NMTREEVIEWW NMTREEVIEW;
typedef NMTREEVIEWW* LPNMTREEVIEW;

#pragma pack(push, 1)
struct NMTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};
#pragma pack(pop)
typedef NMTVKEYDOWN* LPNMTVKEYDOWN;

struct TVHITTESTINFO {
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
};
typedef TVHITTESTINFO* LPTVHITTESTINFO;

typedef int(CALLBACK* PFNTVCOMPARE)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
struct TVSORTCB {
    HTREEITEM hParent;
    PFNTVCOMPARE lpfnCompare;
    LPARAM lParam;
};
typedef TVSORTCB* LPTVSORTCB;

namespace orv {
constexpr int kTreeItemHeight = 16;
constexpr int kTreeIndent = 19;
constexpr int kTreeImageWidth = 16;
constexpr int kTreeLabelPad = 2;
}  // namespace orv
