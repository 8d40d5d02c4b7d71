// Store all and its delete-all pass on every driver: the pass runs only with its option, asks
// the folder's question unless blocked, deletes exactly the rows of the link's WHERE filter
// (whatever deletes of single rows are told) and reports their count; Store all of an empty
// folder reports its summary with all counts 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/core/utilities.h"
#include "framework/data/odbcapi.h"
#include "framework/data/ovsqlobject.h"
#include "run_fixture.h"

namespace {

// The folder "Linked" linked to the table tasks (id key, title, status) and its four rows.
class StoreAll : public orvtest::RunTest {
protected:
    void LinkFolder() override {
        ASSERT_NO_FATAL_FAILURE(LinkTasks(L"id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50), status VARCHAR(20)",
                                          {{L"id", 4, 4, L"SELECT MAX(id)+1 FROM tasks"}}));
    }
    void SetUp() override {
        RunTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Exec(L"INSERT INTO tasks (id, title, status) VALUES (1, 'a', 'open')");
        Exec(L"INSERT INTO tasks (id, title, status) VALUES (2, 'b', 'new')");
        Exec(L"INSERT INTO tasks (id, title, status) VALUES (3, 'c', 'done')");
        Exec(L"INSERT INTO tasks (id, title, status) VALUES (4, 'd', 'open')");
    }
    void Filter(const wchar_t* where) {
        BSTR filter = SysAllocString(where);
        VARIANT_BOOL ignore = VARIANT_TRUE;  // for single-row updates and deletes only
        ASSERT_EQ(m_object->SetWhereFilter(&filter, &ignore, &ignore), S_OK);
        SysFreeString(filter);
    }
    std::vector<std::wstring> Questions() const {
        std::vector<std::wstring> texts;
        for (const auto& call : m_sink.calls)
            if (call.id == DISPID_EVENT_YESNODLG && call.args.size() == 3) texts.push_back(call.args[2].text);
        return texts;
    }
    CString Remaining() { return Scalar(L"SELECT COUNT(*) FROM tasks"); }
};

TEST_P(StoreAll, TheDeleteAllPassDeletesOnlyTheRowsOfTheLinksFilterAfterTheQuestion) {
    Filter(L"status = 'open' or status = 'new'");
    ASSERT_EQ(Settings({itemhold::kOptDeleteAllBeforeStoreAll}), S_OK);
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    BOOL deleted = FALSE;
    EXPECT_EQ(m_object->DeleteAllRecords(Folder(), deleted), S_OK);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(Questions(), std::vector<std::wstring>{L"Linked:Delete all database records?"});
    // The filter's OR does not reach row 3.
    EXPECT_EQ(Remaining(), CString(L"1"));
    EXPECT_EQ(Scalar(L"SELECT status FROM tasks"), CString(L"done"));
    const auto statuses = Statuses();
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), L"Deleting database records"), statuses.end());
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), L"3 database records deleted"), statuses.end());
    EXPECT_TRUE(Messages(kError).empty());
}

TEST_P(StoreAll, ANoDeletesNothingAndWarnsAndABlockedQuestionIsNotAsked) {
    ASSERT_EQ(Settings({itemhold::kOptDeleteAllBeforeStoreAll}), S_OK);
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    m_sink.m_yesNoAnswer = IDNO;
    BOOL deleted = TRUE;
    EXPECT_EQ(m_object->DeleteAllRecords(Folder(), deleted), S_OK);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(Remaining(), CString(L"4"));
    EXPECT_EQ(Messages(kWarning), std::vector<std::wstring>{L"No database records deleted"});

    // Cancelling the warning cancels the pass.
    m_sink.calls.clear();
    m_sink.Answer({S_OK, S_OK, S_OK, S_OK, E_ABORT});
    EXPECT_EQ(m_object->DeleteAllRecords(Folder(), deleted), E_ABORT);
    EXPECT_EQ(Remaining(), CString(L"4"));
}

TEST_P(StoreAll, WithTheConfirmationBlockedEveryRowGoesWithoutAQuestion) {
    ASSERT_EQ(Settings({itemhold::kOptDeleteAllBeforeStoreAll, itemhold::kOptBlockDbDeleteConfirm}), S_OK);
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    BOOL deleted = FALSE;
    EXPECT_EQ(m_object->DeleteAllRecords(Folder(), deleted), S_OK);
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(Questions().empty());
    EXPECT_EQ(Remaining(), CString(L"0"));
}

