// Store all and its delete-all pass on every driver: the pass runs only with its option, asks
// the folder's question unless blocked, deletes exactly the rows of the link's WHERE filter
// (whatever deletes of single rows are told) and reports their count; Store all of an empty
// folder reports its summary with all counts 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/core/utilities.h"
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

}  // namespace
