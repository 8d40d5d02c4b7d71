// An Itemhold application object for one test, started as the module starts it, with a main
// window (where a stop would go) and the message-box sink cleared.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "afx/wnd.h"
#include "itemhold/itemholdapp.h"
#include "ui/msgbox.h"
#include "win/message.h"
#include "win/window.h"

namespace orvtest {

// The application with its stop flag reachable (nothing in the module sets it).
class CTestItemholdApp : public itemhold::CItemholdApp {
public:
    void SetStopWindow(HWND window) { m_stopWindow = window; }
};

class ItemholdAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_app = std::make_unique<CTestItemholdApp>();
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
    // TRUE when a message of the id waits for the main window (it is left there).
    bool Waiting(UINT message) {
        MSG msg;
        return ::PeekMessageW(&msg, m_main.m_hWnd, message, message, PM_NOREMOVE) != FALSE;
    }

    std::unique_ptr<CTestItemholdApp> m_app;
    CWnd m_main;
};

}  // namespace orvtest
