// The framework's control classes: creation by class name, subclassing of a dialog's
// existing controls, the check list box as a person clicks it, and owner-drawn lists
// answered by their own object.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"

namespace {

// A parent window that records the notifications of its controls.
class CControlsParent : public CWnd {
public:
    std::vector<std::pair<UINT, WORD>> commands;

    CControlsParent() { CreateEx(0, nullptr, L"controls", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr); }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return CWnd::OnCommand(wParam, lParam);
    }
};

class CMeasuredList : public CListBox {
public:
    int measured = 0;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
        ++measured;
        mis->itemHeight = 24;
    }
};

struct ControlClassCase {
    const char* name;
    const wchar_t* windowClass;
    DWORD style;
};

TEST(ControlClasses, AreMadeByNameCreateTheirControlAndSubclassADialogItem) {
    CControlsParent parent;
    RECT rect{0, 0, 100, 60};
    UINT id = 100;
    for (const auto& c : std::vector<ControlClassCase>{{"CStatic", L"Static", 0},
                                                       {"CButton", L"Button", BS_AUTOCHECKBOX},
                                                       {"CEdit", L"Edit", 0},
                                                       {"CListBox", L"ListBox", 0},
                                                       {"CCheckListBox", L"ListBox", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS},
                                                       {"CComboBox", L"ComboBox", CBS_DROPDOWNLIST}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CObject> made(CRuntimeClass::CreateObject(c.name));
        auto* wnd = DYNAMIC_DOWNCAST(CWnd, made.get());
        ASSERT_NE(wnd, nullptr);
        EXPECT_STREQ(wnd->GetRuntimeClass()->m_lpszClassName, c.name);
        // An existing control of the dialog, attached to a new object of the class.
        HWND item = CreateWindowExW(0, c.windowClass, L"", WS_CHILD | WS_VISIBLE | c.style, 0, 0, 100, 60, parent.m_hWnd,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(++id)), nullptr, nullptr);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(wnd->SubclassDlgItem(id, &parent));
        EXPECT_EQ(CWnd::FromHandlePermanent(item), wnd);
        wnd->DestroyWindow();
        EXPECT_FALSE(IsWindow(item));
    }
    CEdit edit;
    ASSERT_TRUE(edit.Create(ES_AUTOHSCROLL, rect, &parent, 10));
    edit.SetWindowText(L"abc");
    edit.SetSel(1, 2);
    edit.ReplaceSel(L"X", TRUE);
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString(L"aXc"));
    EXPECT_TRUE(edit.CanUndo());
    EXPECT_TRUE(edit.GetModify());
    CComboBox combo;
    ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST | CBS_SORT, rect, &parent, 11));
    combo.AddString(L"b");
    combo.AddString(L"a");
    EXPECT_EQ(combo.SelectString(-1, L"B"), 1);
    combo.GetLBText(0, text);
    EXPECT_EQ(text, CString(L"a"));
    CButton check;
    ASSERT_TRUE(check.Create(L"Check", BS_AUTOCHECKBOX, rect, &parent, 12));
    check.Click();
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    EXPECT_EQ(parent.commands.back(), (std::pair<UINT, WORD>{12, BN_CLICKED}));
}

TEST(ControlClasses, OwnerDrawnListIsMeasuredByItsOwnObject) {
    CControlsParent parent;
    CMeasuredList list;
    ASSERT_TRUE(list.Create(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, RECT{0, 0, 100, 100}, &parent, 20));
    EXPECT_EQ(list.measured, 1);
    EXPECT_EQ(list.GetItemHeight(0), 24);
}

class CheckListBoxTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_list.Create(LBS_NOTIFY, RECT{0, 0, 200, 200}, &m_parent, 30));
        for (const wchar_t* t : {L"first", L"second", L"third"}) m_list.AddString(t);
        m_height = m_list.GetItemHeight(0);
    }
    // A click at x on the row of `index`.
    void ClickAt(int index, int x) {
        LPARAM at = MAKELPARAM(x, index * m_height + 1);
        m_list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        m_list.SendMessage(WM_LBUTTONUP, 0, at);
    }
    std::vector<WORD> Codes() {
        std::vector<WORD> codes;
        for (auto& c : m_parent.commands) codes.push_back(c.second);
        m_parent.commands.clear();
        return codes;
    }
    CControlsParent m_parent;
    CCheckListBox m_list;
    int m_height = 0;
};

TEST_F(CheckListBoxTest, ClickOnTheCheckBoxStepsTheCheckAndTellsTheParent) {
    EXPECT_TRUE(m_list.GetStyle() & LBS_OWNERDRAWFIXED);
    ClickAt(1, 2);
    EXPECT_EQ(m_list.GetCheck(1), 1);
    EXPECT_EQ(m_list.GetCurSel(), 1);
    EXPECT_EQ(Codes(), (std::vector<WORD>{LBN_SETFOCUS, CLBN_CHKCHANGE, LBN_SELCHANGE}));
    ClickAt(1, m_height + 5);  // on the text: selects only
    EXPECT_EQ(m_list.GetCheck(1), 1);
    EXPECT_EQ(Codes(), std::vector<WORD>{LBN_SELCHANGE});
    ClickAt(1, 2);
    EXPECT_EQ(m_list.GetCheck(1), 0);
    // Three states; a disabled entry keeps its check; Space steps the selected entry.
    EXPECT_TRUE(m_list.SetCheckStyle(BS_AUTO3STATE));
    EXPECT_FALSE(m_list.SetCheckStyle(BS_PUSHBUTTON));
    EXPECT_EQ(m_list.GetCheckStyle(), static_cast<UINT>(BS_AUTO3STATE));
    m_list.SetCheck(0, 1);
    ClickAt(0, 2);
    EXPECT_EQ(m_list.GetCheck(0), 2);
    m_list.Enable(2, FALSE);
    EXPECT_FALSE(m_list.IsEnabled(2));
    ClickAt(2, 2);
    EXPECT_EQ(m_list.GetCheck(2), 0);
    m_list.SetCurSel(0);
    Codes();
    m_list.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(m_list.GetCheck(0), 0);
    EXPECT_EQ(Codes(), std::vector<WORD>{CLBN_CHKCHANGE});
}

TEST_F(CheckListBoxTest, NonAutoStylesLeaveTheCheckToTheCallerAndBadIndexesAreIgnored) {
    EXPECT_TRUE(m_list.SetCheckStyle(BS_CHECKBOX));
    ClickAt(0, 2);
    EXPECT_EQ(m_list.GetCheck(0), 0);
    m_list.SetCheck(0, 2);  // two states only
    EXPECT_EQ(m_list.GetCheck(0), 0);
    m_list.SetCheck(0, 1);
    EXPECT_EQ(m_list.GetCheck(0), 1);
    m_list.SetCheck(7, 1);
    m_list.Enable(-1, FALSE);
    EXPECT_EQ(m_list.GetCheck(7), 0);
    EXPECT_FALSE(m_list.IsEnabled(7));
    EXPECT_EQ(Codes(), (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE}));
}

}  // namespace
