// The numeric edits driven by keys, clicks and the clipboard: after each step the shown text,
// the value the edit hands out and the text its undo brings back; digits and bounds, the
// decimal separator of two regional settings, integer mode, the sign, deletion that keeps
// signs and the point, paste and cut, the spin steps with and without wrap, the separator
// followed when the settings change, the range prompt, linked ranges and the factory.
#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "framework/controls/numericedit.h"
#include "framework/core/objectfactory.h"
#include "framework/core/ovapp.h"
#include "registry/winini.h"
#include "support/window_driver.h"
#include "tests/framework/controls/control_test_util.h"
#include "ui/beep.h"
#include "win/clipboard.h"
#include "win/commctrl.h"
#include "win/edit.h"

namespace numericedittest {

using orvtest::WindowDriver;

constexpr UINT kFirst = 101, kSecond = 102;
constexpr UINT kPromptId = 9302;  // "Picks a colour" (resources/strings.txt)
// Key codes of the punctuation keys (US layout).
constexpr UINT kVkPlus = 0xBB, kVkComma = 0xBC, kVkMinus = 0xBD, kVkPeriod = 0xBE;

std::wstring EditText(CWnd& edit) {
    CString text;
    edit.GetWindowText(text);
    return text.GetString();
}

// Posts a character the way a keyboard sends it: its key first, then the character.
void TypeKeyOf(wchar_t ch) {
    if ((ch >= L'0' && ch <= L'9') || (ch >= L'a' && ch <= L'z')) {
        WindowDriver::Press(ch >= L'a' ? static_cast<UINT>(ch - L'a' + L'A') : static_cast<UINT>(ch));
        return;
    }
    const UINT key = ch == L'-' ? kVkMinus : ch == L'+' ? kVkPlus : ch == L',' ? kVkComma : ch == L'.' ? kVkPeriod : 0;
    const HWND focus = ::GetFocus();
    ::PostMessageW(focus, WM_KEYDOWN, key, 1);
    ::PostMessageW(focus, WM_CHAR, ch, 1);
    ::PostMessageW(focus, WM_KEYUP, key, 1);
    WindowDriver::Pump();
}

// Runs keys written as text: characters are typed, "{NAME}" presses a key: BS, DEL, LEFT,
// RIGHT, HOME, END, UP, DOWN, F2, S-INS, S-HOME (Shift held), ^A, ^C, ^V, ^X, ^Z (Ctrl held).
void RunKeys(const std::wstring& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != L'{') {
            TypeKeyOf(keys[i]);
            continue;
        }
        const std::size_t close = keys.find(L'}', i);
        const std::wstring name = keys.substr(i + 1, close - i - 1);
        i = close;
        if (name.size() == 2 && name[0] == L'^') {
            WindowDriver::PressWith({VK_CONTROL}, name[1]);
            continue;
        }
        struct Named {
            const wchar_t* name;
            UINT key;
            bool shift;
        };
        static const Named named[] = {{L"BS", VK_BACK, false},     {L"DEL", VK_DELETE, false},
                                      {L"LEFT", VK_LEFT, false},   {L"RIGHT", VK_RIGHT, false},
                                      {L"HOME", VK_HOME, false},   {L"END", VK_END, false},
                                      {L"UP", VK_UP, false},       {L"DOWN", VK_DOWN, false},
                                      {L"F2", VK_F2, false},       {L"S-INS", VK_INSERT, true},
                                      {L"S-HOME", VK_HOME, true}};
        bool found = false;
        for (const auto& n : named) {
            if (name != n.name) continue;
            WindowDriver::Press(n.key, n.shift);
            found = true;
        }
        if (!found) ADD_FAILURE() << "unknown key name " << CStringA(name.c_str()).GetString();
    }
}

// One step of a table: keys, then the text, the value (none: the edit hands out no value)
// and the text undo brings back (null: not checked).
struct KeyStep {
    const wchar_t* keys;
    const wchar_t* text;
    std::optional<double> value;
    const wchar_t* undo;
};

// '#' in a table stands for the decimal separator of the setting under test.
std::wstring WithSeparator(const wchar_t* text, wchar_t separator) {
    std::wstring result = text;
    for (auto& ch : result)
        if (ch == L'#') ch = separator;
    return result;
}

