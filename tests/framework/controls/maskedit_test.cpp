// The mask edit driven as a person would: typed characters, keys, Ctrl shortcuts, clicks and
// the clipboard, each step checked against the stored display text, the value and the undo
// text. Also the mask language itself (compiling, character classes, predefined masks) and
// the value operations without a window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "framework/controls/maskedit.h"
#include "framework/core/objectfactory.h"
#include "framework/core/ovapp.h"
#include "support/window_driver.h"
#include "control_test_util.h"
#include "ui/beep.h"
#include "win/clipboard.h"

namespace maskedittest {

using orvtest::WindowDriver;

constexpr UINT kMaskId = 101, kOtherId = 102;

std::wstring Text(const CString& text) { return text.GetString(); }

// One step of a person at the edit and what it must leave behind.
struct Step {
    enum Kind { Type, Key, ShiftKey, Ctrl, Select, PasteText } kind;
    std::wstring text;  // typed (Type) or put on the clipboard first (PasteText)
    UINT key = 0;       // Key, ShiftKey, Ctrl (a letter)
    int from = 0, to = 0;
    std::wstring display, value, undo;
    bool beeps = false;
};

Step Typed(std::wstring text, std::wstring display, std::wstring value, std::wstring undo, bool beeps = false) {
    return {Step::Type, std::move(text), 0, 0, 0, std::move(display), std::move(value), std::move(undo), beeps};
}
Step Pressed(UINT key, std::wstring display, std::wstring value, std::wstring undo) {
    return {Step::Key, L"", key, 0, 0, std::move(display), std::move(value), std::move(undo)};
}
Step WithCtrl(UINT letter, std::wstring display, std::wstring value, std::wstring undo) {
    return {Step::Ctrl, L"", letter, 0, 0, std::move(display), std::move(value), std::move(undo)};
}
Step Selected(int from, int to, std::wstring display, std::wstring value, std::wstring undo) {
    return {Step::Select, L"", 0, from, to, std::move(display), std::move(value), std::move(undo)};
}
Step Pasted(std::wstring clip, std::wstring display, std::wstring value, std::wstring undo, bool beeps = false) {
    return {Step::PasteText, std::move(clip), 0, 0, 0, std::move(display), std::move(value), std::move(undo), beeps};
}

struct Script {
    const char* name;
    const wchar_t* mask;
    std::vector<Step> steps;
    bool insertToggle = false;
    bool fixedPositions = false;
};

class MaskEditTest : public testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"MaskEditTest");
        orv::afx::DialogTemplate t;
        t.caption = L"Mask";
        t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        const DWORD edit = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
        t.controls.push_back({L"Edit", kMaskId, L"", edit, 0});
        t.controls.push_back({L"Edit", kOtherId, L"", edit, 0});
        ASSERT_TRUE(m_dialog.CreateIndirect(t, nullptr));
        ASSERT_TRUE(m_edit.SubclassDlgItem(kMaskId, &m_dialog));
        m_edit.SetSelectAllOnFocus(FALSE);
        orv::BeepSink::Reset();
    }
    void TearDown() override {
        m_edit.UnsubclassWindow();
        m_dialog.DestroyWindow();
        orv::BeepSink::Reset();
    }

    std::wstring WindowText() {
        CString text;
        m_edit.GetWindowText(text);
        return Text(text);
    }
    std::wstring Value(BOOL trim = TRUE) {
        CString value;
        m_edit.GetValue(value, trim);
        return Text(value);
    }
    std::pair<int, int> Selection() {
        int start = 0, end = 0;
        m_edit.GetSel(start, end);
        return {start, end};
    }
    void Focus() {
        ::SetFocus(::GetDlgItem(m_dialog.m_hWnd, kOtherId));
        ::SetFocus(m_edit.m_hWnd);
        WindowDriver::Pump();
    }

    void Run(const Script& script) {
        SCOPED_TRACE(script.name);
        m_edit.SetInsertToggle(script.insertToggle);
        m_edit.SetInsertMode(FALSE);
        m_edit.SetFixedPositions(script.fixedPositions);
        ASSERT_TRUE(m_edit.SetMask(script.mask));
        Focus();
        int index = 0;
        for (const Step& step : script.steps) {
            SCOPED_TRACE("step " + std::to_string(index++));
            orv::BeepSink::Reset();
            switch (step.kind) {
            case Step::Type:
                WindowDriver::Type(step.text, m_edit.m_hWnd);
                break;
            case Step::Key:
                WindowDriver::Press(step.key);
                break;
            case Step::ShiftKey:
                WindowDriver::Press(step.key, true);
                break;
            case Step::Ctrl:
                WindowDriver::PressWith({VK_CONTROL}, step.key);
                break;
            case Step::Select:
                m_edit.SetSel(step.from, step.to);
                break;
            case Step::PasteText:
                ASSERT_TRUE(orv::SetClipboardText(nullptr, step.text));
                WindowDriver::PressWith({VK_CONTROL}, 'V');
                break;
            }
            EXPECT_EQ(step.display, Text(m_edit.GetDisplayText()));
            EXPECT_EQ(step.display, WindowText());
            EXPECT_EQ(step.value, Value());
            EXPECT_EQ(step.undo, Text(m_edit.GetUndoText()));
            EXPECT_EQ(step.beeps ? 1u : 0u, orv::BeepSink::HeardCount());
        }
    }

    std::unique_ptr<COVApp> m_app;
    CDialog m_dialog;
    CMaskEdit m_edit;
};

