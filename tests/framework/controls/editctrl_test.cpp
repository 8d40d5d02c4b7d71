// The edit base: the focus rule that keeps a person in an edit whose value is invalid (the
// beep, the focus coming back, the edit giving way to another invalid edit or to Cancel), the
// value question other edits ask, creation with a sunken edge and the linked control.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "framework/controls/editctrl.h"
#include "framework/core/ovapp.h"
#include "support/window_driver.h"
#include "ui/beep.h"
#include "ui/msgbox.h"

namespace editctrltest {

using orvtest::WindowDriver;

constexpr UINT kFirst = 101, kSecond = 102, kOther = 301;

// An edit whose value is invalid while its text holds a '?'.
class CQuestionEdit : public CSingleLineEdit {
public:
    BOOL IsValid() override {
        CString text;
        GetWindowText(text);
        return text.Find(L'?') < 0;
    }
    void OnLinkedTextChanged(CWnd* linked) override { linkedSeen.push_back(orv::afx::SafeHwnd(linked)); }
    std::vector<HWND> linkedSeen;
};

// A dialog that keeps the notifications of its controls in order and stays open on Cancel.
class CRecordingDialog : public CDialog {
public:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (HIWORD(wParam) != EN_UPDATE) heard.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return CDialog::OnCommand(wParam, lParam);
    }
    void OnCancel() override {}
    void OnOK() override {}
    std::vector<std::pair<UINT, UINT>> heard;  // (id, code)
};

class EditFocusRuleTest : public testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"EditFocusRuleTest");
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        orv::afx::DialogTemplate dialog;
        dialog.id = 1;
        dialog.caption = L"Edits";
        dialog.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        const DWORD edit = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
        dialog.controls.push_back({L"Edit", kFirst, L"", edit, 0});
        dialog.controls.push_back({L"Edit", kSecond, L"", edit, 0});
        dialog.controls.push_back({L"Button", IDOK, L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0});
        dialog.controls.push_back({L"Button", IDCANCEL, L"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0});
        ASSERT_TRUE(m_dialog.CreateIndirect(dialog, nullptr));
        ASSERT_TRUE(m_first.SubclassDlgItem(kFirst, &m_dialog));
        ASSERT_TRUE(m_second.SubclassDlgItem(kSecond, &m_dialog));
        orv::afx::DialogTemplate other;
        other.id = 2;
        other.caption = L"Another window";
        other.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        other.controls.push_back({L"Edit", kOther, L"", edit, 0});
        ASSERT_TRUE(m_other.CreateIndirect(other, nullptr));
        orv::BeepSink::Reset();
    }
    void TearDown() override {
        m_other.DestroyWindow();
        m_first.UnsubclassWindow();
        m_second.UnsubclassWindow();
        m_dialog.DestroyWindow();
        orv::BeepSink::Reset();
        orv::MessageBoxSink::Reset();
    }
    std::unique_ptr<COVApp> m_app;
    CRecordingDialog m_dialog;
    CDialog m_other;
    CQuestionEdit m_first;
    CQuestionEdit m_second;
};

enum class Leave { Tab, ClickCancel, OtherWindow, HideThenTab };
enum class Where { First, Second, Cancel, Other };

struct FocusCase {
    const char* name;
    const wchar_t* typedFirst;
    const wchar_t* textSecond;
    Leave leave;
    bool beeps;
    Where focus;
    const wchar_t* firstAfter;
    std::vector<std::pair<UINT, UINT>> heard;  // what the dialog heard while the focus left
};

