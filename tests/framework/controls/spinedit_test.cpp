// The spin edit on a dialog: its button made beside it, steps by button clicks and arrow keys,
// the button's place for a gap, the button following the edit (hidden, shown, read-only,
// disabled), F2 and the read-only edit, and the caret kept while the button has the focus.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "framework/controls/spinedit.h"
#include "framework/core/ovapp.h"
#include "support/window_driver.h"
#include "win/commctrl.h"
#include "win/edit.h"

namespace spinedittest {

using orvtest::WindowDriver;

constexpr UINT kSpin = 101, kPlain = 102;

// A spin edit that notes each step ('u' up, 'd' down).
class CStepNotingEdit : public CSpinEdit {
public:
    BOOL Spin(BOOL down) override {
        steps += down ? L'd' : L'u';
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_KEYDOWN && SpinKeyDown(static_cast<UINT>(wParam))) return 0;
        return CSpinEdit::WindowProc(message, wParam, lParam);
    }
    std::wstring steps;
};

class CHearingDialog : public CDialog {
public:
    // Notes the focus notifications the edit passes on (those it keeps to itself are not heard).
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (lParam && ReflectLastMsg(reinterpret_cast<HWND>(lParam))) return TRUE;
        if (HIWORD(wParam) == EN_SETFOCUS || HIWORD(wParam) == EN_KILLFOCUS)
            heard.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return CDialog::OnCommand(wParam, lParam);
    }
    void OnOK() override {}
    void OnCancel() override {}
    std::vector<std::pair<UINT, UINT>> heard;
};

class SpinEditTest : public testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"SpinEditTest");
        orv::afx::DialogTemplate dialog;
        dialog.id = 1;
        dialog.caption = L"Spin";
        dialog.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        dialog.controls.push_back({L"Edit", kPlain, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0});
        ASSERT_TRUE(m_dialog.CreateIndirect(dialog, nullptr));
    }
    void TearDown() override { m_dialog.DestroyWindow(); }

    // Makes the edit at (10, 10) with the given size.
    bool Make(CSpinEdit& edit, int width = 100, int height = 20, DWORD extra = 0) {
        const RECT rect{10, 10, 10 + width, 10 + height};
        return edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | extra, rect, &m_dialog, kSpin) != FALSE;
    }
    static RECT PlaceInParent(HWND window) {
        RECT rect{};
        ::GetWindowRect(window, &rect);
        ::MapWindowPoints(nullptr, ::GetParent(window), reinterpret_cast<LPPOINT>(&rect), 2);
        return rect;
    }

    std::unique_ptr<COVApp> m_app;
    CHearingDialog m_dialog;
};

TEST_F(SpinEditTest, CreatingTheEditMakesItsButtonBesideIt) {
    CStepNotingEdit edit;
    ASSERT_TRUE(Make(edit));
    const HWND button = edit.GetSpinButton().m_hWnd;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(::GetParent(button), m_dialog.m_hWnd);
    EXPECT_EQ(::GetDlgCtrlID(button), -1);
    EXPECT_EQ(reinterpret_cast<HWND>(::SendMessageW(button, UDM_GETBUDDY, 0, 0)), edit.m_hWnd);
    const DWORD style = static_cast<DWORD>(::GetWindowLongW(button, GWL_STYLE));
    EXPECT_EQ(style & (UDS_ALIGNRIGHT | UDS_ARROWKEYS | WS_VISIBLE | WS_DISABLED),
              static_cast<DWORD>(UDS_ALIGNRIGHT | UDS_ARROWKEYS | WS_VISIBLE));
    // The edit and its button share the place the edit was given.
    const RECT edge = PlaceInParent(edit.m_hWnd);
    const RECT place = PlaceInParent(button);
    EXPECT_EQ(edge.left, 10);
    EXPECT_LE(place.left, edge.right);
    EXPECT_GT(place.right, edge.right);
    EXPECT_EQ(place.top, edge.top);
    EXPECT_EQ(place.bottom, edge.bottom);
    edit.DestroyWindow();
}

TEST_F(SpinEditTest, ClicksAndArrowKeysStepWithoutMovingTheButtonsPosition) {
    CStepNotingEdit edit;
    ASSERT_TRUE(Make(edit));
    const HWND button = edit.GetSpinButton().m_hWnd;
    const int before = static_cast<int>(::SendMessageW(button, UDM_GETPOS32, 0, 0));
    RECT client{};
    ::GetClientRect(button, &client);
    WindowDriver::ClickPoint(button, POINT{client.right / 2, 1});
    WindowDriver::ClickPoint(button, POINT{client.right / 2, client.bottom - 1});
    edit.SetFocus();
    WindowDriver::Press(VK_UP);
    WindowDriver::Press(VK_DOWN);
    WindowDriver::Press(VK_DOWN);
    EXPECT_EQ(edit.steps, L"udud" L"d");
    EXPECT_EQ(static_cast<int>(::SendMessageW(button, UDM_GETPOS32, 0, 0)), before);
    edit.DestroyWindow();
}

