// Header control (WC_HEADER, "SysHeader32", built in): a row of column headings, each with
// a text, a width, a format, an image, a value and a display order. Headless: nothing is
// drawn; the geometry is kept (items side by side in display order from x 0, as high as
// the control).
//
// Contract:
// - HDM_INSERTITEMW (wParam position, clamped to the count; lParam HDITEMW) answers the new
//   index or -1 (no item, or no HDI_WIDTH); the new item takes the display position of its
//   index. HDM_DELETEITEM answers FALSE for an index out of range. HDM_GETITEMCOUNT.
// - HDM_GETITEMW fills the fields of HDITEMW::mask (HDI_TEXT copies at most cchTextMax - 1
//   characters, always terminated); HDM_SETITEMW first asks the parent with HDN_ITEMCHANGING
//   (a non-zero answer refuses: FALSE and nothing changes), then changes the item and sends
//   HDN_ITEMCHANGED. Both answer FALSE for an index out of range or a null HDITEMW.
// - HDM_GETITEMRECT (wParam index, lParam RECT*), HDM_HITTEST (HDHITTESTINFO: HHT_ONHEADER,
//   HHT_ONDIVIDER within kHeaderDividerSlop pixels of an item's right edge, HHT_NOWHERE,
//   HHT_TOLEFT/HHT_TORIGHT/HHT_ABOVE/HHT_BELOW; answers the item or -1), HDM_ORDERTOINDEX,
//   HDM_GETORDERARRAY / HDM_SETORDERARRAY (wParam count that must equal the item count,
//   lParam int array; the set refuses an array that is not a permutation), HDM_SETIMAGELIST
//   (answers the old list) / HDM_GETIMAGELIST. An item keeps its bitmap (HDI_BITMAP), which
//   the caller owns.
// - Notifications go to the parent as WM_NOTIFY, hwndFrom the header, idFrom its id. They
//   come in the wide form (HDN_...W, HDITEMW) unless the parent answers WM_NOTIFYFORMAT
//   (asked at creation) with NFR_ANSI: then in the narrow form (HDN_...A, HDITEMA, texts in
//   the ANSI code page).
// - The user, with the left button: a button-down on a divider sends HDN_BEGINTRACK (a
//   non-zero answer vetoes: nothing else follows and the width stays); then each mouse move
//   sends HDN_TRACK with the width the divider would give (a non-zero answer ends the
//   tracking with HDN_ENDTRACK, the width unchanged); the button-up sends HDN_ENDTRACK and
//   then sets the width as HDM_SETITEMW does (HDN_ITEMCHANGING, HDN_ITEMCHANGED). A button-down and button-up
//   on the same item (style HDS_BUTTONS) send HDN_ITEMCLICK (iButton 0). A double click on
//   a divider sends HDN_DIVIDERDBLCLICK. Widths never go below 0.
#pragma once

#include "win/message.h"
#include "win/window.h"

#define WC_HEADERW L"SysHeader32"
#define WC_HEADER WC_HEADERW

#ifndef WM_NOTIFYFORMAT
#define WM_NOTIFYFORMAT 0x0055
#define NFR_ANSI 1
#define NFR_UNICODE 2
#define NF_QUERY 3
#define NF_REQUERY 4
#endif

struct HIMAGELIST__;
typedef HIMAGELIST__* HIMAGELIST;
typedef void* HBITMAP;

#define HDS_HORZ 0x0000
#define HDS_BUTTONS 0x0002
#define HDS_HOTTRACK 0x0004
#define HDS_HIDDEN 0x0008
#define HDS_DRAGDROP 0x0040
#define HDS_FULLDRAG 0x0080

#define HDI_WIDTH 0x0001
#define HDI_HEIGHT HDI_WIDTH
#define HDI_TEXT 0x0002
#define HDI_FORMAT 0x0004
#define HDI_LPARAM 0x0008
#define HDI_BITMAP 0x0010
#define HDI_IMAGE 0x0020
#define HDI_ORDER 0x0080

#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
#define HDF_JUSTIFYMASK 0x0003
#define HDF_SORTDOWN 0x0200
#define HDF_SORTUP 0x0400
#define HDF_IMAGE 0x0800
#define HDF_BITMAP_ON_RIGHT 0x1000
#define HDF_BITMAP 0x2000
#define HDF_STRING 0x4000
#define HDF_OWNERDRAW 0x8000

