// The object factory's creators of definitions, column and field definitions and field links,
// a module's factory that replaces them, and what a creator that makes nothing leaves.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "framework/core/objectfactory.h"
#include "framework/core/ovapp.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/superpersistent.h"
#include "framework/views/columndefs.h"
#include "framework/views/entryfields.h"
#include "framework/views/fieldlink.h"
#include "framework/views/listdef.h"
#include "framework/views/reportdef.h"

namespace {

// A module's factory: logical values for field 70, and creators that can be made to fail.
class ModuleFactory : public CObjectFactory {
public:
    BOOL GetLogicalValues(UINT id, CStringArray* values, CStringArray* texts) override {
        if (id != 70) return FALSE;
        if (values) values->Add(L"1"), values->Add(L"0");
        if (texts) texts->Add(L"Yes"), texts->Add(L"No");
        return TRUE;
    }
    CEntryCharFieldDefinition* CreateEntryCharFieldDefinition(UINT id) override {
        return failing ? nullptr : CObjectFactory::CreateEntryCharFieldDefinition(id);
    }
    CListColumnDefinition* CreateListColumnDefinition(UINT id) override {
        return failing ? nullptr : CObjectFactory::CreateListColumnDefinition(id);
    }
    CChildListViewDefinition* CreateChildListViewDefinition(int a, int b) override {
        return failing ? nullptr : CObjectFactory::CreateChildListViewDefinition(a, b);
    }
    CEntryDefinition* CreateEntryDefinition() override {
        return failing ? nullptr : CObjectFactory::CreateEntryDefinition();
    }
    bool failing = false;
};

class ModuleFactoryApp : public COVApp {
public:
    ModuleFactoryApp() : COVApp(L"DefinitionFactoryTest") {}
    CObjectFactory* GetObjectFactory() override { return &factory; }
    ModuleFactory factory;
};

class DefinitionFactoryTest : public ::testing::Test {
protected:
    void SetUp() override { m_app = std::make_unique<ModuleFactoryApp>(); }
    void TearDown() override {
        m_app->ExitInstance();
        m_app.reset();
    }
    ModuleFactory& Factory() { return m_app->factory; }
    std::unique_ptr<ModuleFactoryApp> m_app;
};

TEST_F(DefinitionFactoryTest, EachCreatorMakesItsKindInItsFirstState) {
    CObjectFactory plain;
    struct Case {
        const char* name;
        std::function<CObject*()> create;
        CRuntimeClass* kind;
        std::function<void(CObject*)> check;
    };
    const Case cases[] = {
        {"entry definition", [&] { return plain.CreateEntryDefinition(); }, RUNTIME_CLASS(CEntryDefinition),
         [](CObject* o) {
             auto* d = static_cast<CEntryDefinition*>(o);
             EXPECT_EQ(d->GetSeparator(), L'-');
             EXPECT_EQ(d->GetNavigationMode(), 0);
             EXPECT_EQ(d->GetShowButtonsFlag(), 1);
         }},
        {"list definition", [&] { return plain.CreateListDefinition(); }, RUNTIME_CLASS(CListDefinition),
         [](CObject* o) {
             auto* d = static_cast<CListDefinition*>(o);
             EXPECT_EQ(d->GetOperationsMask(), 15);
             EXPECT_EQ(d->GetListFlags(), 5);
             EXPECT_EQ(d->GetMaxRows(), 4000);
         }},
        {"child list", [&] { return plain.CreateChildListViewDefinition(3, 4); },
         RUNTIME_CLASS(CChildListViewDefinition),
         [](CObject* o) {
             auto* d = static_cast<CChildListViewDefinition*>(o);
             EXPECT_TRUE(d->IsSameList(3, 4));
             EXPECT_EQ(d->GetMandatory(), 0);
             EXPECT_EQ(d->GetFollowReadOnly(), 1);
         }},
        {"report definition", [&] { return plain.CreateReportDefinition(); }, RUNTIME_CLASS(CReportDefinition),
         [](CObject* o) { EXPECT_EQ(static_cast<CReportDefinition*>(o)->GetReportOption(), 1); }},
        {"entry field", [&] { return plain.CreateEntryFieldDefinition(9); }, RUNTIME_CLASS(CEntryFieldDefinition),
         [](CObject* o) { EXPECT_EQ(static_cast<CEntryFieldDefinition*>(o)->GetFlags(), 0u); }},
        {"char field", [&] { return plain.CreateEntryCharFieldDefinition(9); },
         RUNTIME_CLASS(CEntryCharFieldDefinition),
         [](CObject* o) { EXPECT_EQ(static_cast<CEntryCharFieldDefinition*>(o)->GetMaxLength(), -1); }},
        {"date field", [&] { return plain.CreateEntryDateFieldDefinition(9); },
         RUNTIME_CLASS(CEntryDateFieldDefinition),
         [](CObject* o) { EXPECT_TRUE(static_cast<CEntryDateFieldDefinition*>(o)->GetMinValue().IsNull()); }},
        {"date-time field", [&] { return plain.CreateEntryDateTimeFieldDefinition(9); },
         RUNTIME_CLASS(CEntryDateTimeFieldDefinition),
         [](CObject* o) { EXPECT_TRUE(static_cast<CEntryDateTimeFieldDefinition*>(o)->GetWithoutSeconds()); }},
        {"float field", [&] { return plain.CreateEntryFloatFieldDefinition(9); },
         RUNTIME_CLASS(CEntryFloatFieldDefinition),
         [](CObject* o) {
             auto* d = static_cast<CEntryFloatFieldDefinition*>(o);
             EXPECT_EQ(d->GetDecimals(), 2);
             EXPECT_EQ(d->GetDecimalCharacter(), L'.');
             EXPECT_EQ(d->GetSeparatorMode(), 0);
         }},
        {"int field", [&] { return plain.CreateEntryIntFieldDefinition(9); }, RUNTIME_CLASS(CEntryIntFieldDefinition),
         [](CObject* o) { EXPECT_FALSE(static_cast<CEntryIntFieldDefinition*>(o)->HasMinimum()); }},
        {"logical field", [&] { return plain.CreateEntryLogicalFieldDefinition(9); },
         RUNTIME_CLASS(CEntryLogicalFieldDefinition),
         [](CObject* o) { EXPECT_EQ(static_cast<CEntryLogicalFieldDefinition*>(o)->GetValues().GetSize(), 0); }},
        {"foreign field", [&] { return plain.CreateEntryForeignFieldDefinition(9); },
         RUNTIME_CLASS(CEntryForeignFieldDefinition),
         [](CObject* o) { EXPECT_EQ(static_cast<CEntryForeignFieldDefinition*>(o)->GetSeparator(), L'-'); }},
        {"time field", [&] { return plain.CreateEntryTimeFieldDefinition(9); },
         RUNTIME_CLASS(CEntryTimeFieldDefinition),
         [](CObject* o) {
             auto* d = static_cast<CEntryTimeFieldDefinition*>(o);
             EXPECT_TRUE(d->GetWithoutSeconds());
             EXPECT_EQ(d->GetMinValue().GetYear(), 1980);
             EXPECT_EQ(d->GetMaxValue().GetHour(), 0);
         }},
        {"OLE field", [&] { return plain.CreateEntryOleFieldDefinition(); }, RUNTIME_CLASS(CEntryOleFieldDefinition),
         [](CObject* o) {
             auto* d = static_cast<CEntryOleFieldDefinition*>(o);
             EXPECT_EQ(d->GetFieldId(), 0u);
             EXPECT_EQ(d->GetFlags(), 1u);
             EXPECT_EQ(d->GetOleType(), 3033);
         }},
        {"column", [&] { return plain.CreateListColumnDefinition(9); }, RUNTIME_CLASS(CListColumnDefinition),
         [](CObject* o) {
             auto* d = static_cast<CListColumnDefinition*>(o);
             EXPECT_EQ(d->GetFlags(), 7u);
             EXPECT_EQ(d->GetWidth() + d->GetOrder() + d->GetAlignment(), 0);
         }},
        {"char column", [&] { return plain.CreateListCharColumnDefinition(9); },
         RUNTIME_CLASS(CListCharColumnDefinition),
         [](CObject* o) { EXPECT_EQ(static_cast<CListColumnDefinition*>(o)->GetAlignment(), 0); }},
        {"date column", [&] { return plain.CreateListDateColumnDefinition(9); },
         RUNTIME_CLASS(CListDateColumnDefinition),
         [](CObject* o) { EXPECT_EQ(static_cast<CListDateColumnDefinition*>(o)->GetFormat(), CString()); }},
        {"float column", [&] { return plain.CreateListFloatColumnDefinition(9); },
         RUNTIME_CLASS(CListFloatColumnDefinition),
         [](CObject* o) {
             auto* d = static_cast<CListFloatColumnDefinition*>(o);
             EXPECT_EQ(d->GetAlignment(), 1);
             EXPECT_EQ(d->GetDecimals(), 2);
             EXPECT_EQ(d->GetDecimalSeparator(), L'.');
         }},
        {"date-time column", [&] { return plain.CreateListDateTimeColumnDefinition(9); },
         RUNTIME_CLASS(CListDateTimeColumnDefinition),
         [](CObject* o) { EXPECT_TRUE(static_cast<CListDateTimeColumnDefinition*>(o)->GetWithoutSeconds()); }},
        {"int column", [&] { return plain.CreateListIntColumnDefinition(9); }, RUNTIME_CLASS(CListIntColumnDefinition),
         [](CObject* o) { EXPECT_EQ(static_cast<CListColumnDefinition*>(o)->GetAlignment(), 1); }},
        {"time column", [&] { return plain.CreateListTimeColumnDefinition(9); },
         RUNTIME_CLASS(CListTimeColumnDefinition),
         [](CObject* o) { EXPECT_TRUE(static_cast<CListTimeColumnDefinition*>(o)->GetWithoutSeconds()); }},
        {"foreign column", [&] { return plain.CreateListForeignColumnDefinition(9); },
         RUNTIME_CLASS(CListForeignColumnDefinition),
         [](CObject* o) {
             auto* d = static_cast<CListForeignColumnDefinition*>(o);
             EXPECT_EQ(d->GetDisplayMode(), 1);
             EXPECT_EQ(d->GetSeparator(), L'\t');
             EXPECT_EQ(d->GetEmptyChoiceText(), CString(L"(none)"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CObject> made(c.create());
        ASSERT_TRUE(made);
        EXPECT_EQ(made->GetRuntimeClass(), c.kind);
        c.check(made.get());
    }
}

TEST_F(DefinitionFactoryTest, LogicalValuesOfTheModulesFactoryReachDefinitionsAndLinks) {
    std::unique_ptr<CEntryLogicalFieldDefinition> choice(Factory().CreateEntryLogicalFieldDefinition(70));
    ASSERT_EQ(choice->GetValues().GetSize(), 2);
    CString text;
    EXPECT_EQ(choice->GetTextForValue(text, L"0"), CString(L"No"));

    CODBCFieldInformation field;
    field.SetColumnId(70);
    field.SetType(2);
    field.SetValue(L"1");
    field.SetPermission(8, TRUE);
    std::unique_ptr<CFieldLink> link(Factory().CreateLogicalFieldLink(&field, nullptr, 1, 0, nullptr, TRUE));
    ASSERT_TRUE(link->IsKindOf(RUNTIME_CLASS(CLogicalFieldLink)));
    EXPECT_EQ(CString(link->GetText()), CString(L"Yes"));
    field.SetColumnId(71);
    std::unique_ptr<CFieldLink> plain(Factory().CreateLogicalFieldLink(&field, nullptr, 1, 0, nullptr, TRUE));
    EXPECT_FALSE(plain->IsKindOf(RUNTIME_CLASS(CLogicalFieldLink)));
    EXPECT_EQ(CString(plain->GetText()), CString(L"1"));
    field.SetPermission(8, FALSE);
    EXPECT_EQ(plain->GetText(), nullptr);  // no read right: the no-access text, none here
}

TEST_F(DefinitionFactoryTest, CreatorThatMakesNothingLeavesNothingHalfMade) {
    CEntryDefinition entry;
    entry.AddCharField(1, 5, L"kept", 0, L"", nullptr, 0, 0);
    entry.AddChildList(1, 2, 0, 1);
    CListDefinition list;
    CEntryDefinition fieldsOnly;
    fieldsOnly.Init(8, L"Fields", 0, 0);
    fieldsOnly.AddField(6, L"plain", nullptr, 0, 0, 0);
    fieldsOnly.AddCharField(1, 5, L"char", 0, L"", nullptr, 0, 0);
    CEntryDefinition childrenOnly;
    childrenOnly.Init(7, L"Children", 0, 0);
    childrenOnly.AddChildListDefinition(new CChildListViewDefinition(1, 2));
    Factory().failing = true;
    EXPECT_FALSE(entry.AddCharField(2, 5, L"lost", 0, L"", nullptr, 0, 0));
    EXPECT_FALSE(entry.AddChildList(3, 4, 0, 1));
    EXPECT_FALSE(list.AddColumn(1, L"lost", 0, 7, 0, 0));
    EXPECT_EQ(entry.FieldDefinitions().GetSize(), 1);
    EXPECT_EQ(list.FieldDefinitions().GetSize(), 0);
    EXPECT_EQ(entry.Clone(), nullptr);

    // A copy whose field or child list cannot be cloned fails and leaves the target as it was.
    CEntryDefinition target;
    target.Init(9, L"Target", 0, 0);
    target.AddField(5, L"own", nullptr, 0, 0, 0);
    for (const CEntryDefinition* source : {&fieldsOnly, &childrenOnly, &entry}) {
        EXPECT_EQ(target.CopyFrom(*source), nullptr);
        EXPECT_EQ(target.GetId(), 9);
        EXPECT_EQ(target.GetCaption(), CString(L"Target"));
        ASSERT_EQ(target.FieldDefinitions().GetSize(), 1);
        EXPECT_NE(target.FindFieldDefinition(5), nullptr);
        EXPECT_FALSE(target.HasChildLists());
    }
    Factory().failing = false;
    EXPECT_EQ(target.CopyFrom(entry), &target);
    EXPECT_EQ(target.FindFieldDefinition(5), nullptr);
    EXPECT_NE(target.FindFieldDefinition(1), nullptr);
}

TEST_F(DefinitionFactoryTest, MissingFieldsAreAnsweredWithNothing) {
    CEntryDefinition entry;
    entry.AddForeignField(3, L"customer", 0, 0, L'-', 0, 12, 0);
    CSuperPersistentObject record;
    EXPECT_EQ(entry.FindFieldDefinition(77), nullptr);
    EXPECT_EQ(entry.FindForeignFieldDefinition(&record, 12), nullptr);  // no link to object 12
    EXPECT_EQ(entry.FindForeignFieldDefinition(&record, 0), nullptr);
    EXPECT_EQ(entry.FindForeignFieldDefinition(nullptr, 12), nullptr);
    ASSERT_NE(record.AddLink(12, 1), 0);
    ASSERT_TRUE(record.AddField(3, 1, 4, FALSE, FALSE, 1, 1, FALSE, FALSE));
    CEntryForeignFieldDefinition* found = entry.FindForeignFieldDefinition(&record, 12);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetFieldId(), 3u);
    CListColumnDefinition column(3);
    EXPECT_EQ(column.CreateFieldLink(nullptr, nullptr), nullptr);
    CListDefinition list;
    EXPECT_EQ(list.FindColumn(3), nullptr);
    EXPECT_FALSE(list.IsColumnSortable(3));
}

}  // namespace
