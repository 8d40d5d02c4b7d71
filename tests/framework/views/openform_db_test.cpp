// A record form opened for a stored row on every driver: the row is loaded by its key values
// and the form may change it only with the update right; a key that matches no row opens
// nothing and the record is gone; without key values the form is a new record, which needs the
// insert right.
#include <gtest/gtest.h>

#include <memory>

#include "framework/data/odbcobject.h"
#include "mdi_frame.h"
#include "support/db_backend_test.h"
#include "support/text.h"
#include "ui/msgbox.h"
#include "view_hosts.h"

namespace {

using orvtest::Narrow;
using viewtest::CCountedRecord;
using viewtest::MakeFormDefinition;
using viewtest::CTestHost;
using viewtest::CViewsTestApp;

constexpr WORD kCustomers = 40;
constexpr int kCustomerForm = 41;
enum : WORD { kId = 1, kName = 2 };

class OpenFormOnDb : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_app = std::make_unique<CViewsTestApp>(L"OpenFormDbTest");
        m_scope = std::make_unique<orvtest::ScopedMDIFrame>(*m_app);
        ASSERT_TRUE(m_scope->Made());
        auto* connection = new CODBCObject();
        Connect(*connection);
        ASSERT_TRUE(m_app->RegisterConnection(L"D_CONNECT", connection));
        ASSERT_TRUE(connection->ExecDirect(L"CREATE TABLE customers (Id INTEGER, Name VARCHAR(40))", FALSE));
        ASSERT_TRUE(connection->ExecDirect(L"INSERT INTO customers VALUES (1, 'Ada')", FALSE));
        m_prototype = new CCountedRecord(&m_app->factory.live);
        m_prototype->SetDefinitionId(kCustomers);
        m_prototype->SetRawTableName(L"customers");
        m_prototype->AddField(kId, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE);
        m_prototype->AddField(kName, DBFT_VARCHAR, 40, FALSE, FALSE, 0, 0, FALSE, FALSE);
        ASSERT_TRUE(m_prototype->AddEntryDefinition(MakeFormDefinition(kCustomerForm)));
        ASSERT_TRUE(m_app->RegisterPrototype(m_prototype));
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
    }
    void TearDown() override {
        m_scope.reset();
        if (m_app) m_app->ExitInstance();
        m_app.reset();
        DbBackendTest::TearDown();
    }

    std::unique_ptr<CViewsTestApp> m_app;
    std::unique_ptr<orvtest::ScopedMDIFrame> m_scope;
    CCountedRecord* m_prototype = nullptr;
};

TEST_P(OpenFormOnDb, TheKeyLoadsTheRowAndTheRightsDecideWhatTheFormMayDo) {
    const struct {
        const char* name;
        DWORD rights;
        const wchar_t* key;  // null: no key values
        int state;           // 0: nothing opens
    } cases[] = {
        {"stored row, update right", DBRIGHT_SELECT | DBRIGHT_UPDATE, L"1", PORECORD_EDIT},
        {"stored row, no update right", DBRIGHT_SELECT | DBRIGHT_INSERT, L"1", PORECORD_SHOWN},
        {"no such row", DBRIGHT_ALL, L"7", 0},
        {"stored row, no select right", DBRIGHT_ALL & ~DBRIGHT_SELECT, L"1", 0},
        {"new record", DBRIGHT_SELECT | DBRIGHT_INSERT, nullptr, PORECORD_NEW},
        {"new record, no insert right", DBRIGHT_SELECT | DBRIGHT_UPDATE, nullptr, 0},
    };
    const int baseline = m_app->factory.live;
    CTestHost launcher(9301);
    launcher.SetAutoDelete(FALSE);
    for (const auto& c : cases) {
        m_prototype->SetPermission(DBRIGHT_ALL, FALSE);
        m_prototype->SetPermission(c.rights, TRUE);
        CMapWordToString key;
        if (c.key) key.SetAt(kId, c.key);
        CPersistentObjectView* view = launcher.OpenEntryViewById(kCustomers, kCustomerForm, c.key ? &key : nullptr);
        if (!c.state) {
            EXPECT_EQ(view, nullptr) << c.name;
            EXPECT_EQ(m_app->factory.live, baseline) << c.name;
            continue;
        }
        ASSERT_NE(view, nullptr) << c.name;
        EXPECT_EQ(view->GetRecordState(), c.state) << c.name;
        CString name;
        ASSERT_TRUE(view->GetObject(0)->GetFieldStoredText(kName, name));
        EXPECT_EQ(Narrow(name), c.key ? "Ada" : "") << c.name;
        dynamic_cast<CTestHost*>(view)->DestroyWindow();
        EXPECT_EQ(m_app->factory.live, baseline) << c.name;
    }
}

ORV_DB_SUITE(OpenFormOnDb);

}  // namespace
