// A Ledgerlane application object for one test, started as the module starts it, with a
// main window (the target of a stop) and the message-box sink cleared.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "afx/wnd.h"
#include "framework/core/adminoptions.h"
#include "ledgerlane/ledgerlaneapp.h"
#include "support/module_app_test.h"
#include "support/scoped_home.h"
#include "ui/msgbox.h"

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

// The same in a home of its own (named by HomeName) with the message boxes recorded and not
// echoed: the fixture of the configuration dialogs driven as a person would.
class LedgerlaneDialogTest : public LedgerlaneAppTest {
protected:
    void SetUp() override {
        LedgerlaneAppTest::SetUp();
        if (HasFatalFailure()) return;
        m_home = std::make_unique<ScopedHome>(HomeName());
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
    }
    void TearDown() override {
        orv::MessageBoxSink::Reset();
        m_home.reset();
        LedgerlaneAppTest::TearDown();
    }
    virtual const char* HomeName() const { return "configdialog"; }
    std::unique_ptr<ScopedHome> m_home;
};

}  // namespace orvtest