void RunKeySteps(CNumberEdit& edit, const std::vector<KeyStep>& steps, wchar_t separator = L',') {
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "keys " << CStringA(step.keys).GetString());
        RunKeys(WithSeparator(step.keys, separator));
        const std::wstring text = WithSeparator(step.text, separator);
        EXPECT_EQ(EditText(edit), text);
        double value = 0;
        const BOOL hasValue = edit.GetValue(&value);
        EXPECT_EQ(hasValue != FALSE, step.value.has_value());
        if (hasValue && step.value) {
            EXPECT_DOUBLE_EQ(value, *step.value);
        }
        if (!step.undo) continue;
        WindowDriver::PressWith({VK_CONTROL}, 'Z');
        EXPECT_EQ(EditText(edit), WithSeparator(step.undo, separator)) << "after undo";
        WindowDriver::PressWith({VK_CONTROL}, 'Z');
        EXPECT_EQ(EditText(edit), text) << "after undoing the undo";
    }
}

class NumericEditTest : public testing::Test {
protected:
    void SetUp() override { UseSeparator(L","); }
    void TearDown() override {
        if (m_dialog.m_hWnd) m_dialog.DestroyWindow();
        orv::ResetRegionalSettings();
        orv::BeepSink::Reset();
    }
    static void UseSeparator(const wchar_t* separator) { ASSERT_TRUE(orv::SetRegionalSetting(L"sDecimal", separator)); }

    // A dialog with the edits made on it (each gets the focus in turn; the first keeps it).
    void MakeDialog(const std::vector<std::pair<CNumberEdit*, UINT>>& edits) {
        orv::afx::DialogTemplate dialog;
        dialog.id = 1;
        dialog.caption = L"Numbers";
        dialog.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        ASSERT_TRUE(m_dialog.CreateIndirect(dialog, &m_frame.main));
        int top = 10;
        for (const auto& [edit, id] : edits) {
            const RECT rect{10, top, 150, top + 20};
            ASSERT_TRUE(edit->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, rect, &m_dialog, id));
            top += 30;
        }
        edits.front().first->SetFocus();
        orv::BeepSink::Reset();
    }
    std::wstring Pane() { return m_frame.bar.GetPaneText(0).GetString(); }

    controltest::AppWithStatusBar<> m_frame{L"NumericEditTest"};
    CDialog m_dialog;
};

TEST_F(NumericEditTest, ALongEditTakesDigitsAndSignsAndUndoesItsLastChange) {
    CLongEdit edit;
    MakeDialog({{&edit, kFirst}});
    RunKeySteps(edit, {
                          {L"12", L"12", 12, L"1"},
                          {L"{HOME}3", L"312", 312, L"12"},
                          {L"{END}{BS}", L"31", 31, L"312"},
                          {L"-", L"-31", -31, L"31"},
                          {L"+", L"31", 31, L"-31"},
                          {L"x.,", L"31", 31, L"-31"},  // refused: the last change stays the undo step
                          {L"{^A}", L"-31", -31, nullptr},  // Ctrl+A undoes
                          {L"{HOME}{DEL}", L"-1", -1, L"-31"},
                          {L"{DEL}", L"", std::nullopt, L"-1"},  // no digit left: empty
                          {L"7{F2}", L"", std::nullopt, L"7"},
                          {L"123{S-HOME}7", L"7", 7, L"123"},  // Shift+Home selects, the digit replaces it
                      });
    EXPECT_EQ(orv::BeepSink::HeardCount(), 0u);
}

TEST_F(NumericEditTest, ALongEditRefusesADigitPastItsTenAndKeepsTheValue) {
    CLongEdit edit;
    MakeDialog({{&edit, kFirst}});
    RunKeySteps(edit, {
                          {L"1234567890", L"1234567890", 1234567890, L"123456789"},
                          {L"1", L"1234567890", 1234567890, L"123456789"},
                          {L"{HOME}-", L"-1234567890", -1234567890, L"1234567890"},
                          {L"{END}5", L"-1234567890", -1234567890, L"1234567890"},
                          {L"{HOME}{DEL}{DEL}{END}99", L"-34567890" L"99", std::nullopt, nullptr},  // below the minimum
                          {L"{F2}2147483647", L"2147483647", 2147483647.0, nullptr},
                          {L"{BS}8", L"2147483648", std::nullopt, L"214748364"},  // past the maximum
                      });
    EXPECT_EQ(orv::BeepSink::HeardCount(), 0u);  // refused keys make no sound
    EXPECT_FALSE(edit.IsValid());
    CString text;
    EXPECT_FALSE(edit.GetValueText(text));
}

