// A modal dialog driven as a person drives it: typing, Tab order, a radio group walked with
// the arrows, list and combo picks, a mnemonic, Enter for the default button, Escape; and a
// keyboard hook of the thread that eats a key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "support/window_driver.h"

using orvtest::WindowDriver;

namespace {

orv::afx::DialogTemplate PersonTemplate() {
    using C = orv::afx::DialogControl;
    const DWORD tab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    orv::afx::DialogTemplate t;
    t.caption = L"Person";
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    t.controls = {C{L"Static", -1, L"&Name:", WS_CHILD | WS_VISIBLE},
                  C{L"Edit", 101, L"", tab | ES_AUTOHSCROLL},
                  C{L"Button", 102, L"&Active", tab | BS_AUTOCHECKBOX},
                  C{L"Button", 110, L"One", tab | WS_GROUP | BS_AUTORADIOBUTTON},
                  C{L"Button", 111, L"Two", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON},
                  C{L"Button", 112, L"Three", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON},
                  C{L"ListBox", 120, L"", tab | WS_GROUP | LBS_NOTIFY},
                  C{L"ComboBox", 130, L"", tab | CBS_DROPDOWNLIST},
                  C{L"Button", IDOK, L"OK", tab | WS_GROUP | BS_DEFPUSHBUTTON},
                  C{L"Button", IDCANCEL, L"Cancel", tab | BS_PUSHBUTTON}};
    return t;
}

class CPersonDlg : public CDialog {
public:
    CPersonDlg() { InitModalIndirect(PersonTemplate()); }
    CString m_name = L"initial";
    int m_active = 0;
    int m_choice = 0;
    CString m_fruit;
    int m_colour = -1;

protected:
    BOOL OnInitDialog() override {
        for (const wchar_t* f : {L"apple", L"beta", L"cherry"}) SendDlgItemMessage(120, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f));
        for (const wchar_t* c : {L"red", L"green", L"gamma"}) SendDlgItemMessage(130, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c));
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, 101, m_name);
        DDX_Check(pDX, 102, m_active);
        DDX_Radio(pDX, 110, m_choice);
        DDX_LBString(pDX, 120, m_fruit);
        DDX_CBIndex(pDX, 130, m_colour);
    }
};

int FocusId() { return GetDlgCtrlID(GetFocus()); }

