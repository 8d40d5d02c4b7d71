// The month calendar: its selected day, today and range, its size, and the notifications a
// person's clicks and keys send the parent, in order.
#include <gtest/gtest.h>

#include <vector>

#include "support/scoped_clock.h"
#include "support/window_driver.h"
#include "uithread.h"

using orvtest::WindowDriver;

namespace {

SYSTEMTIME CalendarDay(int year, int month, int day) {
    return SYSTEMTIME{static_cast<WORD>(year), static_cast<WORD>(month), 0, static_cast<WORD>(day), 0, 0, 0, 0};
}

// A parent that records the calendar notifications (code, selected day as yyyymmdd).
struct CalendarParent {
    std::vector<std::pair<UINT, int>> notes;
    wintest::Handler handler = [this](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_NOTIFY) {
            auto* nm = reinterpret_cast<NMSELCHANGE*>(lp);
            EXPECT_EQ(nm->stSelStart.wDay, nm->stSelEnd.wDay);
            notes.emplace_back(nm->nmhdr.code,
                               nm->stSelStart.wYear * 10000 + nm->stSelStart.wMonth * 100 + nm->stSelStart.wDay);
            return 0;
        }
        return DefWindowProcW(h, msg, wp, lp);
    };
    HWND hwnd = wintest::CreateHandlerWindow(&handler, nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, L"Calendar");
    HWND calendar = nullptr;
    explicit CalendarParent(DWORD style = 0) {
        calendar = CreateWindowExW(0, MONTHCAL_CLASSW, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 160, hwnd,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(44)), nullptr, nullptr);
    }
    ~CalendarParent() { DestroyWindow(hwnd); }
    int Selected() const {
        SYSTEMTIME st{};
        SendMessageW(calendar, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&st));
        return st.wYear * 10000 + st.wMonth * 100 + st.wDay;
    }
};

TEST(MonthCalendar, StartsOnTodayAndSelectsExistingDaysOnly) {
    orvtest::ScopedClock clock(2024, 5, 17, 9, 30);
    CalendarParent p;
    ASSERT_NE(p.calendar, nullptr);
    EXPECT_EQ(p.Selected(), 20240517);
    SYSTEMTIME today{};
    ASSERT_TRUE(SendMessageW(p.calendar, MCM_GETTODAY, 0, reinterpret_cast<LPARAM>(&today)));
    EXPECT_EQ(today.wDay, 17);
    EXPECT_EQ(today.wDayOfWeek, 5);  // a Friday
    struct Case {
        SYSTEMTIME day;
        BOOL answer;
        int selected;
    };
    const std::vector<Case> cases{
        {CalendarDay(2000, 2, 29), TRUE, 20000229},
        {CalendarDay(1900, 2, 29), FALSE, 20000229},  // no such day
        {CalendarDay(2023, 13, 1), FALSE, 20000229},
        {CalendarDay(2023, 4, 0), FALSE, 20000229},
        {CalendarDay(1500, 1, 1), FALSE, 20000229},
        {CalendarDay(2031, 12, 31), TRUE, 20311231},
    };
    for (const Case& c : cases) {
        SYSTEMTIME day = c.day;
        day.wHour = 13;  // the time is not the calendar's business
        EXPECT_EQ(SendMessageW(p.calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&day)), c.answer);
        EXPECT_EQ(p.Selected(), c.selected);
    }
    SYSTEMTIME got{};
    SendMessageW(p.calendar, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.wHour, 0);
    EXPECT_FALSE(SendMessageW(p.calendar, MCM_SETCURSEL, 0, 0));
    EXPECT_FALSE(SendMessageW(p.calendar, MCM_GETCURSEL, 0, 0));
    EXPECT_TRUE(p.notes.empty());  // setting by message notifies nobody
    SYSTEMTIME other = CalendarDay(2020, 1, 2);
    SendMessageW(p.calendar, MCM_SETTODAY, 0, reinterpret_cast<LPARAM>(&other));
    SendMessageW(p.calendar, MCM_GETTODAY, 0, reinterpret_cast<LPARAM>(&today));
    EXPECT_EQ(today.wYear, 2020);
    SendMessageW(p.calendar, MCM_SETTODAY, 0, 0);
    SendMessageW(p.calendar, MCM_GETTODAY, 0, reinterpret_cast<LPARAM>(&today));
    EXPECT_EQ(today.wYear, 2024);
}

