// List definitions and their columns: defaults and flags, column selections and order, the
// links columns make, the default dialog templates, copies.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/core/ovapp.h"
#include "framework/data/fieldinfo.h"
#include "framework/views/columndefs.h"
#include "framework/views/fieldlink.h"
#include "framework/views/listdef.h"

namespace {

class ListDefinitionTest : public ::testing::Test {
protected:
    void SetUp() override { m_app = std::make_unique<COVApp>(L"ListDefinitionTest"); }
    void TearDown() override {
        m_app->ExitInstance();
        m_app.reset();
    }
    std::unique_ptr<COVApp> m_app;
};

// A readable field of that id and type holding `value`.
std::unique_ptr<CODBCFieldInformation> ListField(UINT id, UINT type, LPCTSTR value = L"") {
    auto field = std::make_unique<CODBCFieldInformation>();
    field->SetColumnId(id);
    field->SetType(type);
    field->SetValue(value);
    field->SetPermission(8, TRUE);
    return field;
}

std::vector<UINT> ListIds(const CUIntArray& ids) {
    std::vector<UINT> out;
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) out.push_back(ids[i]);
    return out;
}

struct CollectingOwner : CFieldLinkOwner {
    void AddFieldLink(CFieldLink* link) override { links.push_back(link); }
    std::vector<CFieldLink*> links;
};

TEST_F(ListDefinitionTest, NewDefinitionAllowsTheFourOperationsAndLoadsOnOpen) {
    CListDefinition definition;
    EXPECT_EQ(definition.GetOperationsMask(), 15);
    EXPECT_EQ(definition.GetListFlags(), 5);
    EXPECT_EQ(definition.GetMaxRows(), 4000);
    EXPECT_TRUE(definition.IsOperationAllowed(0x8));
    EXPECT_FALSE(definition.IsOperationAllowed(0x10));
    EXPECT_FALSE(definition.IsOperationAllowed(0x20));
    EXPECT_EQ(definition.GetLoadOnOpen(), 1);
    EXPECT_TRUE(definition.HasListFlag(0x1));
    EXPECT_FALSE(definition.HasListFlag(0x2));
    definition.SetRefreshOnChange(FALSE);
    definition.SetOutdatedOnChange(TRUE);
    definition.SetLoadOnOpen(FALSE);
    EXPECT_EQ(definition.GetListFlags(), 2);
    EXPECT_EQ(definition.GetLoadOnOpen(), 0);
    EXPECT_TRUE(definition.SetSearchEntryDefinitionId(12));
    EXPECT_EQ(definition.GetSearchEntryDefinitionId(), 12);
}