TEST(DialogNavigation, ModalDialogFilledByTypingTabbingAndPickingReturnsTheValues) {
    CPersonDlg dlg;
    std::vector<int> focusPath;
    WindowDriver::ModalAnswer answer([&](HWND hDlg) {
        focusPath.push_back(FocusId());  // the first tab stop
        WindowDriver::Press(VK_END);
        WindowDriver::Press(VK_BACK);  // "initial" -> "initia"
        WindowDriver::Type(L"l!");
        WindowDriver::Press(VK_TAB);
        focusPath.push_back(FocusId());
        WindowDriver::Press(VK_SPACE);  // checks the box
        WindowDriver::Press(VK_TAB);
        focusPath.push_back(FocusId());
        WindowDriver::Press(VK_DOWN);  // the next radio button of the group, clicked
        WindowDriver::Press(VK_DOWN);
        WindowDriver::Press(VK_UP);
        focusPath.push_back(FocusId());
        WindowDriver::Press(VK_TAB);
        focusPath.push_back(FocusId());
        EXPECT_TRUE(WindowDriver::Pick(WindowDriver::Find(hDlg, 120), L"beta"));
        EXPECT_TRUE(WindowDriver::Pick(WindowDriver::Find(hDlg, 130), L"gamma"));
        focusPath.push_back(FocusId());
        WindowDriver::Press(VK_TAB, true);  // Shift+Tab goes back
        focusPath.push_back(FocusId());
        WindowDriver::Press(VK_RETURN);  // the default button
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(focusPath, (std::vector<int>{101, 102, 110, 111, 120, 130, 120}));
    EXPECT_EQ(dlg.m_name, CString(L"initial!"));
    EXPECT_EQ(dlg.m_active, 1);
    EXPECT_EQ(dlg.m_choice, 1);
    EXPECT_EQ(dlg.m_fruit, CString(L"beta"));
    EXPECT_EQ(dlg.m_colour, 2);
}

TEST(DialogNavigation, EscapeCancelsAndMnemonicsMoveTheFocusOrClick) {
    CPersonDlg dlg;
    WindowDriver::ModalAnswer answer([&](HWND hDlg) {
        SetFocus(WindowDriver::Find(hDlg, 120));
        WindowDriver::Type(L"n");  // the list takes characters: selects the next "n..." (none)
        EXPECT_EQ(FocusId(), 120);
        SetFocus(WindowDriver::Find(hDlg, IDOK));
        WindowDriver::Type(L"N");  // a button takes no characters: the label's mnemonic
        EXPECT_EQ(FocusId(), 101);
        EXPECT_EQ(SendDlgItemMessageW(hDlg, 101, EM_GETSEL, 0, 0), MAKELONG(0, 7));  // its text selected
        SetFocus(WindowDriver::Find(hDlg, IDCANCEL));
        WindowDriver::Type(L"a");  // the check box's mnemonic clicks it
        EXPECT_EQ(IsDlgButtonChecked(hDlg, 102), static_cast<UINT>(BST_CHECKED));
        WindowDriver::Type(L"x");  // nobody's mnemonic
        WindowDriver::Press(VK_ESCAPE);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_name, CString(L"initial"));
    EXPECT_EQ(dlg.m_active, 0);
}

TEST(DialogNavigation, DefaultButtonFollowsSetDefIdAndFocusComesBack) {
    CPersonDlg dlg;
    WindowDriver::ModalAnswer answer([&](HWND hDlg) {
        dlg.SetDefID(IDCANCEL);
        EXPECT_EQ(dlg.GetDefID(), static_cast<DWORD>(MAKELONG(IDCANCEL, DC_HASDEFID)));
        EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(hDlg, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
        EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(hDlg, IDCANCEL), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
        SetFocus(WindowDriver::Find(hDlg, 102));
        SetFocus(hDlg);  // the dialog hands the focus back to the control that had it
        EXPECT_EQ(FocusId(), 102);
        WindowDriver::Press(VK_RETURN);  // now Cancel
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

LRESULT EatTabHook(int code, WPARAM wParam, LPARAM lParam);
std::vector<std::pair<int, WPARAM>> g_hookCalls;
HHOOK g_hook = nullptr;

LRESULT EatTabHook(int code, WPARAM wParam, LPARAM lParam) {
    g_hookCalls.emplace_back(code, wParam);
    if (code == HC_ACTION && wParam == VK_TAB) return 1;
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

TEST(KeyboardHook, HookThatEatsTabKeepsTheFocusWhereItWas) {
    CPersonDlg dlg;
    g_hookCalls.clear();
    WindowDriver::ModalAnswer answer([&](HWND) {
        g_hook = SetWindowsHookExW(WH_KEYBOARD, &EatTabHook, nullptr, GetCurrentThreadId());
        ASSERT_NE(g_hook, nullptr);
        WindowDriver::Press(VK_TAB);
        EXPECT_EQ(FocusId(), 101);
        WindowDriver::Type(L"x");  // characters do not pass the keyboard hook
        // A look without taking the key is HC_NOREMOVE; the key state follows what was taken.
        PostMessageW(GetFocus(), WM_KEYDOWN, 'Q', 1);
        MSG msg;
        EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
        EXPECT_GE(GetKeyState('Q'), 0);
        EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_LT(GetKeyState('Q'), 0);
        PostMessageW(GetFocus(), WM_KEYUP, 'Q', 1);
        WindowDriver::Pump();
        EXPECT_GE(GetKeyState('Q'), 0);
        EXPECT_TRUE(UnhookWindowsHookEx(g_hook));
        EXPECT_FALSE(UnhookWindowsHookEx(g_hook));
        WindowDriver::Press(VK_TAB);
        EXPECT_EQ(FocusId(), 102);
        EXPECT_EQ(SetWindowsHookExW(WH_KEYBOARD, &EatTabHook, nullptr, 0), nullptr);  // every thread: refused
        WindowDriver::Press(VK_ESCAPE);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(g_hookCalls, (std::vector<std::pair<int, WPARAM>>{{HC_ACTION, VK_TAB}, {HC_ACTION, VK_TAB},
                                                                 {HC_NOREMOVE, 'Q'}, {HC_ACTION, 'Q'},
                                                                 {HC_ACTION, 'Q'}}));
    orv::ResetKeyStateForTest();
}

}  // namespace
