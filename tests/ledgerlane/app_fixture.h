// A Ledgerlane application object for one test, started as the module starts it, with a
// main window (the target of a stop) and the message-box sink cleared.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "afx/wnd.h"
#include "framework/core/adminoptions.h"
#include "ledgerlane/ledgerlaneapp.h"
#include "ui/msgbox.h"
#include "win/message.h"
#include "win/window.h"

namespace orvtest {

class LedgerlaneAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_app = std::make_unique<CLedgerlaneApp>();
        ASSERT_TRUE(m_app->InitInstance());
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, L"main", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
        m_app->m_pMainWnd = &m_main;
        SetBlockMessageBox(0);
    }
    void TearDown() override {
        m_app->ExitInstance();
        m_app.reset();
        m_main.DestroyWindow();
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        orv::MessageBoxSink::Reset();
    }
    void SetBlockMessageBox(int value) {
        ASSERT_TRUE(m_app->WriteProfileInt(GetAdminOptionsSection(), L"BlockMessageBox", value));
    }
    // A visible top-level window (e.g. the Outlook window that owns boxes).
    static void CreateVisible(CWnd& window, const wchar_t* title) {
        ASSERT_TRUE(window.CreateEx(0, nullptr, title, WS_POPUP | WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr));
    }

    std::unique_ptr<CLedgerlaneApp> m_app;
    CWnd m_main;
};

}  // namespace orvtest