TEST_F(ListDefinitionTest, ColumnsGetTheirKindsDefaults) {
    CListDefinition definition;
    ASSERT_TRUE(definition.AddColumn(1, L"generic", 0, 7, 0, 0));
    ASSERT_TRUE(definition.AddCharColumn(2, L"char", 0, 7, 0, 0));
    ASSERT_TRUE(definition.AddIntColumn(3, L"int", 0, 7, 1, 0));
    ASSERT_TRUE(definition.AddFloatColumn(4, L"float", 0, 7, 3, 1, 1, 0));
    ASSERT_TRUE(definition.AddTimeColumn(5, L"time", 0, 7, L"HH:MM", 0, 0));
    ASSERT_TRUE(definition.AddTimeColumnWithoutSeconds(6, L"time", 0, 7, L"", 0, 0));
    ASSERT_TRUE(definition.AddDateTimeColumnWithoutSeconds(7, 720u, 0, 7, L"", 0, 60));
    CListForeignColumnDefinition* foreign = definition.AddForeignColumn(8, 0u, 0, 3, 1, L'|', 0, 44, 0, 0);
    ASSERT_NE(foreign, nullptr);

    EXPECT_EQ(static_cast<CListTimeColumnDefinition*>(definition.FindColumn(5))->GetWithoutSeconds(), FALSE);
    EXPECT_EQ(static_cast<CListTimeColumnDefinition*>(definition.FindColumn(6))->GetWithoutSeconds(), TRUE);
    auto* stamp = static_cast<CListDateTimeColumnDefinition*>(definition.FindColumn(7));
    EXPECT_TRUE(stamp->GetWithoutSeconds());
    EXPECT_EQ(stamp->GetCaption(), CString(L"Line caption"));
    EXPECT_EQ(stamp->GetWidth(), 60);
    auto* rate = static_cast<CListFloatColumnDefinition*>(definition.FindColumn(4));
    EXPECT_EQ(rate->GetDecimals(), 3);
    EXPECT_EQ(rate->GetSeparatorMode(), 1);
    EXPECT_EQ(rate->GetDecimalSeparator(), L'.');
    EXPECT_EQ(foreign->GetSeparator(), L'|');
    EXPECT_EQ(foreign->GetEmptyChoiceText(), CString(L"(none)"));
    EXPECT_EQ(foreign->GetReferencedDefinitionId(), 44);

    // As the factory makes them: alignment 1 only for integer and float columns.
    struct Case {
        std::unique_ptr<CListColumnDefinition> column;
        int alignment;
    };
    Case cases[] = {
        {std::make_unique<CListColumnDefinition>(1), 0},        {std::make_unique<CListCharColumnDefinition>(1), 0},
        {std::make_unique<CListIntColumnDefinition>(1), 1},     {std::make_unique<CListFloatColumnDefinition>(1), 1},
        {std::make_unique<CListDateColumnDefinition>(1), 0},    {std::make_unique<CListTimeColumnDefinition>(1), 0},
        {std::make_unique<CListDateTimeColumnDefinition>(1), 0}, {std::make_unique<CListForeignColumnDefinition>(1), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.column->GetAlignment(), c.alignment) << c.column->GetRuntimeClass()->m_lpszClassName;
        EXPECT_EQ(c.column->GetFlags(), 7u);
    }
    EXPECT_TRUE(CListTimeColumnDefinition(1).GetWithoutSeconds());

    CUIntArray ids;
    definition.GetSearchableColumnIds(ids);
    EXPECT_EQ(ListIds(ids), (std::vector<UINT>{1, 2, 3, 4, 5, 6, 7, 8}));
    definition.GetSortableColumnIds(ids);
    EXPECT_EQ(ListIds(ids), (std::vector<UINT>{1, 2, 3, 4, 5, 6, 7}));
    definition.GetForeignFieldIds(ids);
    EXPECT_EQ(ListIds(ids), (std::vector<UINT>{8}));
    EXPECT_TRUE(definition.IsColumnSearchable(8));
    EXPECT_FALSE(definition.IsColumnSortable(8));
    EXPECT_FALSE(definition.IsColumnSearchable(99));
    EXPECT_EQ(definition.FindColumn(99), nullptr);
}

TEST_F(ListDefinitionTest, FindColumnTakesTheLastAndTheOrderMapTheFirst) {
    CListDefinition definition;
    definition.AddColumn(5, L"first", 3, 7, 0, 0);
    definition.AddColumn(5, L"second", 9, 7, 0, 0);
    EXPECT_EQ(definition.FindColumn(5)->GetCaption(), CString(L"second"));
    CMapWordToWord orders;
    definition.GetColumnOrderMap(orders);
    WORD order = 0;
    ASSERT_TRUE(orders.Lookup(5, order));
    EXPECT_EQ(order, 3);
}

TEST_F(ListDefinitionTest, SortFieldLinksKeepsEqualOrdersInTheirGivenOrder) {
    CListDefinition definition;
    definition.AddColumn(1, L"a", 2, 7, 0, 0);
    definition.AddColumn(2, L"b", 1, 7, 0, 0);
    definition.AddColumn(3, L"c", 1, 7, 0, 0);
    auto f1 = ListField(1, 6), f2 = ListField(2, 6), f3 = ListField(3, 6), f4 = ListField(4, 6);
    std::vector<std::unique_ptr<CFieldLink>> made;
    for (CFieldInformation* field : {f1.get(), f2.get(), f3.get(), f4.get()})
        made.push_back(std::make_unique<CFieldLink>(field, L"", 0, 0, nullptr, TRUE));
    made.push_back(std::make_unique<CFieldLink>(nullptr, L"none", 0, 0, nullptr, TRUE));
    CObArray links;
    for (auto& link : made) links.Add(link.get());
    definition.SortFieldLinks(links);
    // Column orders 2, 1, 1; field 4 has no column (order 0); the fieldless link counts as 0.
    ASSERT_EQ(links.GetSize(), 5);
    EXPECT_EQ(links[0], made[3].get());
    EXPECT_EQ(links[1], made[4].get());
    EXPECT_EQ(links[2], made[1].get());
    EXPECT_EQ(links[3], made[2].get());
    EXPECT_EQ(links[4], made[0].get());
}

