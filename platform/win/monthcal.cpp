// The built-in month calendar control (win/monthcal.h).
#include "win/monthcal.h"

#include <algorithm>
#include <optional>

#include "win/button.h"
#include "win/edit.h"
#include "win/keystate.h"
#include "win/winimpl.h"

namespace orv::winimpl {

namespace {

constexpr unsigned long long kTicksPerDay = 864000000000ULL;

// Days are counted from 1 January 1601 (the file-time origin).
std::optional<long long> DayNumber(const SYSTEMTIME& st) {
    SYSTEMTIME day{st.wYear, st.wMonth, 0, st.wDay, 0, 0, 0, 0};
    FILETIME ft{};
    if (st.wYear < 1601 || st.wYear > 9999 || !SystemTimeToFileTime(&day, &ft)) return std::nullopt;
    unsigned long long ticks = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<long long>(ticks / kTicksPerDay);
}

SYSTEMTIME FromDayNumber(long long day) {
    unsigned long long ticks = static_cast<unsigned long long>(day) * kTicksPerDay;
    FILETIME ft{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME st{};
    FileTimeToSystemTime(&ft, &st);
    return st;
}

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

long long Today() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return DayNumber(now).value_or(0);
}

struct MonthCalState {
    long long selected = Today();
    long long today = selected;
    std::optional<long long> min, max;
};

MonthCalState* StateOf(HWND hWnd) { return ControlState<MonthCalState>(hWnd, true); }

long long Clamp(const MonthCalState& st, long long day) {
    if (st.min) day = std::max(day, *st.min);
    if (st.max) day = std::min(day, *st.max);
    return day;
}

bool InRange(const MonthCalState& st, long long day) { return Clamp(st, day) == day; }

void Notify(HWND hWnd, UINT code, long long day) {
    HWND parent = GetParent(hWnd);
    if (!parent) return;
    NMSELCHANGE nm{};
    nm.nmhdr = {hWnd, static_cast<UINT_PTR>(GetDlgCtrlID(hWnd)), code};
    nm.stSelStart = nm.stSelEnd = FromDayNumber(day);
    SendMessageW(parent, WM_NOTIFY, nm.nmhdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

bool WeekNumbers(HWND hWnd) { return (GetWindowLongPtrW(hWnd, GWL_STYLE) & MCS_WEEKNUMBERS) != 0; }

// The day shown in the first cell: the Monday on or before the first of the shown month.
long long FirstShownDay(long long selected) {
    SYSTEMTIME st = FromDayNumber(selected);
    st.wDay = 1;
    long long first = DayNumber(st).value_or(selected);
    int weekday = FromDayNumber(first).wDayOfWeek;  // 0 = Sunday
    return first - (weekday + 6) % 7;
}

// The day under a point of the client area, if any.
std::optional<long long> DayAt(HWND hWnd, const MonthCalState& st, int x, int y) {
    const int left = WeekNumbers(hWnd) ? kMonthCalColumnWidth : 0;
    const int top = 2 * kMonthCalRowHeight;
    if (x < left || y < top) return std::nullopt;
    int column = (x - left) / kMonthCalColumnWidth, row = (y - top) / kMonthCalRowHeight;
    if (column >= 7 || row >= 6) return std::nullopt;
    return FirstShownDay(st.selected) + row * 7 + column;
}

void MoveByUser(HWND hWnd, MonthCalState& st, long long day) {
    day = Clamp(st, day);
    if (day == st.selected) return;
    st.selected = day;
    Notify(hWnd, MCN_SELCHANGE, day);
}

long long MonthStep(long long from, int months) {
    SYSTEMTIME st = FromDayNumber(from);
    int index = st.wYear * 12 + (st.wMonth - 1) + months;
    int year = index / 12, month = index % 12 + 1;
    if (year < 1601 || year > 9999) return from;
    SYSTEMTIME to{static_cast<WORD>(year), static_cast<WORD>(month), 0,
                  static_cast<WORD>(std::min<int>(st.wDay, DaysInMonth(year, month))), 0, 0, 0, 0};
    return DayNumber(to).value_or(from);
}

void OnKey(HWND hWnd, MonthCalState& st, UINT vk) {
    SYSTEMTIME now = FromDayNumber(st.selected);
    switch (vk) {
    case VK_LEFT: MoveByUser(hWnd, st, st.selected - 1); break;
    case VK_RIGHT: MoveByUser(hWnd, st, st.selected + 1); break;
    case VK_UP: MoveByUser(hWnd, st, st.selected - 7); break;
    case VK_DOWN: MoveByUser(hWnd, st, st.selected + 7); break;
    case VK_PRIOR: MoveByUser(hWnd, st, MonthStep(st.selected, -1)); break;
    case VK_NEXT: MoveByUser(hWnd, st, MonthStep(st.selected, 1)); break;
    case VK_HOME: MoveByUser(hWnd, st, st.selected - (now.wDay - 1)); break;
    case VK_END: MoveByUser(hWnd, st, st.selected + DaysInMonth(now.wYear, now.wMonth) - now.wDay); break;
    default: break;
    }
}

}  // namespace

LRESULT MonthCalProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hWnd)) return 0;
    if (msg == WM_NCDESTROY) {
        FreeControlState<MonthCalState>(hWnd);
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
    MonthCalState* pst = StateOf(hWnd);
    if (!pst) return 0;
    MonthCalState& st = *pst;
    switch (msg) {
    case MCM_SETCURSEL: {
        auto* day = reinterpret_cast<const SYSTEMTIME*>(lParam);
        auto number = day ? DayNumber(*day) : std::nullopt;
        if (!number || !InRange(st, *number)) return FALSE;
        st.selected = *number;
        return TRUE;
    }
    case MCM_GETCURSEL:
    case MCM_GETTODAY: {
        auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
        if (!out) return FALSE;
        *out = FromDayNumber(msg == MCM_GETCURSEL ? st.selected : st.today);
        return TRUE;
    }
    case MCM_SETTODAY: {
        auto* day = reinterpret_cast<const SYSTEMTIME*>(lParam);
        auto number = day ? DayNumber(*day) : std::optional<long long>(Today());
        if (number) st.today = *number;
        return 0;
    }
    case MCM_SETRANGE: {
        auto* limits = reinterpret_cast<const SYSTEMTIME*>(lParam);
        std::optional<long long> min, max;
        if (wParam & (GDTR_MIN | GDTR_MAX)) {
            if (!limits) return FALSE;
            if (wParam & GDTR_MIN) {
                if (!(min = DayNumber(limits[0]))) return FALSE;
            }
            if (wParam & GDTR_MAX) {
                if (!(max = DayNumber(limits[1]))) return FALSE;
            }
            if (min && max && *min > *max) return FALSE;
        }
        st.min = min;
        st.max = max;
        st.selected = Clamp(st, st.selected);
        return TRUE;
    }
    case MCM_GETRANGE: {
        auto* limits = reinterpret_cast<SYSTEMTIME*>(lParam);
        if (limits) {
            limits[0] = st.min ? FromDayNumber(*st.min) : SYSTEMTIME{};
            limits[1] = st.max ? FromDayNumber(*st.max) : SYSTEMTIME{};
        }
        return (st.min ? GDTR_MIN : 0) | (st.max ? GDTR_MAX : 0);
    }
    case MCM_GETMINREQRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect) return FALSE;
        *rect = {0, 0, (WeekNumbers(hWnd) ? 8 : 7) * kMonthCalColumnWidth, 9 * kMonthCalRowHeight};
        return TRUE;
    }
    case WM_LBUTTONDOWN: {
        if (!IsWindowEnabled(hWnd)) return 0;
        if (GetFocus() != hWnd) {
            SetFocus(hWnd);
            if (!IsWindow(hWnd)) return 0;  // the focus change ended it
        }
        auto day = DayAt(hWnd, st, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        if (!day || !InRange(st, *day)) return 0;
        st.selected = *day;
        Notify(hWnd, MCN_SELCHANGE, *day);
        if (IsWindow(hWnd)) Notify(hWnd, MCN_SELECT, *day);
        return 0;
    }
    case WM_KEYDOWN:
        OnKey(hWnd, st, static_cast<UINT>(wParam));
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    default:
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
}

}  // namespace orv::winimpl

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) { return icc ? TRUE : FALSE; }