TEST_F(EditFocusRuleTest, LeavingAnEditFollowsTheRuleForItsValue) {
    const std::vector<FocusCase> cases = {
        {"valid to valid", L"12", L"", Leave::Tab, false, Where::Second, L"12",
         {{kFirst, EN_KILLFOCUS}, {kSecond, EN_SETFOCUS}}},
        {"invalid to valid beeps and comes back", L"1?", L"", Leave::Tab, true, Where::First, L"1?",
         {{kFirst, EN_KILLFOCUS}, {kSecond, EN_SETFOCUS}, {kSecond, EN_KILLFOCUS}, {kFirst, EN_SETFOCUS}}},
        {"invalid to invalid gives way", L"1?", L"2?", Leave::Tab, true, Where::Second, L"",
         {{kFirst, EN_CHANGE}, {kFirst, EN_KILLFOCUS}, {kSecond, EN_SETFOCUS}}},
        {"cancel clears", L"1?", L"", Leave::ClickCancel, false, Where::Cancel, L"",
         {{kFirst, EN_CHANGE}, {kFirst, EN_KILLFOCUS}, {IDCANCEL, BN_CLICKED}}},
        {"another window leaves it", L"1?", L"", Leave::OtherWindow, false, Where::Other, L"1?",
         {{kFirst, EN_KILLFOCUS}}},
        {"hidden does nothing", L"1?", L"", Leave::HideThenTab, false, Where::Second, L"1?",
         {{kFirst, EN_KILLFOCUS}, {kSecond, EN_SETFOCUS}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_first.ShowWindow(SW_SHOW);
        m_first.SetWindowText(L"");
        m_second.SetWindowText(c.textSecond);
        WindowDriver::Type(c.typedFirst, m_first.m_hWnd);
        ASSERT_EQ(m_first.m_hWnd, ::GetFocus());
        WindowDriver::Pump();
        orv::BeepSink::Reset();
        m_dialog.heard.clear();
        switch (c.leave) {
        case Leave::Tab:
            WindowDriver::Press(VK_TAB);
            break;
        case Leave::ClickCancel:
            WindowDriver::Click(WindowDriver::Find(m_dialog.m_hWnd, IDCANCEL));
            break;
        case Leave::OtherWindow:
            ::SetFocus(::GetDlgItem(m_other.m_hWnd, kOther));
            break;
        case Leave::HideThenTab:
            m_first.ShowWindow(SW_HIDE);
            if (::GetFocus() == m_first.m_hWnd) ::SetFocus(m_second.m_hWnd);
            break;
        }
        WindowDriver::Pump();
        const HWND expected[] = {m_first.m_hWnd, m_second.m_hWnd, WindowDriver::Find(m_dialog.m_hWnd, IDCANCEL),
                                 ::GetDlgItem(m_other.m_hWnd, kOther)};
        EXPECT_EQ(expected[static_cast<int>(c.focus)], ::GetFocus());
        const auto beeps = orv::BeepSink::Heard();
        if (c.beeps) {
            ASSERT_EQ(1u, beeps.size());
            EXPECT_EQ(static_cast<UINT>(MB_ICONHAND), beeps[0].type);
        } else {
            EXPECT_TRUE(beeps.empty());
        }
        CString text;
        m_first.GetWindowText(text);
        EXPECT_EQ(CString(c.firstAfter), text);
        EXPECT_EQ(c.heard, m_dialog.heard);
        EXPECT_EQ(0u, orv::MessageBoxSink::ShownCount());  // a beep, never a box
    }
}

TEST_F(EditFocusRuleTest, AnEditTellsWhetherItsValueIsValid) {
    const UINT message = ::RegisterWindowMessageW(L"WM_VALIDVALUE");
    struct Case {
        const wchar_t* text;
        LRESULT answer;
        int stored;
    } cases[] = {{L"42", 1, -7}, {L"4?", 0, static_cast<int>(kFirst)}};
    for (const auto& c : cases) {
        m_first.SetWindowText(c.text);
        int id = -7;
        EXPECT_EQ(c.answer, ::SendMessageW(m_first.m_hWnd, message, 0, reinterpret_cast<LPARAM>(&id))) << c.text;
        EXPECT_EQ(c.stored, id) << c.text;
        EXPECT_EQ(c.answer, ::SendMessageW(m_first.m_hWnd, message, 0, 0)) << c.text;
    }
}

TEST_F(EditFocusRuleTest, CreatedWithABorderAnEditGetsASunkenEdgeInstead) {
    struct Case {
        DWORD style;
        DWORD style_on, style_off, ex_on, ex_off;
    } cases[] = {
        {WS_VISIBLE | WS_BORDER, WS_CHILD, WS_BORDER, WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY, 0},
        {WS_VISIBLE, WS_CHILD, WS_BORDER, 0, WS_EX_CLIENTEDGE},
    };
    for (const auto& c : cases) {
        CSingleLineEdit edit;
        ASSERT_TRUE(edit.Create(c.style, RECT{0, 0, 80, 20}, &m_dialog, 150));
        const DWORD style = edit.GetStyle(), ex = edit.GetExStyle();
        EXPECT_EQ(c.style_on, style & c.style_on) << c.style;
        EXPECT_EQ(0u, style & c.style_off) << c.style;
        EXPECT_EQ(c.ex_on, ex & c.ex_on) << c.style;
        EXPECT_EQ(0u, ex & c.ex_off) << c.style;
        EXPECT_EQ(150, edit.GetDlgCtrlID());
        EXPECT_EQ(m_dialog.m_hWnd, ::GetParent(edit.m_hWnd));
        edit.DestroyWindow();
    }
}

TEST_F(EditFocusRuleTest, ValueOperationsAnswerFalseWithoutAWindow) {
    CSingleLineEdit edit;
    CString text = L"kept";
    EXPECT_FALSE(edit.GetValueText(text));
    EXPECT_EQ(CString(L"kept"), text);
    EXPECT_FALSE(edit.SetValueText(L"x"));
    EXPECT_FALSE(edit.IsReadOnly());
    EXPECT_EQ(nullptr, edit.GetLinkedControl());

    EXPECT_TRUE(m_first.SetValueText(L"abc"));
    EXPECT_FALSE(m_first.IsEmpty());
    m_first.ClearText();
    EXPECT_TRUE(m_first.IsEmpty());
    m_first.SetReadOnly(TRUE);
    EXPECT_TRUE(m_first.IsReadOnly());
    m_first.SetReadOnly(FALSE);
    EXPECT_FALSE(m_first.IsReadOnly());
}

TEST_F(EditFocusRuleTest, TheDialogKeepsTabEnterAndEscape) {
    EXPECT_EQ(0x89, ::SendMessageW(m_first.m_hWnd, WM_GETDLGCODE, 0, 0));
    WindowDriver::Type(L"7", m_first.m_hWnd);
    m_dialog.heard.clear();
    WindowDriver::Press(VK_RETURN);
    WindowDriver::Press(VK_ESCAPE);
    const std::vector<std::pair<UINT, UINT>> heard = {{IDOK, BN_CLICKED}, {IDCANCEL, BN_CLICKED}};
    EXPECT_EQ(heard, m_dialog.heard);
}

TEST_F(EditFocusRuleTest, SettingTheTextTellsTheLinkedControl) {
    m_first.SetWindowText(L"no link");
    EXPECT_TRUE(m_first.linkedSeen.empty());
    EXPECT_EQ(1, m_first.GetLinkKind());
    m_first.SetLinkedControlId(kSecond);
    EXPECT_EQ(m_second.m_hWnd, orv::afx::SafeHwnd(m_first.GetLinkedControl()));
    m_first.SetWindowText(L"linked");
    WindowDriver::Type(L"x", m_first.m_hWnd);  // typing is no set-text
    const std::vector<HWND> seen = {m_second.m_hWnd};
    EXPECT_EQ(seen, m_first.linkedSeen);
}

TEST_F(EditFocusRuleTest, ThePromptStandsWhileTheEditHasTheFocus) {
    m_first.SetPromptText(L"Type a number");
    EXPECT_FALSE(m_first.IsPromptShown());
    WindowDriver::Type(L"5", m_first.m_hWnd);
    EXPECT_TRUE(m_first.IsPromptShown());
    WindowDriver::Press(VK_TAB);
    WindowDriver::Pump();
    EXPECT_EQ(m_second.m_hWnd, ::GetFocus());
    EXPECT_FALSE(m_first.IsPromptShown());
}

}  // namespace editctrltest
