// The change lists of the Itemhold object (GetChanges, BlockChangesLog) and the deletes of
// Outlook items that every load ends with: the option, the check list and its answer, the
// lines that stay in step with the listed items, and what a delete leaves in the lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/textconv.h"
#include "dbchanges_fixture.h"
#include "support/itemhold_sink.h"
#include "itemhold/itemholdobj.h"
#include "support/outlook_app_fixture.h"

namespace {

using itemhold::CDispatchArray;
using itemhold::CItemhold;
using oltest::Obj;
using orvtest::TextsOf;
namespace ol = orv::outlook;

using orvtest::kWarning;
using orvtest::kError;
using orvtest::kInfo;

class DeleteOutlookItemsTest : public orvtest::OutlookAppTest {
protected:
    void SetUp() override {
        OutlookAppTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(CComObject<CItemhold>::CreateInstance(&m_object), S_OK);
        m_object->AddRef();
        m_cookie = orvtest::AdviseSink(m_object->GetUnknown(), m_sink);
        ASSERT_NE(m_cookie, 0u);
        m_folder = Folder(ol::olFolderTasks);
        m_object->m_nItemType = ol::olTaskItem;
        for (const wchar_t* subject : {L"first", L"second", L"third"}) {
            Obj item = SavedItem(m_folder, ol::olTaskItem, subject);
            m_ids.push_back(item.text(L"EntryID"));
        }
        m_storeId = _variant_t(m_folder.text(L"StoreID").c_str());
    }
    void TearDown() override {
        if (m_object) {
            AtlUnadvise(m_object->GetUnknown(), DIID__IItemholdEvents, m_cookie);
            m_object->Release();
        }
        m_folder = Obj();
        OutlookAppTest::TearDown();
    }

    // Runs the delete over the entry ids; the cancelled out-value.
    int Delete(const std::vector<std::wstring>& ids) {
        CDispatchArray list(ns.get(), m_storeId);
        for (const auto& id : ids) list.Add(id.c_str());
        int cancelled = -1;
        m_object->DeleteOutlookItems(list, &cancelled);
        return cancelled;
    }
    LONG Count() { return m_folder.obj(L"Items").get(L"Count").value.lVal; }
    std::vector<std::wstring> Subjects() {
        std::vector<std::wstring> subjects;
        Obj items = m_folder.obj(L"Items");
        for (LONG i = 1; i <= Count(); ++i) subjects.push_back(items.obj(L"Item", {i}).text(L"Subject"));
        std::sort(subjects.begin(), subjects.end());
        return subjects;
    }
    struct Lists {
        std::vector<std::wstring> changed, deleted, added;
    };
    Lists Changes() {
        VARIANT changed, deleted, added;
        VariantInit(&changed);
        VariantInit(&deleted);
        VariantInit(&added);
        EXPECT_EQ(m_object->GetChanges(&changed, &deleted, &added), S_OK);
        Lists lists{TextsOf(changed), TextsOf(deleted), TextsOf(added)};
        VariantClear(&changed);
        VariantClear(&deleted);
        VariantClear(&added);
        return lists;
    }

    CComObject<CItemhold>* m_object = nullptr;
    orvtest::RecordingSink m_sink;
    DWORD m_cookie = 0;
    Obj m_folder;
    std::vector<std::wstring> m_ids;
    _variant_t m_storeId;
};

TEST_F(DeleteOutlookItemsTest, WithoutTheOptionNothingHappens) {
    ASSERT_EQ(orvtest::ApplySettings(*m_object, {itemhold::kOptBlockDeleteConfirm}), S_OK);
    EXPECT_EQ(Delete(m_ids), 0);
    EXPECT_EQ(Count(), 3);
    EXPECT_TRUE(m_sink.calls.empty());
}

TEST_F(DeleteOutlookItemsTest, BlockedConfirmationDeletesEveryListedItemAndLogsIt) {
    ASSERT_EQ(orvtest::ApplySettings(*m_object, {itemhold::kOptDelOutlookItem, itemhold::kOptBlockDeleteConfirm}), S_OK);
    EXPECT_EQ(Delete({m_ids[0], m_ids[2]}), 0);
    EXPECT_EQ(Subjects(), std::vector<std::wstring>{L"second"});
    EXPECT_TRUE(m_sink.questions.empty());
    const auto statuses = m_sink.Statuses();
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses[0], L"Preparing delete of 2 item(s)...");
    EXPECT_EQ(statuses[1], L"Deleted: first");
    EXPECT_EQ(statuses[2], L"Deleted: third");
    EXPECT_EQ(m_sink.Messages(kInfo), std::vector<std::wstring>{L"Outlook items deleted:2"});
    const Lists lists = Changes();
    EXPECT_EQ(lists.deleted, (std::vector<std::wstring>{m_ids[0], m_ids[2]}));
    EXPECT_TRUE(lists.changed.empty());
    EXPECT_TRUE(lists.added.empty());
}