TEST_P(StoreAll, WithoutItsOptionThePassDoesNothing) {
    ASSERT_EQ(Settings({}), S_OK);
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    BOOL deleted = TRUE;
    EXPECT_EQ(m_object->DeleteAllRecords(Folder(), deleted), S_OK);
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(Questions().empty());
    EXPECT_EQ(Remaining(), CString(L"4"));
}

TEST_P(StoreAll, AnEmptyFolderReportsTheSummaryWithAllCountsZero) {
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    m_sink.calls.clear();
    EXPECT_EQ(m_object->StoreAll(Folder()), S_OK);
    EXPECT_EQ(Messages(kInfo),
              (std::vector<std::wstring>{L"Summary:", L"-> Successfully saved 0 items(0 updated, 0 inserted, "
                                                      L"0 unchanged, 0 conflict(s))"}));
    EXPECT_EQ(Remaining(), CString(L"4"));
}

ORV_DB_SUITE(StoreAll);

// The keys of the rows Store all inserts, on every driver: the table tasks (id key, title that
// refuses "refused", serial) with the item's Subject in title and BillingInformation in serial.
class StoreAllKeys : public orvtest::RunTest {
protected:
    void LinkFolder() override {}
    // The folder linked with the key's and serial's new-value statements ("" for none).
    // `columns`: more columns of the table.
    void Link(const wchar_t* keyStatement, const wchar_t* serialStatement, const CString& columns = L"") {
        ASSERT_NO_FATAL_FAILURE(LinkTasks(L"id INTEGER NOT NULL PRIMARY KEY, "
                                          L"title VARCHAR(50) CHECK (title <> 'refused'), serial INTEGER" + columns,
                                          {{L"id", 4, 4, keyStatement}}));
        m_link->Field(L"BillingInformation", L"serial", 4, 4, 1, 0);
        if (*serialStatement) m_link->KeyColumn(L"serial", 4, 4, 1, 0, serialStatement);
    }
    HRESULT Store(bool all, const oltest::Obj& item) {
        return all ? m_object->Save(m_folder.get(), VARIANT_FALSE) : m_object->StoreItem(item.get(), FALSE);
    }
    std::vector<std::wstring> Table() { return Rows(L"SELECT id, title, serial FROM tasks ORDER BY id", 3); }
    // Whether the item has the key properties at all (of any text, empty ones too).
    bool CarriesKeyProperties(const oltest::Obj& item) {
        TestSession session;
        itemhold::COutlookItemWrapper wrapper(&session);
        item.get()->AddRef();
        wrapper.AttachDispatch(item.get());
        if (!wrapper.OpenMapiObject()) return false;
        CString names, values;
        ULONG namesTag = 0, valuesTag = 0;
        const bool carried = ReadPrimKeyProps(wrapper.GetMapiMessage(), names, values, namesTag, valuesTag) != FALSE;
        wrapper.CommitMapiObject(FALSE);
        return carried;
    }
    // A new item stored (the object connected) while a key statement gives no value: no row
    // stays, the item has no key, and an error beginning so names the failure. The item.
    oltest::Obj StoreWithoutKey(bool all, const wchar_t* errorStart) {
        Exec(L"DELETE FROM tasks");
        oltest::Obj item = NewItem(L"a");
        EXPECT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
        m_sink.calls.clear();
        EXPECT_NE(Store(all, item), S_OK);
        EXPECT_TRUE(Table().empty()) << Joined(Table());
        EXPECT_EQ(StoredKey(Reopen(item)), L"");
        const auto errors = Messages(kError);
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                                [errorStart](const std::wstring& e) { return e.rfind(errorStart, 0) == 0; }))
            << Joined(errors);
        return item;
    }
};

