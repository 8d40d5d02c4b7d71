// List view (WC_LISTVIEW, "SysListView32", built in), in report view as the grids use it.
// Headless: nothing is drawn; items, sub-item texts, states, columns, the scroll position
// and the geometry are kept. Every other view style behaves as report view.
//
// Geometry: the list's own header (a "SysHeader32" child, id 0, hidden with
// LVS_NOCOLUMNHEADER) is kHeaderHeight high at the top; rows follow, kListItemHeight pixels
// each (LVS_OWNERDRAWFIXED: what the parent answers to WM_MEASUREITEM, ODT_LISTVIEW, at
// creation). Columns keep their text, width and format in the header's items and lie side
// by side in the header's display order, shifted left by the horizontal scroll. Row `top`
// (LVM_GETTOPINDEX) is the first shown; LVM_GETCOUNTPERPAGE counts the rows fully shown.
// The icon of column 0 is kListViewIconWidth wide when a small image list is set, the state
// icon as much when a state image list is set.
//
// Contract:
// - Columns: LVM_INSERTCOLUMNW (index clamped to the count; answers the index or -1),
//   LVM_DELETECOLUMN, LVM_GETCOLUMNW / LVM_SETCOLUMNW (LVCF_FMT, LVCF_WIDTH, LVCF_TEXT,
//   LVCF_SUBITEM, LVCF_IMAGE, LVCF_ORDER), LVM_GETCOLUMNWIDTH, LVM_SETCOLUMNWIDTH (a width,
//   LVSCW_AUTOSIZE: the widest text of the column plus kListViewTextMargin (column 0 also its
//   icons), LVSCW_AUTOSIZE_USEHEADER: the header text plus the margin, the last column in
//   display order stretched to the client's right edge); LVM_GET/SETCOLUMNORDERARRAY;
//   LVM_GETSTRINGWIDTHW (the text metrics' extent). Sub-item texts belong to their column:
//   inserting or deleting a column shifts them. Bad columns answer FALSE / -1.
// - Items: LVM_INSERTITEMW (index clamped; LVS_SORTASCENDING/DESCENDING insert by text,
//   ignoring case), LVM_SETITEMW / LVM_GETITEMW (LVIF_TEXT, LVIF_IMAGE, LVIF_PARAM,
//   LVIF_STATE with stateMask), LVM_SETITEMTEXTW / LVM_GETITEMTEXTW (answers the length
//   copied), LVM_SETITEMSTATE (wParam -1: every item) / LVM_GETITEMSTATE, LVM_DELETEITEM,
//   LVM_DELETEALLITEMS, LVM_GETITEMCOUNT, LVM_SETITEMCOUNT, LVM_GETNEXTITEM (LVNI_ALL,
//   LVNI_SELECTED, LVNI_FOCUSED, LVNI_ABOVE, LVNI_BELOW), LVM_GETSELECTEDCOUNT,
//   LVM_GET/SETSELECTIONMARK. Invalid items, sub-items or null structures answer FALSE
//   (-1 for the index answers); nothing is changed then.
// - A change of an item's state, image, value or text (sub-item 0) is asked first with
//   LVN_ITEMCHANGING (a non-zero answer refuses that item's change) and told after with
//   LVN_ITEMCHANGED (uChanged the LVIF_ bits, uOldState / uNewState). Selecting in a list
//   with LVS_SINGLESEL, or focusing an item, first takes the state from the other items,
//   each told the same way, in index order. LVN_DELETEITEM comes before an item goes;
//   LVM_DELETEALLITEMS sends LVN_DELETEALLITEMS (iItem -1) and, unless the parent answers
//   non-zero, LVN_DELETEITEM for every item.
// - Owner data (LVS_OWNERDATA): LVM_SETITEMCOUNT (wParam count, lParam LVSICF_ flags) sets
//   the number of rows; the list keeps only their states. Texts and images are asked of the
//   parent with LVN_GETDISPINFOW, and only for rows the list shows (the rows from the top
//   index that fit, the last one partly) when it draws them or measures a column; an
//   LVM_GETITEMTEXTW / LVM_GETITEMW of a row asks for that row. LVM_FINDITEMW is asked of the
//   parent with LVN_ODFINDITEMW. A state change of every row is told once with iItem -1.
// - Find: LVM_FINDITEMW (wParam the item after which to start, -1 the top; LVFI_PARAM,
//   LVFI_STRING (whole text, ignoring case), LVFI_PARTIAL (prefix, ignoring case),
//   LVFI_WRAP); answers the item or -1.
// - Sort: LVM_SORTITEMS (callback with the two items' values) and LVM_SORTITEMSEX (callback
//   with the two items' indexes, which stay the order before the sort for the whole sort);
//   a stable merge that takes any answer of the callback; every item keeps its texts, value
//   and state. Answers TRUE; FALSE with the order unchanged when the callback is null, throws
//   or changes the number of items.
// - Scrolling and places: LVM_ENSUREVISIBLE (wParam item, lParam TRUE: a partly shown row
//   will do), LVM_GETTOPINDEX, LVM_GETCOUNTPERPAGE, LVM_SCROLL (pixels; vertical in whole
//   rows), WM_VSCROLL (SB_LINE*, SB_PAGE*, SB_TOP, SB_BOTTOM, SB_THUMBPOSITION/TRACK rows),
//   WM_MOUSEWHEEL (three rows a notch), LVM_GETITEMRECT (LVIR_BOUNDS, LVIR_ICON, LVIR_LABEL,
//   LVIR_SELECTBOUNDS), LVM_GETSUBITEMRECT (rect.top the sub-item, rect.left the code;
//   sub-item 0 with LVIR_BOUNDS is the whole row), LVM_HITTEST and LVM_SUBITEMHITTEST
//   (LVHT_ONITEMICON, LVHT_ONITEMLABEL, LVHT_ONITEMSTATEICON, LVHT_NOWHERE, LVHT_ABOVE,
//   LVHT_BELOW, LVHT_TOLEFT, LVHT_TORIGHT; answer the item or -1).
// - Looks: LVM_SET/GETIMAGELIST (LVSIL_NORMAL, LVSIL_SMALL, LVSIL_STATE; answers the old
//   one), LVM_SET/GETTEXTCOLOR, LVM_SET/GETTEXTBKCOLOR, LVM_SET/GETBKCOLOR (black text on
//   white at first), LVM_SET/GETEXTENDEDLISTVIEWSTYLE (wParam the mask, 0 all bits; answers
//   the old style), LVM_GETHEADER, LVM_GET/SETTOOLTIPS (a "tooltips_class32" popup owned by
//   the list, made at creation when the window layer has that class; else null),
//   LVM_REDRAWITEMS, LVM_UPDATE (TRUE).
// - Label editing (LVS_EDITLABELS or not): LVM_EDITLABELW asks LVN_BEGINLABELEDITW (non-zero
//   refuses: null) and answers an "Edit" child over the label holding the text
//   (LVM_GETEDITCONTROL). Enter or the edit losing the focus ends it, LVM_CANCELEDITLABEL or
//   Escape cancels it: LVN_ENDLABELEDITW carries the new text (pszText null when cancelled);
//   a non-zero answer takes the text into the item.
// - The user: a left button-down takes the focus (NM_SETFOCUS), selects as a person would
//   (the item alone; Ctrl toggles it in a multiple-selection list; Shift the range from the
//   selection mark; below the rows: nothing selected in a multiple-selection list), focuses
//   the item, then sends NM_CLICK (NMITEMACTIVATE: item or -1, sub-item, point); the drag
//   wait ends at once, so the button-up adds nothing. A double click sends NM_DBLCLK after
//   the click's selection. A right button-down selects the item as a click without
//   modifiers would (unless it is already selected), then sends NM_RCLICK, and when that is
//   answered 0, WM_CONTEXTMENU to the list itself (wParam the list, the point on the
//   screen). WM_KEYDOWN first sends LVN_KEYDOWN, then the arrows, Home, End, Page Up/Down
//   move the focus and the selection (Ctrl: only the focus; Shift: the range from the
//   selection mark) and scroll it into view; Space selects the focused item; F2 edits its
//   label with LVS_EDITLABELS. WM_KILLFOCUS sends NM_KILLFOCUS.
// - Header: its notifications (id 0) go on to the list's parent unchanged and the parent's
//   answer is the header's (a vetoed HDN_BEGINTRACK keeps the width); HDN_ITEMCLICK then
//   sends LVN_COLUMNCLICK (iSubItem the column) and HDN_DIVIDERDBLCLICK sizes the column
//   with LVSCW_AUTOSIZE.
// - Check boxes (LVS_EX_CHECKBOXES): the state images 1 (unchecked) and 2 (checked); turning
//   the style on gives every item without a state image the unchecked box (silently), and so
//   are new items and owner-data rows made while it is on; the state icon then takes room
//   before the icon as a state image list does. A left click or double click on an item's
//   state icon turns its box over (LVN_ITEMCHANGING / LVN_ITEMCHANGED with LVIF_STATE and the
//   state image bits; a refusal keeps it) and leaves the selection as it is; NM_CLICK follows.
//   Space turns the focused item's box over, and gives the other selected items the same box.
//   ListView_GetCheckState answers 1 checked, 0 unchecked (-1 as UINT for no box);
//   ListView_SetCheckState sets the box through LVM_SETITEMSTATE.
// - Drawing: orv::DrawListViewRows below (the painter's one way in).
#pragma once

