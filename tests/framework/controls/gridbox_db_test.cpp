// The grid box filled from a persistent object's list on every driver: the first batch and the
// batches a person's Down, Page Down, scrolling, the wheel and End fetch from a table of 10,000
// rows, the stop at the maximum items with its status-bar text, the progress shown every 200
// rows and a waiting key that stops a long fetch, a dialog that reads the rows again in the
// order a click on a column header chose (numbers, dates and texts, both ways), and a fetch
// failing in the middle that keeps the rows shown, and an owner-data grid reading its cells
// from the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "control_test_util.h"
#include "stored_rows_util.h"
#include "framework/controls/gridbox.h"
#include "framework/data/criteria.h"
#include "framework/data/odbcobject.h"
#include "framework/data/superpersistent.h"
#include "support/db_backend_test.h"
#include "support/text.h"
#include "support/window_driver.h"
#include "ui/beep.h"
#include "ui/msgbox.h"

namespace griddbtest {

using orvtest::Narrow;
using orvtest::WindowDriver;

constexpr WORD kGridRowsObject = 702;
enum : WORD { kId = 1, kName = 2, kBorn = 3 };
constexpr UINT kGridId = 290;
constexpr UINT kBarId = 291;
constexpr UINT kLazyId = 292;

// The grid's rows: Id, Born, Name, listed in that order; the list is read in the order of
// `orderColumn` (one of the three names) when set. With `failAfter` set, the fetch after that
// many rows runs into a real driver error.
class CGridRows : public controltest::CFailingRows {
public:
    explicit CGridRows(int failAfter = -1) : CFailingRows(failAfter) {
        SetDefinitionId(kGridRowsObject);
        AddField(kId, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE);
        AddField(kBorn, DBFT_DATE, 10, FALSE, FALSE, 0, 0, FALSE, FALSE);
        AddField(kName, DBFT_VARCHAR, 40, FALSE, FALSE, 0, 0, FALSE, FALSE);
        SetRawTableName(L"gridrows");
        SetPermission(DBRIGHT_ALL, TRUE);
        SetListFieldLinks({new controltest::CStoredFieldColumn(*this, kId), new controltest::CStoredFieldColumn(*this, kBorn),
                           new controltest::CStoredFieldColumn(*this, kName)});
    }
    BOOL BuildListQuery(CString& sql, CMapWordToString* criteria) override {
        if (!CSuperPersistentObject::BuildListQuery(sql, criteria)) return FALSE;
        if (orderColumn.IsEmpty()) return TRUE;
        const int at = sql.Find(L" order by ");
        if (at >= 0) sql = sql.Left(at);
        sql += L" order by " + orderColumn + (ascending ? L" asc" : L" desc");
        return TRUE;
    }

    CString orderColumn;  // one of the names below, never outside text
    BOOL ascending = TRUE;
};

// Keeps every text a window is given (the progress display of a fetch).
class CTextRecorder : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SETTEXT) texts.emplace_back(lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"");
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::wstring> texts;
};

// A grid whose progress display is the recorder when one is set.
class CRecordedGrid : public CGridBox {
public:
    CWnd* GetStatusBar() override { return recorder ? recorder : CGridBox::GetStatusBar(); }
    CWnd* recorder = nullptr;
};

// The dialog of the grid and its sort combo box; a refresh command reads the rows again in
// the order of the chosen entry.
class CSortingDialog : public CDialog {
public:
    static constexpr const wchar_t* kColumns[] = {L"Id", L"Born", L"Name"};

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND && wParam == CGridBox::kDefaultRefreshCommandId && rows && grid) {
            CWnd* combo = GetDlgItem(CGridBox::kDefaultSortComboId);
            const auto chosen = static_cast<int>(combo->SendMessage(CB_GETCURSEL));
            auto* criteria = reinterpret_cast<CSortCriteria*>(combo->SendMessage(CB_GETITEMDATA, chosen));
            if (chosen >= 0 && chosen < 3 && criteria) {
                rows->orderColumn = kColumns[chosen];
                rows->ascending = criteria->IsAscending();
                if (rows->OpenList(nullptr)) grid->AttachResult(rows, CCollectionCtrl::kFillAll, 0, TRUE);
            }
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
    CGridRows* rows = nullptr;
    CGridBox* grid = nullptr;
};

