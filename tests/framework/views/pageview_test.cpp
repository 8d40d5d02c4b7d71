// The dialog and page bases driven as a person drives them: pages of different sizes on one
// rectangle, the wizard's buttons, Enter in a sheet without OK, a refused activation, a
// sizing sheet's anchored pages and buttons, a sizing dialog held at its minimum, grey text
// for read-only edits, the trace options on Alt+Shift+double click.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "framework/core/ovapp.h"
#include "framework/views/dialogview.h"
#include "framework/views/propertypageview.h"
#include "framework/views/resizeobject.h"
#include "support/window_driver.h"
#include "ui/msgbox.h"
#include "win/keystate.h"

using orvtest::WindowDriver;

namespace {

RECT RectInParent(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(window), reinterpret_cast<LPPOINT>(&rect), 2);
    return rect;
}

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

orv::afx::DialogTemplate PageTemplate(const wchar_t* caption, short cx, short cy,
                                      std::vector<orv::afx::DialogControl> controls = {}) {
    orv::afx::DialogTemplate t;
    t.caption = caption;
    t.style = WS_CHILD | WS_CAPTION;
    t.place = {0, 0, cx, cy, true};
    t.controls = std::move(controls);
    return t;
}

class CTestPage : public CPropertyPageView {
public:
    CTestPage(UINT id, const orv::afx::DialogTemplate& t) : CPropertyPageView(id) {
        InitModalIndirect(t);
        m_nIDTemplate = id;
    }
    bool refuse = false;
    BOOL OnSetActive() override { return refuse ? FALSE : CPropertyPageView::OnSetActive(); }
    using CPropertyPageView::m_initialClient;
};

TEST(PageView, PagesOfDifferentSizesShareTheFirstPagesRectangle) {
    CTestPage small(9201, PageTemplate(L"Small", 120, 60));
    CTestPage large(9202, PageTemplate(L"Large", 300, 200));
    CPropertySheet sheet(L"Pages");
    sheet.AddPage(&small);
    sheet.AddPage(&large);
    WindowDriver::ModalAnswer answer([&](HWND hSheet) {
        ASSERT_TRUE(WindowDriver::PickTab(reinterpret_cast<HWND>(::SendMessageW(hSheet, PSM_GETTABCONTROL, 0, 0)), 1));
        EXPECT_TRUE(Same(large.GetInitialClientRect(), small.GetInitialClientRect()));
        EXPECT_TRUE(Same(RectInParent(large.m_hWnd), RectInParent(small.m_hWnd)));
        EXPECT_EQ(large.GetPageIndex(), 1);
        EXPECT_EQ(large.GetSheet(), &sheet);
        WindowDriver::Press(VK_ESCAPE);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);

    CTestPage alone(9203, PageTemplate(L"Alone", 100, 50));
    EXPECT_EQ(alone.GetSheet(), nullptr);
    EXPECT_EQ(alone.GetPageIndex(), -1);
    EXPECT_FALSE(alone.OnSetActive());
}

TEST(PageView, WizardPagesSetBackNextAndFinish) {
    CTestPage one(9211, PageTemplate(L"One", 200, 100)), two(9212, PageTemplate(L"Two", 200, 100)),
        three(9213, PageTemplate(L"Three", 200, 100));
    CPropertySheet sheet(L"Wizard");
    sheet.AddPage(&one);
    sheet.AddPage(&two);
    sheet.AddPage(&three);
    sheet.SetWizardMode();
    struct Seen {
        bool back, next, finish;
    };
    std::vector<Seen> seen;
    WindowDriver::ModalAnswer answer([&](HWND hSheet) {
        auto look = [&] {
            WindowDriver::Pump();
            seen.push_back({::IsWindowEnabled(::GetDlgItem(hSheet, ID_WIZBACK)) != FALSE,
                            ::IsWindowVisible(::GetDlgItem(hSheet, ID_WIZNEXT)) &&
                                ::IsWindowEnabled(::GetDlgItem(hSheet, ID_WIZNEXT)),
                            ::IsWindowVisible(::GetDlgItem(hSheet, ID_WIZFINISH)) != FALSE});
        };
        look();
        WindowDriver::Click(::GetDlgItem(hSheet, ID_WIZNEXT));
        look();
        WindowDriver::Click(::GetDlgItem(hSheet, ID_WIZNEXT));
        look();
        WindowDriver::Click(::GetDlgItem(hSheet, ID_WIZFINISH));
    });
    EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].back);
    EXPECT_TRUE(seen[0].next);
    EXPECT_FALSE(seen[0].finish);
    EXPECT_TRUE(seen[1].back);
    EXPECT_TRUE(seen[1].next);
    EXPECT_FALSE(seen[1].finish);
    EXPECT_TRUE(seen[2].back);
    EXPECT_TRUE(seen[2].finish);
}