#include <functional>
#include <string>

#include "win/gdi.h"  // HDC, COLORREF, RGB
#include "win/header.h"
#include "win/listbox.h"  // DRAWITEMSTRUCT, MEASUREITEMSTRUCT
#include "win/message.h"
#include "win/window.h"

#define WC_LISTVIEWW L"SysListView32"
#define WC_LISTVIEW WC_LISTVIEWW

#define ODT_HEADER 100
#define ODT_LISTVIEW 102

// Notifications shared by the common controls.
#ifndef NM_FIRST
#define NM_FIRST (0U - 0U)
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)
#define NM_HOVER (NM_FIRST - 13)
#endif

// Custom draw.
#ifndef CDDS_PREPAINT
#define CDDS_PREPAINT 0x00000001
#define CDDS_POSTPAINT 0x00000002
#define CDDS_PREERASE 0x00000003
#define CDDS_POSTERASE 0x00000004
#define CDDS_ITEM 0x00010000
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)
#define CDDS_SUBITEM 0x00020000
#define CDRF_DODEFAULT 0x00000000
#define CDRF_NEWFONT 0x00000002
#define CDRF_SKIPDEFAULT 0x00000004
#define CDRF_NOTIFYPOSTPAINT 0x00000010
#define CDRF_NOTIFYITEMDRAW 0x00000020
#define CDRF_NOTIFYSUBITEMDRAW 0x00000020
#define CDRF_NOTIFYPOSTERASE 0x00000040
#define CDIS_SELECTED 0x0001
#define CDIS_GRAYED 0x0002
#define CDIS_DISABLED 0x0004
#define CDIS_CHECKED 0x0008
#define CDIS_FOCUS 0x0010
#define CDIS_DEFAULT 0x0020
#define CDIS_HOT 0x0040
struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage;
    HDC hdc;
    RECT rc;
    DWORD_PTR dwItemSpec;
    UINT uItemState;
    LPARAM lItemlParam;
};
typedef NMCUSTOMDRAW* LPNMCUSTOMDRAW;
#endif

