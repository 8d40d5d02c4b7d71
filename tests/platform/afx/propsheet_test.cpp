// Property sheets driven as a person drives them: switching pages by their tabs, a page that
// will not be left, Apply enabled by a modified page and applying every page, Cancel that a
// page refuses, a wizard's Back/Next/Finish, the sheet's creation callback, a modeless sheet in
// an MDI child, and pages removed or asked for out of range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "support/window_driver.h"

using orvtest::WindowDriver;

namespace {

orv::afx::DialogTemplate SheetPageTemplate(const wchar_t* caption) {
    orv::afx::DialogTemplate t;
    t.caption = caption;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    t.controls = {orv::afx::DialogControl{L"Edit", 101, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP}};
    return t;
}

// A page that writes each call into the log as "<name>:<call>".
class CLoggingPage : public CPropertyPage {
public:
    CLoggingPage(std::vector<std::string>& log, const char* name, UINT templateId)
        : m_log(log), m_name(name) {
        std::wstring caption(m_name.begin(), m_name.end());
        InitModalIndirect(SheetPageTemplate(caption.c_str()));
        m_nIDTemplate = templateId;
    }
    bool refuseKill = false;
    bool refuseApply = false;
    bool refuseCancel = false;
    DWORD wizardButtons = 0;  // set on activation when not 0
    LRESULT wizardNext = 0;

    BOOL OnSetActive() override {
        Log("setactive");
        if (wizardButtons) GetParentSheet()->SetWizardButtons(wizardButtons);
        return CPropertyPage::OnSetActive();
    }
    BOOL OnKillActive() override {
        Log("kill");
        return refuseKill ? FALSE : CPropertyPage::OnKillActive();
    }
    BOOL OnApply() override {
        Log("apply");
        return refuseApply ? FALSE : CPropertyPage::OnApply();
    }
    void OnReset() override { Log("reset"); }
    BOOL OnQueryCancel() override {
        Log("querycancel");
        return refuseCancel ? FALSE : TRUE;
    }
    LRESULT OnWizardNext() override {
        Log("next");
        return wizardNext;
    }
    BOOL OnWizardFinish() override {
        Log("finish");
        return TRUE;
    }

private:
    void Log(const char* what) { m_log.push_back(m_name + ":" + what); }
    std::vector<std::string>& m_log;
    std::string m_name;
};

struct SheetOfThree {
    std::vector<std::string> log;
    CLoggingPage one{log, "one", 9101}, two{log, "two", 9102}, three{log, "three", 9103};
    CPropertySheet sheet{L"Settings"};
    SheetOfThree() {
        sheet.AddPage(&one);
        sheet.AddPage(&two);
        sheet.AddPage(&three);
    }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
};

HWND SheetTab(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)); }
bool SheetButtonEnabled(HWND sheet, int id) { return IsWindowEnabled(GetDlgItem(sheet, id)) != FALSE; }
bool SheetButtonShown(HWND sheet, int id) { return IsWindowVisible(GetDlgItem(sheet, id)) != FALSE; }
bool FocusInside(const CWnd& page) { return page.m_hWnd && IsChild(page.m_hWnd, GetFocus()); }

TEST(PropertySheet, PagesSwitchByTabsAndARefusingPageKeepsTheFocus) {
    SheetOfThree s;
    WindowDriver::ModalAnswer answer([&](HWND hSheet) {
        EXPECT_EQ(s.Take(), (std::vector<std::string>{"one:setactive"}));
        EXPECT_TRUE(FocusInside(s.one));
        HWND tab = SheetTab(hSheet);
        EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 3);
        ASSERT_TRUE(WindowDriver::PickTab(tab, 2));
        EXPECT_EQ(s.Take(), (std::vector<std::string>{"one:kill", "three:setactive"}));
        EXPECT_EQ(s.sheet.GetActivePage(), &s.three);
        EXPECT_TRUE(FocusInside(s.three));
        EXPECT_FALSE(s.one.IsWindowVisible());
        EXPECT_EQ(s.two.m_hWnd, nullptr);  // made when first shown

        s.three.refuseKill = true;
        WindowDriver::PickTab(tab, 0);
        EXPECT_EQ(s.Take(), (std::vector<std::string>{"three:kill"}));
        EXPECT_EQ(s.sheet.GetActiveIndex(), 2);
        EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
        EXPECT_TRUE(FocusInside(s.three));
        EXPECT_TRUE(s.three.IsWindowVisible());
        s.three.refuseKill = false;

        // A page finds its sheet through its parent window.
        EXPECT_EQ(CWnd::FromHandlePermanent(::GetParent(s.three.m_hWnd)), &s.sheet);
        EXPECT_EQ(s.three.GetParentSheet(), &s.sheet);
        EXPECT_TRUE(s.sheet.SetActivePage(&s.two));
        EXPECT_EQ(s.Take(), (std::vector<std::string>{"three:kill", "two:setactive"}));
        WindowDriver::Press(VK_ESCAPE);
    });
    EXPECT_EQ(s.sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(s.Take(), (std::vector<std::string>{"two:querycancel", "one:reset", "two:reset", "three:reset"}));
    EXPECT_EQ(s.sheet.m_hWnd, nullptr);
    EXPECT_EQ(s.one.m_hWnd, nullptr);
}