// A page that notes the buttons pressed on it and fails to show its data when told to.
class CNotingPage : public CPropertyPageView {
public:
    CNotingPage(UINT id, const orv::afx::DialogTemplate& t) : CPropertyPageView(id) {
        InitModalIndirect(t);
        m_nIDTemplate = id;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (HIWORD(wParam) == BN_CLICKED && !m_sheetStep) pressed.push_back(LOWORD(wParam));
        return CPropertyPageView::OnCommand(wParam, lParam);
    }
    void DoDataExchange(CDataExchange* pDX) override {
        if (!pDX->m_bSaveAndValidate && cannotShow) pDX->Fail();
    }
    // Closes the sheet with Escape once what came before it in the queue has run.
    static constexpr UINT kEscapeLater = WM_APP + 1;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != kEscapeLater) return CPropertyPageView::WindowProc(message, wParam, lParam);
        WindowDriver::PressLater(VK_ESCAPE);
        return 0;
    }
    std::vector<int> pressed;
    bool cannotShow = false;
};

// Enter on a page of a sheet without OK, taken by the sheet's own loop: the page's default
// button or the focused push button is pressed; without one, an enabled default Cancel of
// the page; otherwise the key is swallowed. In a sheet with OK the sheet takes it.
TEST(PageView, EnterOnAPageOfASheetWithoutOk) {
    using orv::afx::DialogControl;
    const DWORD shown = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    constexpr int kEdit = 101, kGo = 102;
    struct Case {
        const char* name;
        bool wizard;
        DWORD cancelStyle;
        int defaultId;  // 0: none set
        int focusId;
        std::vector<int> pressed;
        INT_PTR result;
    } cases[] = {
        {"default cancel", true, BS_DEFPUSHBUTTON, 0, kEdit, {IDCANCEL}, IDCANCEL},
        {"plain cancel", true, BS_PUSHBUTTON, 0, kEdit, {}, IDCANCEL},
        {"disabled cancel", true, BS_DEFPUSHBUTTON | WS_DISABLED, 0, kEdit, {}, IDCANCEL},
        {"default button", true, BS_PUSHBUTTON, kGo, kEdit, {kGo}, IDCANCEL},
        {"focused button", true, BS_DEFPUSHBUTTON, 0, kGo, {kGo}, IDCANCEL},
        {"sheet with OK", false, BS_DEFPUSHBUTTON, 0, kEdit, {}, IDOK},
    };
    for (const Case& c : cases) {
        CNotingPage page(9221, PageTemplate(L"Ask", 200, 100,
                                            {DialogControl{L"Edit", kEdit, L"", shown, 0, {7, 7, 100, 14, true}},
                                             DialogControl{L"Button", kGo, L"Go", shown | BS_PUSHBUTTON, 0,
                                                           {80, 70, 50, 14, true}},
                                             DialogControl{L"Button", IDCANCEL, L"Stop", shown | c.cancelStyle, 0,
                                                           {140, 70, 50, 14, true}}}));
        CPropertySheet sheet(L"Enter");
        sheet.AddPage(&page);
        if (c.wizard) sheet.SetWizardMode();
        WindowDriver::ModalAnswer answer([&](HWND) {
            if (c.defaultId) page.SetDefID(static_cast<UINT>(c.defaultId));
            ::SetFocus(::GetDlgItem(page.m_hWnd, c.focusId));
            WindowDriver::PressLater(VK_RETURN);
            page.PostMessage(CNotingPage::kEscapeLater);  // closes a sheet that is still open
        });
        EXPECT_EQ(sheet.DoModal(), c.result) << c.name;
        EXPECT_EQ(page.pressed, c.pressed) << c.name;
        WindowDriver::Pump();
    }
}

