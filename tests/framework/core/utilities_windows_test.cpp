// Window helpers of the utilities on the platform's headless windows.
#include <gtest/gtest.h>

#include "afx/wnd.h"
#include "framework/core/utilities.h"
#include "win/message.h"
#include "win/window.h"

namespace {

class DialogWindows : public ::testing::Test {
protected:
    void SetUp() override {
        dialog = ::CreateWindowExW(0, L"#32770", L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                   nullptr);
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override { ::DestroyWindow(dialog); }
    HWND Make(LPCWSTR cls, DWORD style, int id) {
        return ::CreateWindowExW(0, cls, L"", WS_CHILD | style, 0, 0, 10, 10, dialog,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    static CWnd* W(HWND h) { return CWnd::FromHandle(h); }
    HWND dialog = nullptr;
};

TEST_F(DialogWindows, ClassesAndPushButtons) {
    HWND push = Make(L"Button", BS_DEFPUSHBUTTON | WS_VISIBLE, 1);
    HWND check = Make(L"Button", BS_AUTOCHECKBOX | WS_VISIBLE, 2);
    HWND edit = Make(L"Edit", WS_VISIBLE, 3);
    EXPECT_TRUE(IsWindowOfClass(L"button", W(push)));
    EXPECT_FALSE(IsWindowOfClass(L"Button", W(edit)));
    EXPECT_FALSE(IsWindowOfClass(L"Button", nullptr));
    EXPECT_TRUE(IsPushButton(W(push)));
    EXPECT_FALSE(IsPushButton(W(check)));
    EXPECT_FALSE(IsPushButton(W(edit)));
}

TEST_F(DialogWindows, TabStopWalkWrapsAndSkipsWhatDoesNotQualify) {
    HWND a = Make(L"Edit", WS_VISIBLE | WS_TABSTOP, 1);
    HWND hidden = Make(L"Edit", WS_TABSTOP, 2);
    HWND label = Make(L"Static", WS_VISIBLE, 3);
    HWND disabled = Make(L"Edit", WS_VISIBLE | WS_TABSTOP | WS_DISABLED, 4);
    HWND b = Make(L"Button", WS_VISIBLE | WS_TABSTOP, 5);
    (void)hidden;
    (void)label;
    (void)disabled;
    EXPECT_EQ(GetNextTabStopControl(W(dialog), nullptr, FALSE)->GetSafeHwnd(), a);
    EXPECT_EQ(GetNextTabStopControl(W(dialog), W(a), FALSE)->GetSafeHwnd(), b);
    EXPECT_EQ(GetNextTabStopControl(W(dialog), W(b), FALSE)->GetSafeHwnd(), a);  // wraps
    EXPECT_EQ(GetNextTabStopControl(W(dialog), W(a), TRUE)->GetSafeHwnd(), b);   // backwards wraps
    ::EnableWindow(b, FALSE);
    // The only tab stop left is the start control: the walk comes back to it.
    EXPECT_EQ(GetNextTabStopControl(W(dialog), W(a), FALSE)->GetSafeHwnd(), a);
    ::EnableWindow(a, FALSE);
    EXPECT_EQ(GetNextTabStopControl(W(dialog), W(a), FALSE), nullptr);
}

TEST_F(DialogWindows, DisablingTheFocusedControlMovesTheFocusFirst) {
    HWND a = Make(L"Edit", WS_VISIBLE | WS_TABSTOP, 1);
    HWND b = Make(L"Edit", WS_VISIBLE | WS_TABSTOP, 2);
    ::SetFocus(a);
    ASSERT_EQ(::GetFocus(), a);
    EXPECT_TRUE(EnableControl(W(a), FALSE));
    EXPECT_FALSE(::IsWindowEnabled(a));
    EXPECT_EQ(::GetFocus(), b);
    EXPECT_TRUE(EnableControl(W(a), TRUE));
    EXPECT_TRUE(::IsWindowEnabled(a));
    EXPECT_FALSE(EnableControl(nullptr, FALSE));
}

}  // namespace