// A Store all cancelled right after a new item's row was inserted (the status of the insert
// answered with cancel) ends with that item's key confirmed on it, not left marked "not
// stored yet": the confirmation that waits for the next item's key is saved however the walk
// ends. The other item is left as it was, without a key or row.
TEST_P(StoreAllKeys, ACancelRightAfterAnInsertLeavesThatItemsKeyConfirmed) {
    ASSERT_NO_FATAL_FAILURE(Link(L"SELECT COALESCE(MAX(id),0)+1 FROM tasks", L""));
    const oltest::Obj items[] = {NewItem(L"a"), NewItem(L"b")};
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    m_sink.answerBy = [](const orvtest::SinkCall& call) {
        return call.id == DISPID_EVENT_SETSTATUSMESSAGE && !call.args.empty() &&
                       call.args[0].text.rfind(L"Inserted", 0) == 0
                   ? E_ABORT
                   : S_OK;
    };
    EXPECT_NE(m_object->Save(m_folder.get(), VARIANT_FALSE), S_OK);
    m_sink.answerBy = nullptr;
    const std::vector<std::wstring> rows = Table();
    ASSERT_EQ(rows.size(), 1u) << Joined(rows);
    const std::wstring title = rows[0].substr(2, 1);
    for (const oltest::Obj& item : items) {
        const std::wstring subject = item.text(L"Subject");
        SCOPED_TRACE(orv::WideToUtf8(subject));
        EXPECT_EQ(StoredKey(Reopen(item)), subject == title ? L"id=1" : L"");
    }
}

TEST_P(StoreAllKeys, ARefusedInsertTakesBackTheKeyItGaveTheItem) {
    ASSERT_NO_FATAL_FAILURE(Link(L"SELECT COALESCE(MAX(id),0)+1 FROM tasks", L""));
    Exec(L"INSERT INTO tasks (id, title) VALUES (1, 'a')");
    oltest::Obj item = NewItem(L"refused");
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    EXPECT_TRUE(FAILED(m_object->Save(m_folder.get(), VARIANT_FALSE)));
    EXPECT_FALSE(Messages(kError).empty());
    EXPECT_EQ(StoredKey(item), L"");  // key 2 named no row

    // Another row takes that key; the item, stored again, gets a row of its own.
    Exec(L"INSERT INTO tasks (id, title) VALUES (2, 'other')");
    ASSERT_EQ(S_OK, item.put(L"Subject", L"fine"));
    ASSERT_EQ(S_OK, item.call(L"Save"));
    EXPECT_EQ(m_object->Save(m_folder.get(), VARIANT_FALSE), S_OK) << Joined(Messages(kError));
    EXPECT_EQ(Table(), (std::vector<std::wstring>{L"1|a|", L"2|other|", L"3|fine|"}));
    EXPECT_EQ(StoredKey(item), L"id=3");
}

// An insert the table refuses (its unique index) leaves the new item as it was: no key, not
// even one of empty texts, so that a Load all that deletes the items whose row is gone keeps
// it (it never had a row), and the row that refused it loads as an item of its own. Store all
// and the store of one item, keys on the items and in a key file.
TEST_P(StoreAllKeys, AnItemWhoseInsertWasRefusedCarriesNoKeyAndALoadThatDeletesKeepsIt) {
    struct Case {
        bool all;
        bool keyFile;
    };
    ASSERT_NO_FATAL_FAILURE(Link(L"SELECT COALESCE(MAX(id),0)+1 FROM tasks", L"", L", UNIQUE (title)"));
    int files = 0;
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(std::string(c.all ? "Store all" : "one item") + (c.keyFile ? ", key file" : ", keys on items"));
        Exec(L"DELETE FROM tasks");
        while (ItemCount() > 0) ASSERT_EQ(m_folder.obj(L"Items").obj(L"Item", {LONG(1)}).call(L"Delete"), S_OK);
        if (c.keyFile)
            UseKeyFile((L"refused" + std::to_wstring(++files) + L".ov").c_str());
        else
            m_link->Number(L"PrimKeyStoreType", 0);
        Exec(L"INSERT INTO tasks (id, title) VALUES (1, 'taken')");
        oltest::Obj item = NewItem(L"taken");
        const std::wstring entryId = item.text(L"EntryID");
        ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
        EXPECT_NE(Store(c.all, item), S_OK);
        EXPECT_FALSE(Messages(kError).empty());
        EXPECT_EQ(Table(), std::vector<std::wstring>{L"1|taken|"});
        EXPECT_EQ(StoredKey(Reopen(item)), L"");
        EXPECT_FALSE(CarriesKeyProperties(Reopen(item))) << "the item kept a key of empty texts";

        SetOptions({itemhold::kOptDelOutlookItem, itemhold::kOptBlockDeleteConfirm});
        m_sink.calls.clear();
        EXPECT_EQ(m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE), S_OK) << Joined(Messages(kError));
        std::vector<std::wstring> kept;
        for (const orvtest::RunItem& i : Items()) kept.push_back(i.entryId);
        EXPECT_NE(std::find(kept.begin(), kept.end(), entryId), kept.end()) << "the load deleted the item";
        EXPECT_EQ(kept.size(), 2u);
        EXPECT_EQ(Table(), std::vector<std::wstring>{L"1|taken|"});
        EXPECT_EQ(m_object->Disconnect(), S_OK);
    }
}

