// The date-time edit driven as a person would: date and time typed into fixed positions, the
// separators jumping fields, the arrow keys stepping the field under the caret with carries
// across days, months and years, the 12-hour marker, the clipboard; after each step the shown
// text, the value text the framework gets (YYYYMMDD HH:MM:SS) and the undo text. Also the
// bounds that hold a step, the joined Windows formats, seconds, refused values, the picker's
// day, linked ranges, and the factory's three date and time edits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/controls/dateedit.h"
#include "framework/controls/datetimeedit.h"
#include "framework/controls/timeedit.h"
#include "framework/core/objectfactory.h"
#include "tests/framework/controls/date_edit_test_util.h"

namespace datetimeedittest {

using datekeys::KeyStep;
using orvtest::WindowDriver;

constexpr UINT kFirst = 101, kSecond = 102;

std::wstring ValueOf(const CDateTime& value) { return value.GetValueString().GetString(); }

class DateTimeEditTest : public datekeys::DateEditFixture {};

TEST_F(DateTimeEditTest, KeystrokesFillTheDateAndTheTimeAndStepWithCarries) {
    CDateTimeEdit edit;
    MakeDialog({{&edit, kFirst}});
    EXPECT_EQ(std::wstring(edit.GetFormat().GetString()), L"DD/MM/YYYY HH:NN");
    RunSteps(edit, {
        {L"", L"__/__/____ __:__", L"", L""},
        {L"12032024", L"12/03/2024 __:__", L"20240312 00:00:00", L""},  // no time typed: midnight
        {L"14", L"12/03/2024 14:__", L"20240312 14:00:00", L""},
        {L"30", L"12/03/2024 14:30", L"20240312 14:30:00", L""},
        {L"{HOME}{UP}", L"13/03/2024 14:30", L"20240313 14:30:00", L""},
        {L"/{UP}", L"13/04/2024 14:30", L"20240413 14:30:00", L""},
        {L" {UP}", L"13/04/2024 15:30", L"20240413 15:30:00", L""},  // the blank goes to the hour
        {L":{DOWN}", L"13/04/2024 15:29", L"20240413 15:29:00", L""},
        {L"{@14}59{@14}{UP}", L"13/04/2024 16:00", L"20240413 16:00:00", L""},
        {L"{@11}23{@14}59{UP}", L"14/04/2024 00:00", L"20240414 00:00:00", L""},  // into the next day
        {L"{@11}{DOWN}", L"13/04/2024 23:00", L"20240413 23:00:00", L""},
        {L"{@0}31{@3}12{@11}{UP}", L"01/01/2025 00:00", L"20250101 00:00:00", L""},
        {L"{@3}{-}", L"01/12/2024 00:00", L"20241201 00:00:00", L""},
        {L"{@7}{+}", L"01/12/2025 00:00", L"20251201 00:00:00", L""},
        {L"{@0}x", L"01/12/2025 00:00", L"20251201 00:00:00", L"", 1},  // no marker: a letter beeps
        {L"{F2}", L"__/__/____ __:__", L"", L""},
        {L"{@0}[05.03.2024 08:15]{^V}", L"05/03/2024 08:15", L"20240305 08:15:00", L"__/__/____ __:__"},
        {L"{^Z}", L"__/__/____ __:__", L"", L"05/03/2024 08:15"},
        {L"{@0}[--]{^V}", L"__/__/____ __:__", L"", L"05/03/2024 08:15", 1},
    });
}

TEST_F(DateTimeEditTest, StepsCarryAcrossMonthsAndYearsAndAreHeldAtTheBounds) {
    CDateTimeEdit edit;
    MakeDialog({{&edit, kFirst}});
    RunSpinCases(edit, {
        {L"20240331 10:00:00", 0, false, true, L"20240401 10:00:00", 0},
        {L"20240301 10:00:00", 1, true, true, L"20240229 10:00:00", 0},
        {L"20241215 10:00:00", 3, false, true, L"20250115 10:00:00", 0},  // December + 1 month
        {L"20240131 10:00:00", 4, false, true, L"20240302 10:00:00", 0},
        {L"20240115 10:00:00", 3, true, true, L"20231215 10:00:00", 0},
        {L"20241231 23:00:00", 11, false, true, L"20250101 00:00:00", 0},
        {L"20240101 00:00:00", 15, true, true, L"20231231 23:59:00", 0},  // a minute into the day before
        {L"18500101 00:00:00", 6, true, true, L"18500101 00:00:00", 0},    // held at the lower bound
        {L"18500315 10:00:00", 9, true, true, L"18500101 00:00:00", 0},
        {L"20990615 10:00:00", 8, false, true, L"20991231 23:59:00", 0},   // held at the upper bound
        {L"18500101 00:00:00", 0, true, false, L"18500101 00:00:00", 1},   // without wrap: a beep
    });
    // An empty edit takes the time now, held within the range, and steps from there.
    edit.SetWrap(TRUE);
    edit.SetDateRange(CDate(2000, 1, 1), CDate(2000, 1, 1));
    WindowDriver::Press(VK_F2);
    WindowDriver::Press(VK_HOME);
    WindowDriver::Press(VK_UP);
    EXPECT_EQ(ShownText(edit), L"01/01/2000 23:59");
    EXPECT_EQ(ValueText(edit), L"20000101 23:59:00");
}

TEST_F(DateTimeEditTest, TheTwelveHourMarkerIsSetByAOrPAnywhere) {
    UseSettings(L"dd/MM/yyyy", L".", L"0");
    CDateTimeEdit edit;
    MakeDialog({{&edit, kFirst}});
    EXPECT_EQ(std::wstring(edit.GetFormat().GetString()), L"DD/MM/YYYY HH.NN AM");
    RunSteps(edit, {
        {L"", L"__/__/____ __.__ _M", L""},
        {L"050320240230", L"05/03/2024 02.30 _M", L"20240305 02:30:00"},
        {L"{@3}p", L"05/03/2024 02.30 PM", L"20240305 14:30:00"},
        {L"{@12}a", L"05/03/2024 02.30 AM", L"20240305 02:30:00"},
        {L"q", L"05/03/2024 02.30 AM", L"20240305 02:30:00", nullptr, 1},  // another letter beeps
        {L"P{@11}{UP}", L"05/03/2024 03.30 PM", L"20240305 15:30:00"},
        {L"{@11}11{@11}{UP}", L"06/03/2024 00.30 AM", L"20240306 00:30:00"},  // 11 PM + 1 hour: the next day
    });
    int start = -1, end = -1;
    edit.SetSel(4, 4);
    WindowDriver::Type(L"p");
    edit.GetSel(start, end);
    EXPECT_EQ(start, 4);  // the caret stays
    EXPECT_EQ(ValueText(edit), L"20240306 12:30:00");
}

TEST_F(DateTimeEditTest, TheJoinedFormatFollowsBothWindowsSettingsAndSecondsComeWithTheFormat) {
    UseSettings(L"dd.MM.yyyy", L":", L"1");
    CDateTimeEdit edit;
    EXPECT_TRUE(edit.GetDateSystemFormat());
    EXPECT_TRUE(edit.GetTimeSystemFormat());
    EXPECT_EQ(std::wstring(edit.GetFormat().GetString()), L"DD.MM.YYYY HH:NN");
    MakeDialog({{&edit, kFirst}});
    EXPECT_EQ(ShownText(edit), L"__.__.____ __:__");
    ASSERT_TRUE(edit.SetValueText(L"20240305 14:30:45"));
    EXPECT_EQ(ShownText(edit), L"05.03.2024 14:30");
    EXPECT_EQ(ValueText(edit), L"20240305 14:30:00");
    edit.SetWithoutSeconds(FALSE);
    EXPECT_EQ(std::wstring(edit.GetFormat().GetString()), L"DD.MM.YYYY HH:NN:SS");
    ASSERT_TRUE(edit.SetValueText(L"20240305 14:30:45"));
    EXPECT_EQ(ShownText(edit), L"05.03.2024 14:30:45");
    EXPECT_EQ(ValueText(edit), L"20240305 14:30:45");
    // The setting changes: both parts follow it and the value stays.
    UseSettings(L"yyyy-MM-dd", L".", L"1");
    edit.SendMessage(WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
    EXPECT_EQ(ShownText(edit), L"2024-03-05 14.30.45");
    EXPECT_EQ(ValueText(edit), L"20240305 14:30:45");
    // A part of its own, a separator of its own.
    edit.SetDateFormat(L"d/m/yy");
    edit.SetSeparator(L',');
    EXPECT_EQ(std::wstring(edit.GetFormat().GetString()), L"DD/MM/YYYY,HH.NN.SS");
    EXPECT_EQ(ShownText(edit), L"05/03/2024,14.30.45");
    EXPECT_FALSE(edit.GetDateSystemFormat());
    EXPECT_TRUE(edit.GetTimeSystemFormat());
    edit.SetTimeFormat(L"h:m");  // single letters: the minutes stay minutes
    EXPECT_EQ(std::wstring(edit.GetFormat().GetString()), L"DD/MM/YYYY,HH:NN");
    EXPECT_EQ(ShownText(edit), L"05/03/2024,14:30");
    EXPECT_EQ(ValueText(edit), L"20240305 14:30:00");
    // A joined format of its own that asks for seconds keeps them, also under the
    // without-seconds flag; the flag then takes them out of the format.
    CDateTimeEdit own;
    MakeDialog({{&own, kFirst}});
    EXPECT_TRUE(own.GetWithoutSeconds());
    own.SetFullFormat(L"yyyy-mm-dd hh:nn:ss");
    EXPECT_EQ(std::wstring(own.GetFormat().GetString()), L"YYYY-MM-DD HH:NN:SS");
    EXPECT_EQ(ShownText(own), L"____-__-__ __:__:__");
    ASSERT_TRUE(own.SetValueText(L"20240305 14:30:45"));
    EXPECT_EQ(ShownText(own), L"2024-03-05 14:30:45");
    EXPECT_EQ(ValueText(own), L"20240305 14:30:45");
    own.SetWithoutSeconds(TRUE);
    EXPECT_EQ(std::wstring(own.GetFormat().GetString()), L"YYYY-MM-DD HH:NN");
    EXPECT_EQ(ShownText(own), L"2024-03-05 14:30");
    own.SetWithoutSeconds(FALSE);  // a format of its own without seconds stays so
    EXPECT_TRUE(own.GetWithoutSeconds());
    // Typing its separators jumps to the next field.
    WindowDriver::Press(VK_F2);
    WindowDriver::Press(VK_HOME);
    WindowDriver::Type(L"19991-5 7:3");
    EXPECT_EQ(ValueText(own), L"19990105 07:03:00");
}

TEST_F(DateTimeEditTest, ValueTextsThatDoNotReadAreRefusedAndThePickerReplacesTheDateOnly) {
    CDateTimeEdit edit;
    MakeDialog({{&edit, kFirst}});
    ASSERT_TRUE(edit.SetValueText(L"20240305 14:30:00"));
    for (const wchar_t* text : {L"20240305 25:00", L"20240305 12:75", L"20240305 noon", L"garbage"}) {
        SCOPED_TRACE(orv::WideToUtf8(text));
        EXPECT_FALSE(edit.SetValueText(text));
        EXPECT_EQ(ShownText(edit), L"05/03/2024 14:30");
    }
    EXPECT_FALSE(edit.SetDateTime(CDateTime()));  // the null date
    EXPECT_EQ(ShownText(edit), L"05/03/2024 14:30");
    EXPECT_EQ(SendPickedDay(edit, 24, 12, 24), TRUE);
    EXPECT_EQ(ValueText(edit), L"20241224 14:30:00");
    EXPECT_TRUE(edit.SetValueText(L""));
    EXPECT_EQ(ShownText(edit), L"__/__/____ __:__");
    EXPECT_EQ(SendPickedDay(edit, 30, 1, 2), TRUE);
    EXPECT_EQ(ValueText(edit), L"19300102 00:00:00");  // an empty edit gets midnight
    EXPECT_TRUE(edit.SetValueText(L"20240305"));
    EXPECT_EQ(ValueText(edit), L"20240305 00:00:00");
}

TEST_F(DateTimeEditTest, LeavingEmptiesAnEditWithoutDigitsAndRefusesAValueOutsideTheRange) {
    CDateTimeEdit edit, other;
    MakeDialog({{&edit, kFirst}, {&other, kSecond}});
    edit.SetDateRange(CDate(2000, 1, 1), CDate(2030, 12, 31));
    WindowDriver::Type(L"010119991200");
    EXPECT_EQ(ValueText(edit), L"");
    WindowDriver::Press(VK_TAB);
    WindowDriver::Pump();
    EXPECT_EQ(::GetFocus(), edit.m_hWnd);
    EXPECT_EQ(orv::BeepSink::HeardCount(), 1u);
    RunSteps(edit, {{L"{@6}2001", L"01/01/2001 12:00", L"20010101 12:00:00"}});
    WindowDriver::Press(VK_TAB);
    WindowDriver::Pump();
    EXPECT_EQ(::GetFocus(), other.m_hWnd);
    // The time typed short is shown in full on leaving.
    other.SetFocus();
    WindowDriver::Type(L"020320247");
    EXPECT_EQ(ShownText(other), L"02/03/2024 7_:__");
    edit.SetFocus();
    WindowDriver::Pump();
    EXPECT_EQ(ShownText(other), L"02/03/2024 07:00");
}

TEST_F(DateTimeEditTest, AnEndOfARangeBoundsItsLinkedDateTimeEdit) {
    CDateTimeEdit edit, linked;
    MakeDialog({{&edit, kFirst}, {&linked, kSecond}});
    ASSERT_TRUE(linked.SetValueText(L"20240320 08:00:00"));
    edit.SetLinkKind(3);
    edit.SetLinkedControlId(kSecond);
    ASSERT_TRUE(edit.SetValueText(L"20240310 12:00:00"));
    CDateTime lower, upper;
    linked.GetRange(lower, upper);
    EXPECT_EQ(ValueOf(lower), L"18500101 00:00:00");
    EXPECT_EQ(ValueOf(upper), L"20240310 12:00:00");
    EXPECT_EQ(ValueText(linked), L"20240310 12:00:00");
    edit.SetLinkKind(2);
    ASSERT_TRUE(edit.SetValueText(L"20240311 09:30:00"));
    linked.GetRange(lower, upper);
    EXPECT_EQ(ValueOf(lower), L"20240311 09:30:00");
    EXPECT_EQ(ValueOf(upper), L"20991231 23:59:59");
    EXPECT_EQ(ValueText(linked), L"20240311 09:30:00");
    ASSERT_TRUE(edit.SetValueText(L""));
    linked.GetRange(lower, upper);
    EXPECT_EQ(ValueOf(lower), L"18500101 00:00:00");
    EXPECT_EQ(ValueOf(upper), L"20991231 23:59:59");
}

// What the framework sees through the edit base: value texts in, value texts out, never the
// shown text; an empty edit hands out nothing and is valid.
TEST_F(DateTimeEditTest, TheFrameworkExchangesValueTextsThroughTheEditBase) {
    CDateEdit date;
    CTimeEdit time;
    CDateTimeEdit dateTime;
    MakeDialog({{&date, kFirst}, {&time, kSecond}, {&dateTime, kSecond + 1}});
    time.SetWithoutSeconds(FALSE);
    struct Case {
        const char* kind;
        CEditCtrl* edit;
        const wchar_t* valueIn;
        const wchar_t* shown;
        const wchar_t* valueOut;
    };
    const std::vector<Case> cases = {
        {"date", &date, L"20240305", L"05/03/2024", L"20240305"},
        {"date", &date, L"20240305 14:30:00", L"05/03/2024", L"20240305"},
        {"time", &time, L"08:15", L"08:15:00", L"08:15:00"},
        {"time", &time, L"08:15:30", L"08:15:30", L"08:15:30"},
        {"date-time", &dateTime, L"20240305 14:30:00", L"05/03/2024 14:30", L"20240305 14:30:00"},
        {"date-time", &dateTime, L"20240305 09:05", L"05/03/2024 09:05", L"20240305 09:05:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << orv::WideToUtf8(c.valueIn));
        ASSERT_TRUE(c.edit->SetValueText(c.valueIn));
        EXPECT_EQ(ShownText(*c.edit), c.shown);
        EXPECT_EQ(ValueText(*c.edit), c.valueOut);
        EXPECT_TRUE(c.edit->IsValid());
        c.edit->ClearText();
        CString text = L"x";
        EXPECT_FALSE(c.edit->GetValueText(text));
        EXPECT_EQ(std::wstring(text.GetString()), L"");
        EXPECT_TRUE(c.edit->IsValid());
        EXPECT_TRUE(c.edit->IsEmpty());
    }
}

TEST(DateEditsFactory, EachCreatorMakesItsEditWithTheDefaultsOfItsKind) {
    controltest::AppWithStatusBar<> frame{L"DateEditsFactoryTest"};
    orv::ResetRegionalSettings();
    ASSERT_TRUE(orv::SetRegionalSettings({{L"sShortDate", L"dd.MM.yyyy"}, {L"sTime", L":"}, {L"iTime", L"1"}}));
    CObjectFactory factory;
    struct Case {
        const char* kind;
        CControl* (CObjectFactory::*create)();
        CRuntimeClass* runtimeClass;
        const wchar_t* format;
        const wchar_t* lower;
        const wchar_t* upper;
    };
    const std::vector<Case> cases = {
        {"date", &CObjectFactory::CreateDateEdit, RUNTIME_CLASS(CDateEdit), L"DD.MM.YYYY", L"18500101", L"20991231"},
        {"time", &CObjectFactory::CreateTimeEdit, RUNTIME_CLASS(CTimeEdit), L"HH:MM", L"00:00:00", L"23:59:59"},
        {"date-time", &CObjectFactory::CreateDateTimeEdit, RUNTIME_CLASS(CDateTimeEdit), L"DD.MM.YYYY HH:NN",
         L"18500101 00:00:00", L"20991231 23:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<CControl> control((factory.*c.create)());
        auto* edit = dynamic_cast<CMaskEdit*>(control.get());
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->IsKindOf(c.runtimeClass));
        EXPECT_EQ(edit->m_hWnd, nullptr);
        EXPECT_TRUE(edit->GetCompiledMask().IsEmpty());  // the mask comes with a window
        EXPECT_TRUE(edit->GetUseSpinButton());
        EXPECT_TRUE(edit->GetWrap());
        EXPECT_TRUE(edit->GetFixedPositions());
        CString text;
        EXPECT_FALSE(edit->GetValueText(text));  // no window, no value
        std::wstring format, lower, upper;
        if (auto* date = dynamic_cast<CDateEdit*>(edit)) {
            CDate first, last;
            date->GetRange(first, last);
            format = date->GetFormat().GetString();
            lower = first.GetValueString().GetString();
            upper = last.GetValueString().GetString();
            EXPECT_TRUE(date->GetSystemFormat());
        } else if (auto* time = dynamic_cast<CTimeEdit*>(edit)) {
            CTime first, last;
            time->GetRange(first, last);
            format = time->GetFormat().GetString();
            lower = first.Format(L"%H:%M:%S").GetString();
            upper = last.Format(L"%H:%M:%S").GetString();
            EXPECT_TRUE(time->GetSystemFormat());
            EXPECT_TRUE(time->GetWithoutSeconds());
        } else if (auto* dateTime = dynamic_cast<CDateTimeEdit*>(edit)) {
            CDateTime first, last;
            dateTime->GetRange(first, last);
            format = dateTime->GetFormat().GetString();
            lower = ValueOf(first);
            upper = ValueOf(last);
            EXPECT_TRUE(dateTime->GetDateSystemFormat() && dateTime->GetTimeSystemFormat());
            EXPECT_TRUE(dateTime->GetWithoutSeconds());
            EXPECT_EQ(dateTime->GetSeparator(), L' ');
        }
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(upper, c.upper);
    }
    orv::ResetRegionalSettings();
}

}  // namespace datetimeedittest
