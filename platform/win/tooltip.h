// The tool tip control (TOOLTIPS_CLASS, "tooltips_class32", built in). Headless: the control
// keeps its tools, delays and maximum width, and which tool's tip is shown; the shown tip's
// text is the tool tip window's text (empty while none is shown).
//
// Contract:
// - Tools are found by (hwnd, uId); with TTF_IDISHWND uId is the tool's window. TTM_ADDTOOL
//   (lParam TOOLINFOW*) adds one: TRUE; FALSE for a null TOOLINFO or a tool that exists.
//   lpszText is the tool's text, or LPSTR_TEXTCALLBACK: the text is asked for each time the
//   tip shows, with WM_NOTIFY TTN_GETDISPINFO (NMTTDISPINFOW, idFrom the uId) to the tool's
//   hwnd; the answer's lpszText (or szText) is shown, and kept as the tool's text when the
//   answer sets TTF_DI_SETITEM. TTM_DELTOOL removes a tool (its tip goes), TTM_UPDATETIPTEXT
//   sets a tool's text (the shown tip follows), TTM_NEWTOOLRECT its rectangle, TTM_GETTEXT
//   copies a tool's text into the TOOLINFO's lpszText (wParam its size in characters; at most
//   kToolTipTextMax characters without a size), TTM_GETTOOLINFO / TTM_SETTOOLINFO read and
//   replace a tool (its text not), TTM_GETTOOLCOUNT counts them, TTM_GETCURRENTTOOL fills the
//   shown tool's TOOLINFO (TRUE) or answers FALSE.
// - TTM_RELAYEVENT (lParam MSG*): the mouse messages of the tools' windows. A WM_MOUSEMOVE
//   over a tool (msg.hwnd the tool's window, or the tool's hwnd with the point (client
//   coordinates in lParam) in the tool's rectangle) shows that tool's tip at once when the
//   control is active (the initial delay is taken as waited out by the person who keeps the
//   mouse there): the tool's hwnd gets TTN_GETDISPINFO (for a callback text) and then
//   TTN_SHOW. A move over no tool, a button press or release, TTM_POP, TTM_ACTIVATE FALSE, or
//   the automatic pop delay (a timer of the control) passing hide the tip: TTN_POP to the
//   tool's hwnd. A tip with an empty text does not show.
// - TTM_ACTIVATE (wParam TRUE / FALSE). Active at creation.
// - TTM_SETDELAYTIME (wParam TTDT_INITIAL / TTDT_AUTOPOP / TTDT_RESHOW, or TTDT_AUTOMATIC for
//   all three from one value: initial t, autopop 10 t, reshow t / 5; lParam the milliseconds
//   in the low word (0..32767), -1 for the defaults 500 / 5000 / 100). TTM_GETDELAYTIME answers one.
// - TTM_SETMAXTIPWIDTH (lParam the width, -1: none) answers the old one (-1 at creation);
//   TTM_GETMAXTIPWIDTH answers it.
// - Texts given as MAKEINTRESOURCE ids are not loaded: such a tool shows no text.
#pragma once

#include "win/window.h"

#define TOOLTIPS_CLASSW L"tooltips_class32"
#define TOOLTIPS_CLASS TOOLTIPS_CLASSW

#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02

#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_RTLREADING 0x0004
#define TTF_SUBCLASS 0x0010
#define TTF_TRACK 0x0020
#define TTF_ABSOLUTE 0x0080
#define TTF_TRANSPARENT 0x0100
#define TTF_DI_SETITEM 0x8000

#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
#define TTM_POP (WM_USER + 28)
#define TTM_ADDTOOLW (WM_USER + 50)
#define TTM_DELTOOLW (WM_USER + 51)
#define TTM_NEWTOOLRECTW (WM_USER + 52)
#define TTM_GETTOOLINFOW (WM_USER + 53)
#define TTM_SETTOOLINFOW (WM_USER + 54)
#define TTM_GETTEXTW (WM_USER + 56)
#define TTM_UPDATETIPTEXTW (WM_USER + 57)
#define TTM_GETCURRENTTOOLW (WM_USER + 59)
#define TTM_ADDTOOL TTM_ADDTOOLW
#define TTM_DELTOOL TTM_DELTOOLW
#define TTM_NEWTOOLRECT TTM_NEWTOOLRECTW
#define TTM_GETTOOLINFO TTM_GETTOOLINFOW
#define TTM_SETTOOLINFO TTM_SETTOOLINFOW
#define TTM_GETTEXT TTM_GETTEXTW
#define TTM_UPDATETIPTEXT TTM_UPDATETIPTEXTW
#define TTM_GETCURRENTTOOL TTM_GETCURRENTTOOLW

#define TTN_FIRST (0U - 520U)
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)
#define TTN_GETDISPINFOW (TTN_FIRST - 10)
#define TTN_GETDISPINFO TTN_GETDISPINFOW
#define TTN_NEEDTEXTW TTN_GETDISPINFOW
#define TTN_NEEDTEXT TTN_GETDISPINFOW

#define LPSTR_TEXTCALLBACKW (reinterpret_cast<LPWSTR>(static_cast<LONG_PTR>(-1)))
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKW

struct TOOLINFOW {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPWSTR lpszText;
    LPARAM lParam;
    void* lpReserved;
};
typedef TOOLINFOW TOOLINFO;
typedef TOOLINFOW TTTOOLINFOW;
typedef TOOLINFOW* LPTOOLINFOW;
typedef TOOLINFOW* LPTOOLINFO;

struct NMTTDISPINFOW {
    NMHDR hdr;
    LPWSTR lpszText;
    WCHAR szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
typedef NMTTDISPINFOW NMTTDISPINFO;
typedef NMTTDISPINFOW* LPNMTTDISPINFOW;
typedef NMTTDISPINFOW* LPNMTTDISPINFO;
typedef NMTTDISPINFOW TOOLTIPTEXTW;
typedef NMTTDISPINFOW TOOLTIPTEXT;

namespace orv {
inline constexpr int kToolTipTextMax = 80;
}  // namespace orv
