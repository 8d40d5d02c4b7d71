// The time edit driven as a person would: hours and minutes typed into fixed positions, the
// separator jumping to the minutes, the arrow keys and the spin button stepping the field under
// the caret as a clock does, the 12-hour marker set with "a" and "p", the clipboard, F2; after
// each step the shown text, the value text the framework gets ("HH:MM" or "HH:MM:SS") and the
// undo text. Also the Windows time format of two settings, refused values and ranges, linked
// ranges and leaving the edit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/controls/timeedit.h"
#include "tests/framework/controls/date_edit_test_util.h"

namespace timeedittest {

using datekeys::KeyStep;
using orvtest::WindowDriver;

constexpr UINT kFirst = 101, kSecond = 102;

CTime At(int hour, int minute, int second = 0) { return CTime(1980, 1, 1, hour, minute, second); }

class TimeEditTest : public datekeys::DateEditFixture {};

TEST_F(TimeEditTest, KeystrokesOfA24HourClock) {
    CTimeEdit edit;
    MakeDialog({{&edit, kFirst}});
    EXPECT_EQ(std::wstring(edit.GetFormat().GetString()), L"HH:MM");
    RunSteps(edit, {
        {L"", L"__:__", L"", L""},
        {L"14", L"14:__", L"14:00", L""},  // minutes not typed yet count as 0
        {L"3", L"14:3_", L"14:03", L""},
        {L"0", L"14:30", L"14:30", L""},
        {L"5", L"14:30", L"14:30", L"", 1},  // past the last position: a beep
        {L"{HOME}{UP}", L"15:30", L"15:30", L""},
        {L"{DOWN}{DOWN}", L"13:30", L"13:30", L""},
        {L":{UP}", L"13:31", L"13:31", L""},  // the separator goes to the minutes
        {L"{@3}59{END}{UP}", L"14:00", L"14:00", L""},  // 59 minutes + 1 is the next hour
        {L"{HOME}23{@3}59{UP}", L"00:00", L"00:00", L""},  // and 23:59 + 1 is midnight
        {L"{HOME}{DOWN}", L"23:00", L"23:00", L""},
        {L"{+}", L"00:00", L"00:00", L""},
        {L"xa!", L"00:00", L"00:00", L""},  // other characters are ignored without a sound
        {L"{@4}{BS}", L"00:_0", L"00:00", L""},
        {L"{F2}", L"__:__", L"", L""},
        {L"{@0}[08:15]{^V}", L"08:15", L"08:15", L"__:__"},  // paste at 0 replaces the value
        {L"{^Z}", L"__:__", L"", L"08:15"},
        {L"{^Z}[lunch]{^V}", L"08:15", L"08:15", L"__:__", 1},
    });
}

TEST_F(TimeEditTest, KeystrokesOfA12HourClockWithAPointSeparator) {
    UseSettings(L"dd/MM/yyyy", L".", L"0");
    CTimeEdit edit;
    EXPECT_EQ(std::wstring(edit.GetFormat().GetString()), L"HH.MM AM");
    MakeDialog({{&edit, kFirst}});
    RunSteps(edit, {
        {L"", L"__.__ _M", L""},
        {L"0230", L"02.30 _M", L"02:30"},
        {L"p", L"02.30 PM", L"14:30"},  // the caret stays where it was
        {L"5", L"02.30 PM", L"14:30", nullptr, 1},
        {L"{HOME}a", L"02.30 AM", L"02:30"},
        {L"P", L"02.30 PM", L"14:30"},
        {L"q", L"02.30 PM", L"14:30"},
        {L"{UP}", L"03.30 PM", L"15:30"},
        {L"{@6}{UP}", L"03.31 PM", L"15:31"},  // the marker's field steps the minutes
        {L"{HOME}11{@3}00{HOME}p{UP}", L"00.00 AM", L"00:00"},  // 11 PM + 1 hour
        {L"{DOWN}", L"11.00 PM", L"23:00"},
        {L"{HOME}11a{HOME}{UP}", L"12.00 PM", L"12:00"},  // noon
        {L"{F2}", L"__.__ _M", L""},
    });
    int start = -1, end = -1;
    ASSERT_TRUE(edit.SetValueText(L"09:05"));
    edit.SetSel(1, 1);
    WindowDriver::Type(L"p");
    edit.GetSel(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(ShownText(edit), L"09.05 PM");
    // With seconds the marker's field steps the seconds.
    edit.SetWithoutSeconds(FALSE);
    EXPECT_EQ(std::wstring(edit.GetFormat().GetString()), L"HH.MM.SS AM");
    EXPECT_EQ(ShownText(edit), L"09.05.00 PM");
    edit.SetSel(9, 9);
    WindowDriver::Press(VK_DOWN);
    EXPECT_EQ(ShownText(edit), L"09.04.59 PM");
    EXPECT_EQ(ValueText(edit), L"21:04:59");
}

TEST_F(TimeEditTest, SpinStepsWrapAtTheBoundsOrBeepWithoutWrap) {
    CTimeEdit edit;
    MakeDialog({{&edit, kFirst}});
    RunSpinCases(edit, {
        {L"23:00", 0, false, true, L"00:00", 0},
        {L"00:00", 1, true, true, L"23:00", 0},
        {L"10:59", 3, false, true, L"11:00", 0},
        {L"00:00", 4, true, true, L"23:59", 0},
    });
    edit.SetRange(At(8, 0), At(17, 0));
    RunSpinCases(edit, {
        {L"17:00", 0, false, true, L"08:00", 0},   // past the range's end: its start
        {L"08:00", 3, true, true, L"17:00", 0},    // before its start: its end
        {L"17:00", 0, false, false, L"17:00", 1},  // without wrap: a beep, the time stays
        {L"08:00", 3, true, false, L"08:00", 1},
    });
    // An empty edit steps to the time now, held within the range.
    edit.SetRange(At(0, 0), At(0, 0));
    WindowDriver::Press(VK_F2);
    WindowDriver::Press(VK_UP);
    EXPECT_EQ(ValueText(edit), L"00:00");
}

TEST_F(TimeEditTest, WindowsTimeFormatsFollowTheSettingAndItsChange) {
    struct Case {
        const wchar_t* separator;
        const wchar_t* clock;
        BOOL withoutSeconds;
        const wchar_t* format;
        const wchar_t* shown;  // 14:05:09
        const wchar_t* value;
    };
    const std::vector<Case> cases = {
        {L":", L"1", TRUE, L"HH:MM", L"14:05", L"14:05"},
        {L":", L"1", FALSE, L"HH:MM:SS", L"14:05:09", L"14:05:09"},
        {L".", L"0", TRUE, L"HH.MM AM", L"02.05 PM", L"14:05"},
        {L".", L"0", FALSE, L"HH.MM.SS AM", L"02.05.09 PM", L"14:05:09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(orv::WideToUtf8(c.format));
        UseSettings(L"dd/MM/yyyy", c.separator, c.clock);
        CTimeEdit edit;
        edit.SetWithoutSeconds(c.withoutSeconds);
        MakeDialog({{&edit, kFirst}});
        EXPECT_EQ(std::wstring(edit.GetFormat().GetString()), c.format);
        EXPECT_TRUE(edit.GetSystemFormat());
        ASSERT_TRUE(edit.SetValueText(L"14:05:09"));
        EXPECT_EQ(ShownText(edit), c.shown);
        EXPECT_EQ(ValueText(edit), c.value);
        edit.DestroyWindow();
    }
    // A change of the setting shows the time in the new format.
    UseSettings(L"dd/MM/yyyy", L":", L"1");
    CTimeEdit edit;
    MakeDialog({{&edit, kFirst}});
    ASSERT_TRUE(edit.SetValueText(L"21:45"));
    UseSettings(L"dd/MM/yyyy", L".", L"0");
    edit.SendMessage(WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
    EXPECT_EQ(ShownText(edit), L"09.45 PM");
    EXPECT_EQ(ValueText(edit), L"21:45");
    // Formats of its own: single letters widened, the marker left as it is.
    // The time shown stays through each new format.
    struct Own {
        const wchar_t* given;
        const wchar_t* stored;
        const wchar_t* shown;
    };
    for (const Own& own : std::vector<Own>{{L"h:m", L"HH:MM", L"21:45"},
                                            {L"h:m am", L"HH:MM AM", L"09:45 PM"},
                                            {L"hh-mm-ss", L"HH-MM-SS", L"21-45-00"}}) {
        edit.SetFormat(own.given);
        EXPECT_EQ(std::wstring(edit.GetFormat().GetString()), own.stored);
        EXPECT_FALSE(edit.GetSystemFormat());
        EXPECT_EQ(ShownText(edit), own.shown);
        EXPECT_EQ(ValueText(edit).substr(0, 5), L"21:45");
    }
}

TEST_F(TimeEditTest, ValueTextsThatAreNoTimeAreRefusedAndTheTimeStays) {
    CTimeEdit edit;
    MakeDialog({{&edit, kFirst}});
    ASSERT_TRUE(edit.SetValueText(L"08:15"));
    for (const wchar_t* text : {L"25:00", L"12:75", L"12:30:99", L"noon", L":30"}) {
        SCOPED_TRACE(orv::WideToUtf8(text));
        EXPECT_FALSE(edit.SetValueText(text));
        EXPECT_EQ(ShownText(edit), L"08:15");
    }
    EXPECT_TRUE(edit.SetValueText(L""));
    EXPECT_EQ(ShownText(edit), L"__:__");
    EXPECT_TRUE(edit.SetValueText(nullptr));
    EXPECT_TRUE(edit.SetValueText(L"7"));
    EXPECT_EQ(ValueText(edit), L"07:00");
}

TEST_F(TimeEditTest, LeavingRefusesATimeOutsideTheRangeAndShowsAValidOneInFull) {
    CTimeEdit edit, other;
    MakeDialog({{&edit, kFirst}, {&other, kSecond}});
    edit.SetRange(At(8, 0), At(17, 0));
    WindowDriver::Type(L"18");
    EXPECT_EQ(ValueText(edit), L"");
    WindowDriver::Press(VK_TAB);
    WindowDriver::Pump();
    EXPECT_EQ(::GetFocus(), edit.m_hWnd);
    EXPECT_EQ(orv::BeepSink::HeardCount(), 1u);
    WindowDriver::Press(VK_HOME);
    WindowDriver::Type(L"9");  // 98:__ is no time either
    EXPECT_FALSE(edit.IsValid());
    RunSteps(edit, {{L"{HOME}0", L"08:__", L"08:00"}});
    WindowDriver::Press(VK_TAB);
    WindowDriver::Pump();
    EXPECT_EQ(::GetFocus(), other.m_hWnd);
    EXPECT_EQ(ShownText(edit), L"08:00");  // shown in full
}

TEST_F(TimeEditTest, AnEndOfARangeBoundsItsLinkedTimeEdit) {
    struct Case {
        int kind;
        const wchar_t* value;
        const wchar_t* linkedBefore;
        CTime lower, upper;
        const wchar_t* linkedAfter;
    };
    const std::vector<Case> cases = {
        {3, L"12:00", L"13:00", At(0, 0), At(12, 0), L"12:00"},
        {3, L"12:00", L"11:00", At(0, 0), At(12, 0), L"11:00"},
        {2, L"12:00", L"11:00", At(12, 0), At(23, 59, 59), L"12:00"},
        {2, L"", L"11:00", At(0, 0), At(23, 59, 59), L"11:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " " << orv::WideToUtf8(c.value));
        CTimeEdit edit, linked;
        MakeDialog({{&edit, kFirst}, {&linked, kSecond}});
        linked.SetRange(At(6, 0), At(20, 0));
        ASSERT_TRUE(linked.SetValueText(c.linkedBefore));
        edit.SetLinkKind(c.kind);
        edit.SetLinkedControlId(kSecond);
        ASSERT_TRUE(edit.SetValueText(c.value));
        CTime lower, upper;
        linked.GetRange(lower, upper);
        EXPECT_EQ(lower.GetTime(), c.lower.GetTime());
        EXPECT_EQ(upper.GetTime(), c.upper.GetTime());
        EXPECT_EQ(ValueText(linked), c.linkedAfter);
        edit.DestroyWindow();
        linked.DestroyWindow();
    }
}

}  // namespace timeedittest
