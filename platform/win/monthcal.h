// The month calendar control (MONTHCAL_CLASS, "SysMonthCal32", built in). Headless: the
// control keeps one selected day, today, an optional range of days the user may select, and
// shows one month, that of the selected day.
//
// Contract:
// - At creation the selected day and today are the clock's local date (time/systime.h).
//   Days are SYSTEMTIME values of which the control uses wYear, wMonth and wDay; what it
//   answers has wDayOfWeek set and the time members 0.
// - MCM_SETCURSEL (lParam SYSTEMTIME*): selects the day and answers TRUE; FALSE (nothing
//   changes) for a null pointer, a day that does not exist (years 1601..9999) or one outside
//   the range. MCM_GETCURSEL fills the SYSTEMTIME*: TRUE (FALSE for a null pointer). Neither
//   notifies.
// - MCM_SETRANGE (wParam GDTR_MIN | GDTR_MAX, lParam SYSTEMTIME[2]: minimum, maximum): sets
//   the limits named (the others are removed) and moves the selection into them; FALSE for a
//   null pointer with limits named, a limit that is not a day, or a minimum after the maximum.
//   MCM_GETRANGE fills the SYSTEMTIME[2] (zeros for a limit not set) and answers the limits
//   set as GDTR_MIN | GDTR_MAX.
// - MCM_SETTODAY (lParam SYSTEMTIME*, null: the clock's date again) / MCM_GETTODAY.
// - MCM_GETMINREQRECT (lParam RECT*): the size one month needs, at 0, 0: a title row (month
//   and year), a row of weekday names, six rows of weeks and a row for today, each
//   kMonthCalRowHeight high; seven day columns (eight with MCS_WEEKNUMBERS), each
//   kMonthCalColumnWidth wide; the same layout places the days for clicks.
// - Weeks start on Monday; the first week row holds the first of the shown month.
// - The user: a click (WM_LBUTTONDOWN) on an enabled calendar first gives it the focus (as
//   SetFocus does); a click on a day cell then selects that day (also a day of the
//   month before or after shown in the first or last row; a day outside the range takes
//   nothing) and the parent gets WM_NOTIFY MCN_SELCHANGE and then MCN_SELECT (NMSELCHANGE:
//   the day as start and end), also when the day was selected already. The arrow keys move
//   the selection a day (left, right) or a week (up, down), Page Up / Page Down a month
//   (the day kept, cut to the month's length), Home / End to the first / last of the month,
//   kept within the range; each move that changes the day sends MCN_SELCHANGE only.
// - WM_GETDLGCODE answers DLGC_WANTARROWS. Messages for a destroyed control answer 0.
// - InitCommonControlsEx answers TRUE for the classes it is given (they are built in).
#pragma once

#include "time/systime.h"
#include "win/window.h"

#define MONTHCAL_CLASSW L"SysMonthCal32"
#define MONTHCAL_CLASS MONTHCAL_CLASSW

#define MCS_DAYSTATE 0x0001
#define MCS_MULTISELECT 0x0002
#define MCS_WEEKNUMBERS 0x0004
#define MCS_NOTODAYCIRCLE 0x0008
#define MCS_NOTODAY 0x0010

#define MCM_FIRST 0x1000
#define MCM_GETCURSEL (MCM_FIRST + 1)
#define MCM_SETCURSEL (MCM_FIRST + 2)
#define MCM_GETMINREQRECT (MCM_FIRST + 9)
#define MCM_SETTODAY (MCM_FIRST + 12)
#define MCM_GETTODAY (MCM_FIRST + 13)
#define MCM_GETRANGE (MCM_FIRST + 17)
#define MCM_SETRANGE (MCM_FIRST + 18)

#define GDTR_MIN 0x0001
#define GDTR_MAX 0x0002

#define MCN_FIRST (0U - 746U)
#define MCN_SELCHANGE (MCN_FIRST - 3)
#define MCN_SELECT (MCN_FIRST)

struct NMSELCHANGE {
    NMHDR nmhdr;
    SYSTEMTIME stSelStart;
    SYSTEMTIME stSelEnd;
};
typedef NMSELCHANGE* LPNMSELCHANGE;
typedef NMSELCHANGE NMSELECT;
typedef NMSELCHANGE* LPNMSELECT;

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_DATE_CLASSES 0x00000100
#define ICC_WIN95_CLASSES 0x000000FF

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
typedef INITCOMMONCONTROLSEX* LPINITCOMMONCONTROLSEX;

ORV_PLATFORM_API BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc);

namespace orv {
inline constexpr int kMonthCalRowHeight = 16;
inline constexpr int kMonthCalColumnWidth = 24;
}  // namespace orv