TEST_F(NumericEditTest, ADecimalEditFollowsTheDecimalSeparatorOfTheSettings) {
    for (const wchar_t* separator : {L",", L"."}) {
        SCOPED_TRACE(testing::Message() << "separator " << CStringA(separator).GetString());
        UseSeparator(separator);
        CFloatEdit edit;
        MakeDialog({{&edit, kFirst}});
        EXPECT_EQ(edit.GetDecimalSeparator(), separator[0]);
        EXPECT_EQ(edit.GetSpinButton().m_hWnd, nullptr);
        RunKeySteps(edit,
                    {
                        {L"#", L"0#00", 0, L""},  // the separator in an empty edit: the caret behind it
                        {L"5", L"0#50", 0.5, L"0#00"},
                        {L"7", L"0#57", 0.57, L"0#50"},
                        {L"1", L"0#57", 0.57, L"0#50"},  // no third decimal
                        {L"{HOME}1", L"1#57", 1.57, L"0#57"},  // the leading 0 is replaced
                        {L"{HOME}2", L"21#57", 21.57, L"1#57"},
                        {L".9", L"21#97", 21.97, L"21#57"},  // "." goes behind the separator too
                        {L"{BS}", L"21#70", 21.7, L"21#97"},
                        {L"{BS}", L"2#70", 2.7, L"21#70"},  // behind the separator: the digit before it
                        {L"{UP}{DOWN}", L"2#70", 2.7, nullptr},  // no spin button: nothing
                        {L"{HOME}-", L"-2#70", -2.7, L"2#70"},
                        {L"{END}{DEL}", L"-2#70", -2.7, L"2#70"},  // nothing after the caret
                    },
                    separator[0]);
        CString text;
        ASSERT_TRUE(edit.GetNumberText(text));
        EXPECT_EQ(std::wstring(text), L"-2.70");  // the number text always has a point
        edit.DestroyWindow();
        m_dialog.DestroyWindow();
    }
}

// A decimal edit holds the integer digits of its maximum, the point and its decimals; once full,
// a digit overwrites the one at the caret where it can.
TEST_F(NumericEditTest, AFullDecimalEditOverwritesTheDigitAtTheCaret) {
    CNumberEdit twoDigits, oneDigit;
    twoDigits.SetIntegerOnly(FALSE);
    oneDigit.SetIntegerOnly(FALSE);
    twoDigits.SetRange(-99.99, 99.99);
    oneDigit.SetRange(0, 9.99);
    MakeDialog({{&twoDigits, kFirst}, {&oneDigit, kSecond}});
    RunKeySteps(twoDigits, {
                               {L"12", L"12,00", 12, L"1,00"},
                               {L"3", L"12,30", 12.3, L"12,00"},  // at the point: the first decimal
                               {L"4", L"12,34", 12.34, L"12,30"},
                               {L"5", L"12,34", 12.34, L"12,30"},  // at the end: refused
                               {L"{HOME}7", L"12,34", 12.34, L"12,30"},  // before the point: refused
                               {L"-", L"-12,34", -12.34, L"12,34"},
                           });
    oneDigit.SetFocus();
    RunKeySteps(oneDigit, {
                              {L"5", L"5,00", 5, L""},
                              {L"{HOME}7", L"7,00", 7, L"5,00"},  // one integer digit: overwritten
                              {L"-", L"7,00", 7, L"5,00"},        // no negative numbers
                          });
}

TEST_F(NumericEditTest, TheOtherSeparatorIsRefusedInADecimalEdit) {
    UseSeparator(L".");
    CFloatEdit edit;
    MakeDialog({{&edit, kFirst}});
    RunKeySteps(edit, {{L"12,", L"12.00", 12, nullptr}});
    RunKeySteps(edit, {{L".3", L"12.30", 12.3, nullptr}});
}