TEST(MonthCalendar, RangeLimitsTheSelection) {
    CalendarParent p;
    SYSTEMTIME start = CalendarDay(2024, 3, 10);
    SendMessageW(p.calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&start));
    SYSTEMTIME range[2] = {CalendarDay(2024, 3, 12), CalendarDay(2024, 3, 20)};
    ASSERT_TRUE(SendMessageW(p.calendar, MCM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range)));
    EXPECT_EQ(p.Selected(), 20240312);  // moved into the range
    SYSTEMTIME outside = CalendarDay(2024, 3, 25);
    EXPECT_FALSE(SendMessageW(p.calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&outside)));
    SYSTEMTIME got[2] = {};
    EXPECT_EQ(SendMessageW(p.calendar, MCM_GETRANGE, 0, reinterpret_cast<LPARAM>(got)), GDTR_MIN | GDTR_MAX);
    EXPECT_EQ(got[1].wDay, 20);
    // A person cannot leave the range either.
    WindowDriver::ClickDay(p.calendar, 25);
    WindowDriver::ClickDay(p.calendar, 1);
    SetFocus(p.calendar);
    WindowDriver::Press(VK_UP);
    EXPECT_TRUE(p.notes.empty());
    EXPECT_EQ(p.Selected(), 20240312);
    SYSTEMTIME reversed[2] = {CalendarDay(2024, 3, 20), CalendarDay(2024, 3, 12)};
    EXPECT_FALSE(SendMessageW(p.calendar, MCM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(reversed)));
    EXPECT_FALSE(SendMessageW(p.calendar, MCM_SETRANGE, GDTR_MIN, 0));
    ASSERT_TRUE(SendMessageW(p.calendar, MCM_SETRANGE, GDTR_MAX, reinterpret_cast<LPARAM>(range)));
    EXPECT_EQ(SendMessageW(p.calendar, MCM_GETRANGE, 0, reinterpret_cast<LPARAM>(got)), GDTR_MAX);
    EXPECT_EQ(got[0].wYear, 0);
    ASSERT_TRUE(SendMessageW(p.calendar, MCM_SETRANGE, 0, 0));
    EXPECT_EQ(SendMessageW(p.calendar, MCM_GETRANGE, 0, 0), 0);
}

TEST(MonthCalendar, ClicksAndKeysNotifyTheParentInOrder) {
    CalendarParent p(MCS_WEEKNUMBERS);
    SYSTEMTIME start = CalendarDay(2024, 1, 31);
    SendMessageW(p.calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&start));
    SetFocus(p.calendar);
    struct Step {
        int clickDay;  // 0: press `key`
        UINT key;
        std::vector<std::pair<UINT, int>> notes;
        int selected;
    };
    const std::vector<Step> steps{
        {15, 0, {{MCN_SELCHANGE, 20240115}, {MCN_SELECT, 20240115}}, 20240115},
        {15, 0, {{MCN_SELCHANGE, 20240115}, {MCN_SELECT, 20240115}}, 20240115},  // again: told again
        {0, VK_RIGHT, {{MCN_SELCHANGE, 20240116}}, 20240116},
        {0, VK_DOWN, {{MCN_SELCHANGE, 20240123}}, 20240123},
        {0, VK_END, {{MCN_SELCHANGE, 20240131}}, 20240131},
        {0, VK_NEXT, {{MCN_SELCHANGE, 20240229}}, 20240229},  // the day cut to February
        {0, VK_HOME, {{MCN_SELCHANGE, 20240201}}, 20240201},
        {0, VK_LEFT, {{MCN_SELCHANGE, 20240131}}, 20240131},
        {0, VK_PRIOR, {{MCN_SELCHANGE, 20231231}}, 20231231},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        p.notes.clear();
        if (steps[i].clickDay) WindowDriver::ClickDay(p.calendar, steps[i].clickDay);
        else WindowDriver::Press(steps[i].key);
        EXPECT_EQ(p.notes, steps[i].notes) << i;
        EXPECT_EQ(p.Selected(), steps[i].selected) << i;
    }
    EXPECT_EQ(SendMessageW(p.calendar, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

// A click gives the calendar the focus before it selects, also on a place without a day; a
// disabled calendar takes neither.
TEST(MonthCalendar, ClickTakesTheFocus) {
    CalendarParent p;
    HWND other = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE, 0, 170, 100, 20, p.hwnd, nullptr, nullptr,
                                 nullptr);
    SetFocus(other);
    EnableWindow(p.calendar, FALSE);
    WindowDriver::ClickDay(p.calendar, 12);
    EXPECT_EQ(GetFocus(), other);
    EnableWindow(p.calendar, TRUE);
    WindowDriver::ClickDay(p.calendar, 12);
    EXPECT_EQ(GetFocus(), p.calendar);
    EXPECT_EQ(p.Selected() % 100, 12);
    SetFocus(other);
    PostMessageW(p.calendar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));  // the title row
    WindowDriver::Pump();
    EXPECT_EQ(GetFocus(), p.calendar);
}

TEST(MonthCalendar, MinimumSizeHasRoomForWeekNumbers) {
    CalendarParent plain, numbered(MCS_WEEKNUMBERS);
    RECT a{}, b{};
    ASSERT_TRUE(SendMessageW(plain.calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&a)));
    ASSERT_TRUE(SendMessageW(numbered.calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&b)));
    EXPECT_EQ(a.left, 0);
    EXPECT_EQ(a.right, 7 * orv::kMonthCalColumnWidth);
    EXPECT_EQ(b.right - a.right, orv::kMonthCalColumnWidth);
    EXPECT_EQ(a.bottom, b.bottom);
    EXPECT_FALSE(SendMessageW(plain.calendar, MCM_GETMINREQRECT, 0, 0));
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_DATE_CLASSES};
    EXPECT_TRUE(InitCommonControlsEx(&icc));
    HWND gone = plain.calendar;
    DestroyWindow(gone);
    EXPECT_EQ(SendMessageW(gone, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&a)), 0);
}

}  // namespace