TEST_F(MaskEditTest, KeystrokesChangeTextValueAndUndoAsTheMaskAllows) {
    const std::wstring empty = L"(___) ___-____";
    const std::vector<Script> scripts = {
        {"typing, refusing, backspacing and undoing",
         L"(999) 999-9999",
         {
             Typed(L"55", L"(55_) ___-____", L"55", L""),
             Typed(L"a", L"(55_) ___-____", L"55", L"", true),
             Typed(L"51234", L"(555) 123-4___", L"5551234", L""),
             Pressed(VK_BACK, L"(555) 123-____", L"555123", L"(555) 123-4___"),
             // a second Backspace jumps the hyphen and is the same undo step
             Pressed(VK_BACK, L"(555) 12_-____", L"55512", L"(555) 123-4___"),
             WithCtrl('Z', L"(555) 123-4___", L"5551234", L"(555) 12_-____"),
             WithCtrl('A', L"(555) 12_-____", L"55512", L"(555) 123-4___"),
         }},
        {"backspace after a literal pulls the rest across it",
         L"(999) 999-9999",
         {
             Typed(L"5551234567", L"(555) 123-4567", L"5551234567", L""),
             Typed(L"8", L"(555) 123-4567", L"5551234567", L"", true),  // past the last position
             Pressed(VK_END, L"(555) 123-4567", L"5551234567", L""),
             Pressed(VK_LEFT, L"(555) 123-4567", L"5551234567", L""),
             Pressed(VK_LEFT, L"(555) 123-4567", L"5551234567", L""),
             Pressed(VK_LEFT, L"(555) 123-4567", L"5551234567", L""),
             Pressed(VK_LEFT, L"(555) 123-4567", L"5551234567", L""),
             Pressed(VK_BACK, L"(555) 124-567_", L"555124567", L"(555) 123-4567"),
             Pressed(VK_HOME, L"(555) 124-567_", L"555124567", L"(555) 123-4567"),
             Pressed(VK_DELETE, L"(551) 245-67__", L"55124567", L"(555) 124-567_"),
             // typing right after Home and Delete is not swallowed
             Typed(L"9", L"(951) 245-67__", L"95124567", L"(555) 124-567_"),
         }},
        {"typing over a selection keeps what was not selected",
         L"(999) 999-9999",
         {
             Typed(L"5551234567", L"(555) 123-4567", L"5551234567", L""),
             Selected(1, 3, L"(555) 123-4567", L"5551234567", L""),
             Typed(L"9", L"(951) 234-567_", L"951234567", L"(555) 123-4567"),
             Selected(0, 14, L"(951) 234-567_", L"951234567", L"(555) 123-4567"),
             Pressed(VK_DELETE, empty, L"", L"(951) 234-567_"),
             WithCtrl('Z', L"(951) 234-567_", L"951234567", empty),
         }},
        {"insert mode moves the typed characters right and beeps when full",
         L"(999) 999-9999",
         {
             Typed(L"123456789", L"(123) 456-789_", L"123456789", L""),
             Pressed(VK_INSERT, L"(123) 456-789_", L"123456789", L""),
             Pressed(VK_HOME, L"(123) 456-789_", L"123456789", L""),
             Typed(L"0", L"(012) 345-6789", L"0123456789", L""),
             Typed(L"5", L"(012) 345-6789", L"0123456789", L"", true),
             Pressed(VK_INSERT, L"(012) 345-6789", L"0123456789", L""),
             Typed(L"5", L"(052) 345-6789", L"0523456789", L""),
         },
         true},
        {"the insert key does nothing unless allowed",
         L"99",
         {
             Typed(L"1", L"1_", L"1", L""),
             Pressed(VK_INSERT, L"1_", L"1", L""),
             Pressed(VK_HOME, L"1_", L"1", L""),
             Typed(L"2", L"2_", L"2", L""),
         }},
        {"fixed positions clear digits in place",
         L"99//99//9999",
         {
             Typed(L"12052024", L"12/05/2024", L"12052024", L""),
             Pressed(VK_BACK, L"12/05/202_", L"1205202", L""),
             Selected(3, 5, L"12/05/202_", L"1205202", L""),
             Pressed(VK_DELETE, L"12/__/202_", L"12  202", L""),
             Typed(L"7", L"12/7_/202_", L"127 202", L""),
             Selected(6, 6, L"12/7_/202_", L"127 202", L""),
             Pressed(VK_BACK, L"12/7_/202_", L"127 202", L""),  // clears the empty day digit before the slash
             Selected(6, 6, L"12/7_/202_", L"127 202", L""),
             Pressed(VK_DELETE, L"12/7_/_02_", L"127  02", L""),
             Selected(1, 7, L"12/7_/_02_", L"127  02", L""),
             Typed(L"3", L"13/__/_02_", L"13   02", L""),
         },
         false, true},
        {"a typed dot is not the Delete key for undo",
         L"XXXX",
         {
             Typed(L"abc", L"abc_", L"abc", L""),
             Pressed(VK_HOME, L"abc_", L"abc", L""),
             Pressed(VK_DELETE, L"bc__", L"bc", L"abc_"),
             Typed(L".", L".c__", L".c", L"abc_"),
             Pressed(VK_DELETE, L".___", L".", L".c__"),
             WithCtrl('Z', L".c__", L".c", L".___"),
         }},
        {"paste at 0 replaces the value, elsewhere inserts, a refused text changes nothing",
         L"(999) 999-9999",
         {
             Typed(L"12", L"(12_) ___-____", L"12", L""),
             Selected(0, 0, L"(12_) ___-____", L"12", L""),
             Pasted(L"(555) 123-4567", L"(555) 123-4567", L"5551234567", L"(12_) ___-____"),
             Selected(6, 9, L"(555) 123-4567", L"5551234567", L"(12_) ___-____"),
             Pasted(L"98", L"(555) 984-567_", L"555984567", L"(555) 456-7___"),
             Pasted(L"abc", L"(555) 984-567_", L"555984567", L"(555) 456-7___", true),
             Selected(0, 0, L"(555) 984-567_", L"555984567", L"(555) 456-7___"),
             Pasted(L"no digits", L"(555) 984-567_", L"555984567", L"(555) 456-7___", true),
             WithCtrl('Z', L"(555) 456-7___", L"5554567", L"(555) 984-567_"),
         }},
        {"a paste into a full mask is refused",
         L"99-9",
         {
             Typed(L"123", L"12-3", L"123", L""),
             Selected(1, 1, L"12-3", L"123", L""),
             Pasted(L"4", L"12-3", L"123", L"", true),
             Pressed(VK_BACK, L"23-_", L"23", L"12-3"),
             Selected(1, 1, L"23-_", L"23", L"12-3"),
             Pasted(L"45", L"24-3", L"243", L"23-_"),  // what finds no room is left out
         }},
        {"a non-ASCII literal stays a literal",
         L"99\u00e999",
         {
             Typed(L"1234", L"12\u00e934", L"1234", L""),
             Pressed(VK_LEFT, L"12\u00e934", L"1234", L""),
             Pressed(VK_LEFT, L"12\u00e934", L"1234", L""),
             Pressed(VK_BACK, L"13\u00e94_", L"134", L"12\u00e934"),
         }},
        {"an empty mask takes nothing",
         L"",
         {
             Typed(L"1", L"", L"", L"", true),
             Pressed(VK_BACK, L"", L"", L""),
         }},
    };
    for (const Script& script : scripts) Run(script);
}