// Styles.
#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_SORTDESCENDING 0x0020
#define LVS_SHAREIMAGELISTS 0x0040
#define LVS_NOLABELWRAP 0x0080
#define LVS_AUTOARRANGE 0x0100
#define LVS_EDITLABELS 0x0200
#define LVS_OWNERDRAWFIXED 0x0400
#define LVS_OWNERDATA 0x1000
#define LVS_NOSCROLL 0x2000
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000

#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_SUBITEMIMAGES 0x00000002
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_TRACKSELECT 0x00000008
#define LVS_EX_HEADERDRAGDROP 0x00000010
#define LVS_EX_FULLROWSELECT 0x00000020
#define LVS_EX_ONECLICKACTIVATE 0x00000040
#define LVS_EX_INFOTIP 0x00000400
#define LVS_EX_LABELTIP 0x00004000
#define LVS_EX_DOUBLEBUFFER 0x00010000

// Messages.
#define LVM_FIRST 0x1000
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_SCROLL (LVM_FIRST + 20)
#define LVM_REDRAWITEMS (LVM_FIRST + 21)
#define LVM_GETEDITCONTROL (LVM_FIRST + 24)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_UPDATE (LVM_FIRST + 42)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_SETITEMCOUNT (LVM_FIRST + 47)
#define LVM_SORTITEMS (LVM_FIRST + 48)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETSUBITEMRECT (LVM_FIRST + 56)
#define LVM_SUBITEMHITTEST (LVM_FIRST + 57)
#define LVM_SETCOLUMNORDERARRAY (LVM_FIRST + 58)
#define LVM_GETCOLUMNORDERARRAY (LVM_FIRST + 59)
#define LVM_GETSELECTIONMARK (LVM_FIRST + 66)
#define LVM_SETSELECTIONMARK (LVM_FIRST + 67)
#define LVM_SETTOOLTIPS (LVM_FIRST + 74)
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_GETTOOLTIPS (LVM_FIRST + 78)
#define LVM_SORTITEMSEX (LVM_FIRST + 81)
#define LVM_FINDITEMW (LVM_FIRST + 83)
#define LVM_GETSTRINGWIDTHW (LVM_FIRST + 87)
#define LVM_GETCOLUMNW (LVM_FIRST + 95)
#define LVM_SETCOLUMNW (LVM_FIRST + 96)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)
#define LVM_EDITLABELW (LVM_FIRST + 118)
#define LVM_CANCELEDITLABEL (LVM_FIRST + 179)
#define LVM_GETITEM LVM_GETITEMW
#define LVM_SETITEM LVM_SETITEMW
#define LVM_INSERTITEM LVM_INSERTITEMW
#define LVM_FINDITEM LVM_FINDITEMW
#define LVM_GETSTRINGWIDTH LVM_GETSTRINGWIDTHW
#define LVM_GETCOLUMN LVM_GETCOLUMNW
#define LVM_SETCOLUMN LVM_SETCOLUMNW
#define LVM_INSERTCOLUMN LVM_INSERTCOLUMNW
#define LVM_GETITEMTEXT LVM_GETITEMTEXTW
#define LVM_SETITEMTEXT LVM_SETITEMTEXTW
#define LVM_EDITLABEL LVM_EDITLABELW

