// The view definitions a persistent object keeps: registration under their own id with the
// required-field rule, copies borrowed from the prototype, the current and default list
// definitions, and copies of the object.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/core/ovapp.h"
#include "framework/data/criteria.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/superpersistent.h"
#include "framework/views/columndefs.h"
#include "framework/views/fieldlink.h"
#include "framework/views/listdef.h"
#include "framework/views/reportdef.h"

namespace {

class DefinitionRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { m_app = std::make_unique<COVApp>(L"DefinitionRegistryTest"); }
    void TearDown() override {
        m_app->ExitInstance();
        m_app.reset();
    }
    // A prototype of definition 40 (owned by the application) with a list and an entry
    // definition.
    CSuperPersistentObject* RegisterRegistryPrototype() {
        auto* prototype = new CSuperPersistentObject;
        prototype->SetDefinitionId(40);
        auto* list = new CListDefinition;
        list->Init(400, L"Rows", 0, 0);
        list->AddColumn(1, L"one", 0, 7, 0, 0);
        EXPECT_TRUE(prototype->AddListDefinition(list));
        EXPECT_TRUE(prototype->SetCurrentListDefinition(400));
        auto* entry = new CEntryDefinition;
        entry->Init(401, L"Form", 0, 0);
        EXPECT_TRUE(prototype->AddEntryDefinition(entry));
        EXPECT_TRUE(m_app->RegisterPrototype(prototype));
        return prototype;
    }
    std::unique_ptr<COVApp> m_app;
};

TEST_F(DefinitionRegistryTest, DefinitionsRegisterUnderTheirOwnIdOnce) {
    CSuperPersistentObject record;
    auto* first = new CListDefinition;
    first->Init(7, L"first", 0, 0);
    CListDefinition second;
    second.Init(7, L"second", 0, 0);
    EXPECT_TRUE(record.AddListDefinition(first));
    EXPECT_FALSE(record.AddListDefinition(&second));
    EXPECT_FALSE(record.AddListDefinition(nullptr));
    EXPECT_EQ(record.GetListDefinition(7), first);
    CReportDefinition report;  // not a list definition
    EXPECT_FALSE(record.AddListDefinition(&report));
    EXPECT_FALSE(record.AddEntryDefinition(&report));
}

TEST_F(DefinitionRegistryTest, EntryFieldsTakeTheRequiredStateOfTheirField) {
    CSuperPersistentObject record;
    ASSERT_TRUE(record.AddField(1, 6, 20, TRUE, FALSE, 0, 0, FALSE, FALSE));
    ASSERT_TRUE(record.AddField(2, 6, 20, FALSE, FALSE, 0, 0, FALSE, FALSE));
    auto* entry = new CEntryDefinition;
    entry->Init(9, L"Form", 0, 0);
    entry->AddField(1, L"required", nullptr, 0, 0x1, 0);
    entry->AddField(2, L"optional", nullptr, 0, 0x101, 0);
    entry->AddField(3, L"no such field", nullptr, 0, 0x1, 0);
    entry->AddField(2, L"not asked", nullptr, 0, 0x100, 0);
    ASSERT_TRUE(record.AddEntryDefinition(entry));
    struct Case {
        INT_PTR index;
        UINT flags;
    } cases[] = {{0, 0x100}, {1, 0x0}, {2, 0x1}, {3, 0x100}};
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<CViewFieldDefinition*>(entry->FieldDefinitions()[c.index])->GetFlags(), c.flags)
            << c.index;
}

TEST_F(DefinitionRegistryTest, MissingDefinitionsAreCopiedFromThePrototypeOnce) {
    CSuperPersistentObject* prototype = RegisterRegistryPrototype();
    CSuperPersistentObject record;
    record.SetDefinitionId(40);
    CObject* list = record.GetListDefinition(400);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list, prototype->GetListDefinition(400));
    EXPECT_EQ(record.GetListDefinition(400), list);
    EXPECT_EQ(static_cast<CListDefinition*>(list)->GetCaption(), CString(L"Rows"));
    EXPECT_NE(record.GetDefinition(401, TRUE), nullptr);
    EXPECT_EQ(record.GetDefinition(402, FALSE), nullptr);
    EXPECT_EQ(record.GetFirstEntryDefinition(), 401);
    EXPECT_EQ(record.GetFirstChildListDefinition(), 0);

    CSuperPersistentObject current;
    current.SetDefinitionId(40);
    auto* currentList = DYNAMIC_DOWNCAST(CListDefinition, current.GetCurrentListDefinition());
    ASSERT_NE(currentList, nullptr);
    EXPECT_EQ(currentList->GetId(), 400);

    // The prototype does not borrow from itself.
    EXPECT_EQ(prototype->GetListDefinition(999), nullptr);
}

