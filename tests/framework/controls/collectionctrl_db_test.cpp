// An item control (the check list box) filled from a persistent object's list on every
// driver: every row at once, a first batch and more as a person scrolls down, the stop at
// the maximum items (exactly at the limit too, since the limit is tested before each fetch),
// a failing query reported with nothing filled, a fetch failing in the middle of a batch
// taking that batch back, and an export that first fetches what is still waiting.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "base/file.h"
#include "framework/controls/checklistboxctrl.h"
#include "framework/controls/comboboxctrl.h"
#include "framework/controls/listboxctrl.h"
#include "framework/core/ovapp.h"
#include "framework/data/listlinks.h"
#include "framework/data/odbcobject.h"
#include "framework/data/superpersistent.h"
#include "support/db_backend_test.h"
#include "support/test_env.h"
#include "support/text.h"
#include "item_list_dialog.h"
#include "stored_rows_util.h"
#include "support/window_driver.h"
#include "ui/beep.h"
#include "ui/msgbox.h"

namespace collectiondbtest {

using orvtest::Narrow;
using orvtest::WindowDriver;

constexpr WORD kRowsObject = 701;
enum : WORD { kId = 1, kName = 2 };
constexpr int kFillListId = 1242;

// The rows' object; with `failAfter` set, the fetch after that many rows runs into a real
// driver error (a statement on a missing table replaces the open list).
class CFillRows : public controltest::CFailingRows {
public:
    explicit CFillRows(int failAfter = -1) : CFailingRows(failAfter) {
        SetDefinitionId(kRowsObject);
        AddField(kId, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE);
        AddField(kName, DBFT_VARCHAR, 40, FALSE, FALSE, 0, 0, FALSE, FALSE);
        SetRawTableName(L"fillrows");
        SetPermission(DBRIGHT_ALL, TRUE);
        SetListFieldLinks({new controltest::CStoredFieldColumn(*this, kName), new controltest::CStoredFieldColumn(*this, kId)});
    }
};

// Notes the status-bar texts shown by id.
class CStatusNotingApp : public COVApp {
public:
    using COVApp::COVApp;
    void ShowStatusMessage(UINT id, int position, int maximum) override {
        statusIds.push_back(id);
        COVApp::ShowStatusMessage(id, position, maximum);
    }
    std::vector<UINT> statusIds;
};

// Counts the times a fill locks its redrawing.
class CLockCountingList : public CCheckListBoxCtrl {
public:
    void LockRedraw() override {
        ++locks;
        CCheckListBoxCtrl::LockRedraw();
    }
    int locks = 0;
};

class CollectionFill : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_app = std::make_unique<CStatusNotingApp>(L"CollectionFillDbTest");
        auto* connection = new CODBCObject();
        Connect(*connection);
        ASSERT_TRUE(m_app->RegisterConnection(L"D_CONNECT", connection));
        m_sql = connection;
        Run(L"CREATE TABLE fillrows (Id INTEGER, Name VARCHAR(40))");
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        orvtest::MakeItemListDialog(m_dialog, m_list, kFillListId);
        if (HasFatalFailure()) return;
    }
    void TearDown() override {
        if (m_dialog.GetSafeHwnd()) m_dialog.DestroyWindow();
        orv::MessageBoxSink::Reset();
        if (m_app) m_app->ExitInstance();
        DbBackendTest::TearDown();
    }
    void Run(const CString& sql) { ASSERT_TRUE(m_sql->ExecDirect(sql, FALSE)) << Narrow(sql); }
    // Rows 1..count (at most 10,000) named "row <n>".
    void AddRows(int count) { Run(controltest::NumberedRowsInsert(backend(), L"fillrows", count)); }
    std::vector<std::wstring> Boxes() {
        std::vector<std::wstring> texts;
        for (const auto& box : orv::MessageBoxSink::Shown()) texts.push_back(box.text);
        return texts;
    }
    std::string ItemText(int index) {
        CString text;
        m_list.GetItemText(index, text);
        return Narrow(text);
    }

    std::unique_ptr<CStatusNotingApp> m_app;
    CSQLObject* m_sql = nullptr;
    CDialog m_dialog;
    CLockCountingList m_list;
};