TEST_F(MaskEditTest, PasteAfterASelectionUndoesToTheTextWithoutIt) {
    ASSERT_TRUE(m_edit.SetMask(L"99999"));
    Focus();
    WindowDriver::Type(L"12345", m_edit.m_hWnd);
    m_edit.SetSel(1, 3);
    ASSERT_TRUE(orv::SetClipboardText(nullptr, L"9"));
    WindowDriver::PressWith({VK_CONTROL}, 'V');
    EXPECT_EQ(L"1945_", Text(m_edit.GetDisplayText()));
    WindowDriver::PressWith({VK_CONTROL}, 'Z');
    EXPECT_EQ(L"145__", Text(m_edit.GetDisplayText()));
}

TEST_F(MaskEditTest, CopyAndCutTakeTheTypedCharactersOfTheSelection) {
    ASSERT_TRUE(m_edit.SetPredefinedMask(1));
    Focus();
    WindowDriver::Type(L"55512", m_edit.m_hWnd);
    m_edit.SetSel(0, 14);
    WindowDriver::PressWith({VK_CONTROL}, 'C');
    std::wstring clip;
    ASSERT_TRUE(orv::GetClipboardText(nullptr, clip));
    EXPECT_EQ(L"55512     ", clip);  // literals left out, placeholders as blanks
    EXPECT_EQ(L"(555) 12_-____", Text(m_edit.GetDisplayText()));
    m_edit.SetSel(2, 7);
    WindowDriver::PressWith({VK_CONTROL}, 'X');
    ASSERT_TRUE(orv::GetClipboardText(nullptr, clip));
    EXPECT_EQ(L"551", clip);
    EXPECT_EQ(L"(52_) ___-____", Text(m_edit.GetDisplayText()));
    EXPECT_EQ(L"(555) 12_-____", Text(m_edit.GetUndoText()));
    EXPECT_EQ(std::make_pair(2, 2), Selection());
}