TEST(PropertySheet, ApplyFollowsSetModifiedAndAppliesEveryPageInOrder) {
    SheetOfThree s;
    WindowDriver::ModalAnswer answer([&](HWND hSheet) {
        s.sheet.SetActivePage(1);
        s.sheet.SetActivePage(2);
        s.Take();
        EXPECT_FALSE(SheetButtonEnabled(hSheet, ID_APPLY_NOW));
        s.two.SetModified(TRUE);
        EXPECT_TRUE(SheetButtonEnabled(hSheet, ID_APPLY_NOW));
        s.two.SetModified(FALSE);
        EXPECT_FALSE(SheetButtonEnabled(hSheet, ID_APPLY_NOW));
        s.three.SetModified();

        // A page that refuses stops the apply, comes forward, and Apply stays on.
        s.one.refuseApply = true;
        WindowDriver::Click(GetDlgItem(hSheet, ID_APPLY_NOW));
        EXPECT_EQ(s.Take(), (std::vector<std::string>{"three:kill", "one:apply", "one:setactive"}));
        EXPECT_EQ(s.sheet.GetActivePage(), &s.one);
        EXPECT_TRUE(SheetButtonEnabled(hSheet, ID_APPLY_NOW));
        s.one.refuseApply = false;
        WindowDriver::Click(GetDlgItem(hSheet, ID_APPLY_NOW));
        EXPECT_EQ(s.Take(), (std::vector<std::string>{"one:kill", "one:apply", "two:apply", "three:apply"}));
        EXPECT_FALSE(SheetButtonEnabled(hSheet, ID_APPLY_NOW));
        EXPECT_FALSE(s.three.IsModified());
        WindowDriver::Click(GetDlgItem(hSheet, IDOK));
    });
    EXPECT_EQ(s.sheet.DoModal(), IDOK);
    EXPECT_EQ(s.Take(), (std::vector<std::string>{"one:kill", "one:apply", "two:apply", "three:apply"}));
}

