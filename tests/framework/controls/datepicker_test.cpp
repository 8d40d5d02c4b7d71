// The pop-up month calendar of the date edits: where and how it opens, the days it sends its
// owner edit (and when it does not), the keys that hand the focus back, and when it closes and
// deletes itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/controls.h"
#include "framework/controls/datepicker.h"
#include "framework/core/date.h"
#include "framework/core/ovapp.h"
#include "framework/core/regmessages.h"
#include "support/window_driver.h"
#include "win/gdi.h"
#include "win/monthcal.h"

namespace datepickertest {

using orvtest::WindowDriver;

int g_pickersDeleted = 0;

// A picker that counts its deletions.
class CCountedPicker : public CDatePicker {
public:
    ~CCountedPicker() override { ++g_pickersDeleted; }
};

int DayValue(const SYSTEMTIME& day) { return day.wYear * 10000 + day.wMonth * 100 + day.wDay; }

// The owner: an edit that takes (or refuses) the days it is sent, keeps each one it is offered,
// and holds the day it took as its text "YYYYMMDD".
class COwnerEdit : public CEdit {
public:
    BOOL accept = TRUE;
    std::vector<int> offered;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == DPM_CHANGE && DPM_CHANGE != 0) {
            const auto* day = reinterpret_cast<const SYSTEMTIME*>(lParam);
            offered.push_back(DayValue(*day));
            if (accept) SetWindowText(std::to_wstring(DayValue(*day)).c_str());
            return accept;
        }
        return CEdit::WindowProc(message, wParam, lParam);
    }
};

std::wstring Text(CWnd& window) {
    CString text;
    window.GetWindowText(text);
    return text.GetString();
}

class DatePickerTest : public testing::Test {
protected:
    void SetUp() override {
        g_pickersDeleted = 0;
        ASSERT_TRUE(m_frame.CreateEx(0, nullptr, L"Form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{40, 40, 440, 340},
                                     nullptr, 0));
        ASSERT_TRUE(m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, RECT{20, 20, 180, 44}, &m_frame, 11));
        ASSERT_TRUE(m_other.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, RECT{200, 20, 360, 44}, &m_frame, 12));
        m_font = ::CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, 1, 0, 0, 0, 0, L"Sans");
        m_edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        m_edit.SetFocus();
    }
    void TearDown() override {
        m_frame.DestroyWindow();
        if (m_font) ::DeleteObject(m_font);
    }
    // Opens the calendar as the date edit does: right below the edit, as wide as it, both
    // flags set, on the edit's day.
    CCountedPicker* Open(const CDate& date = CDate(2024, 3, 15)) {
        auto* picker = new CCountedPicker;
        picker->SetAutoDelete(TRUE);
        picker->SetCloseOnFocusLoss(TRUE);
        RECT rect{};
        m_edit.GetWindowRect(&rect);
        rect.top = rect.bottom;
        if (!picker->Create(rect, &m_edit)) return nullptr;
        const SYSTEMTIME day = CDatePicker::DateToSystemTime(date);
        picker->SendMessage(MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&day));
        return picker;
    }

    CWnd m_frame;
    COwnerEdit m_edit;
    CEdit m_other;
    HFONT m_font = nullptr;
};

TEST(DatePickerDate, DateToSystemTimeTakesTheDayOnly) {
    struct Case {
        CDate date;
        WORD year, month, day;
    } cases[] = {
        {CDate(2000, 2, 29), 2000, 2, 29},
        {CDate(1850, 1, 1), 1850, 1, 1},
        {CDate(1999, 12, 31), 1999, 12, 31},
        {CDate(2024, 3, 1), 2024, 3, 1},
        {CDate(9999, 12, 31), 9999, 12, 31},
        {CDate(), 0, 0, 0},  // the null date
    };
    for (const Case& c : cases) {
        const SYSTEMTIME st = CDatePicker::DateToSystemTime(c.date);
        EXPECT_EQ(st.wYear, c.year) << c.date.GetDayNumber();
        EXPECT_EQ(st.wMonth, c.month) << c.date.GetDayNumber();
        EXPECT_EQ(st.wDay, c.day) << c.date.GetDayNumber();
        EXPECT_EQ(st.wDayOfWeek, 0);
        EXPECT_EQ(st.wHour, 0);
        EXPECT_EQ(st.wMinute, 0);
        EXPECT_EQ(st.wSecond, 0);
        EXPECT_EQ(st.wMilliseconds, 0);
    }
}

