// The conflict rules of modification times on every driver: the item's LastModificationTime
// link against the row's "modified" column decides whether a transfer goes ahead, is dropped,
// or is replaced by the transfer the other way (the database winning a store loads the row
// into the item).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "itemhold/fieldlink.h"
#include "run_fixture.h"

namespace {

using itemhold::CDB_FieldLink;
using itemhold::COutlookItemWrapper;
using oltest::Obj;

constexpr int kLoad = 0;
constexpr int kStore = 1;

enum class RowTime { Equal, Older, Newer, Empty };

// The folder "Linked" linked to the table tasks (id key, title, modified).
class ItemholdConflicts : public orvtest::RunTest {
protected:
    void LinkFolder() override {
        ASSERT_NO_FATAL_FAILURE(
            LinkTasks(CString(L"id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50), modified ") + TimestampType()));
    }
    // Connects with the modification column linked under the conflict settings, makes the
    // item "first" linked to row 1 and holds it in m_item.
    void Prepare(LPCTSTR conflictResolution) {
        LinkModificationTime(conflictResolution);
        ASSERT_EQ(ConnectObject(), S_OK);
        m_task = NewItem(L"first");
        ASSERT_NO_FATAL_FAILURE(LinkItem(m_task, L"id", L"1"));
        HoldTask();
        m_modified = m_object->GetFieldLinks().FindByOutlookField(L"LastModificationTime");
        ASSERT_NE(m_modified, nullptr);
        CString error;
        ASSERT_TRUE(m_modified->TryGetItemValue(m_outlookTime, m_item.get(), &error)) << orv::WideToUtf8(error.GetString());
        ASSERT_FALSE(m_outlookTime.IsEmpty());
    }
    // The row's modification text for the kind, in the column's own text form.
    CString TimeText(RowTime kind) {
        const double outlook = m_modified->DBValueToDate(m_outlookTime);
        switch (kind) {
        case RowTime::Equal: return m_outlookTime;
        case RowTime::Older: return m_modified->DateToDBValue(outlook - 1.0, 93);
        case RowTime::Newer: return m_modified->DateToDBValue(outlook + 1.0, 93);
        case RowTime::Empty: return CString();
        }
        return CString();
    }
    BOOL Resolve(int direction, RowTime kind, int& cancelled, int& equalTimes, const wchar_t* column = L"modified") {
        CStringArray names, values;
        names.Add(L"id");
        values.Add(L"1");
        names.Add(L"title");
        values.Add(L"from the row");
        names.Add(column);
        values.Add(TimeText(kind));
        cancelled = equalTimes = -1;
        return m_object->ResolveConflict(*m_item, names, values, direction, &cancelled, &equalTimes);
    }

    void TearDown() override {
        m_item.reset();
        m_task = Obj();
        RunTest::TearDown();
    }
    // m_task in a wrapper of the object's session.
    void HoldTask() {
        m_item = std::make_unique<COutlookItemWrapper>(m_object);
        m_task.get()->AddRef();
        m_item->AttachDispatch(m_task.get());
    }

    Obj m_task;
    std::unique_ptr<COutlookItemWrapper> m_item;
    CDB_FieldLink* m_modified = nullptr;
    CString m_outlookTime;
};

// Every rule in both directions against equal, older, newer and missing row times: the answer,
// the equal-times mark and the one message raised.
TEST_P(ItemholdConflicts, EachRuleDecidesByTheTimesAndTheDirection) {
    struct Case {
        const char* name;
        const wchar_t* settings;
        int direction;
        RowTime time;
        BOOL go;
        int equalTimes;
        const wchar_t* warning;  // the warning raised, empty for none
        const wchar_t* status;   // the status line raised, empty for none
    };
    const std::vector<Case> cases = {
        {"equal times go ahead", L"1,0,0", kLoad, RowTime::Equal, TRUE, 0, L"", L""},
        {"equal times ignored", L"1,2,1", kStore, RowTime::Equal, FALSE, 1, L"",
         L"Item: first Outlook modification time equals DB time: Ignoring item"},
        {"rule 0 ignores the item", L"1,0,0", kLoad, RowTime::Older, FALSE, 0,
         L"ModificationTime Conflict Item first: Ignoring item", L""},
        {"rule 0 in a store", L"1,0,0", kStore, RowTime::Newer, FALSE, 0,
         L"ModificationTime Conflict Item first: Ignoring item", L""},
        {"Outlook wins a store", L"1,1,0", kStore, RowTime::Newer, TRUE, 0, L"", L""},
        {"database wins a load", L"1,2,0", kLoad, RowTime::Older, TRUE, 0, L"", L""},
        {"Outlook wins a load", L"1,1,0", kLoad, RowTime::Newer, FALSE, 0,
         L"ModificationTime Conflict Item first: Outlook overrules Database changes.", L""},
        {"newer item wins a load", L"1,3,0", kLoad, RowTime::Older, FALSE, 0,
         L"ModificationTime Conflict Item first: Outlook overrules Database changes.", L""},
        {"newer item wins a store", L"1,3,0", kStore, RowTime::Older, TRUE, 0, L"", L""},
        {"a row without a time is older", L"1,3,0", kStore, RowTime::Empty, TRUE, 0, L"", L""},
        {"newer row wins a load", L"1,3,0", kLoad, RowTime::Newer, TRUE, 0, L"", L""},
        {"an unknown rule lets it go", L"1,5,1", kLoad, RowTime::Newer, TRUE, 0, L"", L""},
        {"conflict handling off", L"0,0,1", kLoad, RowTime::Equal, TRUE, 0, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Prepare(c.settings));
        m_sink.calls.clear();
        int cancelled = 0, equalTimes = 0;
        EXPECT_EQ(Resolve(c.direction, c.time, cancelled, equalTimes), c.go);
        EXPECT_EQ(cancelled, 0);
        EXPECT_EQ(equalTimes, c.equalTimes);
        const auto warnings = Messages(kWarning);
        // Outlook winning a load stores the item instead: the store's own messages follow (this
        // item carries no key, so it is stored as a new row).
        const bool storedInstead = c.direction == kLoad && !c.go && std::wstring(c.warning).find(L"Outlook") != std::wstring::npos;
        if (*c.warning) {
            std::wstring all;
            for (const auto& w : warnings) all += w + L"\n";
            if (storedInstead) ASSERT_GE(warnings.size(), 1u) << orv::WideToUtf8(all);
            else ASSERT_EQ(warnings.size(), 1u) << orv::WideToUtf8(all);
            EXPECT_EQ(warnings[0], c.warning);
        } else {
            EXPECT_TRUE(warnings.empty());
        }
        const auto statuses = Statuses();
        if (*c.status) {
            ASSERT_EQ(statuses.size(), 1u);
            EXPECT_EQ(statuses[0], c.status);
        } else if (!storedInstead) {
            EXPECT_TRUE(statuses.empty());
        }
        EXPECT_EQ(m_object->GetFieldLinks().m_warnings.GetSize(), 0);
        EXPECT_EQ(m_object->Disconnect(), S_OK);
        m_item.reset();
    }
}

// The database winning a store loads the row into the item instead; the store is not made.
TEST_P(ItemholdConflicts, TheDatabaseWinningAStoreLoadsTheRowIntoTheItem) {
    Exec(L"INSERT INTO tasks (id, title) VALUES (1, 'from the row')");
    ASSERT_NO_FATAL_FAILURE(Prepare(L"1,2,0"));
    int cancelled = 0, equalTimes = 0;
    EXPECT_FALSE(Resolve(kStore, RowTime::Newer, cancelled, equalTimes));
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(Reopen(m_task).text(L"Subject"), L"from the row");
    const auto warnings = Messages(kWarning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], L"ModificationTime Conflict Item first: Database overrules Outlook changes.");
    const auto statuses = Statuses();
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), L"Updated: from the row");
}