#define HHT_NOWHERE 0x0001
#define HHT_ONHEADER 0x0002
#define HHT_ONDIVIDER 0x0004
#define HHT_ONDIVOPEN 0x0008
#define HHT_ABOVE 0x0100
#define HHT_BELOW 0x0200
#define HHT_TORIGHT 0x0400
#define HHT_TOLEFT 0x0800

#define HDM_FIRST 0x1200
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_DELETEITEM (HDM_FIRST + 2)
#define HDM_HITTEST (HDM_FIRST + 6)
#define HDM_GETITEMRECT (HDM_FIRST + 7)
#define HDM_SETIMAGELIST (HDM_FIRST + 8)
#define HDM_GETIMAGELIST (HDM_FIRST + 9)
#define HDM_INSERTITEMW (HDM_FIRST + 10)
#define HDM_GETITEMW (HDM_FIRST + 11)
#define HDM_SETITEMW (HDM_FIRST + 12)
#define HDM_ORDERTOINDEX (HDM_FIRST + 15)
#define HDM_GETORDERARRAY (HDM_FIRST + 17)
#define HDM_SETORDERARRAY (HDM_FIRST + 18)
#define HDM_INSERTITEM HDM_INSERTITEMW
#define HDM_GETITEM HDM_GETITEMW
#define HDM_SETITEM HDM_SETITEMW

#define HDN_FIRST (0U - 300U)
#define HDN_ITEMCHANGINGA (HDN_FIRST - 0)
#define HDN_ITEMCHANGEDA (HDN_FIRST - 1)
#define HDN_ITEMCLICKA (HDN_FIRST - 2)
#define HDN_ITEMDBLCLICKA (HDN_FIRST - 3)
#define HDN_DIVIDERDBLCLICKA (HDN_FIRST - 5)
#define HDN_BEGINTRACKA (HDN_FIRST - 6)
#define HDN_ENDTRACKA (HDN_FIRST - 7)
#define HDN_TRACKA (HDN_FIRST - 8)
#define HDN_ITEMCHANGINGW (HDN_FIRST - 20)
#define HDN_ITEMCHANGEDW (HDN_FIRST - 21)
#define HDN_ITEMCLICKW (HDN_FIRST - 22)
#define HDN_ITEMDBLCLICKW (HDN_FIRST - 23)
#define HDN_DIVIDERDBLCLICKW (HDN_FIRST - 25)
#define HDN_BEGINTRACKW (HDN_FIRST - 26)
#define HDN_ENDTRACKW (HDN_FIRST - 27)
#define HDN_TRACKW (HDN_FIRST - 28)
#define HDN_ITEMCHANGING HDN_ITEMCHANGINGW
#define HDN_ITEMCHANGED HDN_ITEMCHANGEDW
#define HDN_ITEMCLICK HDN_ITEMCLICKW
#define HDN_ITEMDBLCLICK HDN_ITEMDBLCLICKW
#define HDN_DIVIDERDBLCLICK HDN_DIVIDERDBLCLICKW
#define HDN_BEGINTRACK HDN_BEGINTRACKW
#define HDN_ENDTRACK HDN_ENDTRACKW
#define HDN_TRACK HDN_TRACKW

// A header item, in the wide (HDITEMW) and the narrow (HDITEMA) form.
template <typename Char>
struct HeaderItemOf {
    UINT mask;
    int cxy;
    Char* pszText;
    HBITMAP hbm;
    int cchTextMax;
    int fmt;
    LPARAM lParam;
    int iImage;
    int iOrder;
    UINT type;
    void* pvFilter;
    UINT state;
};
typedef HeaderItemOf<WCHAR> HDITEMW;
typedef HeaderItemOf<char> HDITEMA;
typedef HDITEMW HDITEM;
typedef HDITEMW* LPHDITEMW;
typedef HDITEMW* LPHDITEM;
typedef HDITEMW HD_ITEM;

// A header notification, in the wide and the narrow form.
template <typename Item>
struct HeaderNotifyOf {
    NMHDR hdr;
    int iItem;
    int iButton;
    Item* pitem;
};
typedef HeaderNotifyOf<HDITEMW> NMHEADERW;
typedef HeaderNotifyOf<HDITEMA> NMHEADERA;
typedef NMHEADERW NMHEADER;
typedef NMHEADERW* LPNMHEADER;
typedef NMHEADERW HD_NOTIFY;

struct HDHITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
};
typedef HDHITTESTINFO* LPHDHITTESTINFO;

namespace orv {
// The height of a list view's own header: the text height plus 7.
constexpr int kHeaderHeight = 20;
// How far (pixels) from an item's right edge a point still counts as on the divider.
constexpr int kHeaderDividerSlop = 3;
}  // namespace orv