TEST_F(NumericEditTest, IntegerModeCutsTheFractionAndValuesAreSetAsText) {
    struct Case {
        bool integerOnly;
        int decimals;
        double value;
        const wchar_t* text;
    };
    const std::vector<Case> cases = {
        {true, 2, 2.7, L"2"},         {true, 2, -2.7, L"-2"},       {false, 2, 2.7, L"2,70"},
        {false, 3, 2.0625, L"2,063"}, {false, 1, -0.25, L"-0,3"},   {true, 0, 2.7, L"3"},
        {false, 2, 1234567.891, L"1234567,89"}, {false, 2, 0, L"0,00"},
    };
    CNumberEdit edit;
    MakeDialog({{&edit, kFirst}});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " decimals " << c.decimals);
        edit.SetIntegerOnly(c.integerOnly);
        edit.SetDecimals(c.decimals);
        EXPECT_TRUE(edit.SetValue(c.value));
        EXPECT_EQ(EditText(edit), c.text);
        EXPECT_FALSE(edit.SendMessage(EM_CANUNDO));  // a value set by the program starts afresh
    }
    edit.SetIntegerOnly(FALSE);
    edit.SetDecimals(2);
    EXPECT_TRUE(edit.SetValueText(L"12,5"));
    EXPECT_EQ(EditText(edit), L"12,50");
    EXPECT_TRUE(edit.SetValueText(L"-3.25"));
    EXPECT_EQ(EditText(edit), L"-3,25");
    EXPECT_FALSE(edit.SetValueText(L"1e400"));  // too large for a double: no number text
    EXPECT_FALSE(edit.SetValue(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(EditText(edit), L"-3,25");
    EXPECT_TRUE(edit.SetValueText(nullptr));
    EXPECT_EQ(EditText(edit), L"");
    CString text;
    EXPECT_FALSE(edit.GetValueText(text));  // empty: no value text
    EXPECT_TRUE(edit.IsValid());
}

TEST_F(NumericEditTest, SignKeysNeedANegativeMinimum) {
    CLongEdit edit;
    MakeDialog({{&edit, kFirst}});
    edit.SetRange(0, 100);
    RunKeySteps(edit, {{L"12-", L"12", 12, L"1"}, {L"{HOME}+", L"12", 12, L"1"}});
    edit.SetRange(-100, 100);
    RunKeySteps(edit, {{L"{F2}-", L"-", std::nullopt, L""}, {L"5", L"-5", -5, L"-"}, {L"{HOME}+", L"5", 5, L"-5"}});
    EXPECT_TRUE(edit.AllowsNegative());
}

TEST_F(NumericEditTest, PasteTakesTheDigitsThatFit) {
    struct Case {
        bool integerOnly;
        const wchar_t* before;  // set as text, the whole of it selected when `selectAll`
        bool selectAll;
        const wchar_t* clipboard;
        const wchar_t* after;
    };
    const std::vector<Case> cases = {
        {true, L"", false, L"1a2", L"12"},
        {true, L"", false, L"-42", L"-42"},
        {true, L"1234567890", false, L"5", L"1234567890"},   // full: unchanged
        {true, L"1234567890", false, L"-5", L"1234567890"},  // nothing fits: the sign stays too
        {true, L"", false, L"abc", L""},                      // no digit: nothing changes
        {true, L"77", true, L"3", L"3"},                      // over the selection
        {false, L"", false, L"3,5", L"3,50"},
        {false, L"", false, L"3.25", L"3,25"},
        {false, L"", false, L"-0.125", L"-0,12"},  // the third decimal does not fit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << CStringA(c.clipboard).GetString() << " into "
                                        << CStringA(c.before).GetString());
        CNumberEdit edit;
        edit.SetIntegerOnly(c.integerOnly);
        MakeDialog({{&edit, kFirst}});
        edit.SetValueText(c.before);
        edit.SetSel(c.selectAll ? 0 : -1, -1);
        if (!c.selectAll) RunKeys(L"{END}");
        ASSERT_TRUE(orv::SetClipboardText(nullptr, c.clipboard));
        RunKeys(L"{^V}");
        EXPECT_EQ(EditText(edit), c.after);
        edit.DestroyWindow();
        m_dialog.DestroyWindow();
    }
}

