// The keyboard break test of long loops: Esc counts only while a window has the focus, and a
// poll without Esc lets one waiting paint message through.
#include <gtest/gtest.h>

#include "afx/afxwin.h"
#include "framework/views/escape.h"
#include "win/keystate.h"
#include "win/message.h"
#include "win/window.h"

namespace {

class EscapeTest : public testing::Test {
protected:
    void SetUp() override {
        // Messages earlier tests of the program left on the thread's queue are not this test's.
        MSG left;
        while (::PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) {
        }
        ASSERT_TRUE(m_focus.CreateEx(0, nullptr, L"focus", WS_POPUP | WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr));
    }
    void TearDown() override {
        orv::ResetKeyStateForTest();
        ::SetFocus(nullptr);
        m_focus.DestroyWindow();
    }
    CWnd m_focus;
};

TEST_F(EscapeTest, EscapeCountsOnlyWithAFocusWindow) {
    ::SetFocus(m_focus.m_hWnd);
    EXPECT_FALSE(CheckEscapeAbort());
    orv::SetKeyStateForTest(VK_ESCAPE, true);
    EXPECT_TRUE(CheckEscapeAbort());
    EXPECT_TRUE(CheckEscapeAbort());  // as long as the key is held
    ::SetFocus(nullptr);
    EXPECT_FALSE(CheckEscapeAbort());
    ::SetFocus(m_focus.m_hWnd);
    orv::SetKeyStateForTest(VK_ESCAPE, false);
    EXPECT_FALSE(CheckEscapeAbort());
}

TEST_F(EscapeTest, APollWithoutEscapeLetsAPaintThrough) {
    ::SetFocus(nullptr);
    EXPECT_FALSE(CheckEscapeAbort());  // no focus remembered from now on
    ::PostMessageW(m_focus.m_hWnd, WM_PAINT, 0, 0);
    ::PostMessageW(m_focus.m_hWnd, WM_PAINT, 0, 0);
    ::PostMessageW(m_focus.m_hWnd, WM_USER + 7, 0, 0);
    EXPECT_FALSE(CheckEscapeAbort());
    MSG msg;
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));  // one went through
    EXPECT_FALSE(::PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    // Other messages stay queued for the caller's own loop.
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(static_cast<UINT>(WM_USER + 7), msg.message);
}

}  // namespace