TEST_P(CollectionFill, AllRowsAtOnceBecomeItemsOwningTheirRowsValues) {
    AddRows(12);
    CFillRows rows;
    ASSERT_NE(rows.OpenList(nullptr), nullptr);
    EXPECT_FALSE(m_list.AttachResult(&rows, 3, 0, TRUE));  // no such fill mode: closed, nothing filled
    EXPECT_FALSE(m_list.IsAttached());
    EXPECT_EQ(0, m_list.GetCount());
    ASSERT_NE(rows.OpenList(nullptr), nullptr);
    EXPECT_TRUE(m_list.AttachResult(&rows, CCollectionCtrl::kFillAll, 0, TRUE));
    EXPECT_FALSE(m_list.IsAttached());
    ASSERT_EQ(12, m_list.GetCount());
    EXPECT_EQ("row 1\t1", ItemText(0));
    EXPECT_EQ("row 12\t12", ItemText(11));
    CMapWordToString* record = m_list.GetItemRecord(11);
    ASSERT_NE(nullptr, record);
    CString value;
    ASSERT_TRUE(record->Lookup(kName, value));
    EXPECT_EQ("row 12", Narrow(value));
    EXPECT_TRUE(Boxes().empty());
}

TEST_P(CollectionFill, AFirstBatchGrowsAsAPersonScrollsDown) {
    AddRows(120);
    CFillRows rows;
    ASSERT_NE(rows.OpenList(nullptr), nullptr);
    EXPECT_TRUE(m_list.AttachResult(&rows, CCollectionCtrl::kFillOnDemand, 20, TRUE));
    EXPECT_TRUE(m_list.IsAttached());
    EXPECT_EQ(20, m_list.GetCount());
    EXPECT_EQ(1, m_list.locks);
    EXPECT_TRUE(m_list.FetchRows(1));  // one row, without locking the redraw
    EXPECT_EQ(21, m_list.GetCount());
    EXPECT_EQ(1, m_list.locks);
    HWND list = m_list.GetSafeHwnd();
    struct Step {
        const char* name;
        WORD code;
        int thumb;
        int wantCount;
    } steps[] = {
        // The list shows 12 rows; a thumb moved 1 to 19 rows down fetches 20.
        {"line down", SB_LINEDOWN, 0, 23},     {"page down", SB_PAGEDOWN, 0, 73},
        {"line up", SB_LINEUP, 0, 73},         {"thumb up", SB_THUMBTRACK, 5, 73},
        {"thumb down", SB_THUMBTRACK, 15, 93}, {"bottom", SB_BOTTOM, 0, 120},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(WindowDriver::Scroll(list, SB_VERT, step.code, step.thumb)) << step.name;
        EXPECT_EQ(step.wantCount, m_list.GetCount()) << step.name;
    }
    EXPECT_FALSE(m_list.IsAttached());  // the end of the rows closed the fill
    EXPECT_EQ("row 120\t120", ItemText(119));
    EXPECT_TRUE(Boxes().empty());
}

TEST_P(CollectionFill, TheFillStopsAtTheMaximumItemsEvenWithExactlyThatManyRows) {
    for (int total : {4000, 4001}) {
        Run(L"DELETE FROM fillrows");
        AddRows(total);
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        CFillRows rows;
        ASSERT_NE(rows.OpenList(nullptr), nullptr);
        EXPECT_FALSE(m_list.AttachResult(&rows, CCollectionCtrl::kFillAll, 0, TRUE)) << total;
        EXPECT_EQ(4000, m_list.GetCount()) << total;
        EXPECT_FALSE(m_list.IsAttached()) << total;
        EXPECT_EQ(std::vector<std::wstring>{L"Maximum number of rows reached!"}, Boxes()) << total;
    }
}