// A cancelled conflict warning is reported back and nothing is transferred the other way.
TEST_P(ItemholdConflicts, ACancelledWarningIsReportedAndNothingIsTransferred) {
    Exec(L"INSERT INTO tasks (id, title) VALUES (1, 'from the row')");
    for (const wchar_t* settings : {L"1,0,0", L"1,2,0"}) {
        SCOPED_TRACE(orv::WideToUtf8(settings));
        ASSERT_NO_FATAL_FAILURE(Prepare(settings));
        m_sink.Answer({E_ABORT});
        int cancelled = 0, equalTimes = 0;
        EXPECT_FALSE(Resolve(kStore, RowTime::Newer, cancelled, equalTimes));
        EXPECT_EQ(cancelled, 1);
        EXPECT_EQ(Reopen(m_task).text(L"Subject"), L"first");
        EXPECT_EQ(m_object->Disconnect(), S_OK);
        m_item.reset();
    }
}

// Without a column for LastModificationTime every transfer goes ahead with warning 57405; a row
// that lacks the linked column (matched exactly, case and all) goes ahead silently, and the
// column is found again wherever the next row has it.
TEST_P(ItemholdConflicts, WithoutTheColumnTheTransferGoesAhead) {
    ASSERT_NO_FATAL_FAILURE(Prepare(L"1,0,1"));
    int cancelled = 0, equalTimes = 0;
    EXPECT_TRUE(Resolve(kLoad, RowTime::Older, cancelled, equalTimes, L"MODIFIED"));
    EXPECT_EQ(m_object->GetFieldLinks().m_warnings.GetSize(), 0);
    EXPECT_FALSE(Resolve(kLoad, RowTime::Older, cancelled, equalTimes));
    // The column at another position of the next row.
    CStringArray names, values;
    names.Add(L"modified");
    values.Add(TimeText(RowTime::Equal));
    names.Add(L"id");
    values.Add(L"1");
    EXPECT_FALSE(m_object->ResolveConflict(*m_item, names, values, kLoad, &cancelled, &equalTimes));
    EXPECT_EQ(equalTimes, 1);
    EXPECT_EQ(m_object->Disconnect(), S_OK);
    m_item.reset();

    // The link left without a column.
    m_link->RawField(L"LastModificationTime", nullptr);
    m_link->Text(L"ConflictResolution", L"1,0,1");
    ASSERT_EQ(ConnectObject(), S_OK);
    HoldTask();
    m_sink.calls.clear();
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_TRUE(m_object->ResolveConflict(*m_item, names, values, kLoad, &cancelled, &equalTimes));
        EXPECT_EQ(equalTimes, 0);
    }
    auto& warnings = m_object->GetFieldLinks().m_warnings;
    ASSERT_EQ(warnings.GetSize(), 2);
    EXPECT_EQ(warnings[0],
              CString(L"Column LastModificationTime is not linked to a Table Column. It is not possible to resolve "
                      L"conflicts."));
    EXPECT_TRUE(Messages(kWarning).empty());
    warnings.RemoveAll();
    m_item.reset();
}

ORV_DB_SUITE(ItemholdConflicts);

}  // namespace
