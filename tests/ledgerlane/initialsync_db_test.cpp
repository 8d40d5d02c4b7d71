// The initial synchronisation on every driver, with the real item module: which record each
// existing Outlook item is offered (a record to one item only, a record already linked to
// nobody else, at most 20 per item), and the association that ties
// the checked items to their rows so that Load all and Store all afterwards duplicate nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/dialog.h"
#include "app_fixture.h"
#include "dbi_helpers.h"
#include "linked_tasks_fixture.h"
#include "com/comruntime.h"
#include "crypto/velmcrypto.h"
#include "framework/data/odbcobject.h"
#include "ledgerlane/initialsync.h"
#include "ledgerlane/ledgerlaneapp.h"
#include "support/com_server.h"
#include "support/db_backend_test.h"
#include "support/scoped_home.h"
#include "ui/msgbox.h"

namespace initialsynctest {

using oltest::Obj;

constexpr int kGridId = 290;
constexpr int kStatusId = 295;

// One result row as the grid shows it.
struct Row {
    std::wstring item, found;
    std::vector<std::wstring> values;  // columns 2 onward
    bool checked = false;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    out << orv::WideToUtf8(row.item) << " | " << orv::WideToUtf8(row.found) << " |";
    for (const auto& v : row.values) out << " " << orv::WideToUtf8(v);
    return out << (row.checked ? " [x]" : " [ ]");
}

class InitialSync : public dbitest::LinkedTasksTest {
protected:
    InitialSync() : LinkedTasksTest("initialsync") {}
    void SetUp() override {
        LinkedTasksTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        orv::afx::DialogTemplate dialog;
        dialog.id = 1;
        dialog.caption = L"Initial Sync:";
        dialog.style = WS_POPUP | WS_CAPTION;
        dialog.controls.push_back({L"SysListView32", kGridId, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0});
        dialog.controls.push_back({L"Static", kStatusId, L"", WS_CHILD | WS_VISIBLE, 0});
        ASSERT_TRUE(m_dialog.CreateIndirect(dialog, nullptr));
        ASSERT_TRUE(m_grid.SubclassDlgItem(kGridId, &m_dialog));
        m_status = m_dialog.GetDlgItem(kStatusId);
        m_engine = std::make_unique<CInitialSync>();
        m_engine->m_userInfo.m_userName = L"Jane Roe";
        m_engine->m_userInfo.m_email = L"jane@example.com";
    }
    void TearDown() override {
        m_engine.reset();
        if (m_grid.GetSafeHwnd()) m_grid.ResetContent();
        if (m_dialog.GetSafeHwnd()) m_dialog.DestroyWindow();
        LinkedTasksTest::TearDown();
    }

public:  // for the cases' arrangements
    Obj NewItem(const wchar_t* subject) {
        Obj item = m_folder.obj(L"Items").obj(L"Add");
        EXPECT_EQ(item.put(L"Subject", _variant_t(subject)), S_OK);
        EXPECT_EQ(item.call(L"Save"), S_OK);
        return item;
    }
    using LinkedTasksTest::Exec;
    // Lists the linked fields, then searches on Subject as the dialog's actions do.
    BOOL Search(bool wildcards) {
        CStringArray names;
        EXPECT_TRUE(m_engine->Configure(m_folder.get(), &names, TRUE));
        EXPECT_EQ(1, names.GetSize());
        EXPECT_TRUE(m_engine->Configure(m_folder.get(), nullptr, FALSE));
        CStringArray columns;
        columns.Add(L"Subject");
        const BOOL done = m_engine->SearchCandidates(m_grid, m_status, columns, wildcards ? TRUE : FALSE, &m_abort);
        return done;
    }
    // Ties an item to a record as an earlier association did.
    void LinkItem(const Obj& item, const wchar_t* key) {
        ASSERT_TRUE(m_engine->Configure(m_folder.get(), nullptr, FALSE));
        BSTR names = SysAllocString(L"id"), values = SysAllocString(key);
        EXPECT_EQ(S_OK, m_engine->m_pItemhold->AssocCandidate(item.get(), &names, &values));
        SysFreeString(names);
        SysFreeString(values);
        m_engine->Disconnect();
    }
protected:
    std::vector<Row> Rows() {
        std::vector<Row> rows;
        for (int r = 0; r < m_grid.GetCount(); ++r) {
            Row row;
            CString text;
            m_grid.GetCellText(r, 0, text);
            row.item = text.GetString();
            m_grid.GetCellText(r, 1, text);
            row.found = text.GetString();
            for (int c = 2; c < m_grid.GetColumnCount(); ++c) {
                m_grid.GetCellText(r, c, text);
                row.values.emplace_back(text.GetString());
            }
            row.checked = m_grid.GetCheck(r) != FALSE;
            rows.push_back(row);
        }
        return rows;
    }
    std::wstring StatusText() {
        CString text;
        m_status->GetWindowText(text);
        return text.GetString();
    }
    CString Count(const wchar_t* sql) {
        CString value;
        EXPECT_TRUE(m_db.ExecDirect(sql));
        if (m_db.FetchNext()) m_db.GetColumnText(1, value, DBFT_VARCHAR);
        m_db.CloseStatement();
        return value;
    }