class GridFetch : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_app = std::make_unique<controltest::AppWithStatusBar<>>(L"GridFetchDbTest");
        ASSERT_TRUE(m_app->created);
        auto* connection = new CODBCObject();
        Connect(*connection);
        ASSERT_TRUE(m_app->app->RegisterConnection(L"D_CONNECT", connection));
        m_sql = connection;
        Run(L"CREATE TABLE gridrows (Id INTEGER, Born DATE, Name VARCHAR(40))");
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        orv::BeepSink::Reset();

        orv::afx::DialogTemplate form;
        form.id = 3;
        form.caption = L"Rows";
        form.style = WS_POPUP | WS_CAPTION;
        form.controls.push_back({L"SysListView32", static_cast<int>(kGridId), L"",
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LVS_REPORT, 0});
        form.controls.push_back({L"ComboBox", static_cast<int>(CGridBox::kDefaultSortComboId), L"",
                                 WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 0});
        form.controls.push_back({L"Static", static_cast<int>(kBarId), L"", WS_CHILD, 0});
        form.controls.push_back({L"SysListView32", static_cast<int>(kLazyId), L"",
                                 WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, 0});
        ASSERT_TRUE(m_dialog.CreateIndirect(form, &m_app->main));
        m_dialog.MoveWindow(0, 0, 500, 400);
        ASSERT_TRUE(m_grid.SubclassDlgItem(kGridId, &m_dialog));
        m_grid.MoveWindow(0, 0, 400, 300);
        ASSERT_TRUE(m_grid.SetColumnsText(L"Id\tBorn\tName"));
        ASSERT_TRUE(m_recorder.SubclassDlgItem(kBarId, &m_dialog));
    }
    void TearDown() override {
        if (m_dialog.GetSafeHwnd()) m_dialog.DestroyWindow();
        orv::MessageBoxSink::Reset();
        m_app.reset();
        DbBackendTest::TearDown();
    }
    void Run(const CString& sql) { ASSERT_TRUE(m_sql->ExecDirect(sql, FALSE)) << Narrow(sql); }
    // Rows 1..count (at most 10,000) named "row <n>".
    void AddRows(int count) { Run(controltest::NumberedRowsInsert(backend(), L"gridrows", count)); }
    std::string Cell(int row, int column) {
        CString text;
        m_grid.GetCellText(row, column, text);
        return Narrow(text);
    }
    CString StatusText() {
        CString text;
        m_app->bar.GetWindowText(text);
        return text;
    }

    std::unique_ptr<controltest::AppWithStatusBar<>> m_app;
    CSQLObject* m_sql = nullptr;
    CSortingDialog m_dialog;
    CRecordedGrid m_grid;
    CTextRecorder m_recorder;
};

// From a first batch of 50 rows, each move of a person fetches its batch: Down 2, Page Down
// 50, a line 2, a page 50, a thumb drag as far as the top moved (at most 50), the wheel as far
// as the top moved, and End all the rest, which stops at the maximum items.
TEST_P(GridFetch, EachMoveDownFetchesItsBatchUpToTheMaximumItems) {
    AddRows(10000);
    CGridRows rows;
    ASSERT_NE(rows.OpenList(nullptr), nullptr);
    ASSERT_TRUE(m_grid.AttachResult(&rows, CCollectionCtrl::kFillOnDemand, 50, TRUE));
    EXPECT_EQ(50, m_grid.GetCount());
    EXPECT_EQ("row 50", Cell(49, 2));
    EXPECT_NE(nullptr, m_grid.GetItemRecord(49));
    HWND grid = m_grid.GetSafeHwnd();
    m_grid.SetFocus();

    struct Step {
        const char* name;
        std::function<void()> act;
        int most;  // rows fetched at most; -1: as far as the top moved
    };
    const Step steps[] = {
        {"Down", [] { WindowDriver::Press(VK_DOWN); }, 2},
        {"Page Down", [] { WindowDriver::Press(VK_NEXT); }, 50},
        {"line down", [&] { EXPECT_TRUE(WindowDriver::Scroll(grid, SB_VERT, SB_LINEDOWN)); }, 2},
        {"page down", [&] { EXPECT_TRUE(WindowDriver::Scroll(grid, SB_VERT, SB_PAGEDOWN)); }, 50},
        {"thumb 20 rows down", [&] { EXPECT_TRUE(WindowDriver::Scroll(grid, SB_VERT, SB_THUMBTRACK, m_grid.GetTopIndex() + 20)); }, -1},
        {"thumb 300 rows down", [&] { EXPECT_TRUE(WindowDriver::Scroll(grid, SB_VERT, SB_THUMBTRACK, m_grid.GetTopIndex() + 300)); }, -1},
        {"thumb up", [&] { EXPECT_TRUE(WindowDriver::Scroll(grid, SB_VERT, SB_THUMBTRACK, 0)); }, -1},
        {"wheel down", [&] { m_grid.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0); }, -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = m_grid.GetCount();
        const int top = m_grid.GetTopIndex();
        step.act();
        const int moved = m_grid.GetTopIndex() - top;
        const int want = step.most >= 0 ? step.most : std::min(50, std::max(0, moved));
        EXPECT_EQ(before + want, m_grid.GetCount());
        if (step.most < 0 && std::string(step.name) != "thumb up") {
            EXPECT_GT(moved, 0);
        }
    }
    const int shown = m_grid.GetCount();
    EXPECT_EQ("row " + std::to_string(shown), Cell(shown - 1, 2));
    EXPECT_TRUE(m_grid.IsAttached());

    WindowDriver::Press(VK_END);
    EXPECT_EQ(4000, m_grid.GetCount());
    EXPECT_EQ("row 4000", Cell(3999, 2));
    EXPECT_FALSE(m_grid.IsAttached());
    EXPECT_EQ(L"Maximum number of rows reached!", StatusText());
    const std::vector<orv::BeepRecord> beeps = orv::BeepSink::Heard();
    ASSERT_EQ(1u, beeps.size());
    EXPECT_EQ(MB_ICONHAND, beeps[0].type);
    EXPECT_TRUE(orv::MessageBoxSink::Shown().empty());
}