TEST_F(ListDefinitionTest, GenericColumnLinksFollowTheFieldType) {
    CListColumnDefinition column(1);
    column.SetAlignment(1);
    column.SetWidth(80);
    column.SetCaption(L"Col");
    struct Case {
        UINT type;
        CRuntimeClass* linkClass;
        int alignment;
        int width;
        int withoutSeconds;  // -1: not a timed link
    } cases[] = {
        {1, RUNTIME_CLASS(CFieldLink), 1, 0, -1},          {3, RUNTIME_CLASS(CFloatFieldLink), 1, 0, -1},
        {9, RUNTIME_CLASS(CDateFieldLink), 0, 0, -1},      {10, RUNTIME_CLASS(CTimeFieldLink), 0, 0, 0},
        {11, RUNTIME_CLASS(CTimeFieldLink), 0, 0, 1},      {12, RUNTIME_CLASS(CDateTimeFieldLink), 0, 0, 0},
        {13, RUNTIME_CLASS(CDateTimeFieldLink), 0, 0, 1},  {6, RUNTIME_CLASS(CFieldLink), 1, 80, -1},
    };
    for (const Case& c : cases) {
        auto field = ListField(1, c.type);
        CollectingOwner owner;
        std::unique_ptr<CFieldLink> link(column.CreateFieldLink(field.get(), &owner));
        ASSERT_TRUE(link) << c.type;
        EXPECT_EQ(link->GetRuntimeClass(), c.linkClass) << c.type;
        EXPECT_EQ(link->GetAlignment(), c.alignment) << c.type;
        EXPECT_EQ(link->GetWidth(), c.width) << c.type;
        EXPECT_EQ(link->GetCaption(), CString(L"Col"));
        ASSERT_EQ(owner.links.size(), 1u);
        EXPECT_EQ(owner.links[0], link.get());
        if (auto* time = DYNAMIC_DOWNCAST(CTimeFieldLink, link.get())) {
            EXPECT_EQ(time->GetWithoutSeconds(), c.withoutSeconds);
        }
        if (auto* stamp = DYNAMIC_DOWNCAST(CDateTimeFieldLink, link.get())) {
            EXPECT_EQ(stamp->GetWithoutSeconds(), c.withoutSeconds);
        }
    }
    EXPECT_EQ(column.CreateFieldLink(nullptr, nullptr), nullptr);

    // The visible flag follows flag 0x1; a float column's own number format reaches its link.
    CListFloatColumnDefinition rate(2);
    rate.SetFlags(6);
    rate.SetDecimals(2);
    rate.SetSeparatorMode(1);
    auto number = ListField(2, 3, L"3.14159");
    std::unique_ptr<CFieldLink> shown(rate.CreateFieldLink(number.get(), nullptr));
    EXPECT_FALSE(shown->IsVisible());
    EXPECT_EQ(CString(shown->GetText()), CString(L"3,14"));
    CStringArray texts;
    shown->AddTextTo(texts);
    EXPECT_EQ(texts.GetSize(), 0);

    CListForeignColumnDefinition foreign(3);
    foreign.SetReferencedDefinitionId(12);
    auto key = ListField(3, 1);
    std::unique_ptr<CFieldLink> foreignLink(foreign.CreateForeignFieldLink(key.get()));
    auto* asForeign = DYNAMIC_DOWNCAST(CForeignFieldLink, foreignLink.get());
    ASSERT_NE(asForeign, nullptr);
    EXPECT_EQ(asForeign->GetReferencedDefinitionId(), 12);
    EXPECT_EQ(asForeign->GetSeparator(), L'\t');
}

TEST_F(ListDefinitionTest, DefaultDialogTemplateIsChosenOnceByTheDialogFlag) {
    struct Case {
        int dialogFlag;
        BOOL second;
        int expected;
    } cases[] = {{0, FALSE, 3025}, {0, TRUE, 3025}, {1, FALSE, 3026}, {1, TRUE, 3027}};
    for (const Case& c : cases) {
        CListDefinition definition;
        definition.Init(4711, L"x", 0, c.dialogFlag);
        EXPECT_EQ(definition.GetDialogTemplateId(c.second), c.expected);
        definition.SetDialogFlag(1 - c.dialogFlag);
        EXPECT_EQ(definition.GetDialogTemplateId(!c.second), c.expected);
    }
    CListDefinition own;
    own.SetDialogTemplateId(900);
    EXPECT_EQ(own.GetDialogTemplateId(FALSE), 900);
}

