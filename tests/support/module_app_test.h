// A module's application object for one test, started as the module starts it, with a main
// window (the target of a stop), the message-box sink cleared and no key down (a key message
// an earlier test left leaves its key down); the posted messages left at the end are dropped.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "afx/wnd.h"
#include "ui/msgbox.h"
#include "win/keystate.h"
#include "win/message.h"
#include "win/window.h"

namespace orvtest {

template <class App>
class ModuleAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        orv::ResetKeyStateForTest();
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_app = std::make_unique<App>();
        ASSERT_TRUE(m_app->InitInstance());
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, L"main", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
        m_app->m_pMainWnd = &m_main;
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

    std::unique_ptr<App> m_app;
    CWnd m_main;
};

}  // namespace orvtest
