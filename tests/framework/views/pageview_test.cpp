// The dialog and page bases driven as a person drives them: pages of different sizes on one
// rectangle, the wizard's buttons, a sizing dialog held at its minimum, grey text for
// read-only edits, the trace options on Alt+Shift+double click.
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
