// The date edit driven as a person would: digits typed into fixed positions, the separator
// jumping fields, the arrow keys and the spin button stepping the field under the caret, the
// clipboard, F2 and F3; after each step the shown text, the value text the framework gets
// (YYYYMMDD) and the undo text. Also wraps and bounds, two-digit years, days from the date
// picker, the Windows short-date format of two settings, refused input, linked ranges, the
// prompt and the factory's date edit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/controls/dateedit.h"
#include "framework/core/datetime.h"
#include "tests/framework/controls/date_edit_test_util.h"

namespace dateedittest {

using datekeys::KeyStep;
using orvtest::WindowDriver;

constexpr UINT kFirst = 101, kSecond = 102;
constexpr UINT kPromptId = 9302;  // "Picks a colour" (resources/strings.txt)

std::wstring TodayValue() { return GetTodayDate().GetValueString().GetString(); }

class DateEditTest : public datekeys::DateEditFixture {};

TEST_F(DateEditTest, KeystrokesFillFieldsJumpSeparatorsAndStepTheFieldUnderTheCaret) {
    CDateEdit edit;
    MakeDialog({{&edit, kFirst}});
    EXPECT_EQ(ShownText(edit), L"__/__/____");
    RunSteps(edit, {
        {L"12", L"12/__/____", L"", L""},
        {L"0324", L"12/03/24__", L"20240312", L""},  // two year digits: 2024
        {L"{HOME}{UP}", L"13/03/2024", L"20240313", L""},
        {L"{DOWN}{DOWN}", L"11/03/2024", L"20240311", L""},
        {L"/{UP}", L"11/04/2024", L"20240411", L""},     // the separator goes to the month
        {L"/{DOWN}", L"11/04/2023", L"20230411", L""},   // and on to the year
        {L"/1999", L"11/04/1999", L"19990411", L""},     // from the year to the year's start
        {L"{@3}{+}", L"11/05/1999", L"19990511", L""},   // the spin button steps the month
        {L"{-}{-}", L"11/03/1999", L"19990311", L""},
        {L"{@8}{UP}", L"11/03/2000", L"20000311", L""},  // anywhere in the year
        {L"{HOME}4", L"41/03/2000", L"", L""},           // no 41st day: no value
        {L"{@1}{BS}", L"_1/03/2000", L"20000301", L""},  // digits clear in place
        {L"{F2}", L"__/__/____", L"", L""},
        {L"{@0}[05.03.2024]{^V}", L"05/03/2024", L"20240305", L"__/__/____"},  // paste at 0
        {L"{^Z}", L"__/__/____", L"", L"05/03/2024"},
        {L"{^Z}", L"05/03/2024", L"20240305", L"__/__/____"},
        {L"{@0}[no date]{^V}", L"05/03/2024", L"20240305", L"__/__/____", 1},  // nothing fits: refused
        {L"{@2}[17]{^V}", L"05/03/2024", L"20240305", L"__/__/____", 1},  // a full edit takes no more
        {L"{F2}{@3}[0324]{^V}", L"__/03/24__", L"", L"__/__/____"},      // no day: no value
    });
}

TEST_F(DateEditTest, SpinStepsRollOverMonthsAndWrapAtTheBounds) {
    CDateEdit edit;
    MakeDialog({{&edit, kFirst}});
    RunSpinCases(edit, {
        {L"20240131", 0, false, true, L"20240201", 0},  // day 31 + 1
        {L"20240131", 3, false, true, L"20240302", 0},  // 31 January + 1 month
        {L"20240115", 4, true, true, L"20231215", 0},   // January - 1 month
        {L"20231231", 1, false, true, L"20240101", 0},
        {L"20240229", 6, false, true, L"20250301", 0},  // no 29 February in 2025
        {L"20991231", 9, false, true, L"18501231", 0},  // the year wraps to the lower bound's
        {L"20990615", 6, false, true, L"18500615", 0},
        {L"18500101", 0, true, true, L"20991231", 0},   // before the lower bound: the upper
        {L"20991231", 0, false, true, L"18500101", 0},
        {L"18500101", 0, true, false, L"18500101", 1},  // without wrap: a beep, the date stays
        {L"20991231", 3, false, false, L"20991231", 1},
    });
    // A narrower range wraps within itself.
    edit.SetWrap(TRUE);
    edit.SetRange(CDate(2024, 1, 1), CDate(2024, 12, 31));
    ASSERT_TRUE(edit.SetValueText(L"20241231"));
    edit.SetSel(0, 0);
    WindowDriver::Press(VK_UP);
    EXPECT_EQ(ValueText(edit), L"20240101");
}

TEST_F(DateEditTest, AnEmptyEditStepsToTodayAndF3ShowsToday) {
    CDateEdit edit;
    MakeDialog({{&edit, kFirst}});
    for (const wchar_t* keys : {L"{UP}", L"{DOWN}", L"{+}", L"{F3}"}) {
        SCOPED_TRACE(orv::WideToUtf8(keys));
        edit.SetFocus();
        WindowDriver::Press(VK_F2);
        ASSERT_EQ(ValueText(edit), L"");
        const std::wstring before = TodayValue();
        datekeys::RunKeys(keys, edit.m_hWnd, edit.GetSpinButton().m_hWnd);
        const std::wstring value = ValueText(edit);
        EXPECT_TRUE(value == before || value == TodayValue()) << orv::WideToUtf8(value);
    }
    // Today lies after a range that ends earlier: the step shows the range's last day.
    edit.SetRange(CDate(1990, 1, 1), CDate(1999, 12, 31));
    WindowDriver::Press(VK_F2);
    WindowDriver::Press(VK_UP);
    EXPECT_EQ(ValueText(edit), L"19991231");
}

TEST_F(DateEditTest, TwoDigitYearsReadAsThisCenturyUpTo25AndShowInFullOnLeaving) {
    struct Case {
        const wchar_t* typed;
        const wchar_t* value;
        const wchar_t* shownAfterLeaving;
    };
    const std::wstring thisYear = TodayValue().substr(0, 4);
    const std::vector<Case> cases = {
        {L"010125", L"20250101", L"01/01/2025"},
        {L"010126", L"19260101", L"01/01/1926"},
        {L"120300", L"20000312", L"12/03/2000"},
        {L"120399", L"19990312", L"12/03/1999"},
        {L"310424", L"20240501", L"01/05/2024"},  // the 31st of April is read as 1 May
    };
    CDateEdit edit, other;
    MakeDialog({{&edit, kFirst}, {&other, kSecond}});
    for (const Case& c : cases) {
        SCOPED_TRACE(orv::WideToUtf8(c.typed));
        edit.SetFocus();
        WindowDriver::Press(VK_F2);
        WindowDriver::Press(VK_HOME);
        WindowDriver::Type(c.typed);
        EXPECT_EQ(ValueText(edit), c.value);
        other.SetFocus();
        WindowDriver::Pump();
        EXPECT_EQ(ShownText(edit), c.shownAfterLeaving);
        EXPECT_EQ(ValueText(edit), c.value);
    }
    // Without a year the date falls in this year.
    edit.SetFocus();
    WindowDriver::Press(VK_F2);
    WindowDriver::Press(VK_HOME);
    WindowDriver::Type(L"2412");
    EXPECT_EQ(ValueText(edit), thisYear + L"1224");
}

TEST_F(DateEditTest, APickedDayIsShownAtOnceWithItsYearRead) {
    CDateEdit edit;
    MakeDialog({{&edit, kFirst}});
    struct Case {
        WORD year, month, day;
        LRESULT answer;
        const wchar_t* value;
    };
    const std::vector<Case> cases = {
        {2024, 3, 5, TRUE, L"20240305"}, {24, 3, 5, TRUE, L"20240305"},   {30, 3, 5, TRUE, L"19300305"},
        {25, 12, 31, TRUE, L"20251231"}, {26, 1, 1, TRUE, L"19260101"},   {1999, 13, 1, FALSE, L"19260101"},
        {2024, 2, 0, FALSE, L"19260101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(SendPickedDay(edit, c.year, c.month, c.day), c.answer);
        EXPECT_EQ(ValueText(edit), c.value);
    }
}

TEST_F(DateEditTest, TheDatePickerOpensBelowTheEditOnItsDayAndSendsTheClickedDay) {
    CDateEdit edit;
    MakeDialog({{&edit, kFirst}});
    ASSERT_TRUE(edit.SetValueText(L"20240315"));
    WindowDriver::RightClick(edit.m_hWnd);
    const HWND calendar = ::FindWindowW(L"SysMonthCal32", nullptr);
    ASSERT_NE(calendar, nullptr);
    RECT below{}, under{};
    edit.GetWindowRect(&below);
    ::GetWindowRect(calendar, &under);
    EXPECT_EQ(under.left, below.left);
    EXPECT_EQ(under.top, below.bottom);
    SYSTEMTIME shown{};
    ASSERT_TRUE(::SendMessageW(calendar, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&shown)));
    EXPECT_EQ(shown.wYear * 10000 + shown.wMonth * 100 + shown.wDay, 20240315);
    WindowDriver::ClickDay(calendar, 20);
    EXPECT_EQ(ValueText(edit), L"20240320");
    EXPECT_EQ(ShownText(edit), L"20/03/2024");
    WindowDriver::Press(VK_ESCAPE);  // the focus back in the edit closes the calendar
    EXPECT_FALSE(::IsWindow(calendar));
    EXPECT_EQ(::GetFocus(), edit.m_hWnd);
    // The registered message opens it too, on today for an empty edit.
    WindowDriver::Press(VK_F2);
    const std::wstring today = TodayValue();
    ASSERT_TRUE(edit.SendMessage(WM_SHOWDATEPICKER));
    const HWND second = ::FindWindowW(L"SysMonthCal32", nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(::SendMessageW(second, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&shown)));
    EXPECT_EQ(std::to_wstring(shown.wYear * 10000 + shown.wMonth * 100 + shown.wDay), today);
    ::DestroyWindow(second);
}

TEST_F(DateEditTest, AReadOnlyEditOpensNoPickerAndTakesNoStep) {
    CDateEdit edit;
    MakeDialog({{&edit, kFirst}});
    ASSERT_TRUE(edit.SetValueText(L"20240315"));
    edit.SetReadOnly(TRUE);
    EXPECT_FALSE(edit.UseDatePickerAsContextMenu());
    EXPECT_EQ(edit.SendMessage(WM_SHOWDATEPICKER), 0);
    {
        WindowDriver::MenuAnswer answer({});  // the edit's own menu opens and is closed
        WindowDriver::RightClick(edit.m_hWnd);
        EXPECT_FALSE(answer.Seen().empty());
    }
    EXPECT_EQ(::FindWindowW(L"SysMonthCal32", nullptr), nullptr);
    edit.SetFocus();
    datekeys::RunKeys(L"{UP}{+}{F2}7/", edit.m_hWnd, edit.GetSpinButton().m_hWnd);
    EXPECT_EQ(ValueText(edit), L"20240315");
    EXPECT_EQ(ShownText(edit), L"15/03/2024");
    EXPECT_EQ(edit.SendMessage(WM_EXTENDINGMENU), 0);
}

TEST_F(DateEditTest, WindowsShortDateFormatsOfTwoSettingsAndTheirChange) {
    struct Case {
        const wchar_t* shortDate;
        const wchar_t* format;
        const wchar_t* empty;
        const wchar_t* shown;
        const wchar_t* keys;  // the separator after a field of one digit goes to the next
        const wchar_t* typedValue;
    };
    const std::vector<Case> cases = {
        {L"dd.MM.yyyy", L"DD.MM.YYYY", L"__.__.____", L"05.03.2024", L"{F2}{HOME}7.8.24", L"20240807"},
        {L"M/d/yyyy", L"MM/DD/YYYY", L"__/__/____", L"03/05/2024", L"{F2}{HOME}1/3/24", L"20240103"},
        {L"yyyy-MM-dd", L"YYYY-MM-DD", L"____-__-__", L"2024-03-05", L"{F2}{HOME}19991-5", L"19990105"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(orv::WideToUtf8(c.shortDate));
        UseSettings(c.shortDate, L":", L"1");
        CDateEdit edit;
        EXPECT_TRUE(edit.GetSystemFormat());
        EXPECT_EQ(std::wstring(edit.GetFormat().GetString()), c.format);
        MakeDialog({{&edit, kFirst}});
        EXPECT_EQ(ShownText(edit), c.empty);
        ASSERT_TRUE(edit.SetValueText(L"20240305"));
        EXPECT_EQ(ShownText(edit), c.shown);
        EXPECT_EQ(ValueText(edit), L"20240305");
        // A typed separator moves on to the next field; a field typed short keeps its blank.
        datekeys::RunKeys(c.keys, edit.m_hWnd, edit.GetSpinButton().m_hWnd);
        EXPECT_EQ(ValueText(edit), c.typedValue);
        edit.DestroyWindow();
    }
    // The setting changes while a date shows: the edit follows it and keeps the date.
    UseSettings(L"dd.MM.yyyy", L":", L"1");
    CDateEdit edit;
    MakeDialog({{&edit, kFirst}});
    ASSERT_TRUE(edit.SetValueText(L"20240305"));
    UseSettings(L"yyyy-MM-dd", L":", L"1");
    edit.SendMessage(WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
    EXPECT_EQ(ShownText(edit), L"2024-03-05");
    EXPECT_EQ(ValueText(edit), L"20240305");
    // A format of its own does not follow the setting.
    edit.SetFormat(L"d.M.yy");
    EXPECT_EQ(ShownText(edit), L"05.03.2024");
    UseSettings(L"dd/MM/yyyy", L":", L"1");
    edit.SendMessage(WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
    EXPECT_EQ(ShownText(edit), L"05.03.2024");
}

TEST_F(DateEditTest, FormatsAreWidenedAndUpperCasedAndOnlyTheExactKeywordFollowsWindows) {
    struct Case {
        const wchar_t* given;
        const wchar_t* stored;
        bool system;
        const wchar_t* empty;
    };
    const std::vector<Case> cases = {
        {L"d.M.yy", L"DD.MM.YYYY", false, L"__.__.____"},
        {L"DD/MM/YYYY", L"DD/MM/YYYY", false, L"__/__/____"},  // literal slashes
        {L"yyyymmdd", L"YYYYMMDD", false, L"________"},
        {L"WINI", L"DD/MM/YYYY", true, L"__/__/____"},
        {L"", L"DD/MM/YYYY", true, L"__/__/____"},
        {L"wini", L"WINI", false, L"WINI"},  // no fields: nothing to type into
        {L"DD. MM. YYYY", L"DD. MM. YYYY", false, L"__. __. ____"},
    };
    CDateEdit edit;
    MakeDialog({{&edit, kFirst}});
    for (const Case& c : cases) {
        SCOPED_TRACE(orv::WideToUtf8(c.given));
        edit.SetFormat(c.given);
        EXPECT_EQ(std::wstring(edit.GetFormat().GetString()), c.stored);
        EXPECT_EQ(edit.GetSystemFormat() != FALSE, c.system);
        EXPECT_EQ(ShownText(edit), c.empty);
    }
    edit.SetFormat(L"wini");
    orv::BeepSink::Reset();
    WindowDriver::Type(L"1");
    EXPECT_EQ(ShownText(edit), L"WINI");
    EXPECT_EQ(orv::BeepSink::HeardCount(), 1u);
    // The lower-case word stays a format of its own when a window comes.
    CDateEdit lower;
    lower.SetFormat(L"wini");
    MakeDialog({{&lower, kFirst}});
    EXPECT_FALSE(lower.GetSystemFormat());
    EXPECT_EQ(ShownText(lower), L"WINI");
    MakeDialog({{&edit, kFirst}});
    // A date shown before is shown again in the new format.
    edit.SetFormat(L"dd/mm/yyyy");
    ASSERT_TRUE(edit.SetValueText(L"20240305"));
    edit.SetFormat(L"yyyy.mm.dd");
    EXPECT_EQ(ShownText(edit), L"2024.03.05");
    EXPECT_EQ(ValueText(edit), L"20240305");
}

TEST_F(DateEditTest, ADateOutsideTheRangeIsRefusedOnLeavingAndHasNoValue) {
    CDateEdit edit, other;
    MakeDialog({{&edit, kFirst}, {&other, kSecond}});
    edit.SetRange(CDate(2000, 1, 1), CDate(2030, 12, 31));
    WindowDriver::Type(L"01011999");
    EXPECT_EQ(ShownText(edit), L"01/01/1999");
    EXPECT_EQ(ValueText(edit), L"");
    EXPECT_FALSE(edit.IsValid());
    orv::BeepSink::Reset();
    WindowDriver::Press(VK_TAB);
    WindowDriver::Pump();
    EXPECT_EQ(::GetFocus(), edit.m_hWnd);  // the focus is sent back
    EXPECT_EQ(orv::BeepSink::HeardCount(), 1u);
    EXPECT_EQ(ShownText(edit), L"01/01/1999");
    // An empty edit leaves freely; a value text that is no date empties the edit.
    WindowDriver::Press(VK_F2);
    WindowDriver::Press(VK_TAB);
    WindowDriver::Pump();
    EXPECT_EQ(::GetFocus(), other.m_hWnd);
    ASSERT_TRUE(edit.SetValueText(L"20240305"));
    EXPECT_TRUE(edit.SetValueText(L"tomorrow"));
    EXPECT_EQ(ShownText(edit), L"__/__/____");
    CString text = L"x";
    EXPECT_FALSE(edit.GetDateText(text));
    EXPECT_EQ(std::wstring(text.GetString()), L"");
}

TEST_F(DateEditTest, AnEndOfARangeBoundsItsLinkedDateEdit) {
    struct Case {
        int kind;
        const wchar_t* value;
        const wchar_t* linkedBefore;
        CDate lower, upper;
        const wchar_t* linkedAfter;
    };
    const std::vector<Case> cases = {
        {2, L"20240310", L"20240301", CDate(2024, 3, 10), g_maxDate, L"20240310"},  // moved up to the start
        {2, L"20240310", L"20240320", CDate(2024, 3, 10), g_maxDate, L"20240320"},
        {3, L"20240310", L"20240320", g_minDate, CDate(2024, 3, 10), L"20240310"},  // moved down to the end
        {3, L"20240310", L"20240301", g_minDate, CDate(2024, 3, 10), L"20240301"},
        {3, L"", L"20240301", g_minDate, g_maxDate, L"20240301"},  // no date: the widest range
        {1, L"20240310", L"20240320", CDate(2000, 1, 1), CDate(2030, 1, 1), L"20240320"},  // no range end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " " << orv::WideToUtf8(c.value));
        CDateEdit edit, linked;
        MakeDialog({{&edit, kFirst}, {&linked, kSecond}});
        linked.SetRange(CDate(2000, 1, 1), CDate(2030, 1, 1));
        ASSERT_TRUE(linked.SetValueText(c.linkedBefore));
        edit.SetLinkKind(c.kind);
        edit.SetLinkedControlId(kSecond);
        ASSERT_TRUE(edit.SetValueText(c.value));
        CDate lower, upper;
        linked.GetRange(lower, upper);
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(ValueText(linked), c.linkedAfter);
        edit.DestroyWindow();
        linked.DestroyWindow();
    }
}

TEST_F(DateEditTest, ThePromptNamesTheEditsDateSentence) {
    CDateEdit edit, other;
    edit.SetPromptId(kPromptId);
    MakeDialog({{&other, kSecond}, {&edit, kFirst}});
    edit.SetFocus();
    EXPECT_EQ(Pane(), L"Picks a colour Enter a date and/or time.");
    EXPECT_EQ(std::wstring(edit.GetPromptText()), L"");  // built for the moment only
    // An id without a text shows nothing of its own.
    edit.SetPromptId(4711);
    other.SetFocus();
    edit.SetFocus();
    EXPECT_EQ(Pane(), L"");
}

}  // namespace dateedittest