TEST(PropertySheet, CancelThatTheActivePageRefusesKeepsTheSheetOpen) {
    SheetOfThree s;
    s.sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    WindowDriver::ModalAnswer answer([&](HWND hSheet) {
        EXPECT_EQ(GetDlgItem(hSheet, ID_APPLY_NOW), nullptr);
        s.one.refuseCancel = true;
        WindowDriver::Click(GetDlgItem(hSheet, IDCANCEL));
        EXPECT_TRUE(IsWindow(hSheet));
        s.one.refuseCancel = false;
        s.sheet.PressButton(PSBTN_CANCEL);
    });
    EXPECT_EQ(s.sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(s.Take(), (std::vector<std::string>{"one:setactive", "one:querycancel", "one:querycancel", "one:reset"}));
}

TEST(PropertySheet, WizardShowsBackNextAndFinishAsItsPagesAsk) {
    SheetOfThree s;
    s.sheet.SetWizardMode();
    s.one.wizardButtons = PSWIZB_NEXT;
    s.two.wizardButtons = PSWIZB_BACK | PSWIZB_NEXT;
    s.three.wizardButtons = PSWIZB_BACK | PSWIZB_FINISH;
    struct Step {
        int page;
        bool back, next, nextShown, finishShown;
    };
    std::vector<Step> seen;
    WindowDriver::ModalAnswer answer([&](HWND hSheet) {
        auto look = [&] {
            WindowDriver::Pump();
            seen.push_back(Step{s.sheet.GetActiveIndex(), SheetButtonEnabled(hSheet, ID_WIZBACK),
                                SheetButtonEnabled(hSheet, ID_WIZNEXT), SheetButtonShown(hSheet, ID_WIZNEXT),
                                SheetButtonShown(hSheet, ID_WIZFINISH)});
        };
        EXPECT_FALSE(IsWindowVisible(SheetTab(hSheet)));
        look();
        WindowDriver::Click(GetDlgItem(hSheet, ID_WIZNEXT));
        look();
        s.two.wizardNext = -1;  // the page keeps the wizard where it is
        WindowDriver::Click(GetDlgItem(hSheet, ID_WIZNEXT));
        look();
        s.two.wizardNext = 9103;  // or names the page by its template
        WindowDriver::Click(GetDlgItem(hSheet, ID_WIZNEXT));
        look();
        WindowDriver::Click(GetDlgItem(hSheet, ID_WIZBACK));
        look();
        s.two.wizardNext = 0;
        WindowDriver::Click(GetDlgItem(hSheet, ID_WIZNEXT));
        WindowDriver::Click(GetDlgItem(hSheet, ID_WIZFINISH));
    });
    EXPECT_EQ(s.sheet.DoModal(), ID_WIZFINISH);
    ASSERT_EQ(seen.size(), 5u);
    const int expected[5][5] = {{0, 0, 1, 1, 0}, {1, 1, 1, 1, 0}, {1, 1, 1, 1, 0}, {2, 1, 0, 0, 1}, {1, 1, 1, 1, 0}};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].page, static_cast<int>(i == 3 ? 2 : i == 0 ? 0 : 1));
        EXPECT_EQ(seen[i].back, expected[i][1] != 0);
        EXPECT_EQ(seen[i].next, expected[i][2] != 0);
        EXPECT_EQ(seen[i].nextShown, expected[i][3] != 0);
        EXPECT_EQ(seen[i].finishShown, expected[i][4] != 0);
    }
    EXPECT_EQ(s.log.back(), "three:finish");
}

int g_sheetCallbackCalls = 0;
HWND g_sheetInitialized = nullptr;
int CALLBACK SheetCallbackAddsFrame(HWND hwnd, UINT msg, LPARAM lParam) {
    ++g_sheetCallbackCalls;
    if (msg == PSCB_PRECREATE) reinterpret_cast<DLGTEMPLATE*>(lParam)->style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
    if (msg == PSCB_INITIALIZED) g_sheetInitialized = hwnd;
    return 0;
}

TEST(PropertySheet, CreationCallbackChangesTheStyleAndSeesTheFinishedWindow) {
    SheetOfThree s;
    g_sheetCallbackCalls = 0;
    g_sheetInitialized = nullptr;
    s.sheet.m_psh.dwFlags |= PSH_USECALLBACK | PSH_USEHICON;
    s.sheet.m_psh.pfnCallback = SheetCallbackAddsFrame;
    s.sheet.m_psh.hIcon = reinterpret_cast<HICON>(0x207);
    s.sheet.SetActivePage(1);  // before the window: the start page
    WindowDriver::ModalAnswer answer([&](HWND hSheet) {
        EXPECT_TRUE(GetWindowLongPtrW(hSheet, GWL_STYLE) & WS_THICKFRAME);
        EXPECT_EQ(g_sheetInitialized, hSheet);
        EXPECT_EQ(SendMessageW(hSheet, WM_GETICON, 1, 0), 0x207);
        EXPECT_EQ(s.sheet.GetActivePage(), &s.two);
        CTabCtrl* tab = s.sheet.GetTabControl();
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->GetItemCount(), 3);
        EXPECT_EQ(tab->GetCurSel(), 1);
        WindowDriver::Press(VK_RETURN);  // the default button: OK
    });
    EXPECT_EQ(s.sheet.DoModal(), IDOK);
    EXPECT_EQ(g_sheetCallbackCalls, 2);
}