    CDialog m_dialog;
    CGridBox m_grid;
    CWnd* m_status = nullptr;
    std::unique_ptr<CInitialSync> m_engine;
    int m_abort = 0;
};

TEST_P(InitialSync, AnEmptyFolderSaysSoAndListsNothing) {
    ASSERT_TRUE(Search(false));
    EXPECT_EQ(L"Folder is empty.", StatusText());
    const auto boxes = orv::MessageBoxSink::Shown();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(L"Folder is empty.", boxes[0].text);
    EXPECT_EQ(0, m_grid.GetCount());
}

// The rows the search gives for items of the folder against the two rows ("First row" id 1,
// "Second row" id 2) and what a test adds.
TEST_P(InitialSync, MatchingRules) {
    struct Case {
        const char* name;
        std::function<void(InitialSync&)> arrange;
        bool wildcards;
        std::vector<Row> want;
        const wchar_t* status;
    } cases[] = {
        {"a record goes to the first item only",
         [](InitialSync& t) {
             t.NewItem(L"First row");
             t.NewItem(L"First row");
         },
         false,
         {{L"First row", L"1", {L"First row"}, true}, {L"First row", L"0", {}, false}},
         L"Press Escape to Abort:2 of 2 (0 already associated)"},
        {"several candidates: unchecked, nothing selected",
         [](InitialSync& t) { t.NewItem(L"row"); },
         true,
         {{L"row", L"2", {L""}, false}},
         nullptr},
        {"a claim is withdrawn when a later item is linked to the record",
         [](InitialSync& t) {
             t.NewItem(L"Second row");
             const Obj later = t.NewItem(L"Linked already");
             t.LinkItem(later, L"2");
         },
         false,
         {{L"Second row", L"0", {L""}, false}},
         L"Press Escape to Abort:2 of 2 (1 already associated)"},
        {"25 matches are kept as 20",
         [](InitialSync& t) {
             for (int id = 10; id < 35; ++id) {
                 CString sql;
                 sql.Format(L"INSERT INTO tasks VALUES (%d, 'Bulk')", id);
                 t.Exec(sql);
             }
             t.NewItem(L"Bulk");
         },
         false,
         {{L"Bulk", L"20", {L""}, false}},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.arrange(*this));
        ASSERT_TRUE(Search(c.wildcards));
        // A row with several candidates shows no values; one without shows none either.
        std::vector<Row> got = Rows();
        for (auto& row : got)
            if (row.values.size() == 1 && row.values[0].empty() && row.found == L"0") row.values.clear();
        std::vector<Row> want = c.want;
        for (auto& row : want)
            if (row.values.size() == 1 && row.values[0].empty() && row.found == L"0") row.values.clear();
        EXPECT_EQ(want, got);
        if (c.status) { EXPECT_EQ(c.status, StatusText()); }
        m_engine->Disconnect();
        // The next case starts from an empty folder and the two rows.
        Obj items = m_folder.obj(L"Items");
        for (LONG n = items.get(L"Count").value.lVal; n > 0; --n) items.obj(L"Item", {n}).call(L"Delete");
        Exec(L"DELETE FROM tasks WHERE id > 2");
        m_grid.ResetContent();
    }
}

// A withdrawn selection moves to the candidate left; with none left the row is unchecked and
// its values emptied.
TEST_P(InitialSync, AWithdrawnSelectionMovesOnOrEmptiesTheRow) {
    NewItem(L"row");
    ASSERT_TRUE(Search(true));
    ASSERT_EQ(1, m_grid.GetCount());
    CCandidateInfo* info = CInitialSync::CandidateOf(m_grid, 0);
    ASSERT_NE(nullptr, info);
    int candidate = -1;
    ASSERT_EQ(0, m_engine->FindCandidateRow(m_grid, L"2", candidate));
    EXPECT_EQ(0, m_engine->SelectCandidate(0, candidate, m_grid, TRUE));
    EXPECT_EQ((std::vector<Row>{{L"row", L"2", {L"Second row"}, true}}), Rows());

    EXPECT_EQ(0, m_engine->WithdrawCandidateKey(m_grid, L"2"));
    EXPECT_EQ((std::vector<Row>{{L"row", L"1", {L"First row"}, true}}), Rows());
    EXPECT_EQ(-1, m_engine->WithdrawCandidateKey(m_grid, L"2"));  // offered by no row now
    EXPECT_EQ(0, m_engine->WithdrawCandidateKey(m_grid, L"1"));
    EXPECT_EQ((std::vector<Row>{{L"row", L"0", {L""}, false}}), Rows());
    EXPECT_EQ(-1, info->m_nSelected);
}

// Associated items are linked to their rows: Load all and Store all afterwards create no
// duplicate and leave no item unlinked; an item deleted meanwhile is skipped and keeps its row.
TEST_P(InitialSync, AssociationLinksItemsSoRunsDuplicateNothing) {
    NewItem(L"First row");
    NewItem(L"Second row");
    const Obj gone = NewItem(L"Second row");  // offered nothing: the record went to the item before
    ASSERT_TRUE(Search(false));
    ASSERT_EQ(3, m_grid.GetCount());
    m_engine->Disconnect();

    // A row whose item was deleted in Outlook stays.
    NewItem(L"Extra");
    Exec(L"INSERT INTO tasks VALUES (3, 'Extra')");
    ASSERT_TRUE(Search(false));
    ASSERT_EQ(4, m_grid.GetCount());
    m_engine->Disconnect();
    Obj extra = m_folder.obj(L"Items").obj(L"Item", {LONG(4)});
    ASSERT_EQ(L"Extra", extra.text(L"Subject"));
    ASSERT_EQ(S_OK, extra.call(L"Delete"));

    ASSERT_TRUE(m_engine->Configure(m_folder.get(), nullptr, FALSE));
    ASSERT_TRUE(m_engine->AssociateChecked(m_grid, m_status, &m_abort));
    EXPECT_EQ(L"Press Escape to Abort: 2 items associated", StatusText());
    // Left: the unchecked duplicate and the deleted item's row.
    const auto left = Rows();
    ASSERT_EQ(2u, left.size());
    EXPECT_EQ(L"Second row", left[0].item);
    EXPECT_EQ(L"Extra", left[1].item);
    EXPECT_TRUE(left[1].checked);

    // Load all and Store all: the two associated items stay two, the table keeps its rows and
    // gains only the unlinked duplicate.
    ASSERT_EQ(S_OK, m_engine->m_pItemhold->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE));
    ASSERT_EQ(S_OK, m_engine->m_pItemhold->Save(m_folder.get(), VARIANT_FALSE));
    EXPECT_EQ((std::vector<std::wstring>{L"Extra", L"First row", L"Second row", L"Second row"}),
              dbitest::FolderSubjects(m_folder));
    EXPECT_EQ((std::vector<std::wstring>{L"Extra", L"First row", L"Second row", L"Second row"}),
              dbitest::TaskTitles(m_db));
    EXPECT_EQ(CString(L"1"), Count(L"SELECT COUNT(*) FROM tasks WHERE title = 'First row'"));
    // A second search finds every item linked.
    m_engine->Disconnect();
    ASSERT_TRUE(Search(false));
    EXPECT_EQ(0, m_grid.GetCount());
    EXPECT_EQ(L"Press Escape to Abort:4 of 4 (4 already associated)", StatusText());
    (void)gone;
}

ORV_DB_SUITE(InitialSync);

}  // namespace initialsynctest
