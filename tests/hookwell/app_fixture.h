// Hookwell's application object for one test, started as the module starts it, with boxes
// going to the message-box sink; and an Outlook of a memory profile with a task folder.
#pragma once

#include <gtest/gtest.h>

#include "com/comruntime.h"
#include "framework/core/adminoptions.h"
#include "hookwell/hookwellapp.h"
#include "hookwell/dbchangejournal.h"
#include "process/fileapi.h"
#include "ledgerlane/dbi_helpers.h"
#include "support/module_app_test.h"
#include "support/scoped_home.h"

namespace hookwelltest {

class HookwellAppTest : public orvtest::ModuleAppTest<hookwell::CHookwellApp> {
protected:
    orvtest::ScopedHome m_home{"hookwell"};

    void SetUp() override {
        CoInitialize(nullptr);
        ModuleAppTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(m_app->WriteProfileInt(GetAdminOptionsSection(), L"BlockMessageBox", 0));
        // -- database changes: no journal of an earlier test in the process's temporary folder
        ::DeleteFileW(hookwell::GetDBChangeJournalPath());
        // --
    }
    void TearDown() override {
        // -- database changes
        ::DeleteFileW(hookwell::GetDBChangeJournalPath());
        // --
        ModuleAppTest::TearDown();
        CoUninitialize();
    }
};

// An Outlook application over a memory profile (version 16) with a task folder "Linked" below
// its inbox (dbitest::TaskFolder: Open from SetUp after CoInitialize, Close in TearDown).
using OutlookWithFolder = dbitest::TaskFolder;

}  // namespace hookwelltest