// The calendar opens right below the edit, owned by it, with its font, at its minimum size.
TEST_F(DatePickerTest, OpensBelowTheEditWithItsFontAtTheMinimumSize) {
    CCountedPicker* picker = Open();
    ASSERT_NE(picker, nullptr);
    const HWND calendar = picker->GetSafeHwnd();
    wchar_t cls[32]{};
    ::GetClassNameW(calendar, cls, 32);
    EXPECT_STREQ(cls, L"SysMonthCal32");
    const DWORD style = picker->GetStyle();
    EXPECT_EQ(style & (WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER | MCS_WEEKNUMBERS),
              static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER | MCS_WEEKNUMBERS));
    EXPECT_EQ(picker->GetExStyle(), 0u);
    EXPECT_EQ(picker->GetOwnerWindow(), m_edit.GetSafeHwnd());
    EXPECT_EQ(reinterpret_cast<HFONT>(picker->SendMessage(WM_GETFONT)), m_font);
    RECT edit{}, placed{}, minimum{};
    m_edit.GetWindowRect(&edit);
    picker->GetWindowRect(&placed);
    ASSERT_TRUE(picker->SendMessage(MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&minimum)));
    EXPECT_EQ(placed.left, edit.left);
    EXPECT_EQ(placed.top, edit.bottom);
    EXPECT_EQ(placed.right - placed.left, minimum.right - minimum.left);
    EXPECT_EQ(placed.bottom - placed.top, minimum.bottom - minimum.top);
    EXPECT_TRUE(m_edit.offered.empty());  // setting the day sends nothing
    picker->DestroyWindow();
    EXPECT_EQ(g_pickersDeleted, 1);
}

// Each day a person picks reaches the edit at once; the day just sent is not sent again.
TEST_F(DatePickerTest, ClickedDayReachesTheEditOnceOnly) {
    CCountedPicker* picker = Open();
    ASSERT_NE(picker, nullptr);
    WindowDriver::ClickDay(picker->GetSafeHwnd(), 20);
    EXPECT_EQ(m_edit.offered, std::vector<int>{20240320});
    EXPECT_EQ(Text(m_edit), L"20240320");
    EXPECT_EQ(DayValue(picker->GetLastDateSent()), 20240320);
    WindowDriver::ClickDay(picker->GetSafeHwnd(), 20);  // the selected day again
    EXPECT_EQ(m_edit.offered, std::vector<int>{20240320});
    WindowDriver::Press(VK_RIGHT);
    EXPECT_EQ(m_edit.offered, (std::vector<int>{20240320, 20240321}));
    EXPECT_EQ(Text(m_edit), L"20240321");
    picker->DestroyWindow();
}

// A day the edit refuses stays unsent: the next click offers it again, until it is taken.
TEST_F(DatePickerTest, RefusedDayIsOfferedAgain) {
    CCountedPicker* picker = Open();
    ASSERT_NE(picker, nullptr);
    m_edit.accept = FALSE;
    WindowDriver::ClickDay(picker->GetSafeHwnd(), 21);
    const std::size_t afterFirst = m_edit.offered.size();
    ASSERT_GE(afterFirst, 1u);
    EXPECT_EQ(m_edit.offered.back(), 20240321);
    EXPECT_EQ(DayValue(picker->GetLastDateSent()), 0);
    EXPECT_EQ(Text(m_edit), L"");
    WindowDriver::ClickDay(picker->GetSafeHwnd(), 21);
    EXPECT_GT(m_edit.offered.size(), afterFirst);
    EXPECT_EQ(m_edit.offered.back(), 20240321);
    m_edit.accept = TRUE;
    WindowDriver::ClickDay(picker->GetSafeHwnd(), 21);
    EXPECT_EQ(Text(m_edit), L"20240321");
    const std::size_t taken = m_edit.offered.size();
    WindowDriver::ClickDay(picker->GetSafeHwnd(), 21);
    EXPECT_EQ(m_edit.offered.size(), taken);
    picker->DestroyWindow();
}

// Escape or Enter after choosing a day hands the focus back to the edit, which keeps the day;
// the calendar closes and deletes itself.
TEST_F(DatePickerTest, EscapeOrEnterKeepsTheChosenDayAndCloses) {
    for (UINT key : {VK_ESCAPE, VK_RETURN}) {
        SCOPED_TRACE(key);
        g_pickersDeleted = 0;
        m_edit.SetWindowText(L"");
        CCountedPicker* picker = Open();
        ASSERT_NE(picker, nullptr);
        const HWND calendar = picker->GetSafeHwnd();
        WindowDriver::ClickDay(calendar, 22);
        ASSERT_EQ(::GetFocus(), calendar);
        WindowDriver::Press(key);
        EXPECT_EQ(::GetFocus(), m_edit.GetSafeHwnd());
        EXPECT_FALSE(::IsWindow(calendar));
        EXPECT_EQ(g_pickersDeleted, 1);
        EXPECT_EQ(Text(m_edit), L"20240322");
    }
}

