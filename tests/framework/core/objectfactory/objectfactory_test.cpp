// The object factories: each kind they know, of the right run-time class and owned by the
// caller; "ExecInThread" read and written back by the application's factory.
#include <gtest/gtest.h>

#include <memory>

#include "framework/controls/editctrl.h"
#include "framework/core/appobjectfactory.h"
#include "framework/core/ovapp.h"
#include "framework/data/ovsqlobject.h"
#include "framework/data/superpersistent.h"
#include "framework/data/tracedlg.h"
#include "framework/data/traceoptiondlg.h"
#include "framework/views/fielddef.h"
#include "support/odbc_test_env.h"

namespace {

class CFactoryTestApp : public COVApp {
public:
    CFactoryTestApp() : COVApp(L"Factory Tests") { SetRegistryKey(L"Velmora"); }
};
CFactoryTestApp theApp;

constexpr LPCWSTR kAdmin = L"Settings\\AdminOptions";

class ObjectFactoryTest : public testing::Test {
protected:
    void SetUp() override { theApp.WriteProfileString(kAdmin, nullptr, nullptr); }
    void TearDown() override { theApp.WriteProfileString(kAdmin, nullptr, nullptr); }
};

TEST_F(ObjectFactoryTest, FrameworkFactoryMakesEachKindItKnows) {
    CObjectFactory factory;
    EXPECT_TRUE(factory.IsKindOf(RUNTIME_CLASS(CObjectFactory)));

    std::unique_ptr<CSQLObject> first(factory.CreateSQLObject(nullptr));
    std::unique_ptr<CSQLObject> second(factory.CreateSQLObject(nullptr));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_STREQ(first->GetRuntimeClass()->m_lpszClassName, "CODBCObject");
    EXPECT_TRUE(first->GetFormatValues());
    EXPECT_EQ(static_cast<CODBCObject*>(first.get())->GetConnection(), nullptr);

    std::unique_ptr<CTraceDlg> dialog(factory.CreateTraceDialog(L"select 1", nullptr));
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->IsKindOf(RUNTIME_CLASS(CTraceDlg)));
    EXPECT_STREQ(dialog->GetText(), L"select 1");

    std::unique_ptr<CSuperPersistentObject> record(factory.CreateSuperPersistentObject(12));
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->IsKindOf(RUNTIME_CLASS(CSuperPersistentObject)));
    EXPECT_EQ(record->GetDefinitionId(), 0);

    CStringArray values, texts;
    EXPECT_FALSE(factory.GetLogicalValues(1, &values, &texts));
    EXPECT_EQ(values.GetSize(), 0);
    EXPECT_EQ(texts.GetSize(), 0);
    EXPECT_FALSE(factory.GetLogicalValues(1, nullptr, nullptr));
    EXPECT_EQ(factory.CreateOleControl(3033), nullptr);
    std::unique_ptr<CControl> edit(factory.CreateSingleLineEdit());
    auto* singleLine = dynamic_cast<CSingleLineEdit*>(edit.get());
    ASSERT_TRUE(singleLine);
    EXPECT_EQ(singleLine->m_hWnd, nullptr);
    EXPECT_EQ(singleLine->GetLinkKind(), 1);
    EXPECT_EQ(singleLine->GetLinkedControlId(), 0u);
    EXPECT_EQ(factory.ReservedCreator(), nullptr);

    std::unique_ptr<CEntryFieldDefinition> field(factory.CreateEntryFieldDefinition(4711));
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->IsKindOf(RUNTIME_CLASS(CEntryFieldDefinition)));
    EXPECT_EQ(field->GetFieldId(), 4711u);
    EXPECT_EQ(field->GetFlags(), 0u);
    EXPECT_EQ(field->GetControlId(), 4711);
}

TEST_F(ObjectFactoryTest, TraceOptionDialog) {
    CObjectFactory factory;
    std::unique_ptr<CTraceOptionDlg> dialog(factory.CreateTraceOptionDialog(nullptr));
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->IsKindOf(RUNTIME_CLASS(CTraceOptionDlg)));
    EXPECT_EQ(dialog->m_nIDTemplate, 3029u);
}

TEST_F(ObjectFactoryTest, ApplicationFactoryReadsExecInThread) {
    struct Case {
        int stored;  // -1: not stored
        BOOL inThread;
        int afterwards;
    };
    const Case cases[] = {{-1, FALSE, 0}, {-5, FALSE, 0}, {0, FALSE, 0}, {1, TRUE, 1}, {2, FALSE, 2}, {7, FALSE, 7}};
    CAppObjectFactory factory;
    EXPECT_TRUE(factory.IsKindOf(RUNTIME_CLASS(CObjectFactory)));
    for (const auto& c : cases) {
        theApp.WriteProfileString(kAdmin, nullptr, nullptr);
        if (c.stored != -1) theApp.WriteProfileInt(kAdmin, L"ExecInThread", c.stored);
        std::unique_ptr<CSQLObject> object(factory.CreateSQLObject(nullptr));
        ASSERT_TRUE(object);
        auto* ov = dynamic_cast<COVSQLObject*>(object.get());
        ASSERT_NE(ov, nullptr) << object->GetRuntimeClass()->m_lpszClassName;
        EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, "COVSQLObject");
        EXPECT_EQ(ov->GetExecInThread(), c.inThread) << c.stored;
        EXPECT_TRUE(ov->GetFormatValues());
        EXPECT_EQ(static_cast<int>(theApp.GetProfileInt(kAdmin, L"ExecInThread", -9)), c.afterwards) << c.stored;
    }
}

TEST_F(ObjectFactoryTest, NamedSQLObjectIsANewCloneOfTheRegisteredConnection) {
    orvtest::UsePrivateOdbcIni();
    orvtest::AddSqliteDsn("FactoryDsn");
    auto* registered = new COVSQLObject;
    ASSERT_TRUE(registered->ConnectDataSource(L"FactoryDsn", L"", L"", nullptr, 10, FALSE, nullptr, FALSE));
    ASSERT_TRUE(theApp.RegisterConnection(L"Sales", registered));

    CObjectFactory plain;
    CAppObjectFactory app;
    for (CObjectFactory* factory : {&plain, static_cast<CObjectFactory*>(&app)}) {
        EXPECT_EQ(factory->CreateSQLObject(L"Purchases"), nullptr);
        EXPECT_EQ(factory->CreateSQLObject(L"sales"), nullptr);  // names are case-sensitive
        std::unique_ptr<CSQLObject> first(factory->CreateSQLObject(L"Sales"));
        std::unique_ptr<CSQLObject> second(factory->CreateSQLObject(L"Sales"));
        ASSERT_TRUE(first && second);
        EXPECT_NE(first.get(), registered);
        EXPECT_NE(first.get(), second.get());
        EXPECT_STREQ(first->GetRuntimeClass()->m_lpszClassName, "COVSQLObject");
        EXPECT_EQ(static_cast<CODBCObject*>(first.get())->GetConnection(), registered->GetConnection());
        EXPECT_EQ(registered->GetHandleUserCount(), 3);
    }
    EXPECT_EQ(registered->GetHandleUserCount(), 1);
    EXPECT_TRUE(theApp.RemoveConnection(L"Sales"));
}

}  // namespace