// A page whose data cannot be shown refuses to become active again: the sheet stays on the
// page it was on, "Not enough memory!" is shown and the sheet is cancelled; by a tab click
// and by a wizard's Next.
TEST(PageView, ARefusedActivationKeepsThePageShowsTheErrorAndCancels) {
    COVApp app(L"PageViewRefusalTest");
    orv::MessageBoxSink::SetEcho(false);
    struct Case {
        const char* name;
        bool wizard;
    } cases[] = {{"tab", false}, {"wizard", true}};
    for (const Case& c : cases) {
        orv::MessageBoxSink::Reset();
        CNotingPage first(9231, PageTemplate(L"First", 200, 100)), second(9232, PageTemplate(L"Second", 200, 100));
        CPropertySheet sheet(L"Refusal");
        sheet.AddPage(&first);
        sheet.AddPage(&second);
        if (c.wizard) sheet.SetWizardMode();
        int activeAfter = -1;
        bool firstShown = false, secondShown = true;
        WindowDriver::ModalAnswer answer([&](HWND hSheet) {
            HWND tab = reinterpret_cast<HWND>(::SendMessageW(hSheet, PSM_GETTABCONTROL, 0, 0));
            auto go = [&](int index) {
                if (!c.wizard)
                    WindowDriver::PickTab(tab, index);
                else
                    WindowDriver::Click(::GetDlgItem(hSheet, index == 1 ? ID_WIZNEXT : ID_WIZBACK));
            };
            go(1);
            go(0);
            second.cannotShow = true;
            go(1);
            activeAfter = sheet.GetActiveIndex();
            firstShown = ::IsWindowVisible(first.m_hWnd) != FALSE;
            secondShown = ::IsWindowVisible(second.m_hWnd) != FALSE;
            WindowDriver::PressLater(VK_ESCAPE);  // closes a sheet that was not cancelled
        });
        EXPECT_EQ(sheet.DoModal(), IDCANCEL) << c.name;
        WindowDriver::Pump();
        EXPECT_EQ(activeAfter, 0) << c.name;
        EXPECT_TRUE(firstShown) << c.name;
        EXPECT_FALSE(secondShown) << c.name;
        const auto shown = orv::MessageBoxSink::Shown();
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_NE(shown[0].text.find(L"Not enough memory!"), std::wstring::npos) << c.name;
    }
    orv::MessageBoxSink::Reset();
    app.ExitInstance();
}