TEST_P(StoreAllKeys, AnAutoIncrementStatementRunsAfterAnInsertOnly) {
    // The serial the database gave a new row, as a marked statement fetches it.
    ASSERT_NO_FATAL_FAILURE(Link(L"", L"SELECT MAX(serial)+1 FROM tasks [AUTO INCREMENT]"));
    orvtest::FolderLinkWriter::AdminOption(L"DEBUG", 1);  // every statement run is traced
    for (bool all : {true, false}) {
        SCOPED_TRACE(all ? "Store all" : "one item");
        Exec(L"DELETE FROM tasks");
        Exec(L"INSERT INTO tasks (id, title, serial) VALUES (1, 'a', 5)");
        Exec(L"INSERT INTO tasks (id, title, serial) VALUES (2, 'b', 9)");
        oltest::Obj item = NewItem(L"a");
        ASSERT_EQ(S_OK, item.put(L"BillingInformation", L"5"));
        ASSERT_EQ(S_OK, item.call(L"Save"));
        ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
        m_sink.calls.clear();
        LinkItem(item, L"id", L"1");
        ASSERT_EQ(S_OK, item.put(L"Subject", L"a2"));
        ASSERT_EQ(S_OK, item.call(L"Save"));
        // An update, then a store of the unchanged item: the row keeps its serial.
        EXPECT_EQ(Store(all, item), S_OK) << Joined(Messages(kError));
        EXPECT_EQ(Reopen(item).text(L"BillingInformation"), L"5");
        EXPECT_EQ(Store(all, Reopen(item)), S_OK) << Joined(Messages(kError));
        EXPECT_EQ(Table(), (std::vector<std::wstring>{L"1|a2|5", L"2|b|9"}));
        EXPECT_TRUE(Messages(kError).empty()) << Joined(Messages(kError));
        for (const auto& warning : Messages(kWarning))
            EXPECT_EQ(warning.find(L"New Key for serial"), std::wstring::npos) << orv::WideToUtf8(warning);
        item.call(L"Delete");
        m_object->Disconnect();
    }
}