TEST_F(MaskEditTest, CutRemovesNothingWhenTheClipboardCannotBeOpened) {
    ASSERT_TRUE(m_edit.SetMask(L"9999"));
    Focus();
    WindowDriver::Type(L"1234", m_edit.m_hWnd);
    m_edit.SetSel(0, 4);
    {
        controltest::ClipboardHeldElsewhere held;
        EXPECT_FALSE(m_edit.Copy());
        WindowDriver::PressWith({VK_CONTROL}, 'X');
    }
    EXPECT_EQ(L"1234", Text(m_edit.GetDisplayText()));
    EXPECT_EQ(L"", Text(m_edit.GetUndoText()));
}

TEST_F(MaskEditTest, ANewMaskForgetsTheUndoTextOfTheOldOne) {
    ASSERT_TRUE(m_edit.SetMask(L"9999"));
    Focus();
    WindowDriver::Type(L"1234", m_edit.m_hWnd);
    WindowDriver::Press(VK_BACK);
    ASSERT_TRUE(m_edit.CanUndo());
    ASSERT_TRUE(m_edit.SetMask(L"99"));
    EXPECT_FALSE(m_edit.CanUndo());
    WindowDriver::PressWith({VK_CONTROL}, 'Z');
    WindowDriver::Type(L"5", m_edit.m_hWnd);
    EXPECT_EQ(L"5_", Text(m_edit.GetDisplayText()));
}