TEST_F(NumericEditTest, CutAndDeleteRemoveTheSelectedDigitsOnly) {
    CFloatEdit edit;
    MakeDialog({{&edit, kFirst}});
    RunKeySteps(edit, {{L"12,5", L"12,50", 12.5, nullptr}});
    edit.SetSel(1, 4);
    RunKeys(L"{^X}");
    EXPECT_EQ(controltest::ClipboardText(), L"2,5");
    RunKeySteps(edit, {{L"", L"1,00", 1, L"12,50"}});
    edit.SetSel(0, -1);
    RunKeys(L"{^C}");
    EXPECT_EQ(controltest::ClipboardText(), L"1,00");
    RunKeys(L"{S-INS}");  // pasted over the selection
    EXPECT_EQ(EditText(edit), L"1,00");
    // Delete of the context menu removes the selected digits only.
    RunKeySteps(edit, {{L"{F2}34,25", L"34,25", 34.25, nullptr}});
    edit.SetSel(1, 4);
    {
        WindowDriver::MenuAnswer answer({L"Delete"});
        WindowDriver::RightClick(edit.m_hWnd);
        EXPECT_FALSE(answer.Missed());
    }
    RunKeySteps(edit, {{L"", L"3,50", 3.5, L"34,25"}});
}

TEST_F(NumericEditTest, SpinStepsWrapAtTheBoundsOrBeepWithoutWrap) {
    struct Case {
        const char* name;
        double minimum, maximum;
        bool wrap;
        const wchar_t* before;
        const wchar_t* keys;
        const wchar_t* after;
        std::size_t beeps;
    };
    const std::vector<Case> cases = {
        {"up", -10, 10, true, L"3", L"{UP}{UP}", L"5", 0},
        {"down", -10, 10, true, L"3", L"{DOWN}", L"2", 0},
        {"up at the maximum wraps", -10, 10, true, L"10", L"{UP}", L"-10", 0},
        {"down at the minimum wraps", -10, 10, true, L"-10", L"{DOWN}", L"10", 0},
        {"int maximum wraps", -2147483648.0, 2147483647.0, true, L"2147483647", L"{UP}", L"-2147483648", 0},
        {"empty up", -10, 10, true, L"", L"{UP}", L"1", 0},
        {"empty up with minimum 5", 5, 10, true, L"", L"{UP}", L"6", 0},
        {"no wrap: refused with a beep", -10, 10, false, L"10", L"{UP}", L"10", 1},
        {"no wrap: down at the minimum", -10, 10, false, L"-10", L"{DOWN}{DOWN}", L"-10", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLongEdit edit;
        MakeDialog({{&edit, kFirst}});
        edit.SetRange(c.minimum, c.maximum);
        edit.SetWrap(c.wrap);
        edit.SetValueText(c.before);
        RunKeys(c.keys);
        EXPECT_EQ(EditText(edit), c.after);
        EXPECT_EQ(orv::BeepSink::HeardCount(), c.beeps);
        for (const auto& beep : orv::BeepSink::Heard()) EXPECT_EQ(beep.type, static_cast<UINT>(MB_ICONHAND));
        edit.DestroyWindow();
        m_dialog.DestroyWindow();
    }
}

TEST_F(NumericEditTest, TheButtonStepsAndTheCaretInTheFractionStepsByTheLastDecimal) {
    CNumberEdit edit;
    edit.SetIntegerOnly(FALSE);
    MakeDialog({{&edit, kFirst}});
    const HWND button = edit.GetSpinButton().m_hWnd;
    ASSERT_NE(button, nullptr);
    RECT client{};
    ::GetClientRect(button, &client);
    const POINT upper{client.right / 2, 1}, lower{client.right / 2, client.bottom - 1};
    RunKeySteps(edit, {{L"1,25", L"1,25", 1.25, nullptr}});  // the caret stays behind the fraction
    RunKeySteps(edit, {{L"{UP}", L"1,26", 1.26, L"1,25"}, {L"{HOME}{UP}", L"2,26", 2.26, L"1,26"}});
    WindowDriver::ClickPoint(button, lower);
    EXPECT_EQ(EditText(edit), L"1,26");
    WindowDriver::ClickPoint(button, upper);
    WindowDriver::ClickPoint(button, upper);
    EXPECT_EQ(EditText(edit), L"3,26");
    edit.SetDecimals(1);
    edit.SetValue(1.5);
    RunKeys(L"{END}{DOWN}");
    EXPECT_EQ(EditText(edit), L"1,4");
}

// A dialog item subclassed by the edit, its button made afterwards: the button's own arrow keys
// reach the edit first.
TEST_F(NumericEditTest, AReadOnlyEditTakesNoKeyAndNoStep) {
    orv::afx::DialogTemplate dialog;
    dialog.id = 1;
    dialog.caption = L"Numbers";
    dialog.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    dialog.controls.push_back({L"Edit", kFirst, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0});
    ASSERT_TRUE(m_dialog.CreateIndirect(dialog, &m_frame.main));
    CLongEdit edit;
    ASSERT_TRUE(edit.SubclassDlgItem(kFirst, &m_dialog));
    ASSERT_TRUE(edit.CreateSpinButton());
    edit.SetFocus();
    edit.SetValueText(L"42");
    RunKeys(L"{UP}{UP}{DOWN}");
    EXPECT_EQ(EditText(edit), L"43");
    edit.SetReadOnly(TRUE);
    ASSERT_TRUE(orv::SetClipboardText(nullptr, L"7"));
    RunKeys(L"5-{BS}{DEL}{UP}{DOWN}{F2}{^V}{^Z}");
    EXPECT_EQ(EditText(edit), L"43");
    EXPECT_FALSE(edit.GetSpinButton().IsWindowEnabled());
    edit.UnsubclassWindow();
}

// A settings change shows the shown number with the new separator; a number outside the range
// is kept as well (clearing it would lose what the person typed).
TEST_F(NumericEditTest, ASettingsChangeShowsTheNumberWithTheNewSeparator) {
    struct Case {
        const wchar_t* before;
        double maximum;
        bool follow;
        const wchar_t* after;
    };
    const std::vector<Case> cases = {
        {L"1,50", 100, true, L"1.50"},
        {L"150,25", 100, true, L"150.25"},  // out of range, kept
        {L"", 100, true, L""},
        {L"1,50", 100, false, L"1,50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << CStringA(c.before).GetString());
        UseSeparator(L",");
        CFloatEdit edit;
        MakeDialog({{&edit, kFirst}});
        edit.SetRange(0, c.maximum);
        edit.SetFollowSystemSeparator(c.follow);
        RunKeys(WithSeparator(c.before, L','));
        EXPECT_EQ(EditText(edit), c.before);
        UseSeparator(L".");
        edit.SendMessage(WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
        EXPECT_EQ(EditText(edit), c.after);
        edit.DestroyWindow();
        m_dialog.DestroyWindow();
    }
}

// A separator of the edit's own shows the number with it, is what typing takes, and stays
// when the settings change.
TEST_F(NumericEditTest, ASeparatorOfItsOwnHoldsAgainstTheSettings) {
    CFloatEdit edit;
    MakeDialog({{&edit, kFirst}});
    RunKeys(L"1,5");
    edit.SetDecimalSeparator(L'.');
    EXPECT_EQ(EditText(edit), L"1.50");
    EXPECT_FALSE(edit.GetFollowSystemSeparator());
    edit.SetValueText(L"");
    RunKeys(L"2.25");
    CString value;
    ASSERT_TRUE(edit.GetValueText(value));
    EXPECT_EQ(std::wstring(value.GetString()), L"2.25");
    UseSeparator(L";");
    edit.SendMessage(WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
    EXPECT_EQ(EditText(edit), L"2.25");
}

TEST_F(NumericEditTest, ThePromptNamesTheRange) {
    struct Case {
        bool integerOnly;
        UINT promptId;
        double minimum, maximum;
        const wchar_t* prompt;
    };
    const std::vector<Case> cases = {
        {true, kPromptId, -2147483648.0, 2147483647.0,
         L"Picks a colour Enter an integer between -2147483648 and 2147483647."},
        {false, kPromptId, -1.5, 20, L"Picks a colour Enter a number between -1,50 and 20,00."},
        {true, 4711, 1, 9, L"Enter an integer between 1 and 9."},  // an id without a text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << CStringA(c.prompt).GetString());
        CNumberEdit edit;
        CLongEdit other;
        edit.SetIntegerOnly(c.integerOnly);
        edit.SetRange(c.minimum, c.maximum);
        edit.SetPromptId(c.promptId);
        MakeDialog({{&other, kSecond}, {&edit, kFirst}});
        edit.SetFocus();
        EXPECT_EQ(std::wstring(edit.GetPromptText()), c.prompt);
        EXPECT_EQ(Pane(), c.prompt);
        edit.SetRange(0, 1);  // built once: it stays
        other.SetFocus();
        edit.SetFocus();
        EXPECT_EQ(std::wstring(edit.GetPromptText()), c.prompt);
        other.DestroyWindow();
        edit.DestroyWindow();
        m_dialog.DestroyWindow();
    }
}

TEST_F(NumericEditTest, AnEndOfARangeBoundsItsLinkedEdit) {
    struct Case {
        int kind;
        const wchar_t* typed;
        const wchar_t* linkedBefore;
        double minimum, maximum;  // of the linked edit afterwards
        const wchar_t* linkedAfter;
    };
    const std::vector<Case> cases = {
        {2, L"5", L"3", 5, 100, L"5"},      // the lower end moves a smaller value up
        {2, L"5", L"8", 5, 100, L"8"},
        {3, L"5", L"8", -100, 5, L"5"},     // the upper end moves a larger value down
        {3, L"5", L"3", -100, 5, L"3"},
        {2, L"-", L"3", -50, 100, L"3"},    // no value: this edit's own minimum
        {3, L"-", L"3", -100, 50, L"3"},
        {1, L"5", L"3", -100, 100, L"3"},   // not a range end: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " typed " << CStringA(c.typed).GetString());
        CLongEdit edit, linked;
        MakeDialog({{&edit, kFirst}, {&linked, kSecond}});
        edit.SetRange(-50, 50);
        linked.SetRange(-100, 100);
        linked.SetValueText(c.linkedBefore);
        edit.SetLinkKind(c.kind);
        edit.SetLinkedControlId(kSecond);
        edit.SetFocus();
        RunKeys(c.typed);
        double minimum = 0, maximum = 0;
        linked.GetRange(&minimum, &maximum);
        EXPECT_EQ(minimum, c.minimum);
        EXPECT_EQ(maximum, c.maximum);
        EXPECT_EQ(EditText(linked), c.linkedAfter);
        edit.DestroyWindow();
        linked.DestroyWindow();
        m_dialog.DestroyWindow();
    }
}

TEST_F(NumericEditTest, TheFactoryMakesLongAndFloatEditsWithTheirConstructionValues) {
    CObjectFactory factory;
    std::unique_ptr<CControl> longEdit(factory.CreateLongEdit());
    std::unique_ptr<CControl> floatEdit(factory.CreateFloatEdit());
    auto* asLong = dynamic_cast<CLongEdit*>(longEdit.get());
    auto* asFloat = dynamic_cast<CFloatEdit*>(floatEdit.get());
    ASSERT_TRUE(asLong && asFloat);
    EXPECT_TRUE(asLong->IsKindOf(RUNTIME_CLASS(CNumberEdit)));
    EXPECT_EQ(asLong->m_hWnd, nullptr);
    double minimum = 0, maximum = 0;
    asLong->GetRange(&minimum, &maximum);
    EXPECT_EQ(minimum, -2147483648.0);
    EXPECT_EQ(maximum, 2147483647.0);
    EXPECT_TRUE(asLong->GetIntegerOnly());
    EXPECT_TRUE(asLong->GetUseSpinButton());
    EXPECT_TRUE(asLong->GetWrap());
    EXPECT_TRUE(asLong->GetFollowSystemSeparator());
    EXPECT_EQ(asLong->GetDecimals(), 2);
    asFloat->GetRange(&minimum, &maximum);
    EXPECT_EQ(minimum, -DBL_MAX);
    EXPECT_EQ(maximum, DBL_MAX);
    EXPECT_FALSE(asFloat->GetIntegerOnly());
    EXPECT_FALSE(asFloat->GetUseSpinButton());
    EXPECT_EQ(asFloat->GetDecimals(), 2);
}

}  // namespace numericedittest