TEST_P(CollectionFill, AComboBoxStopsAtTheLimitWithABeepAndTheStatusBarInsteadOfABox) {
    AddRows(5);
    CDialog dialog;
    CComboBoxCtrl combo;
    orvtest::MakeComboDialog(dialog, combo, 1243);
    if (HasFatalFailure()) return;
    combo.SetMaxItems(3);
    orv::BeepSink::Reset();
    CFillRows rows;
    ASSERT_NE(rows.OpenList(nullptr), nullptr);
    EXPECT_FALSE(combo.AttachResult(&rows, CCollectionCtrl::kFillAll, 0, TRUE));
    EXPECT_EQ(3, combo.GetCount());
    EXPECT_FALSE(combo.IsAttached());
    EXPECT_TRUE(Boxes().empty());
    const std::vector<orv::BeepRecord> beeps = orv::BeepSink::Heard();
    ASSERT_EQ(1u, beeps.size());
    EXPECT_EQ(MB_ICONHAND, beeps[0].type);
    EXPECT_EQ(std::vector<UINT>{CCollectionCtrl::IDS_MAX_ROWS}, m_app->statusIds);
    CString text;
    ASSERT_TRUE(combo.GetItemText(2, text));
    EXPECT_EQ("row 3\t3", Narrow(text));
    dialog.DestroyWindow();  // the records go with the window
}

TEST_P(CollectionFill, AFailingQueryIsReportedAndNothingIsFilled) {
    AddRows(3);
    CFillRows rows;
    EXPECT_EQ(nullptr, rows.OpenQuery(L"SELECT Id FROM no_such_table", TRUE, FALSE, 1, DBCURSOR_BEST));
    EXPECT_FALSE(m_list.AttachResult(&rows, CCollectionCtrl::kFillAll, 0, TRUE));
    EXPECT_EQ(0, m_list.GetCount());
    EXPECT_FALSE(m_list.IsAttached());
    EXPECT_EQ(1u, Boxes().size());
}

TEST_P(CollectionFill, AFetchFailingInTheMiddleTakesItsBatchBack) {
    AddRows(60);
    CFillRows rows(30);
    ASSERT_NE(rows.OpenList(nullptr), nullptr);
    EXPECT_TRUE(m_list.AttachResult(&rows, CCollectionCtrl::kFillOnDemand, 20, TRUE));
    ASSERT_TRUE(WindowDriver::Scroll(m_list.GetSafeHwnd(), SB_VERT, SB_PAGEDOWN));
    EXPECT_EQ(20, m_list.GetCount());  // rows 21..30 came and went again
    EXPECT_FALSE(m_list.IsAttached());
    EXPECT_EQ(1u, Boxes().size());
    EXPECT_EQ("row 20\t20", ItemText(19));
}

TEST_P(CollectionFill, ASortedControlLosesExactlyTheFailedBatch) {
    AddRows(60);
    CDialog dialog;
    CComboBoxCtrl combo;
    orvtest::MakeComboDialog(dialog, combo, 1243, CBS_SORT);
    if (HasFatalFailure()) return;
    CFillRows rows(30);
    ASSERT_NE(rows.OpenList(nullptr), nullptr);
    EXPECT_TRUE(combo.AttachResult(&rows, CCollectionCtrl::kFillOnDemand, 20, TRUE));
    EXPECT_FALSE(combo.FetchRows(50));  // rows 21..30 sort in between the first ones, then the fetch fails
    std::vector<std::string> texts;
    for (int i = 0; i < combo.GetCount(); ++i) {
        CString text;
        combo.GetItemText(i, text);
        texts.push_back(Narrow(text));
    }
    std::vector<std::string> want;
    for (int i = 1; i <= 20; ++i) want.push_back("row " + std::to_string(i) + "\t" + std::to_string(i));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, texts);
    EXPECT_EQ(1u, Boxes().size());
    dialog.DestroyWindow();
}