TEST_F(MaskEditTest, BackspaceOverASelectionInFixedModeKeepsTheCaretAtItsStart) {
    ASSERT_TRUE(m_edit.SetMask(L"99//99"));
    m_edit.SetFixedPositions(TRUE);
    Focus();
    WindowDriver::Type(L"1205", m_edit.m_hWnd);
    m_edit.SetSel(3, 5);
    WindowDriver::Press(VK_BACK);
    EXPECT_EQ(L"12/__", Text(m_edit.GetDisplayText()));
    EXPECT_EQ(std::make_pair(3, 3), Selection());
    WindowDriver::Type(L"07", m_edit.m_hWnd);
    EXPECT_EQ(L"12/07", Text(m_edit.GetDisplayText()));
}

TEST_F(MaskEditTest, ClearingTheTextEmptiesTheValueToo) {
    ASSERT_TRUE(m_edit.SetMask(L"99-99"));
    Focus();
    WindowDriver::Type(L"123", m_edit.m_hWnd);
    m_edit.ClearText();  // as the focus rule does for an invalid value
    EXPECT_EQ(L"__-__", WindowText());
    EXPECT_EQ(L"", Value());
    EXPECT_TRUE(m_edit.IsEmpty());
}

TEST_F(MaskEditTest, AReadOnlyEditIgnoresChangesButMovesTheCaret) {
    ASSERT_TRUE(m_edit.SetMask(L"99-99"));
    Focus();
    WindowDriver::Type(L"12", m_edit.m_hWnd);
    m_edit.SetReadOnly(TRUE);
    orv::BeepSink::Reset();
    WindowDriver::Type(L"3", m_edit.m_hWnd);
    WindowDriver::Press(VK_BACK);
    WindowDriver::Press(VK_DELETE);
    ASSERT_TRUE(orv::SetClipboardText(nullptr, L"99"));
    WindowDriver::PressWith({VK_CONTROL}, 'V');
    EXPECT_EQ(L"12-__", Text(m_edit.GetDisplayText()));
    EXPECT_EQ(0u, orv::BeepSink::HeardCount());
    WindowDriver::Press(VK_HOME);
    EXPECT_EQ(std::make_pair(0, 0), Selection());
    WindowDriver::Press(VK_END);  // after the last typed digit
    EXPECT_EQ(std::make_pair(2, 2), Selection());
}

TEST_F(MaskEditTest, AClickInTheEmptyPartGoesToTheEndOfTheTypedText) {
    ASSERT_TRUE(m_edit.SetPredefinedMask(1));
    Focus();
    WindowDriver::Type(L"55", m_edit.m_hWnd);
    m_edit.SetSel(11, 11);  // where the click left the caret
    WindowDriver::Click(m_edit.m_hWnd);
    EXPECT_EQ(std::make_pair(3, 3), Selection());
    m_edit.SetSel(2, 2);  // inside the typed text: stays
    WindowDriver::Click(m_edit.m_hWnd);
    EXPECT_EQ(std::make_pair(2, 2), Selection());
}

