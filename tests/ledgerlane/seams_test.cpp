// The framework's services reach the module's application object: user texts from the
// module's string table, the break test, connection errors, the application name and the
// error box of the free functions.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "framework/core/appservices.h"
#include "framework/data/dbseams.h"
#include "framework/data/odbcobject.h"

namespace {

using orv::MessageBoxSink;
using orvtest::LedgerlaneAppTest;

TEST_F(LedgerlaneAppTest, DatabaseLayerAsksTheApplication) {
    CString text = L"unchanged";
    EXPECT_FALSE(orv::dbseam::DbLoadMessageText(4711, text));
    EXPECT_EQ(text, CString(L"unchanged"));
    EXPECT_TRUE(orv::dbseam::DbLoadMessageText(3045, text));
    EXPECT_EQ(text, CString(L"Unknown error!"));
    EXPECT_EQ(orv::dbseam::DbGetAppName(), CString(L"Orvantis"));

    CODBCObject object;
    EXPECT_FALSE(object.IsBreakRequested());
    object.SetStatus(5);
    MessageBoxSink::ScriptAnswers({IDOK});
    orv::dbseam::DbReportConnectionError(object);
    ASSERT_EQ(MessageBoxSink::ShownCount(), 1u);
    EXPECT_EQ(MessageBoxSink::Shown()[0].caption, L"Orvantis");
    // The lost connection stopped the run: every later break test answers TRUE.
    EXPECT_TRUE(orv::dbseam::DbIsBreakRequested());
    EXPECT_TRUE(object.IsBreakRequested());
}

TEST_F(LedgerlaneAppTest, FreeFunctionsShowTheApplicationsErrorBox) {
    SetBlockMessageBox(1);
    orv::core::ShowAppError(L"blocked");
    EXPECT_EQ(MessageBoxSink::ShownCount(), 0u);
    SetBlockMessageBox(0);
    MessageBoxSink::ScriptAnswers({IDOK});
    orv::core::ShowAppError(L"shown");
    ASSERT_EQ(MessageBoxSink::ShownCount(), 1u);
    EXPECT_EQ(MessageBoxSink::Shown()[0].text, L"shown");
    EXPECT_EQ(MessageBoxSink::Shown()[0].type, MB_OK | MB_ICONSTOP);
}

}  // namespace