TEST(PropertySheet, ModelessSheetLivesInAnMdiChildAndEndsWithItsButtons) {
    CMDIFrameWnd frame;
    RECT rc{0, 0, 600, 500};
    ASSERT_TRUE(frame.Create(nullptr, L"Frame", WS_OVERLAPPEDWINDOW, rc));
    auto* child = new CMDIChildWnd;
    ASSERT_TRUE(child->Create(nullptr, L"Sheet view", WS_VISIBLE, rc, &frame));
    SheetOfThree s;
    ASSERT_TRUE(s.sheet.Create(child, WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(::GetParent(s.sheet.m_hWnd), child->m_hWnd);
    EXPECT_EQ(s.sheet.GetActivePage(), &s.one);
    WindowDriver::PickTab(SheetTab(s.sheet.m_hWnd), 1);
    EXPECT_EQ(s.sheet.GetActivePage(), &s.two);
    s.sheet.PressButton(PSBTN_OK);
    EXPECT_EQ(s.sheet.m_hWnd, nullptr);  // a modeless sheet goes when it ends
    EXPECT_EQ(s.Take(), (std::vector<std::string>{"one:setactive", "one:kill", "two:setactive", "two:kill",
                                                  "one:apply", "two:apply"}));
    frame.DestroyWindow();
    delete child;
}

TEST(PropertySheet, CtrlTabMovesToTheNextPageAndShiftGoesBack) {
    SheetOfThree s;
    ASSERT_TRUE(s.sheet.Create(nullptr));
    struct CtrlHeld {
        CtrlHeld() { orv::SetKeyStateForTest(VK_CONTROL, true); }
        ~CtrlHeld() { orv::SetKeyStateForTest(VK_CONTROL, false); }
    };
    {
        CtrlHeld ctrl;
        WindowDriver::Press(VK_TAB);
        EXPECT_EQ(s.sheet.GetActiveIndex(), 1);
        WindowDriver::Press(VK_TAB, true);
        WindowDriver::Press(VK_TAB, true);
    }
    EXPECT_EQ(s.sheet.GetActiveIndex(), 2);  // round from the first to the last
    EXPECT_TRUE(FocusInside(s.three));
    s.sheet.DestroyWindow();
}

TEST(PropertySheet, RemovedActivePageAndOutOfRangeRequestsNeverBreakTheSheet) {
    SheetOfThree s;
    CPropertySheet empty(L"Empty");
    EXPECT_EQ(empty.DoModal(), -1);
    EXPECT_EQ(s.sheet.GetPage(-1), nullptr);
    EXPECT_EQ(s.sheet.GetPage(3), nullptr);
    EXPECT_FALSE(s.sheet.SetActivePage(3));
    ASSERT_TRUE(s.sheet.Create(nullptr));
    s.Take();
    HWND hSheet = s.sheet.m_hWnd;
    s.sheet.RemovePage(0);  // the active page: the next one takes over, the removed one is not asked
    EXPECT_EQ(s.Take(), (std::vector<std::string>{"two:setactive"}));
    EXPECT_EQ(s.sheet.GetActivePage(), &s.two);
    EXPECT_EQ(s.sheet.GetPageCount(), 2);
    EXPECT_EQ(s.one.m_hWnd, nullptr);
    EXPECT_EQ(s.one.GetParentSheet(), nullptr);
    EXPECT_EQ(SendMessageW(SheetTab(hSheet), TCM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(SheetTab(hSheet), TCM_GETCURSEL, 0, 0), 0);
    s.sheet.RemovePage(1);  // "three", last in order; the active page stays
    s.sheet.RemovePage(0);  // the last page of a shown sheet stays
    s.sheet.RemovePage(7);
    s.sheet.RemovePage(&s.one);  // no longer the sheet's
    EXPECT_EQ(s.sheet.GetPageCount(), 1);
    EXPECT_EQ(s.sheet.GetActivePage(), &s.two);
    EXPECT_FALSE(SendMessageW(hSheet, PSM_SETCURSEL, 5, 0));
    SendMessageW(hSheet, PSM_PRESSBUTTON, 42, 0);  // no such button
    EXPECT_TRUE(IsWindow(hSheet));
    {
        // A page object that goes while in the sheet leaves it.
        CLoggingPage passing(s.log, "passing", 9104);
        s.sheet.AddPage(&passing);
        EXPECT_EQ(s.sheet.GetPageCount(), 2);
    }
    EXPECT_EQ(s.sheet.GetPageCount(), 1);
    EXPECT_EQ(SendMessageW(SheetTab(hSheet), TCM_GETITEMCOUNT, 0, 0), 1);
    s.sheet.DestroyWindow();

    // The last page of a shown sheet leaves it when its object goes.
    CPropertySheet lone(L"Lone");
    auto* only = new CLoggingPage(s.log, "only", 9105);
    lone.AddPage(only);
    ASSERT_TRUE(lone.Create(nullptr));
    delete only;
    EXPECT_EQ(lone.GetPageCount(), 0);
    EXPECT_EQ(lone.GetActivePage(), nullptr);
    EXPECT_EQ(SendMessageW(lone.m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0), 0);
    lone.PressButton(PSBTN_OK);
    EXPECT_EQ(lone.m_hWnd, nullptr);
}

}  // namespace