// A fetch of more than 100 rows shows the row count every 200 rows and gives the old text back
// at the end; a fetch of 150 rows into an empty grid saves and restores it without a count;
// 50 rows never touch it; a key waiting in the queue stops a long fetch at once.
TEST_P(GridFetch, ALongFetchShowsItsProgressAndAWaitingKeyStopsIt) {
    AddRows(1000);
    m_grid.recorder = &m_recorder;
    m_recorder.SetWindowText(L"Ready");
    struct Case {
        const char* name;
        int first;                    // the first batch
        int mode;
        bool keyWaiting;
        int wantRows;
        std::vector<std::wstring> wantTexts;  // after "Ready"
        bool attachedAfter;
    };
    const std::vector<Case> cases = {
        {"all rows", 0, CCollectionCtrl::kFillAll, false, 1000,
         {L"200", L"400", L"600", L"800", L"1000", L"Ready"}, false},
        {"150 rows", 150, CCollectionCtrl::kFillOnDemand, false, 150, {L"Ready"}, true},
        {"50 rows", 50, CCollectionCtrl::kFillOnDemand, false, 50, {}, true},
        {"a key waits, all rows", 0, CCollectionCtrl::kFillAll, true, 1, {L"Ready"}, false},
        {"a key waits, 150 rows", 150, CCollectionCtrl::kFillOnDemand, true, 1, {L"Ready"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGridRows rows;
        ASSERT_NE(rows.OpenList(nullptr), nullptr);
        m_recorder.texts = {L"Ready"};
        MSG drop;
        while (::PeekMessageW(&drop, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
        }
        if (c.keyWaiting) ::PostMessageW(m_dialog.GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_TRUE(m_grid.AttachResult(&rows, c.mode, c.first, TRUE));
        EXPECT_EQ(c.wantRows, m_grid.GetCount());
        std::vector<std::wstring> want = {L"Ready"};
        want.insert(want.end(), c.wantTexts.begin(), c.wantTexts.end());
        EXPECT_EQ(want, m_recorder.texts);
        EXPECT_EQ(c.attachedAfter, m_grid.IsAttached() != FALSE);
        EXPECT_FALSE(::PeekMessageW(&drop, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));  // the key was taken
        m_grid.CloseResult();
    }
    m_grid.recorder = nullptr;
    EXPECT_EQ(&m_app->bar, m_grid.GetStatusBar());  // the main frame's visible message bar
}

// A click on a column header chooses the sort order in the dialog's combo box, which reads the
// rows again: numbers, dates and texts each in their own order, a second click the other way.
TEST_P(GridFetch, AClickOnAColumnHeaderReadsTheRowsAgainInThatColumnsOrder) {
    Run(L"INSERT INTO gridrows (Id, Born, Name) VALUES (10, '2021-05-01', 'delta'), (2, '2019-12-31', 'echo'), "
        L"(33, '2020-01-15', 'alpha'), (7, '2022-03-03', 'charlie'), (100, '2018-07-04', 'bravo')");
    CWnd* combo = m_dialog.GetDlgItem(CGridBox::kDefaultSortComboId);
    std::vector<std::unique_ptr<CSortCriteria>> criteria;
    for (const wchar_t* column : CSortingDialog::kColumns) {
        criteria.push_back(std::make_unique<CSortCriteria>(nullptr, 0, orv::TextOrId(column)));
        const LRESULT entry = combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(column));
        combo->SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(criteria.back().get()));
    }
    CGridRows rows;
    m_dialog.rows = &rows;
    m_dialog.grid = &m_grid;
    ASSERT_NE(rows.OpenList(nullptr), nullptr);
    ASSERT_TRUE(m_grid.AttachResult(&rows, CCollectionCtrl::kFillAll, 0, TRUE));

    CHeaderCtrl* header = m_grid.GetHeaderCtrl();
    struct Step {
        int column;
        std::vector<std::string> names;
    };
    const Step steps[] = {
        {1, {"bravo", "echo", "alpha", "delta", "charlie"}},   // Born, oldest first
        {1, {"charlie", "delta", "alpha", "echo", "bravo"}},   // again: youngest first
        {0, {"echo", "charlie", "delta", "alpha", "bravo"}},   // Id as numbers: 2, 7, 10, 33, 100
        {0, {"bravo", "alpha", "delta", "charlie", "echo"}},
        {2, {"alpha", "bravo", "charlie", "delta", "echo"}},   // Name
        {2, {"echo", "delta", "charlie", "bravo", "alpha"}},
        {0, {"echo", "charlie", "delta", "alpha", "bravo"}},   // another column: ascending again
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.column);
        RECT rect{};
        ASSERT_TRUE(header->GetItemRect(step.column, &rect));
        const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        header->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        header->PostMessage(WM_LBUTTONUP, 0, at);
        WindowDriver::Pump();
        std::vector<std::string> names;
        for (int row = 0; row < m_grid.GetCount(); ++row) names.push_back(Cell(row, 2));
        EXPECT_EQ(step.names, names);
    }
    m_dialog.rows = nullptr;
}

// A fetch that fails after 60 rows reports the driver's error, answers FALSE and keeps the 60
// rows shown.
TEST_P(GridFetch, AFetchFailingInTheMiddleKeepsTheRowsShown) {
    AddRows(200);
    CGridRows rows(60);
    ASSERT_NE(rows.OpenList(nullptr), nullptr);
    ASSERT_TRUE(m_grid.AttachResult(&rows, CCollectionCtrl::kFillOnDemand, 50, TRUE));
    EXPECT_FALSE(m_grid.FetchRows(50));
    EXPECT_EQ(60, m_grid.GetCount());
    EXPECT_EQ("row 60", Cell(59, 2));
    EXPECT_FALSE(m_grid.IsAttached());
    EXPECT_EQ(1u, orv::MessageBoxSink::Shown().size());
    EXPECT_FALSE(m_grid.FetchRows(50));  // nothing attached any more
    EXPECT_EQ(60, m_grid.GetCount());
}

// An owner-data grid reads a row's cells from the attached result when the list asks for
// them; a row beyond the result's end makes the list as long as the result.
TEST_P(GridFetch, AnOwnerDataGridReadsTheRowsItShowsFromTheResult) {
    AddRows(300);
    CGridBox lazy;
    ASSERT_TRUE(lazy.SubclassDlgItem(kLazyId, &m_dialog));
    ASSERT_TRUE(lazy.SetColumnsText(L"Id\tBorn\tName"));
    CGridRows rows;
    ASSERT_NE(rows.OpenList(nullptr), nullptr);
    EXPECT_FALSE(lazy.AttachResult(&rows, CCollectionCtrl::kFillOnDemand, 50, TRUE));  // the list asks instead
    EXPECT_TRUE(lazy.IsOwnerData());
    EXPECT_TRUE(lazy.IsAttached());
    EXPECT_EQ(4000, lazy.GetItemCount());
    struct Cell {
        int row;
        int column;
        const char* text;
    };
    for (const Cell& cell : {Cell{0, 2, "row 1"}, Cell{250, 0, "251"}, Cell{250, 2, "row 251"}, Cell{1, 2, "row 2"},
                             Cell{299, 2, "row 300"}}) {
        EXPECT_EQ(cell.text, Narrow(lazy.GetItemText(cell.row, cell.column))) << cell.row << "," << cell.column;
    }
    EXPECT_EQ("", Narrow(lazy.GetItemText(3999, 2)));
    EXPECT_EQ(300, lazy.GetItemCount());
    EXPECT_EQ("row 300", Narrow(lazy.GetItemText(299, 2)));
    EXPECT_TRUE(orv::MessageBoxSink::Shown().empty());
    lazy.CloseResult();
}

ORV_DB_SUITE(GridFetch);

}  // namespace griddbtest
