// The fixture of Ledgerlane's tests on every driver: a Ledgerlane application object, a task
// folder of the emulated store linked to the table "tasks" of the driver's database (two rows,
// see dbitest::LinkTasksTable) and the real item module registered, as the connection module's
// runs find them. Message boxes go unanswered (no echo).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dbi_helpers.h"
#include "com/comruntime.h"
#include "crypto/velmcrypto.h"
#include "framework/data/odbcobject.h"
#include "ledgerlane/ledgerlaneapp.h"
#include "support/com_server.h"
#include "support/db_backend_test.h"
#include "support/scoped_home.h"
#include "ui/msgbox.h"

namespace dbitest {

class LinkedTasksTest : public orvtest::DbBackendTest {
protected:
    // `name` names the home directory and the profile.
    explicit LinkedTasksTest(const char* name) : m_name(name) {}

    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_home = std::make_unique<orvtest::ScopedHome>(m_name);
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        m_com = true;
        m_app = std::make_unique<CLedgerlaneApp>();
        ASSERT_TRUE(m_app->InitInstance());
        ASSERT_NO_FATAL_FAILURE(m_outlookFolder.Open(m_name));
        m_folder = m_outlookFolder.folder;
        m_entryId = m_outlookFolder.entryId;
        Connect(m_db);
        ASSERT_NO_FATAL_FAILURE(LinkTasksTable(m_db, m_entryId, Dsn(), User(), Password()));
        ASSERT_EQ(orvtest::CallModuleEntry(ITEMHOLD_MODULE_PATH, "DllRegisterServer"), S_OK);
    }
    void TearDown() override {
        m_folder = oltest::Obj();
        m_outlookFolder.Close();
        m_db.Disconnect();
        if (m_app) m_app->ExitInstance();
        m_app.reset();
        if (m_com) {
            RevokeCryptoClass();
            CoFreeUnusedLibraries();
            CoUninitialize();
        }
        orv::MessageBoxSink::Reset();
        m_home.reset();
        DbBackendTest::TearDown();
    }
    void Exec(const CString& sql) {
        ASSERT_TRUE(m_db.ExecDirect(sql, FALSE)) << orv::WideToUtf8(sql.GetString());
        m_db.CloseStatement();
    }

    const char* m_name;
    std::unique_ptr<orvtest::ScopedHome> m_home;
    bool m_com = false;
    std::unique_ptr<CLedgerlaneApp> m_app;
    TaskFolder m_outlookFolder;
    oltest::Obj m_folder;
    std::wstring m_entryId;
    CODBCObject m_db;
};

}  // namespace dbitest