// A sheet with a sizing border, dragged larger and smaller: the tab control and the first
// page stretch with it, its buttons move with the bottom-right corner, and a page shown
// afterwards takes the first page's rectangle.
TEST(PageView, ASizingSheetKeepsItsPagesAndButtonsAnchored) {
    struct Case {
        const char* name;
        int dx, dy;  // added to the window's size
    } cases[] = {{"larger", 120, 80}, {"smaller", -40, -30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestPage one(9261, PageTemplate(L"One", 200, 100)), two(9262, PageTemplate(L"Two", 160, 80));
        CPropertySheetSizeble sheet(L"Sizing sheet");
        sheet.AddPage(&one);
        sheet.AddPage(&two);
        WindowDriver::ModalAnswer answer([&](HWND hSheet) {
            EXPECT_TRUE(::GetWindowLongW(hSheet, GWL_STYLE) & WS_THICKFRAME);
            struct Anchored {
                HWND window;
                bool moves;  // else it stretches
            } anchored[] = {{::GetDlgItem(hSheet, AFX_IDC_TAB_CONTROL), false},
                            {one.m_hWnd, false},
                            {::GetDlgItem(hSheet, IDOK), true},
                            {::GetDlgItem(hSheet, IDCANCEL), true},
                            {::GetDlgItem(hSheet, ID_APPLY_NOW), true}};
            std::vector<RECT> before;
            for (const Anchored& a : anchored) before.push_back(RectInParent(a.window));
            RECT window{};
            ::GetWindowRect(hSheet, &window);
            WindowDriver::DragSize(hSheet, window.right - window.left + c.dx, window.bottom - window.top + c.dy);
            for (std::size_t i = 0; i < before.size(); ++i) {
                const RECT& b = before[i];
                const int shift = anchored[i].moves ? 1 : 0;
                const RECT want{b.left + shift * c.dx, b.top + shift * c.dy, b.right + c.dx, b.bottom + c.dy};
                const RECT got = RectInParent(anchored[i].window);
                EXPECT_TRUE(Same(want, got)) << i << ": " << got.left << "," << got.top << "," << got.right << ","
                                             << got.bottom;
            }
            ASSERT_TRUE(WindowDriver::PickTab(::GetDlgItem(hSheet, AFX_IDC_TAB_CONTROL), 1));
            EXPECT_TRUE(Same(RectInParent(two.m_hWnd), RectInParent(one.m_hWnd)));
            WindowDriver::Press(VK_ESCAPE);
        });
        EXPECT_EQ(sheet.DoModal(), IDCANCEL);
        EXPECT_EQ(sheet.GetResizer(), nullptr);
    }
}

class CStretchingDialog : public CSizingDialog {
public:
    explicit CStretchingDialog(const orv::afx::DialogTemplate& t) : CSizingDialog(9241, nullptr) {
        InitModalIndirect(t);
    }
    BOOL AddResizeControls(CResizeObject* manager) override {
        return manager->AddControl(GetDlgItem(101), 0x24) && manager->AddControl(GetDlgItem(IDOK), 0x25);
    }
};

// Shrunk below 60 percent of its first size, a sizing dialog lays its controls out for 60.
TEST(PageView, ASizingDialogShrunkBelowItsMinimumKeepsTheMinimumLayout) {
    using orv::afx::DialogControl;
    orv::afx::DialogTemplate t;
    t.caption = L"Sizing";
    t.style = WS_POPUP | WS_CAPTION | WS_THICKFRAME;
    t.place = {0, 0, 200, 120, true};
    t.controls = {DialogControl{L"ListBox", 101, L"", WS_CHILD | WS_VISIBLE, 0, {7, 7, 186, 80, true}},
                  DialogControl{L"Button", IDOK, L"OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 0,
                                {143, 99, 50, 14, true}}};
    CStretchingDialog dialog(t);
    WindowDriver::ModalAnswer answer([&](HWND hDlg) {
        CResizeObject* manager = dialog.GetResizer();
        ASSERT_NE(manager, nullptr);
        RECT window{}, client{};
        ::GetWindowRect(hDlg, &window);
        ::GetClientRect(hDlg, &client);
        EXPECT_EQ(manager->m_minWidth, (window.right - window.left) * 60 / 100);
        EXPECT_EQ(manager->m_minHeight, (window.bottom - window.top) * 60 / 100);
        EXPECT_FALSE(manager->m_repaint);
        const RECT listBefore = RectInParent(::GetDlgItem(hDlg, 101));
        const RECT okBefore = RectInParent(::GetDlgItem(hDlg, IDOK));

        ::SendMessageW(hDlg, WM_SIZE, 0, MAKELPARAM(10, 10));
        const RECT list = RectInParent(::GetDlgItem(hDlg, 101));
        const RECT ok = RectInParent(::GetDlgItem(hDlg, IDOK));
        EXPECT_EQ(list.right, manager->m_minWidth - (client.right - listBefore.right));
        EXPECT_EQ(list.bottom, manager->m_minHeight - (client.bottom - listBefore.bottom));
        EXPECT_EQ(ok.right, manager->m_minWidth - (client.right - okBefore.right));
        EXPECT_EQ(ok.right - ok.left, okBefore.right - okBefore.left);
        dialog.EndDialog(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetResizer(), nullptr);
}

class CPlainView : public CDialogView {
public:
    explicit CPlainView(const orv::afx::DialogTemplate& t) : CDialogView(9251, nullptr) { InitModalIndirect(t); }
};

// Read-only and disabled edits are asked for their colours with grey text; an enabled one not.
TEST(PageView, ReadOnlyAndDisabledControlsGetGreyText) {
    using orv::afx::DialogControl;
    orv::afx::DialogTemplate t;
    t.caption = L"Grey";
    t.place = {0, 0, 200, 80, true};
    const DWORD shown = WS_CHILD | WS_VISIBLE;
    t.controls = {DialogControl{L"Edit", 101, L"open", shown, 0, {7, 7, 100, 14, true}},
                  DialogControl{L"Edit", 102, L"read only", shown | ES_READONLY, 0, {7, 25, 100, 14, true}},
                  DialogControl{L"Static", 103, L"off", shown | WS_DISABLED, 0, {7, 43, 100, 10, true}}};
    CPlainView view(t);
    WindowDriver::ModalAnswer answer([&](HWND hDlg) {
        HDC dc = ::GetDC(hDlg);
        struct Case {
            int id;
            UINT message;
            bool grey;
        } cases[] = {{101, WM_CTLCOLOREDIT, false}, {102, WM_CTLCOLORSTATIC, true}, {103, WM_CTLCOLORSTATIC, true}};
        for (const Case& c : cases) {
            ::SetTextColor(dc, RGB(1, 2, 3));
            ::SendMessageW(hDlg, c.message, reinterpret_cast<WPARAM>(dc),
                           reinterpret_cast<LPARAM>(::GetDlgItem(hDlg, c.id)));
            EXPECT_EQ(::GetTextColor(dc) == ::GetSysColor(COLOR_GRAYTEXT), c.grey) << c.id;
        }
        ::ReleaseDC(hDlg, dc);
        view.EndDialog(IDOK);
    });
    EXPECT_EQ(view.DoModal(), IDOK);
}

// Alt+Shift+double click on a dialog view opens the trace options; a plain double click not.
TEST(PageView, AltShiftDoubleClickOpensTheTraceOptions) {
    COVApp app(L"PageViewTraceTest");
    orv::afx::DialogTemplate t;
    t.caption = L"Any view";
    t.place = {0, 0, 150, 60, true};
    CPlainView view(t);
    std::vector<std::wstring> opened;
    WindowDriver::ModalAnswer answer([&](HWND hDlg) {
        if (hDlg != view.m_hWnd) {
            wchar_t caption[64] = L"";
            ::GetWindowTextW(hDlg, caption, 64);
            opened.push_back(caption);
            ::SendMessageW(hDlg, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        WindowDriver::DoubleClick(hDlg);
        EXPECT_TRUE(opened.empty());
        WindowDriver::DoubleClick(hDlg, {VK_MENU, VK_SHIFT});
        EXPECT_EQ(opened.size(), 1u);
        view.EndDialog(IDOK);
    });
    EXPECT_EQ(view.DoModal(), IDOK);
    app.ExitInstance();
}

}  // namespace