// A run prepares each of its statements once (the new-value query and the INSERT of a run that
// inserts, the lookup by key of a run that finds every row unchanged, the lookup and the UPDATE
// of a run that finds every item changed), however many items it
// stores; no statement of an item goes as a direct execution, and the run reads no
// administrator settings: the connection's SQL object read them at the Connect.
// Dates, decimal numbers and long texts in the mapping change none of it.
TEST_P(StoreAllKeys, ARunPreparesItsStatementsOnceWhateverTheItemCount) {
    ASSERT_NO_FATAL_FAILURE(Link(L"SELECT COALESCE(MAX(id),0)+1 FROM tasks", L"",
                                 CString(L", due ") + TimestampType() + L", done NUMERIC(12,4), notes " +
                                     LongTextType()));
    m_link->Field(L"DueDate", L"due", 93, 19);
    m_link->Field(L"PercentComplete", L"done", 2, 12);
    m_link->Field(L"Body", L"notes", -1, 0);
    // Every item has a value in each (none is left out of the INSERT), the text a long one.
    std::wstring body;
    while (body.size() < 3000) body += L"\u00E9t\u00E9 \u65E5 'x'. ";
    body += L"end";
    auto newItem = [&](int i) {
        oltest::Obj item = NewItem((L"item " + std::to_wstring(i)).c_str());
        EXPECT_EQ(S_OK, item.put(L"DueDate", _variant_t(46000.0 + i, VT_DATE)));
        EXPECT_EQ(S_OK, item.put(L"PercentComplete", _variant_t(LONG(10 + i))));
        EXPECT_EQ(S_OK, item.put(L"Body", _variant_t(body.c_str())));
        EXPECT_EQ(S_OK, item.call(L"Save"));
        return item;
    };
    struct Counts {
        long prepared, direct, settings;
    };
    auto now = [] {
        const orv::OdbcTextCounts texts = orv::GetOdbcTextCounts();
        return Counts{texts.prepared, texts.direct, COVSQLObject::GetSettingsReadCount()};
    };
    auto run = [&]() {
        const Counts before = now();
        EXPECT_EQ(m_object->Save(m_folder.get(), VARIANT_FALSE), S_OK) << Joined(Messages(kError));
        const Counts after = now();
        return Counts{after.prepared - before.prepared, after.direct - before.direct, after.settings - before.settings};
    };
    std::vector<Counts> inserting, again, updating;
    std::vector<oltest::Obj> items;
    for (int count : {2, 7}) {
        SCOPED_TRACE(count);
        for (auto& item : items) item.call(L"Delete");
        items.clear();
        Exec(L"DELETE FROM tasks");
        for (int i = 0; i < count; ++i) items.push_back(newItem(i));
        ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
        inserting.push_back(run());
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM tasks"), CString(std::to_wstring(count).c_str()));
        again.push_back(run());
        // Every item changed: each row's look-up and its UPDATE.
        for (int i = 0; i < count; ++i) {
            oltest::Obj item = Reopen(items[static_cast<std::size_t>(i)]);
            EXPECT_EQ(S_OK, item.put(L"Subject", (L"changed " + std::to_wstring(i)).c_str()));
            EXPECT_EQ(S_OK, item.call(L"Save"));
        }
        updating.push_back(run());
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM tasks WHERE title LIKE 'changed %'"),
                  CString(std::to_wstring(count).c_str()));
        m_object->Disconnect();
    }
    for (const auto* counts : {&inserting, &again, &updating}) {
        EXPECT_EQ((*counts)[0].prepared, (*counts)[1].prepared);
        EXPECT_EQ((*counts)[0].direct, (*counts)[1].direct);
        EXPECT_EQ((*counts)[0].settings, 0);
        EXPECT_EQ((*counts)[1].settings, 0);
    }
    EXPECT_EQ(inserting[0].prepared, 2);  // the new-value query and the INSERT
    EXPECT_EQ(again[0].prepared, 1);      // the lookup by key
    EXPECT_EQ(again[0].direct, 0);
    EXPECT_EQ(updating[0].prepared, 1);  // the UPDATE (the lookup by key stays prepared from the run before)
    EXPECT_EQ(updating[0].direct, 0);
    // The values stored are the items' own.
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM tasks WHERE done = 16 AND due IS NOT NULL"), CString(L"1"));
    CString quoted(body.c_str());
    quoted.Replace(L"'", L"''");
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM tasks WHERE notes = '" + quoted + L"'"), CString(L"7"));
}

TEST_P(StoreAllKeys, AKeyStatementWithoutAValueInsertsNoRowAndTheNextStoreInsertsTheItemOnce) {
    // The maximum plus one of an empty table is NULL.
    ASSERT_NO_FATAL_FAILURE(Link(L"SELECT MAX(id)+1 FROM tasks", L""));
    for (bool all : {true, false}) {
        SCOPED_TRACE(all ? "Store all" : "one item");
        oltest::Obj item = StoreWithoutKey(all, L"Failed to save: ");

        // Once the statement gives a value the item is inserted, and only once.
        Exec(L"INSERT INTO tasks (id, title) VALUES (10, 'x')");
        EXPECT_EQ(Store(all, Reopen(item)), S_OK) << Joined(Messages(kError));
        EXPECT_EQ(Store(all, Reopen(item)), S_OK) << Joined(Messages(kError));
        EXPECT_EQ(Table(), (std::vector<std::wstring>{L"10|x|", L"11|a|"}));
        EXPECT_EQ(StoredKey(Reopen(item)), L"id=11");
        item.call(L"Delete");
        m_object->Disconnect();
    }
}

// A key the database assigns that its statement does not give after the insert: the insert is
// rolled back, so no row stays that the next store would insert a second time, and the item
// keeps no key (it had none before).
TEST_P(StoreAllKeys, AnAssignedKeyWithoutAValueAfterTheInsertLeavesNoRowAndTheItemNoKey) {
    ASSERT_NO_FATAL_FAILURE(Link(L"SELECT COALESCE(MAX(id),0)+1 FROM tasks", L""));
    m_link->KeyColumn(L"serial", 4, 4, 1, 1, L"SELECT MAX(serial) FROM tasks WHERE serial < 0 [AUTO INCREMENT]");
    for (bool all : {true, false}) {
        SCOPED_TRACE(all ? "Store all" : "one item");
        oltest::Obj item = StoreWithoutKey(all, L"No row inserted: ");
        item.call(L"Delete");
        m_object->Disconnect();
    }
}

ORV_DB_SUITE(StoreAllKeys);

}  // namespace