TEST_F(SpinEditTest, ASubclassedDialogItemGetsItsButtonAtTheInitialUpdate) {
    for (const BOOL use : {TRUE, FALSE}) {
        SCOPED_TRACE(testing::Message() << "use the button " << use);
        CStepNotingEdit edit;
        edit.SetUseSpinButton(use);
        ASSERT_TRUE(edit.SubclassDlgItem(kPlain, &m_dialog));
        EXPECT_EQ(edit.GetSpinButton().m_hWnd, nullptr);
        edit.SendMessage(WM_INITIALUPDATE);
        edit.SendMessage(WM_INITIALUPDATE);  // a second update makes no second button
        const HWND button = edit.GetSpinButton().m_hWnd;
        EXPECT_EQ(button != nullptr, use != FALSE);
        int buttons = 0;
        for (HWND child = ::GetWindow(m_dialog.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            buttons += ::GetDlgCtrlID(child) == -1 ? 1 : 0;
        EXPECT_EQ(buttons, use ? 1 : 0);
        edit.UnsubclassWindow();
        if (button) ::DestroyWindow(button);
    }
}

TEST_F(SpinEditTest, WithoutTheSpinButtonTheArrowKeysReachTheEdit) {
    CStepNotingEdit edit;
    edit.SetUseSpinButton(FALSE);
    ASSERT_TRUE(Make(edit));
    EXPECT_EQ(edit.GetSpinButton().m_hWnd, nullptr);
    edit.SetWindowText(L"abc");
    edit.SetFocus();
    edit.SetSel(1, 1);
    WindowDriver::Press(VK_UP);
    WindowDriver::Press(VK_DOWN);
    EXPECT_EQ(edit.steps, L"");
    EXPECT_FALSE(edit.SpinKeyDown(VK_UP));
    EXPECT_FALSE(edit.ShowSpinButton(TRUE));
    EXPECT_FALSE(edit.SetSpinGap(3));
    edit.DestroyWindow();
}

TEST_F(SpinEditTest, TheButtonStandsBesideTheEditByItsGap) {
    const int narrowest = ::GetSystemMetrics(SM_CXVSCROLL) - 4;
    struct Case {
        int height, gap;
        int left, width;  // relative to the edit's right edge; before the button has a window
    };
    const std::vector<Case> cases = {
        {20, 0, -1, std::max(10, narrowest)},
        {20, 3, 3, std::max(10, narrowest)},
        {20, -5, -1, std::max(10, narrowest)},
        {40, 2, 2, std::max(20, narrowest)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height << " gap " << c.gap);
        CStepNotingEdit edit;
        edit.SetUseSpinButton(FALSE);
        ASSERT_TRUE(Make(edit, 100, c.height));
        edit.GetSpinButton().SetGap(c.gap);
        RECT place{};
        ASSERT_EQ(edit.GetSpinButton().CalcRect(&place, &edit), &place);
        const RECT edge = PlaceInParent(edit.m_hWnd);
        EXPECT_EQ(place.left, edge.right + c.left);
        EXPECT_EQ(place.right - place.left, c.width);
        EXPECT_EQ(place.top, edge.top);
        EXPECT_EQ(place.bottom, edge.bottom);
        // Once the button has a window it is reckoned 4 pixels wider.
        ASSERT_TRUE(edit.CreateSpinButton());
        EXPECT_FALSE(edit.CreateSpinButton());
        RECT made{};
        edit.GetSpinButton().CalcRect(&made, &edit);
        EXPECT_EQ(made.right - made.left, c.width + 4);
        // A new gap moves the made button there.
        EXPECT_TRUE(edit.SetSpinGap(6));
        EXPECT_EQ(edit.GetSpinGap(), 6);
        EXPECT_EQ(PlaceInParent(edit.GetSpinButton().m_hWnd).left, PlaceInParent(edit.m_hWnd).right + 6);
        edit.DestroyWindow();
    }
}

TEST_F(SpinEditTest, MovingTheEditTakesTheButtonAlong) {
    CStepNotingEdit edit;
    ASSERT_TRUE(Make(edit));
    edit.SetSpinGap(2);
    // Moved as a dialog's layout code moves it (the window layer leaves WM_MOVE to the mover).
    edit.SetWindowPos(nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    edit.SendMessage(WM_MOVE, 0, MAKELPARAM(50, 60));
    const RECT edge = PlaceInParent(edit.m_hWnd);
    const RECT place = PlaceInParent(edit.GetSpinButton().m_hWnd);
    EXPECT_EQ(edge.left, 50);
    EXPECT_EQ(place.left, edge.right + 2);
    EXPECT_EQ(place.top, 60);
    edit.DestroyWindow();
}

TEST_F(SpinEditTest, ResizingTheEditMakesRoomForTheButtonInsideTheNewSize) {
    CStepNotingEdit edit;
    ASSERT_TRUE(Make(edit));
    edit.SetSpinGap(2);
    WindowDriver::DragSize(edit.m_hWnd, 200, 24);
    const RECT edge = PlaceInParent(edit.m_hWnd);
    const RECT place = PlaceInParent(edit.GetSpinButton().m_hWnd);
    EXPECT_EQ(place.left, edge.right + 2);
    EXPECT_EQ(place.right - edge.left, 200);
    EXPECT_EQ(edge.bottom - edge.top, 24);
    EXPECT_EQ(place.bottom - place.top, 24);
    edit.DestroyWindow();
}

TEST_F(SpinEditTest, TheButtonFollowsTheEditsVisibilityAndState) {
    CStepNotingEdit edit;
    ASSERT_TRUE(Make(edit));
    CSpinButton& button = edit.GetSpinButton();
    edit.ShowWindow(SW_HIDE);
    EXPECT_FALSE(button.IsWindowVisible());
    edit.ShowWindow(SW_SHOW);
    EXPECT_TRUE(button.IsWindowVisible());
    // Hidden on purpose: it stays hidden when the edit shows again.
    EXPECT_TRUE(edit.ShowSpinButton(FALSE));
    edit.ShowWindow(SW_HIDE);
    edit.ShowWindow(SW_SHOW);
    EXPECT_FALSE(button.IsWindowVisible());
    EXPECT_TRUE(edit.ShowSpinButton(TRUE));
    EXPECT_TRUE(button.IsWindowVisible());

    edit.SetReadOnly(TRUE);
    EXPECT_FALSE(button.IsWindowEnabled());
    edit.EnableWindow(FALSE);
    edit.SetReadOnly(FALSE);
    EXPECT_FALSE(button.IsWindowEnabled());  // writable but disabled
    edit.EnableWindow(TRUE);
    EXPECT_TRUE(button.IsWindowEnabled());
    edit.SetReadOnly(TRUE);
    edit.EnableWindow(FALSE);
    edit.EnableWindow(TRUE);
    EXPECT_FALSE(button.IsWindowEnabled());  // enabled but read-only
    edit.DestroyWindow();
}

TEST_F(SpinEditTest, AReadOnlyEditMakesADisabledButtonAndTakesNoSpinKey) {
    CStepNotingEdit edit;
    ASSERT_TRUE(Make(edit, 100, 20, ES_READONLY));
    EXPECT_FALSE(edit.GetSpinButton().IsWindowEnabled());
    for (UINT key : {VK_UP, VK_DOWN, VK_F2, VK_F3}) EXPECT_FALSE(edit.SpinKeyDown(key)) << key;
    edit.DestroyWindow();
}

TEST_F(SpinEditTest, F2ClearsTheText) {
    CStepNotingEdit edit;
    ASSERT_TRUE(Make(edit));
    edit.SetFocus();
    WindowDriver::Type(L"12ab");
    CString text;
    edit.GetWindowText(text);
    ASSERT_EQ(std::wstring(text), L"12ab");
    WindowDriver::Press(VK_F2);
    edit.GetWindowText(text);
    EXPECT_EQ(std::wstring(text), L"");
    EXPECT_FALSE(edit.SpinKeyDown(VK_F3));  // nothing of its own for F3
    edit.DestroyWindow();
}

TEST_F(SpinEditTest, TheCaretStaysWhileTheButtonHasTheFocusAndTheParentSeesNoChange) {
    CStepNotingEdit edit;
    ASSERT_TRUE(Make(edit));
    edit.SetFocus();
    WindowDriver::Type(L"12345");
    edit.SetSel(2, 2);
    m_dialog.heard.clear();
    // The button takes the focus, is clicked, and the focus comes back.
    const HWND button = edit.GetSpinButton().m_hWnd;
    ::SetFocus(button);
    EXPECT_EQ(edit.GetSavedCaret(), 2);
    edit.SetSel(0, -1);  // whatever happens meanwhile
    RECT client{};
    ::GetClientRect(button, &client);
    WindowDriver::ClickPoint(button, POINT{client.right / 2, client.bottom - 1});
    int start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);  // the button puts back what the edit had when the click began
    edit.SetFocus();
    edit.GetSel(start, end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 2);
    EXPECT_EQ(edit.GetSavedCaret(), -1);
    for (const auto& [id, code] : m_dialog.heard) ADD_FAILURE() << "heard " << id << " " << code;
    EXPECT_EQ(edit.steps, L"d");
    // The focus going elsewhere is heard as usual.
    ::SetFocus(m_dialog.GetDlgItem(kPlain)->m_hWnd);
    ASSERT_EQ(m_dialog.heard.size(), 2u);
    EXPECT_EQ(m_dialog.heard[0], std::make_pair(kSpin, static_cast<UINT>(EN_KILLFOCUS)));
    edit.DestroyWindow();
}

}  // namespace spinedittest