// Items.
#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#define LVIF_INDENT 0x0010
#define LVIF_NORECOMPUTE 0x0800
#define LVIF_DI_SETITEM 0x1000
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_CUT 0x0004
#define LVIS_DROPHILITED 0x0008
#define LVIS_OVERLAYMASK 0x0F00
#define LVIS_STATEIMAGEMASK 0xF000
#define INDEXTOSTATEIMAGEMASK(i) ((i) << 12)
#ifndef INDEXTOOVERLAYMASK
#define INDEXTOOVERLAYMASK(i) ((i) << 8)
#endif
#define LPSTR_TEXTCALLBACKW (reinterpret_cast<LPWSTR>(static_cast<LONG_PTR>(-1)))
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKW
#define I_IMAGECALLBACK (-1)
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVNI_CUT 0x0004
#define LVNI_DROPHILITED 0x0008
#define LVNI_ABOVE 0x0100
#define LVNI_BELOW 0x0200
#define LVNI_TOLEFT 0x0400
#define LVNI_TORIGHT 0x0800
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVIR_SELECTBOUNDS 3
#define LVHT_NOWHERE 0x0001
#define LVHT_ONITEMICON 0x0002
#define LVHT_ONITEMLABEL 0x0004
#define LVHT_ONITEMSTATEICON 0x0008
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)
#define LVHT_ABOVE 0x0008
#define LVHT_BELOW 0x0010
#define LVHT_TORIGHT 0x0020
#define LVHT_TOLEFT 0x0040
#define LVFI_PARAM 0x0001
#define LVFI_STRING 0x0002
#define LVFI_SUBSTRING 0x0004
#define LVFI_PARTIAL 0x0008
#define LVFI_WRAP 0x0020
#define LVFI_NEARESTXY 0x0040
#define LVSICF_NOINVALIDATEALL 0x00000001
#define LVSICF_NOSCROLL 0x00000002
#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2

// Columns.
#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCF_IMAGE 0x0010
#define LVCF_ORDER 0x0020
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
#define LVCFMT_JUSTIFYMASK 0x0003
#define LVCFMT_IMAGE 0x0800
#define LVCFMT_BITMAP_ON_RIGHT 0x1000
#define LVCFMT_COL_HAS_IMAGES 0x8000
#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)

// Notifications.
#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_ODCACHEHINT (LVN_FIRST - 13)
#define LVN_ITEMACTIVATE (LVN_FIRST - 14)
#define LVN_KEYDOWN (LVN_FIRST - 55)
#define LVN_BEGINLABELEDITW (LVN_FIRST - 75)
#define LVN_ENDLABELEDITW (LVN_FIRST - 76)
#define LVN_GETDISPINFOW (LVN_FIRST - 77)
#define LVN_SETDISPINFOW (LVN_FIRST - 78)
#define LVN_ODFINDITEMW (LVN_FIRST - 79)
#define LVN_BEGINLABELEDIT LVN_BEGINLABELEDITW
#define LVN_ENDLABELEDIT LVN_ENDLABELEDITW
#define LVN_GETDISPINFO LVN_GETDISPINFOW
#define LVN_SETDISPINFO LVN_SETDISPINFOW
#define LVN_ODFINDITEM LVN_ODFINDITEMW