// Clicking into a child of the calendar (its year field) keeps it open; when that child gives
// up the focus, the day it set reaches the edit.
TEST_F(DatePickerTest, ClickIntoItsOwnChildKeepsItOpen) {
    CCountedPicker* picker = Open();
    ASSERT_NE(picker, nullptr);
    const HWND calendar = picker->GetSafeHwnd();
    WindowDriver::ClickDay(calendar, 15);
    ASSERT_EQ(::GetFocus(), calendar);
    const HWND year = ::CreateWindowExW(0, L"Edit", L"2024", WS_CHILD | WS_VISIBLE, 60, 0, 40, 16, calendar,
                                        nullptr, nullptr, nullptr);
    ASSERT_NE(year, nullptr);
    WindowDriver::Click(year);
    EXPECT_EQ(::GetFocus(), year);
    ASSERT_TRUE(::IsWindow(calendar));
    // The year field moves the day to 2025, as typing a year there does.
    const SYSTEMTIME next = CDatePicker::DateToSystemTime(CDate(2025, 3, 15));
    ::SendMessageW(calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&next));
    ::PostMessageW(calendar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));  // the title row
    WindowDriver::Pump();
    EXPECT_EQ(::GetFocus(), calendar);
    EXPECT_EQ(Text(m_edit), L"20250315");
    EXPECT_EQ(g_pickersDeleted, 0);
    picker->DestroyWindow();
    EXPECT_EQ(g_pickersDeleted, 1);
}

// The focus going to another window closes the calendar, which deletes itself; without the
// close flag it stays open.
TEST_F(DatePickerTest, FocusToAnotherWindowClosesAndDeletesIt) {
    for (BOOL close : {TRUE, FALSE}) {
        SCOPED_TRACE(close);
        g_pickersDeleted = 0;
        CCountedPicker* picker = Open();
        ASSERT_NE(picker, nullptr);
        picker->SetCloseOnFocusLoss(close);
        const HWND calendar = picker->GetSafeHwnd();
        WindowDriver::ClickDay(calendar, 18);
        ASSERT_EQ(::GetFocus(), calendar);
        WindowDriver::Click(m_other.GetSafeHwnd());
        ASSERT_EQ(::GetFocus(), m_other.GetSafeHwnd());
        EXPECT_EQ(::IsWindow(calendar) != FALSE, close == FALSE);
        EXPECT_EQ(g_pickersDeleted, close ? 1 : 0);
        EXPECT_EQ(Text(m_edit), L"20240318");
        if (!close) {
            ::DestroyWindow(calendar);
            EXPECT_EQ(g_pickersDeleted, 1);
        }
    }
}

// A picture of the calendar open under its edit.
TEST_F(DatePickerTest, PictureOfTheOpenCalendarUnderTheEdit) {
    m_edit.SetWindowText(L"20240315");
    CCountedPicker* picker = Open();
    ASSERT_NE(picker, nullptr);
    const std::filesystem::path file = WindowDriver::SavePicture(m_frame.GetSafeHwnd(), "date-picker-open");
    ASSERT_FALSE(file.empty());
    EXPECT_GT(std::filesystem::file_size(file), 0u);
    picker->DestroyWindow();
}

// A calendar that cannot be made ends as a closed one would: deleted with the auto-delete
// flag, kept without it.
TEST_F(DatePickerTest, FailedCreateEndsTheObjectOnce) {
    CWnd gone;
    ASSERT_TRUE(gone.CreateEx(0, L"Edit", L"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    const HWND goneHandle = gone.GetSafeHwnd();
    gone.DestroyWindow();
    gone.m_hWnd = goneHandle;  // a window that has gone
    const RECT rect{0, 0, 100, 20};
    auto* deleting = new CCountedPicker;
    deleting->SetAutoDelete(TRUE);
    EXPECT_FALSE(deleting->Create(rect, &gone));
    EXPECT_EQ(g_pickersDeleted, 1);
    auto kept = std::make_unique<CCountedPicker>();
    EXPECT_FALSE(kept->Create(rect, &gone));
    EXPECT_EQ(kept->GetSafeHwnd(), nullptr);
    EXPECT_EQ(g_pickersDeleted, 1);
    gone.m_hWnd = nullptr;
}

}  // namespace datepickertest