TEST_F(DeleteOutlookItemsTest, OnlyTheTickedPositionsThatNameAListedItemGo) {
    ASSERT_EQ(orvtest::ApplySettings(*m_object, {itemhold::kOptDelOutlookItem}), S_OK);
    // Position 2, one negative and one past the end (passed over), and an empty text (read as 0).
    m_sink.checkPositions = {L"2", L"-1", L"7", L""};
    EXPECT_EQ(Delete(m_ids), 0);
    ASSERT_EQ(m_sink.questions.size(), 1u);
    EXPECT_EQ(m_sink.questions[0], (std::vector<std::wstring>{L"first", L"second", L"third"}));
    EXPECT_EQ(m_sink.titles[0], L"Delete Outlook Items");
    EXPECT_EQ(Subjects(), std::vector<std::wstring>{L"second"});
    EXPECT_EQ(Changes().deleted, (std::vector<std::wstring>{m_ids[2], m_ids[0]}));
    // The progress walks every chosen position, also those passed over.
    LONG last = -1;
    for (const auto& call : m_sink.calls)
        if (call.id == DISPID_EVENT_SETPROGRESSPOSITION) last = call.args[0].number;
    EXPECT_EQ(last, 4);
}

TEST_F(DeleteOutlookItemsTest, AnItemThatCannotBeOpenedKeepsItsLineSoThatPositionsStayInStep) {
    ASSERT_EQ(orvtest::ApplySettings(*m_object, {itemhold::kOptDelOutlookItem}), S_OK);
    m_sink.checkPositions = {L"2"};
    const std::wstring missing = L"00000000DEADBEEF";
    EXPECT_EQ(Delete({m_ids[0], missing, m_ids[1]}), 0);
    ASSERT_EQ(m_sink.questions.size(), 1u);
    ASSERT_EQ(m_sink.questions[0].size(), 3u);
    EXPECT_EQ(m_sink.questions[0][0], L"first");
    EXPECT_NE(m_sink.questions[0][1].find(missing), std::wstring::npos);
    EXPECT_EQ(m_sink.questions[0][2], L"second");
    EXPECT_EQ(Subjects(), (std::vector<std::wstring>{L"first", L"third"}));
}

TEST_F(DeleteOutlookItemsTest, NoOrNothingTickedDeletesNothingAndWarns) {
    ASSERT_EQ(orvtest::ApplySettings(*m_object, {itemhold::kOptDelOutlookItem}), S_OK);
    struct Case {
        bool yes;
        std::vector<std::wstring> positions;
    };
    for (const Case& c : {Case{true, {}}, Case{false, {L"0", L"1"}}}) {
        m_sink.calls.clear();
        m_sink.checkYes = c.yes;
        m_sink.checkPositions = c.positions;
        EXPECT_EQ(Delete(m_ids), 0);
        EXPECT_EQ(Count(), 3);
        EXPECT_EQ(m_sink.Messages(kWarning), std::vector<std::wstring>{L"No Outlook Items deleted"});
        EXPECT_TRUE(m_sink.Messages(kInfo).empty());
    }
    EXPECT_TRUE(Changes().deleted.empty());
}

TEST_F(DeleteOutlookItemsTest, ACancelledQuestionOrStatusStopsBeforeAnyDelete) {
    ASSERT_EQ(orvtest::ApplySettings(*m_object, {itemhold::kOptDelOutlookItem}), S_OK);
    m_sink.checkPositions = {L"0"};
    // The status line is the first event, the question the second.
    for (int cancelAt : {0, 1}) {
        SCOPED_TRACE(cancelAt);
        ASSERT_EQ(orvtest::ApplySettings(*m_object, {itemhold::kOptDelOutlookItem}), S_OK);
        m_object->StartRun(0);
        m_sink.calls.clear();
        if (cancelAt == 0)
            m_sink.Answer({E_ABORT});
        else
            m_sink.Answer({S_OK, E_ABORT});
        EXPECT_EQ(Delete(m_ids), 1);
        EXPECT_EQ(Count(), 3);
    }
}

TEST_F(DeleteOutlookItemsTest, AFailedQuestionIsAnErrorAndDeletesNothing) {
    ASSERT_EQ(orvtest::ApplySettings(*m_object, {itemhold::kOptDelOutlookItem}), S_OK);
    m_sink.checkPositions = {L"0", L"1", L"2"};
    m_sink.Answer({S_OK, E_FAIL});
    EXPECT_EQ(Delete(m_ids), 0);
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(m_sink.Messages(kError).size(), 1u);
}

TEST_F(DeleteOutlookItemsTest, BlockedChangeLogKeepsTheListsEmptyAndGetChangesRepeats) {
    ASSERT_EQ(orvtest::ApplySettings(*m_object, {itemhold::kOptDelOutlookItem, itemhold::kOptBlockDeleteConfirm}), S_OK);
    EXPECT_EQ(Delete({m_ids[0]}), 0);
    EXPECT_EQ(Changes().deleted, std::vector<std::wstring>{m_ids[0]});
    EXPECT_EQ(Changes().deleted, std::vector<std::wstring>{m_ids[0]});  // not emptied by reading
    EXPECT_EQ(m_object->BlockChangesLog(), S_OK);
    EXPECT_EQ(Delete({m_ids[1]}), 0);
    const Lists lists = Changes();
    // Three arrays, each empty.
    EXPECT_TRUE(lists.changed.empty());
    EXPECT_TRUE(lists.deleted.empty());
    EXPECT_TRUE(lists.added.empty());
    EXPECT_EQ(Subjects(), std::vector<std::wstring>{L"third"});
}

TEST_F(DeleteOutlookItemsTest, GetChangesWithoutAnOutValueIsAnInvalidArgument) {
    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    EXPECT_EQ(m_object->GetChanges(&a, &b, nullptr), E_INVALIDARG);
    EXPECT_EQ(m_object->GetChanges(nullptr, &a, &b), E_INVALIDARG);
    EXPECT_EQ(m_sink.Messages(kError).size(), 2u);
    VariantClear(&a);
    VariantClear(&b);
}

}  // namespace