struct LVITEMW {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
};
typedef LVITEMW LVITEM;
typedef LVITEMW* LPLVITEM;
typedef LVITEMW LV_ITEM;

struct LVCOLUMNW {
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    int iOrder;
};
typedef LVCOLUMNW LVCOLUMN;
typedef LVCOLUMNW* LPLVCOLUMN;
typedef LVCOLUMNW LV_COLUMN;

struct LVFINDINFOW {
    UINT flags;
    LPCWSTR psz;
    LPARAM lParam;
    POINT pt;
    UINT vkDirection;
};
typedef LVFINDINFOW LVFINDINFO;

struct LVHITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
    int iSubItem;
};
typedef LVHITTESTINFO* LPLVHITTESTINFO;

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};
typedef NMLISTVIEW* LPNMLISTVIEW;
typedef NMLISTVIEW NM_LISTVIEW;

// NMLISTVIEW followed by the keys held.
struct NMITEMACTIVATE : NMLISTVIEW {
    UINT uKeyFlags;
};
typedef NMITEMACTIVATE* LPNMITEMACTIVATE;

struct NMLVDISPINFOW {
    NMHDR hdr;
    LVITEMW item;
};
typedef NMLVDISPINFOW NMLVDISPINFO;
typedef NMLVDISPINFOW LV_DISPINFO;

struct NMLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};
typedef NMLVKEYDOWN* LPNMLVKEYDOWN;

struct NMLVFINDITEMW {
    NMHDR hdr;
    int iStart;
    LVFINDINFOW lvfi;
};
typedef NMLVFINDITEMW NMLVFINDITEM;

struct NMLVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText;
    COLORREF clrTextBk;
    int iSubItem;
};
typedef NMLVCUSTOMDRAW* LPNMLVCUSTOMDRAW;

#ifndef ODA_DRAWENTIRE
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
#endif

typedef int (*PFNLVCOMPARE)(LPARAM, LPARAM, LPARAM);

// Check boxes (LVS_EX_CHECKBOXES).
inline UINT ListView_GetCheckState(HWND list, int item) {
    return (static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_STATEIMAGEMASK)) >> 12) - 1;
}
inline void ListView_SetCheckState(HWND list, int item, BOOL check) {
    LVITEMW state{};
    state.stateMask = LVIS_STATEIMAGEMASK;
    state.state = INDEXTOSTATEIMAGEMASK(check ? 2 : 1);
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
}

namespace orv {
// Width of the icon of column 0 (and of the state icon) while the list has such an image list.
constexpr int kListViewIconWidth = 16;
// What LVSCW_AUTOSIZE and LVSCW_AUTOSIZE_USEHEADER add to a text's extent.
constexpr int kListViewTextMargin = 12;

// One cell the list draws itself (neither owner-drawn nor skipped by custom draw).
struct ListViewCell {
    int row;
    int column;       // the column index (sub-item)
    RECT rect;        // its label rectangle in the list's client coordinates
    std::wstring text;
    int image;        // column 0: the item's image; -1 otherwise
    UINT state;       // the item's LVIS_ state
    COLORREF textColor;
    COLORREF backColor;
};
using ListViewCellPainter = std::function<void(const ListViewCell&)>;

// Draws the rows the list shows, from the top index, the last one partly shown included,
// on `hdc` (which the list only hands on: the painter's context, win/painter.h, or a
// measuring one, win/gdi.h). LVS_OWNERDRAWFIXED: the parent gets WM_DRAWITEM
// (ODT_LISTVIEW, ODA_DRAWENTIRE, ODS_SELECTED / ODS_FOCUS, the row's bounds, its value)
// for each row. Otherwise custom draw runs (NM_CUSTOMDRAW CDDS_PREPAINT; per row
// CDDS_ITEMPREPAINT when asked with CDRF_NOTIFYITEMDRAW, per cell CDDS_ITEMPREPAINT |
// CDDS_SUBITEM when asked with CDRF_NOTIFYSUBITEMDRAW, the post-paint stages when asked),
// owner data asks LVN_GETDISPINFO for the texts, and `painter` gets each cell not skipped
// (CDRF_SKIPDEFAULT). Answers the number of rows drawn; -1 for a window that is not a list
// view.
ORV_PLATFORM_API int DrawListViewRows(HWND hWnd, HDC hdc, const ListViewCellPainter& painter = {});
}  // namespace orv
