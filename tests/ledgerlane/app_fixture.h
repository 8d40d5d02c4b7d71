// A Ledgerlane application object for one test, started as the module starts it, with a
// main window (the target of a stop) and the message-box sink cleared.
#pragma once

#include <gtest/gtest.h>

#include "afx/wnd.h"
#include "framework/core/adminoptions.h"
#include "ledgerlane/ledgerlaneapp.h"
#include "support/module_app_test.h"

namespace orvtest {

class LedgerlaneAppTest : public ModuleAppTest<CLedgerlaneApp> {
protected:
    void SetUp() override {
        ModuleAppTest::SetUp();
        if (HasFatalFailure()) return;
        SetBlockMessageBox(0);
    }
    void SetBlockMessageBox(int value) {
        ASSERT_TRUE(m_app->WriteProfileInt(GetAdminOptionsSection(), L"BlockMessageBox", value));
    }
    // A visible top-level window (e.g. the Outlook window that owns boxes).
    static void CreateVisible(CWnd& window, const wchar_t* title) {
        ASSERT_TRUE(window.CreateEx(0, nullptr, title, WS_POPUP | WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr));
    }
};

}  // namespace orvtest