TEST_P(CollectionFill, AnExportFetchesTheRowsStillWaitingFirst) {
    AddRows(30);
    CFillRows rows;
    ASSERT_NE(rows.OpenList(nullptr), nullptr);
    EXPECT_TRUE(m_list.AttachResult(&rows, CCollectionCtrl::kFillOnDemand, 5, TRUE));
    orvtest::TempDir dir("export");
    const CString path((dir.path() / "rows.csv").wstring().c_str());
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    EXPECT_EQ(30, m_list.ExportRows(&file, L";", L"\n", FALSE, nullptr, TRUE));
    EXPECT_EQ(30, m_list.GetCount());
    EXPECT_FALSE(m_list.IsAttached());
    EXPECT_EQ(std::string("row 1;1\n").size() * 9 + std::string("row 10;10\n").size() * 21, file.GetLength());
}

// A plain list box five rows high: the wheel, Page Down and End fetch, and every fill fits the
// extent to the widest row + 2 ("row 100\t100": 7 characters of 6 pixels, a tab to 48, 3
// more) with the selected row scrolled to the top.
TEST_P(CollectionFill, AListBoxFetchesAsAPersonMovesDownAndFitsItsExtent) {
    AddRows(130);
    CDialog dialog;
    orv::afx::DialogTemplate form;
    form.id = 3;
    form.caption = L"Rows";
    form.style = WS_POPUP | WS_CAPTION;
    form.controls.push_back({L"ListBox", 1244, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY, 0});
    ASSERT_TRUE(dialog.CreateIndirect(form, nullptr));
    CListBoxCtrl list;
    ASSERT_TRUE(list.SubclassControl(1244, &dialog));
    list.MoveWindow(0, 0, 200, 80);
    CFillRows rows;
    ASSERT_NE(rows.OpenList(nullptr), nullptr);
    ASSERT_TRUE(list.AttachResult(&rows, CCollectionCtrl::kFillOnDemand, 10, TRUE));
    EXPECT_EQ(10, list.GetCount());
    EXPECT_EQ(6 * 6 + 12 + 12 + 2, list.GetHorizontalExtent());  // "row 10\t10"
    ASSERT_TRUE(WindowDriver::Pick(list.GetSafeHwnd(), L"row 3\t3"));

    WindowDriver::Wheel(list.GetSafeHwnd(), -1);  // three rows down: three more rows
    EXPECT_EQ(13, list.GetCount());
    EXPECT_EQ(2, list.GetTopIndex());  // the selected row
    WindowDriver::Press(VK_NEXT);
    EXPECT_EQ(63, list.GetCount());
    EXPECT_EQ(7, list.GetCurSel());
    EXPECT_TRUE(list.IsAttached());
    WindowDriver::Press(VK_END);
    EXPECT_EQ(130, list.GetCount());
    EXPECT_FALSE(list.IsAttached());
    EXPECT_EQ(7 * 6 + 6 + 18 + 2, list.GetHorizontalExtent());  // "row 100\t100"
    EXPECT_EQ(129, list.GetCurSel());
    CString text;
    ASSERT_TRUE(list.GetItemText(129, text));
    EXPECT_EQ("row 130\t130", Narrow(text));
    EXPECT_TRUE(Boxes().empty());
    dialog.DestroyWindow();
}

// The wheel over a combo box's open list fetches as many rows as the list moved down.
TEST_P(CollectionFill, AnOpenComboListFetchesAsTheWheelTurns) {
    AddRows(30);
    CDialog dialog;
    CComboBoxCtrl combo;
    orvtest::MakeComboDialog(dialog, combo, 1243);
    if (HasFatalFailure()) return;
    CFillRows rows;
    ASSERT_NE(rows.OpenList(nullptr), nullptr);
    ASSERT_TRUE(combo.AttachResult(&rows, CCollectionCtrl::kFillOnDemand, 10, TRUE));
    WindowDriver::Wheel(combo.GetSafeHwnd(), -1);  // a closed box: nothing moves, nothing comes
    EXPECT_EQ(10, combo.GetCount());
    WindowDriver::Click(combo.GetSafeHwnd());
    ASSERT_TRUE(combo.GetDroppedState());
    WindowDriver::Wheel(combo.GetSafeHwnd(), -1);
    EXPECT_EQ(13, combo.GetCount());
    EXPECT_TRUE(combo.IsAttached());
    dialog.DestroyWindow();
}

ORV_DB_SUITE(CollectionFill);

}  // namespace collectiondbtest