TEST_F(MaskEditTest, CaretKeysStepOverLiteralsAndSnapToTheTypedText) {
    ASSERT_TRUE(m_edit.SetPredefinedMask(1));
    Focus();
    WindowDriver::Type(L"55512", m_edit.m_hWnd);  // (555) 12_-____
    struct {
        UINT key;
        bool shift;
        int from, to;
        std::pair<int, int> selection;
    } cases[] = {
        {VK_HOME, false, 7, 7, {1, 1}},   {VK_END, false, 2, 2, {8, 8}},     {VK_LEFT, false, 6, 6, {3, 3}},
        {VK_RIGHT, false, 3, 3, {6, 6}},  {VK_RIGHT, false, 13, 13, {14, 14}}, {VK_LEFT, false, 2, 7, {6, 6}},
        {VK_HOME, true, 7, 7, {0, 7}},    {VK_END, true, 7, 7, {7, 14}},     {VK_LEFT, true, 7, 7, {6, 7}},
        {VK_UP, false, 7, 7, {7, 7}},     {VK_DOWN, false, 7, 7, {7, 7}},
    };
    for (const auto& c : cases) {
        m_edit.SetSel(c.from, c.to);
        WindowDriver::Press(c.key, c.shift);
        EXPECT_EQ(c.selection, Selection()) << c.key << (c.shift ? " with Shift" : "") << " from " << c.from;
        EXPECT_EQ(L"(555) 12_-____", WindowText());
    }
    // The edit menu's Delete clears the selection as the Delete key does.
    m_edit.SetSel(1, 3);
    m_edit.SendMessage(WM_CLEAR);
    EXPECT_EQ(L"(512) ___-____", WindowText());
}

TEST_F(MaskEditTest, ACreatedMaskEditIsAttachedWithItsSpinButton) {
    CMaskEdit created;
    ASSERT_TRUE(created.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 40, 110, 60}, &m_dialog, 103));
    EXPECT_TRUE(created.IsAttached());
    EXPECT_NE(created.GetSpinButton().m_hWnd, nullptr);
    ASSERT_TRUE(created.SetMask(L"U-9"));
    WindowDriver::Type(L"q7", created.m_hWnd);
    CString shown;
    created.GetWindowText(shown);
    EXPECT_EQ(L"Q-7", Text(shown));
    EXPECT_EQ(L"Q-7", Text(created.GetDisplayText()));
    created.DestroyWindow();
}

TEST_F(MaskEditTest, FocusSelectsAllOrGoesToTheFirstEditPosition) {
    ASSERT_TRUE(m_edit.SetPredefinedMask(1));
    m_edit.SetSelectAllOnFocus(TRUE);
    Focus();
    EXPECT_EQ(std::make_pair(0, 14), Selection());
    m_edit.SetSelectAllOnFocus(FALSE);
    Focus();
    EXPECT_EQ(std::make_pair(1, 1), Selection());
}

TEST_F(MaskEditTest, ValuesOfThePhoneMask) {
    ASSERT_TRUE(m_edit.SetPredefinedMask(1));
    Focus();
    WindowDriver::Type(L"12", m_edit.m_hWnd);
    EXPECT_EQ(L"12", Value(TRUE));
    EXPECT_EQ(L"12        ", Value(FALSE));
    CString withLiterals;
    ASSERT_TRUE(m_edit.GetTextWithLiterals(withLiterals));
    EXPECT_EQ(L"(12) -", Text(withLiterals));
    CString valueText;
    ASSERT_TRUE(m_edit.GetValueText(valueText));
    EXPECT_EQ(L"12", Text(valueText));
    TCHAR buffer[4];
    m_edit.GetValue(buffer, 4, FALSE);
    EXPECT_EQ(std::wstring(L"12 "), buffer);
    EXPECT_FALSE(m_edit.IsEmpty());
    ASSERT_TRUE(m_edit.SetValueText(L"(555) 123-4567"));
    EXPECT_EQ(L"(555) 123-4567", WindowText());
    m_edit.SetPlaceholder(L'*');
    m_edit.SetPlaceholder(0);
    ASSERT_TRUE(m_edit.SetValueText(L"555"));
    EXPECT_EQ(L"(555) ***-****", WindowText());
    EXPECT_EQ(L'*', m_edit.GetPlaceholder());
    EXPECT_EQ(0, m_edit.GetTextExtent(0));
    EXPECT_LT(m_edit.GetTextExtent(1), m_edit.GetTextExtent(4));
}

