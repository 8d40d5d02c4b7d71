// The item module's SQL trace: only the modes 0 and 3 come from the settings, the file is the
// module's own ("Itemhold.TRC" in the user's temporary directory), and an entry of any other
// mode writes nothing and opens no dialog (the module's factory makes none).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app_fixture.h"
#include "base/textconv.h"
#include "framework/core/adminoptions.h"
#include "framework/core/utilities.h"
#include "framework/data/ovsqlobject.h"
#include "framework/data/sqltrace.h"

namespace {

using orvtest::ItemholdAppTest;

class ItemholdTrace : public ItemholdAppTest {
protected:
    void SetUp() override {
        ItemholdAppTest::SetUp();
        orv::trace::CloseTraceFile();
        std::filesystem::remove(Path());
    }
    void TearDown() override {
        SetTraceMode(TRACE_OFF);
        orv::trace::CloseTraceFile();
        std::filesystem::remove(Path());
        ItemholdAppTest::TearDown();
    }
    static std::string Path() { return orv::WideToUtf8(orv::trace::GetTraceFilePath().GetString()); }
    int Admin(LPCWSTR entry) { return static_cast<int>(m_app->GetProfileInt(GetAdminOptionsSection(), entry, -7)); }
    void SetAdmin(LPCWSTR entry, int value) {
        ASSERT_TRUE(m_app->WriteProfileInt(GetAdminOptionsSection(), entry, value));
    }
    // The trace mode after the module's factory made an SQL object.
    int ModeAfterMakingAnObject(int previous) {
        SetTraceMode(previous);
        std::unique_ptr<CSQLObject> object(m_app->GetObjectFactory()->CreateSQLObject(nullptr));
        EXPECT_NE(dynamic_cast<COVSQLObject*>(object.get()), nullptr);
        return GetTraceMode();
    }
};

TEST_F(ItemholdTrace, SettingGivesModeThreeOrZero) {
    struct Case {
        int setting;  // -7: not set
        int previous;
        int mode;
        int written;  // the setting afterwards
    };
    const Case cases[] = {{1, 0, TRACE_FILE, 1}, {0, 3, TRACE_OFF, 0}, {-1, 3, TRACE_OFF, -1},
                          {2, 3, TRACE_FILE, 0}, {5, 0, TRACE_OFF, 0}, {-7, 3, TRACE_FILE, 0}};
    for (const Case& c : cases) {
        if (c.setting == -7) {
            ASSERT_TRUE(m_app->WriteProfileString(GetAdminOptionsSection(), L"SQLTrace", nullptr));
        } else {
            SetAdmin(L"SQLTrace", c.setting);
        }
        EXPECT_EQ(ModeAfterMakingAnObject(c.previous), c.mode) << c.setting;
        EXPECT_EQ(Admin(L"SQLTrace"), c.written) << c.setting;
    }
}

TEST_F(ItemholdTrace, EntriesGoToTheModulesOwnFileAndOtherModesWriteNothing) {
    CString temp;
    GetTempDirectory(temp);
    EXPECT_EQ(orv::trace::GetTraceFilePath(), temp + L"Itemhold.TRC");

    for (int mode : {TRACE_OFF, TRACE_DIALOG, TRACE_DEBUGWIN}) {
        SetTraceMode(mode);
        WriteTrace(L"nothing");
        EXPECT_FALSE(std::filesystem::exists(Path())) << mode;
    }
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 0u);
    EXPECT_EQ(m_app->GetObjectFactory()->CreateTraceDialog(L"x", nullptr), nullptr);
    EXPECT_EQ(m_app->GetObjectFactory()->CreateTraceOptionDialog(nullptr), nullptr);
    EXPECT_EQ(m_app->GetObjectFactory()->CreateLoginDialog(L"D_CONNECT"), nullptr);

    SetTraceMode(TRACE_FILE);
    WriteTrace(L"select 1");
    orv::trace::CloseTraceFile();
    ASSERT_TRUE(std::filesystem::exists(Path()));
    EXPECT_EQ(std::filesystem::status(Path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(ItemholdTrace, FactoryRunsStatementsOnTheWorkerWhenTheSettingSaysSo) {
    struct Case {
        int setting;  // -7: not set
        BOOL inThread;
        int written;
    };
    const Case cases[] = {{1, TRUE, 1}, {0, FALSE, 0}, {2, FALSE, 2}, {-7, FALSE, 0}};
    for (const Case& c : cases) {
        if (c.setting == -7) {
            ASSERT_TRUE(m_app->WriteProfileString(GetAdminOptionsSection(), L"ExecInThread", nullptr));
        } else {
            SetAdmin(L"ExecInThread", c.setting);
        }
        std::unique_ptr<CSQLObject> object(m_app->GetObjectFactory()->CreateSQLObject(nullptr));
        auto* ov = dynamic_cast<COVSQLObject*>(object.get());
        ASSERT_NE(ov, nullptr);
        EXPECT_EQ(ov->GetExecInThread(), c.inThread) << c.setting;
        EXPECT_EQ(ov->GetBreakChecker(), nullptr);
        EXPECT_FALSE(ov->IsBreakRequested());
        EXPECT_EQ(Admin(L"ExecInThread"), c.written) << c.setting;
    }
}

}  // namespace
