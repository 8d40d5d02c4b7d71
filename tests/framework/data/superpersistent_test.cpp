// The persistent object's SQL object, its error report and its clones, on a real SQLite3
// database through the application's registered connection.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/ovapp.h"
#include "framework/core/utilities.h"
#include "framework/data/odbcobject.h"
#include "framework/data/sqlobject.h"
#include "framework/data/dbprogress.h"
#include "framework/data/superpersistent.h"
#include "framework/views/mainview.h"
#include "sqlite_connection.h"
#include "ui/msgbox.h"

namespace {

class PersistentOnSqlite : public ::testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"PersistTest");
        ASSERT_TRUE(orvtest::RegisterSqliteConnection(*m_app, "persist" + std::to_string(++counter_)));
        orv::MessageBoxSink::Reset();
    }
    void TearDown() override {
        orv::MessageBoxSink::Reset();
        if (m_app) m_app->ExitInstance();
    }
    std::unique_ptr<COVApp> m_app;
    static inline int counter_ = 0;
};

TEST_F(PersistentOnSqlite, SqlObjectIsMadeOnFirstNeedAndReleasedOnAnotherConnection) {
    CSuperPersistentObject row;
    EXPECT_TRUE(row.HasSQLError());  // no SQL object yet, and asking makes none
    CSQLObject* sql = row.GetSQLObject();
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(row.GetSQLObject(), sql);
    EXPECT_EQ(sql->GetConnectionHandle(), m_app->FindConnection(nullptr)->GetConnectionHandle());
    EXPECT_FALSE(row.HasSQLError());

    EXPECT_TRUE(row.SetConnectionName(L"D_CONNECT"));
    EXPECT_EQ(row.GetSQLObject(), sql);
    EXPECT_TRUE(row.SetConnectionName(L"Elsewhere"));
    EXPECT_EQ(row.GetConnectionName(), CString(L"Elsewhere"));
    EXPECT_EQ(row.GetSQLObject(), nullptr);  // no such connection
    EXPECT_TRUE(row.HasSQLError());
    EXPECT_FALSE(row.CloseQuery());
}

TEST_F(PersistentOnSqlite, ReportErrorAndCloseQueryShowsTheDriverMessageOnlyOnAnError) {
    EXPECT_FALSE(ReportErrorAndCloseQuery(nullptr));

    CSuperPersistentObject row;
    CSQLObject* sql = row.GetSQLObject();
    ASSERT_NE(sql, nullptr);
    ASSERT_TRUE(sql->ExecDirect(L"CREATE TABLE t (a INTEGER)", FALSE));
    ASSERT_TRUE(sql->ExecDirect(L"SELECT a FROM t"));
    EXPECT_TRUE(ReportErrorAndCloseQuery(&row));
    EXPECT_TRUE(orv::MessageBoxSink::Shown().empty());

    orv::MessageBoxSink::ScriptAnswers({IDOK});
    EXPECT_FALSE(sql->ExecDirect(L"SELECT b FROM missing_table"));
    EXPECT_TRUE(row.HasSQLError());
    EXPECT_TRUE(ReportErrorAndCloseQuery(&row));
    auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(L"missing_table"), std::wstring::npos) << std::string(shown[0].text.begin(), shown[0].text.end());
    EXPECT_EQ(shown[0].text.find(L"]"), std::wstring::npos);  // the driver prefixes are gone
    EXPECT_EQ(shown[0].type & MB_ICONHAND, MB_ICONHAND);

    // Without an SQL object there is no error of one to show; the call still succeeds.
    orv::MessageBoxSink::Reset();
    CSuperPersistentObject lost;
    lost.SetConnectionName(L"Elsewhere");
    EXPECT_TRUE(ReportErrorAndCloseQuery(&lost));
    EXPECT_TRUE(orv::MessageBoxSink::Shown().empty());
}

TEST_F(PersistentOnSqlite, CreatePersistentObjectClonesThePrototypeOntoTheOwnersConnection) {
    EXPECT_EQ(CreatePersistentObject(12, nullptr), nullptr);  // no prototype
    auto* prototype = new CSuperPersistentObject();
    prototype->SetDefinitionId(12);
    prototype->SetRawTableName(L"Orders");
    ASSERT_TRUE(m_app->RegisterPrototype(prototype));
    ASSERT_NE(prototype->GetSQLObject(), nullptr);

    std::unique_ptr<CSuperPersistentObject> record(CreatePersistentObject(12, nullptr));
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record.get(), prototype);
    EXPECT_EQ(record->GetDefinitionId(), 12);
    EXPECT_EQ(record->GetRawTableName(), CString(L"Orders"));
    EXPECT_EQ(record->GetConnectionName(), CString(L"D_CONNECT"));
    ASSERT_NE(record->GetSQLObject(), nullptr);
    EXPECT_NE(record->GetSQLObject(), prototype->GetSQLObject());  // its own copy of the connection

    CSuperPersistentObject owner;
    owner.SetConnectionName(L"Reports");
    std::unique_ptr<CSuperPersistentObject> owned(CreatePersistentObject(12, &owner));
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->GetConnectionName(), CString(L"Reports"));
    EXPECT_EQ(prototype->GetConnectionName(), CString(L"D_CONNECT"));
}

TEST(DataStatusProgress, ClearOfALongDataTransferHidesTheProgressControl) {
    COVApp app(L"ProgressTest");
    CMainView view;
    RECT rc{0, 0, 800, 400};
    ASSERT_TRUE(view.Create(nullptr, L"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rc));
    CStatusBar bar;
    ASSERT_TRUE(bar.Create(&view));
    app.m_pMainWnd = &view;
    orv::dbseam::DbShowStatusProgress(L"Data is being loaded:", 0, 8);
    orv::dbseam::DbShowStatusProgress(L"Data is being loaded:", 2, 8);
    EXPECT_EQ(bar.GetPaneText(0), CString(L"Data is being loaded: 25%"));
    CProgressCtrl* progress = view.GetStatusProgressCtrl(FALSE);
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->IsWindowVisible());
    EXPECT_EQ(progress->GetPos(), 25);
    orv::dbseam::DbShowStatusProgress(CString(), -1, -1);
    EXPECT_EQ(bar.GetPaneText(0), CString());
    EXPECT_FALSE(progress->IsWindowVisible());
    orv::dbseam::DbShowStatusProgress(L"plain", -1, -1);
    EXPECT_EQ(bar.GetPaneText(0), CString(L"plain"));
    EXPECT_FALSE(progress->IsWindowVisible());
    app.m_pMainWnd = nullptr;
    bar.DestroyWindow();
    view.DestroyWindow();
    app.ExitInstance();
}

}  // namespace
