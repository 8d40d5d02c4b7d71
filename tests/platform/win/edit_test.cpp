// The edit control as a person types into it: the text, the selection, the undo step, the
// modified flag and the notifications the parent receives, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_parent.h"
#include "support/scoped_home.h"

using wintest::ControlParent;
using wintest::WindowText;

namespace {

struct EditInput {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam = 0;
};

std::vector<EditInput> Typed(const std::wstring& text) {
    std::vector<EditInput> out;
    for (wchar_t c : text) out.push_back({WM_CHAR, static_cast<WPARAM>(c)});
    return out;
}

std::vector<EditInput> operator+(std::vector<EditInput> a, const std::vector<EditInput>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<EditInput> kBackspace{{WM_CHAR, 8}};
const std::vector<EditInput> kDelete{{WM_KEYDOWN, VK_DELETE}};
const std::vector<EditInput> kLeft{{WM_KEYDOWN, VK_LEFT}};
const std::vector<EditInput> kHome{{WM_KEYDOWN, VK_HOME}};
const std::vector<EditInput> kEnter{{WM_CHAR, '\r'}};
std::vector<EditInput> Select(int from, int to) { return {{EM_SETSEL, static_cast<WPARAM>(from), to}}; }

struct EditCase {
    const char* name;
    DWORD style;
    const wchar_t* initial;
    std::vector<EditInput> inputs;
    const wchar_t* text;
    std::pair<DWORD, DWORD> selection;
    int changes;  // EN_CHANGE count (each after an EN_UPDATE)
    bool modified;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditTyping : public testing::TestWithParam<EditCase> {};

TEST_P(EditTyping, GivesTextSelectionAndNotifications) {
    const EditCase& c = GetParam();
    ControlParent parent;
    HWND edit = parent.Make(L"Edit", c.style, 10, c.initial);
    ASSERT_NE(edit, nullptr);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);  // caret where the selection ended
    parent.commands.clear();
    for (const auto& in : c.inputs) SendMessageW(edit, in.msg, in.wParam, in.lParam);
    EXPECT_EQ(WindowText(edit), c.text);
    DWORD first = 0, last = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
    EXPECT_EQ(std::make_pair(first, last), c.selection);
    std::vector<WORD> expected;
    for (int i = 0; i < c.changes; ++i) {
        expected.push_back(EN_UPDATE);
        expected.push_back(EN_CHANGE);
    }
    std::vector<WORD> codes = parent.TakeCodes();
    std::erase(codes, static_cast<WORD>(EN_MAXTEXT));  // shown on its own below
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(SendMessageW(edit, EM_GETMODIFY, 0, 0) != 0, c.modified);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditTyping,
    testing::Values(
        EditCase{"TypeBackspaceType", 0, L"", Typed(L"ab") + kBackspace + Typed(L"c"), L"ac", {2, 2}, 4, true},
        EditCase{"TypeOverSelection", 0, L"hello", Select(1, 4) + Typed(L"E"), L"hEo", {2, 2}, 1, true},
        EditCase{"DeleteForward", 0, L"abc", kHome + kDelete, L"bc", {0, 0}, 1, true},
        EditCase{"BackspaceAtStartChangesNothing", 0, L"abc", kHome + kBackspace, L"abc", {0, 0}, 0, false},
        EditCase{"LeftThenType", 0, L"ac", kLeft + Typed(L"b"), L"abc", {2, 2}, 1, true},
        EditCase{"ReadOnlyRefusesTyping", ES_READONLY, L"abc", Typed(L"x") + kBackspace + kDelete, L"abc", {3, 3}, 0,
                 false},
        EditCase{"NumberTakesDigitsOnly", ES_NUMBER, L"", Typed(L"1a2"), L"12", {2, 2}, 2, true},
        EditCase{"EnterIsIgnoredOnOneLine", 0, L"a", kEnter, L"a", {1, 1}, 0, false},
        EditCase{"EnterBreaksMultiLine", ES_MULTILINE, L"a", kEnter + Typed(L"b"), L"a\r\nb", {4, 4}, 2, true},
        EditCase{"BackspaceRemovesWholeLineBreak", ES_MULTILINE, L"a\r\n", kBackspace, L"a", {1, 1}, 1, true},
        EditCase{"LimitRefusesAndSaysSo", 0, L"", std::vector<EditInput>{{EM_LIMITTEXT, 2}} + Typed(L"abc"), L"ab",
                 {2, 2}, 2, true},
        EditCase{"ReplaceSelCutToTheLimit", 0, L"x",
                 std::vector<EditInput>{{EM_LIMITTEXT, 3}, {EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"abcd")}},
                 L"xab", {3, 3}, 1, true},
        EditCase{"ReplaceSelNullIsEmpty", 0, L"xyz",
                 Select(0, 1) + std::vector<EditInput>{{EM_REPLACESEL, TRUE, 0}}, L"yz", {0, 0}, 1, true},
        EditCase{"SetSelBeyondTheTextClamps", 0, L"abc", Select(5, 9), L"abc", {3, 3}, 0, false},
        EditCase{"SetSelBackwardsKeepsOrder", 0, L"abcd", Select(3, 1), L"abcd", {1, 3}, 0, false}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(EditControl, LimitExceededTellsTheParentMaxText) {
    ControlParent parent;
    HWND edit = parent.Make(L"Edit", 0, 10);
    SendMessageW(edit, EM_LIMITTEXT, 1, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 1);
    SendMessageW(edit, WM_CHAR, 'a', 0);
    parent.commands.clear();
    SendMessageW(edit, WM_CHAR, 'b', 0);
    EXPECT_EQ(parent.TakeCodes(), std::vector<WORD>{EN_MAXTEXT});
    SendMessageW(edit, EM_LIMITTEXT, 0, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
}

TEST(EditControl, UndoTakesBackTheTypingAndUndoAgainRedoes) {
    ControlParent parent;
    HWND edit = parent.Make(L"Edit", 0, 10, L"x");
    EXPECT_FALSE(SendMessageW(edit, EM_CANUNDO, 0, 0));  // WM_SETTEXT leaves no step
    SendMessageW(edit, EM_SETSEL, 1, 1);
    for (wchar_t c : std::wstring(L"yz")) SendMessageW(edit, WM_CHAR, c, 0);
    EXPECT_TRUE(SendMessageW(edit, EM_CANUNDO, 0, 0));
    parent.commands.clear();
    EXPECT_TRUE(SendMessageW(edit, EM_UNDO, 0, 0));
    EXPECT_EQ(WindowText(edit), L"x");  // the typed characters are one step
    EXPECT_EQ(parent.TakeCodes(), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
    EXPECT_TRUE(SendMessageW(edit, WM_UNDO, 0, 0));
    EXPECT_EQ(WindowText(edit), L"xyz");
    SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(SendMessageW(edit, EM_UNDO, 0, 0));
    EXPECT_EQ(WindowText(edit), L"xyz");
    // A replacement that cannot be undone leaves no step.
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"!"));
    EXPECT_FALSE(SendMessageW(edit, EM_CANUNDO, 0, 0));
    // Setting the text clears the modified flag and sends the change on a one-line edit.
    EXPECT_TRUE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
    parent.commands.clear();
    SetWindowTextW(edit, L"new");
    EXPECT_FALSE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
    EXPECT_EQ(parent.TakeCodes(), std::vector<WORD>{EN_CHANGE});
    HWND multi = parent.Make(L"Edit", ES_MULTILINE, 11);
    parent.commands.clear();
    SetWindowTextW(multi, L"new");
    EXPECT_TRUE(parent.TakeCodes().empty());
}

TEST(EditControl, FocusNotifiesAndDialogCodeAsksForCharactersAndArrows) {
    ControlParent parent;
    HWND first = parent.Make(L"Edit", 0, 10);
    HWND second = parent.Make(L"Edit", ES_MULTILINE, 11);
    SetFocus(first);
    SetFocus(second);
    EXPECT_EQ(parent.commands, (std::vector<ControlParent::Command>{{10, EN_SETFOCUS}, {10, EN_KILLFOCUS},
                                                                   {11, EN_SETFOCUS}}));
    EXPECT_EQ(SendMessageW(first, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
    EXPECT_EQ(SendMessageW(second, WM_GETDLGCODE, 0, 0),
              DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS);
}

TEST(EditControl, MarginsPasswordCharAndReadOnly) {
    ControlParent parent;
    HWND edit = parent.Make(L"Edit", ES_PASSWORD, 10);
    EXPECT_EQ(SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), L'*');
    SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(4, 7));
    EXPECT_EQ(SendMessageW(edit, EM_GETMARGINS, 0, 0), MAKELONG(4, 7));
    SendMessageW(edit, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELONG(9, 2));
    EXPECT_EQ(SendMessageW(edit, EM_GETMARGINS, 0, 0), MAKELONG(4, 2));
    SendMessageW(edit, EM_SETMARGINS, EC_USEFONTINFO, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETMARGINS, 0, 0), MAKELONG(3, 3));
    EXPECT_TRUE(SendMessageW(edit, EM_SETREADONLY, TRUE, 0));
    EXPECT_TRUE(GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY);
    SendMessageW(edit, EM_SETREADONLY, FALSE, 0);
    EXPECT_FALSE(GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY);
    HWND plain = parent.Make(L"Edit", 0, 11);
    EXPECT_EQ(SendMessageW(plain, EM_GETPASSWORDCHAR, 0, 0), 0);
}

TEST(EditControl, MessagesForADestroyedEditAnswerZero) {
    ControlParent parent;
    HWND edit = parent.Make(L"Edit", 0, 10, L"abc");
    DestroyWindow(edit);
    EXPECT_EQ(SendMessageW(edit, EM_GETSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageW(edit, EM_UNDO, 0, 0), 0);
    EXPECT_EQ(SendMessageW(edit, WM_CHAR, 'a', 0), 0);
}

class EditClipboard : public testing::Test {
protected:
    orvtest::ScopedHome m_home{"editclip"};
    ControlParent m_parent;
};

TEST_F(EditClipboard, CutCopyAndPasteGoThroughTheClipboard) {
    HWND from = m_parent.Make(L"Edit", 0, 10, L"hello world");
    HWND to = m_parent.Make(L"Edit", 0, 11, L"[]");
    SendMessageW(from, EM_SETSEL, 0, 5);
    SendMessageW(from, WM_CHAR, 3, 0);  // Ctrl+C
    std::wstring clip;
    ASSERT_TRUE(orv::GetClipboardText(nullptr, clip));
    EXPECT_EQ(clip, L"hello");
    SendMessageW(to, EM_SETSEL, 1, 1);
    m_parent.commands.clear();
    SendMessageW(to, WM_PASTE, 0, 0);
    EXPECT_EQ(WindowText(to), L"[hello]");
    EXPECT_EQ(m_parent.TakeCodes(), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
    SendMessageW(from, EM_SETSEL, 5, -1);
    SendMessageW(from, WM_CUT, 0, 0);
    EXPECT_EQ(WindowText(from), L"hello");
    ASSERT_TRUE(orv::GetClipboardText(nullptr, clip));
    EXPECT_EQ(clip, L" world");
    // Undo takes the cut back; Ctrl+V pastes.
    SendMessageW(from, EM_UNDO, 0, 0);
    EXPECT_EQ(WindowText(from), L"hello world");
    SendMessageW(from, EM_SETSEL, 0, -1);
    SendMessageW(from, WM_CLEAR, 0, 0);
    EXPECT_EQ(WindowText(from), L"");
    SendMessageW(from, WM_CHAR, 0x16, 0);
    EXPECT_EQ(WindowText(from), L" world");
}

TEST_F(EditClipboard, PasswordNeverCopiesReadOnlyNeverChangesOneLinePastesTheFirstLine) {
    ASSERT_TRUE(orv::SetClipboardText(nullptr, L"first\r\nsecond"));
    HWND password = m_parent.Make(L"Edit", ES_PASSWORD, 10, L"secret");
    SendMessageW(password, EM_SETSEL, 0, -1);
    SendMessageW(password, WM_COPY, 0, 0);
    SendMessageW(password, WM_CUT, 0, 0);
    EXPECT_EQ(WindowText(password), L"secret");
    std::wstring clip;
    ASSERT_TRUE(orv::GetClipboardText(nullptr, clip));
    EXPECT_EQ(clip, L"first\r\nsecond");

    HWND readOnly = m_parent.Make(L"Edit", ES_READONLY, 11, L"fixed");
    SendMessageW(readOnly, EM_SETSEL, 0, -1);
    SendMessageW(readOnly, WM_PASTE, 0, 0);
    SendMessageW(readOnly, WM_CUT, 0, 0);
    SendMessageW(readOnly, WM_CLEAR, 0, 0);
    EXPECT_EQ(WindowText(readOnly), L"fixed");

    HWND one = m_parent.Make(L"Edit", 0, 12);
    SendMessageW(one, WM_PASTE, 0, 0);
    EXPECT_EQ(WindowText(one), L"first");
    HWND multi = m_parent.Make(L"Edit", ES_MULTILINE, 13);
    SendMessageW(multi, WM_PASTE, 0, 0);
    EXPECT_EQ(WindowText(multi), L"first\r\nsecond");
}

}  // namespace