TEST_F(DefinitionRegistryTest, DefaultListDefinitionHasAColumnForEveryShortField) {
    CSuperPersistentObject record;
    record.SetDefinitionId(55);
    ASSERT_TRUE(record.AddField(1, 1, 4, FALSE, TRUE, 0, 0, FALSE, FALSE));
    ASSERT_TRUE(record.AddField(2, 7, 0, FALSE, FALSE, 0, 0, FALSE, FALSE));
    ASSERT_TRUE(record.AddField(3, 6, 20, FALSE, FALSE, 0, 0, FALSE, FALSE));
    ASSERT_TRUE(record.AddField(4, 8, 0, FALSE, FALSE, 0, 0, FALSE, FALSE));
    ASSERT_TRUE(record.CreateDefaultListDefinition());
    auto* list = DYNAMIC_DOWNCAST(CListDefinition, record.GetListDefinition(55));
    ASSERT_NE(list, nullptr);
    CUIntArray ids;
    list->GetFieldIds(ids);
    ASSERT_EQ(ids.GetSize(), 2);
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[1], 3u);
    EXPECT_EQ(list->FindColumn(3)->GetFlags(), 7u);
    EXPECT_FALSE(record.CreateDefaultListDefinition());  // the id is taken: nothing kept
}

}  // namespace

namespace {

TEST_F(DefinitionRegistryTest, ColumnLinksAndCriteriaFollowTheColumnFlags) {
    CSuperPersistentObject record;
    record.SetDefinitionId(56);
    for (WORD id : {1, 2, 3}) ASSERT_TRUE(record.AddField(id, 6, 20, FALSE, FALSE, 0, 0, FALSE, FALSE));
    for (WORD id : {1, 2, 3}) record.GetField(id)->SetPermission(8, TRUE);
    auto* list = new CListDefinition;
    list->Init(560, L"Rows", 0, 0);
    list->AddColumn(1, L"searched", 0, 0x3, 0, 0);
    list->AddColumn(2, L"sorted", 0, 0x5, 0, 0);
    list->AddColumn(3, L"both", 0, 0x7, 0, 0);
    list->AddColumn(9, L"no such field", 0, 0x7, 0, 0);
    ASSERT_TRUE(record.AddListDefinition(list));
    ASSERT_TRUE(record.SetCurrentListDefinition(560));

    CObArray links;
    links.Add(new CFieldLink(nullptr, L"stale", 0, 0, nullptr, TRUE));  // deleted by the collection
    ASSERT_TRUE(record.CollectListColumnLinks(links, FALSE, FALSE));
    EXPECT_EQ(links.GetSize(), 3);
    for (INT_PTR i = links.GetSize() - 1; i >= 0; --i) delete links[i];

    struct Case {
        BOOL (CSuperPersistentObject::*collect)(CObArray&);
        std::vector<CString> captions;
    } cases[] = {
        {&CSuperPersistentObject::CollectSearchCriteria, {L"searched", L"both"}},
        {&CSuperPersistentObject::CollectSortCriteria, {L"sorted", L"both"}},
    };
    for (const Case& c : cases) {
        CObArray criteria;
        ASSERT_TRUE((record.*c.collect)(criteria));
        std::vector<CString> captions;
        for (INT_PTR i = 0; i < criteria.GetSize(); ++i) {
            captions.push_back(static_cast<CCriteria*>(criteria[i])->GetText());
            delete criteria[i];
        }
        EXPECT_EQ(captions, c.captions);
    }
    CSuperPersistentObject bare;
    CObArray none;
    EXPECT_FALSE(bare.CollectSortCriteria(none));
}

}  // namespace

namespace {

TEST_F(DefinitionRegistryTest, RestoredCriteriaKeepOnlyWhatWasSavedAndTakeItsSettings) {
    CSuperPersistentObject record;
    record.SetDefinitionId(57);
    for (WORD id : {1, 2}) {
        ASSERT_TRUE(record.AddField(id, 6, 20, FALSE, FALSE, 0, 0, FALSE, FALSE));
        record.GetField(id)->SetPermission(8, TRUE);
    }
    auto* list = new CListDefinition;
    list->Init(570, L"Rows", 0, 0);
    list->AddColumn(1, L"one", 0, 7, 0, 0);
    list->AddColumn(2, L"two", 0, 7, 0, 0);
    ASSERT_TRUE(record.AddListDefinition(list));
    ASSERT_TRUE(record.SetCurrentListDefinition(570));

    // Saved: field 1 descending under its caption; field 2 under another caption.
    CSortCriteria sortOne(record.GetField(1), 6, L"one");
    sortOne.SetAscending(FALSE);
    CSortCriteria sortTwo(record.GetField(2), 6, L"renamed");
    CObArray savedSort;
    savedSort.Add(&sortOne);
    savedSort.Add(&sortTwo);
    CObArray sort;
    ASSERT_TRUE(record.RestoreSortCriteria(savedSort, sort));
    ASSERT_EQ(sort.GetSize(), 1);
    EXPECT_EQ(static_cast<CSortCriteria*>(sort[0])->GetText(), CString(L"one"));
    EXPECT_FALSE(static_cast<CSortCriteria*>(sort[0])->IsAscending());
    delete sort[0];

    CSearchCriteria searchTwo(record.GetField(2), 6, FALSE, L"whatever caption");
    searchTwo.SetOperatorText(L"LIKE");
    searchTwo.SetValue(L"Ber%");
    CObArray savedSearch;
    savedSearch.Add(&searchTwo);
    CObArray search;
    ASSERT_TRUE(record.RestoreSearchCriteria(savedSearch, search));
    ASSERT_EQ(search.GetSize(), 1);
    auto* kept = static_cast<CSearchCriteria*>(search[0]);
    EXPECT_EQ(kept->GetField(), record.GetField(2));
    EXPECT_EQ(kept->GetValue(), CString(L"Ber%"));
    EXPECT_EQ(kept->GetOperatorText(), CString(L"LIKE"));
    delete search[0];
}

}  // namespace