TEST_F(ListDefinitionTest, CopyAndCloneGiveEqualDefinitions) {
    CListDefinition source;
    source.Init(30, L"Rows{>All rows<}", 0, 1);
    source.AddColumn(1, L"one", 2, 7, 1, 10);
    source.AddFloatColumn(2, L"two", 1, 3, 4, 2, 1, 20);
    source.AddForeignColumn(3, L"three", 0, 1, 1, L';', 0, 55, 0, 0);
    source.SetOperationsMask(0x3f);
    source.SetListFlags(2);
    source.SetMaxRows(10);
    source.SetSortedColumnsFirst(TRUE);
    source.SetAddEntryId(1), source.SetUpdateEntryId(2), source.SetShowEntryId(3);
    source.SetDefaultEntryId(4), source.SetGridEntryId(5), source.SetSearchEntryDefinitionId(6);
    source.SetDialogTemplateId(3026);
    source.m_filterText = L"a = 'x'";
    source.m_orderText = L"b DESC";
    source.m_firstRecord.SetAt(1, L"one");
    source.m_secondRecord.SetAt(2, L"two");

    CListDefinition target;
    target.AddColumn(9, L"old", 0, 7, 0, 0);
    target.m_firstRecord.SetAt(7, L"gone");
    ASSERT_EQ(target.CopyFrom(source), &target);
    std::unique_ptr<CViewDefinition> cloned(source.Clone());
    auto* clone = DYNAMIC_DOWNCAST(CListDefinition, cloned.get());
    ASSERT_NE(clone, nullptr);
    for (CListDefinition* copy : {&target, clone}) {
        EXPECT_EQ(copy->GetId(), 30);
        EXPECT_EQ(copy->GetCaption(), CString(L"Rows"));
        EXPECT_EQ(copy->GetTitle(), CString(L"All rows"));
        EXPECT_EQ(copy->GetOperationsMask(), 0x3f);
        EXPECT_EQ(copy->GetListFlags(), 2);
        EXPECT_EQ(copy->GetMaxRows(), 10);
        EXPECT_TRUE(copy->GetSortedColumnsFirst());
        EXPECT_EQ(copy->GetAddEntryId() * 10000 + copy->GetUpdateEntryId() * 1000 + copy->GetShowEntryId() * 100 +
                      copy->GetDefaultEntryId() * 10 + copy->GetGridEntryId(),
                  12345);
        EXPECT_EQ(copy->GetSearchEntryDefinitionId(), 6);
        EXPECT_EQ(copy->GetDialogTemplateId(FALSE), 3026);
        EXPECT_EQ(copy->m_filterText, source.m_filterText);
        EXPECT_EQ(copy->m_orderText, source.m_orderText);
        EXPECT_TRUE(copy->m_firstRecord.IsEqual(source.m_firstRecord));
        EXPECT_TRUE(copy->m_secondRecord.IsEqual(source.m_secondRecord));
        CUIntArray ids;
        copy->GetFieldIds(ids);
        EXPECT_EQ(ListIds(ids), (std::vector<UINT>{1, 2, 3}));
        for (UINT id = 1; id <= 3; ++id) {
            CListColumnDefinition* a = source.FindColumn(id);
            CListColumnDefinition* b = copy->FindColumn(id);
            EXPECT_NE(a, b);
            EXPECT_EQ(a->GetRuntimeClass(), b->GetRuntimeClass());
            EXPECT_EQ(a->GetCaption(), b->GetCaption());
            EXPECT_EQ(a->GetFlags(), b->GetFlags());
            EXPECT_EQ(a->GetOrder(), b->GetOrder());
            EXPECT_EQ(a->GetAlignment(), b->GetAlignment());
            EXPECT_EQ(a->GetWidth(), b->GetWidth());
        }
        auto* rate = static_cast<CListFloatColumnDefinition*>(copy->FindColumn(2));
        EXPECT_EQ(rate->GetDecimals(), 4);
        EXPECT_EQ(rate->GetSeparatorMode(), 2);
        auto* foreign = static_cast<CListForeignColumnDefinition*>(copy->FindColumn(3));
        EXPECT_EQ(foreign->GetSeparator(), L';');
        EXPECT_EQ(foreign->GetReferencedDefinitionId(), 55);
        EXPECT_EQ(foreign->GetEmptyChoiceText(), CString(L"(none)"));
    }
}

}  // namespace