TEST(MaskEditWindow, ResetTextActsOnceAttached) {
    COVApp app(L"MaskEditWindowTest");
    CMaskEdit edit;
    ASSERT_TRUE(edit.SetMask(L"99"));
    ASSERT_TRUE(edit.SetTextAt(L"12", 0, FALSE, TRUE));
    edit.ResetText();
    EXPECT_EQ(L"12", Text(edit.GetDisplayText()));  // no window yet
    EXPECT_EQ(-1, edit.GetTextExtent(1));
    EXPECT_FALSE(edit.SubclassDlgItem(0, nullptr));
    const HWND handle = ::CreateWindowExW(0, L"Edit", L"", WS_POPUP, 0, 0, 80, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(edit.SubclassWindow(handle));
    EXPECT_TRUE(edit.IsAttached());
    edit.ResetText();
    EXPECT_EQ(L"__", Text(edit.GetDisplayText()));
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(L"__", Text(text));
    edit.DestroyWindow();
}

// ---- without a window

TEST(MaskLanguage, MasksCompileToEditPositionsAndLiterals) {
    const TCHAR d = CMaskEdit::CompiledCode(L'9');
    EXPECT_EQ(0xFFB9u, static_cast<unsigned>(d));
    EXPECT_EQ(0xFFC1u, static_cast<unsigned>(CMaskEdit::CompiledCode(L'A')));
    EXPECT_EQ(0xFFCCu, static_cast<unsigned>(CMaskEdit::CompiledCode(L'L')));
    EXPECT_EQ(0xFFCEu, static_cast<unsigned>(CMaskEdit::CompiledCode(L'N')));
    EXPECT_EQ(0xFFD5u, static_cast<unsigned>(CMaskEdit::CompiledCode(L'U')));
    EXPECT_EQ(0xFFD8u, static_cast<unsigned>(CMaskEdit::CompiledCode(L'X')));
    struct {
        const wchar_t* mask;
        std::wstring compiled;
    } cases[] = {
        {L"99/99/9999", std::wstring{d, d, L'9', d, L'9', d, d, d}},
        {L"99//99//9999", std::wstring{d, d, L'/', d, d, L'/', d, d, d, d}},
        {L"(9)/", std::wstring{L'(', d, L')'}},
        {L"a\u00e9b", L"a\u00e9b"},
        {L"", L""},
    };
    CMaskEdit edit;
    for (const auto& c : cases) {
        CString mask = c.mask;
        edit.CompileMask(mask);
        EXPECT_EQ(c.compiled, Text(mask)) << orv::WideToUtf8(c.mask);
    }
    EXPECT_TRUE(edit.IsLiteral(CString(L"\u00e9")));
    EXPECT_TRUE(edit.IsLiteral(CString(L"(")));
    EXPECT_FALSE(edit.IsLiteral(CString(d)));
    EXPECT_FALSE(edit.IsLiteral(CString()));
}

TEST(MaskLanguage, EachMaskCharacterTakesItsClass) {
    struct {
        wchar_t maskChar;
        wchar_t typed;
        bool accepted;
        wchar_t stored;
    } cases[] = {
        {L'9', L'7', true, L'7'},  {L'9', L'a', false, L'a'}, {L'A', L'q', true, L'q'},
        {L'A', L'1', false, L'1'}, {L'L', L'Q', true, L'q'},  {L'U', L'q', true, L'Q'},
        {L'U', L'5', false, L'5'}, {L'N', L'5', true, L'5'},  {L'N', L'-', false, L'-'},
        {L'X', 1, true, 1},        {L'A', L'\u00e9', false, L'\u00e9'},
    };
    CMaskEdit edit;
    for (const auto& c : cases) {
        CString mask(c.maskChar);
        edit.CompileMask(mask);
        TCHAR ch = c.typed;
        EXPECT_EQ(c.accepted, edit.IsValidChar(0, ch, mask) != FALSE) << static_cast<char>(c.maskChar) << " " << static_cast<int>(c.typed);
        EXPECT_EQ(c.stored, ch);
    }
    CString mask(L"(9");
    edit.CompileMask(mask);
    TCHAR ch = L'(';
    EXPECT_FALSE(edit.IsValidChar(0, ch, mask));  // a literal position
    ch = 0;
    EXPECT_FALSE(edit.IsValidChar(1, ch, mask));
    ch = L'1';
    EXPECT_FALSE(edit.IsValidChar(2, ch, mask));
}

TEST(MaskLanguage, PredefinedMasksByKind) {
    const wchar_t* masks[] = {L"(999) 999-9999", L"(999) 999-9999 [9999]", L"(999) 999-9999 [99999]", L"999-99-9999",
                              L"99999", L"99999-9999", L"99999-999999"};
    CMaskEdit edit;
    for (int kind = 1; kind <= 7; ++kind) {
        ASSERT_TRUE(edit.SetPredefinedMask(kind));
        CString compiled = masks[kind - 1];
        edit.CompileMask(compiled);
        EXPECT_EQ(Text(compiled), Text(edit.GetCompiledMask())) << kind;
    }
    EXPECT_FALSE(edit.SetPredefinedMask(0));
    EXPECT_FALSE(edit.SetPredefinedMask(8));
    EXPECT_EQ(L"99999-999999", std::wstring(CMaskEdit::GetPredefinedMask(7)));
}

TEST(MaskLanguage, CaretPrimitivesWithoutAWindow) {
    CMaskEdit edit;
    // an empty mask gives its input back
    EXPECT_EQ(5, edit.NextEditPos(5));
    EXPECT_EQ(5, edit.PrevEditPos(5));
    EXPECT_EQ(3, edit.MoveCaret(3, 1, 0));
    EXPECT_EQ(0, edit.SnapCaretPos(4));
    CString value = L"x";
    edit.GetValue(value, FALSE);
    EXPECT_EQ(L"", Text(value));
    EXPECT_FALSE(edit.SetTextAt(L"1", 0, FALSE, TRUE));

    ASSERT_TRUE(edit.SetMask(L"(999) 999"));
    struct {
        int position, next, prev;
    } steps[] = {{-1, 1, -1}, {0, 1, -1}, {3, 6, 2}, {4, 6, 3}, {8, -1, 7}, {9, 9, 8}};
    for (const auto& s : steps) {
        EXPECT_EQ(s.next, edit.NextEditPos(s.position)) << s.position;
        EXPECT_EQ(s.prev, edit.PrevEditPos(s.position)) << s.position;
    }
    ASSERT_TRUE(edit.SetTextAt(L"12", 0, FALSE, TRUE));
    EXPECT_EQ(L"(12_) ___", Text(edit.GetDisplayText()));
    struct {
        int position, snapped;
    } snaps[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {5, 3}, {9, 3}, {20, 3}};
    for (const auto& s : snaps) EXPECT_EQ(s.snapped, edit.SnapCaretPos(s.position)) << s.position;
    EXPECT_EQ(-1, edit.ClearRange(3, 2));
    EXPECT_EQ(2, edit.ClearRange(2, 9));
    EXPECT_EQ(L"(1__) ___", Text(edit.GetDisplayText()));
    EXPECT_FALSE(edit.SetTextAt(L"1", 9, FALSE, TRUE));
    EXPECT_FALSE(edit.SetTextAt(static_cast<LPCTSTR>(nullptr), 1, FALSE, TRUE));
    // with placeholders counted, a placeholder in the text leaves its position empty
    ASSERT_TRUE(edit.SetTextAt(L"_5", 1, FALSE, FALSE));
    EXPECT_EQ(L"(_5_) ___", Text(edit.GetDisplayText()));
    EXPECT_FALSE(edit.GetTextWithLiterals(value));  // no window
}

TEST(MaskEditFactory, CreatesAnEmptyMaskEdit) {
    COVApp app(L"MaskEditFactoryTest");
    std::unique_ptr<CControl> control(app.GetObjectFactory()->CreateMaskEdit());
    auto* edit = dynamic_cast<CMaskEdit*>(control.get());
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->GetCompiledMask().IsEmpty());
    EXPECT_EQ(L'_', edit->GetPlaceholder());
    EXPECT_FALSE(edit->IsAttached());
    EXPECT_TRUE(edit->GetSelectAllOnFocus());
    EXPECT_FALSE(edit->GetInsertMode());
    EXPECT_FALSE(edit->GetFixedPositions());
}

}  // namespace maskedittest
