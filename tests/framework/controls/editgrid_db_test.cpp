// The database edit grid bound to a table on every driver, driven as a person would: a cell
// edited and saved, a new row typed and saved (an ordinary row afterwards, with a fresh empty
// row above it), a mandatory cell left empty, a save in one transaction whose third row fails
// (nothing stored, every row still changed, the second save stores each row once) and a
// failing row save without a transaction; a logical column storing its values and a number
// refused by its definition's bound.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "edit_grid_db_form.h"
#include "framework/controls/comboboxctrl.h"
#include "framework/controls/dbeditgrid.h"
#include "framework/controls/visual.h"
#include "framework/data/odbcobject.h"
#include "framework/data/superpersistent.h"
#include "framework/views/dialogview.h"
#include "framework/views/entryfields.h"
#include "framework/views/fielddef.h"
#include "support/db_backend_test.h"
#include "support/text.h"
#include "support/window_driver.h"
#include "ui/msgbox.h"

namespace editgriddbtest {

using orvtest::Narrow;
using orvtest::WindowDriver;
using controltest::CKindList;

constexpr WORD kEditRowsObject = 703;
constexpr WORD kKindsObject = CKindList::kDefinition;
enum : WORD { kId = 1, kName = 2, kQty = 4 };

// A row of the table: Id (key), Name, Qty.
void DefineEditRows(CSuperPersistentObject& rows) {
    rows.SetDefinitionId(kEditRowsObject);
    rows.AddField(kId, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE);
    rows.AddField(kName, DBFT_VARCHAR, 40, FALSE, FALSE, 0, 0, FALSE, FALSE);
    rows.AddField(kQty, DBFT_INT, 4, FALSE, FALSE, 0, 0, FALSE, FALSE);
    rows.SetRawTableName(L"editrows");
    rows.SetPermission(DBRIGHT_ALL, TRUE);
}

// An open view that records the data messages it is given and may object to saves.
class CMessageRecorder : public CVisual {
public:
    CWnd* GetWnd() override { return nullptr; }
    BOOL OnDataMessage(CDataMessage* message) override {
        ids.push_back(message->m_messageId);
        if (vetoSaves && message->m_messageId == CEditGrid::kMsgBeforeSave) message->m_continue = FALSE;
        return TRUE;
    }
    std::vector<int> ids;
    bool vetoSaves = false;
};

class EditGridSave : public controltest::EditGridDbForm {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        MakeForm(L"EditGridDbTest", L"Id\tName\tQty", 3);
        if (HasFatalFailure()) return;
        Run(L"CREATE TABLE editrows (Id INTEGER PRIMARY KEY, Name VARCHAR(40), Qty INTEGER CHECK (Qty < 1000))");
        auto* prototype = new CSuperPersistentObject;
        DefineEditRows(*prototype);
        ASSERT_TRUE(m_app->app->RegisterPrototype(prototype));
        m_id.SetCaption(L"Id");
        m_name.SetCaption(L"Name");
        m_qty.SetCaption(L"Qty");
        m_grid.SetColumnType(-1, 0, 1, TRUE, nullptr, nullptr, 0, &m_id, 0);
        m_grid.SetColumnType(-1, 1, 6, TRUE, nullptr, nullptr, -1, &m_name, 0);
        m_grid.SetColumnType(-1, 2, 1, TRUE, nullptr, nullptr, 0, &m_qty, 0);
        m_grid.m_rowObjectKind = kEditRowsObject;
    }
    // The table's rows "id name qty" by id, joined by "|".
    std::string Stored() {
        CSuperPersistentObject rows;
        DefineEditRows(rows);
        rows.SetListFieldLinks({new controltest::CStoredFieldColumn(rows, kId), new controltest::CStoredFieldColumn(rows, kName),
                                new controltest::CStoredFieldColumn(rows, kQty)});
        std::string all;
        if (!rows.OpenList(nullptr)) return "<no list>";
        while (rows.FetchNextRecord()) {
            CString text;
            CMapWordToString record;
            rows.GetRowText(text, record);
            text.Replace(L"\t", L" ");
            all += (all.empty() ? "" : "|") + Narrow(text);
        }
        rows.CloseQuery();
        return all;
    }
    static std::string Why(CSuperPersistentObject& o) {
        CString m;
        if (!o.GetSQLObject()) return "no sql object";
        o.GetSQLObject()->GetStatusMessage(m, nullptr, TRUE);
        return Narrow(m);
    }
    void Load() {
        m_list = std::make_unique<CSuperPersistentObject>();
        DefineEditRows(*m_list);
        m_list->SetListFieldLinks({new controltest::CStoredFieldColumn(*m_list, kId),
                                   new controltest::CStoredFieldColumn(*m_list, kName),
                                   new controltest::CStoredFieldColumn(*m_list, kQty)});
        ASSERT_NE(m_list->OpenList(nullptr), nullptr) << Why(*m_list);
        ASSERT_TRUE(m_grid.AttachResult(m_list.get(), CCollectionCtrl::kFillAll, 0, TRUE));
    }
    // Types the text as a keyboard sends it: a key down before each character.
    static void TypeKeys(const std::wstring& text) {
        for (wchar_t c : text) {
            const HWND focus = ::GetFocus();
            ::PostMessageW(focus, WM_KEYDOWN, 0, 1);
            ::PostMessageW(focus, WM_CHAR, c, 1);
            ::PostMessageW(focus, WM_KEYUP, 0, 1);
        }
        WindowDriver::Pump();
    }
    // Replaces the open editor's text as a person: into the editor (F4), to its end, every
    // character deleted, the new text typed.
    void TypeInEditor(const std::wstring& text) {
        ASSERT_NE(m_grid.GetCellEditor(), nullptr);
        if (::GetFocus() != m_grid.GetCellEditor()->GetSafeHwnd()) WindowDriver::Press(VK_F4);
        ASSERT_EQ(::GetFocus(), m_grid.GetCellEditor()->GetSafeHwnd());
        WindowDriver::Press(VK_END);
        for (int i = 0; i < 12; ++i) WindowDriver::Press(VK_BACK);
        TypeKeys(text);
    }
    // Edits one cell: a click on it, the text typed, Tab.
    void EditCell(int row, int column, const std::wstring& text) {
        ClickCell(row, column);
        TypeInEditor(text);
        WindowDriver::Press(VK_TAB);

    }
    // The focus comes to the grid from the other control, by Tab.
    void FocusFromOutside() {
        WindowDriver::Click(m_dialog.GetDlgItem(kOtherId)->GetSafeHwnd());
        m_dialog.GetDlgItem(kOtherId)->SetFocus();
        WindowDriver::Press(VK_TAB);
        ASSERT_EQ(::GetFocus(), m_grid.GetSafeHwnd()) << (::GetFocus() == m_dialog.GetDlgItem(kOtherId)->GetSafeHwnd());
        ASSERT_NE(m_grid.GetCellEditor(), nullptr);
    }
    std::unique_ptr<CSuperPersistentObject> m_list;
    CEntryFieldDefinition m_id{kId, CEditGrid::kFlagMandatory};
    CEntryFieldDefinition m_name{kName, CEditGrid::kFlagMandatory};
    CEntryFieldDefinition m_qty{kQty, 0};
};

// A click on a cell opens its editor; the typed value reaches the cell on Tab, shows as
// changed, and the save writes it (and only it).
TEST_P(EditGridSave, AnEditedCellIsSaved) {
    Run(L"INSERT INTO editrows VALUES (1, 'Ann', 10)");
    Run(L"INSERT INTO editrows VALUES (2, 'Bob', 20)");
    Load();
    EditCell(1, 1, L"Bea");
    EXPECT_EQ("Bea", Cell(1, 1));
    EXPECT_EQ(1, m_grid.GetRowObjectCount());
    // Painted (rows in order, the changed row last), the changed cell differs from its
    // unedited text and is drawn in bold; the others not.
    EXPECT_FALSE(WindowDriver::SavePicture(m_dialog.GetSafeHwnd(), "edit-grid-changed-cell").empty());
    EXPECT_TRUE(m_grid.IsCellModified(1, 1, L"Bea"));
    EXPECT_FALSE(m_grid.IsCellModified(1, 2, L"20"));
    EXPECT_EQ(m_grid.GetCurrentRow(), 1);
    EXPECT_EQ(m_grid.GetCurrentColumn(), 2);  // Tab went on to the next cell
    ASSERT_TRUE(m_grid.SaveRows());
    EXPECT_EQ("1 Ann 10|2 Bea 20", Stored());
    EXPECT_EQ(0, m_grid.GetRowObjectCount());
    // Typing the old value back leaves nothing to save.
    EditCell(0, 2, L"11");
    EditCell(0, 2, L"10");
    EXPECT_EQ(0, m_grid.GetRowObjectCount());
}

// The new row: typed with Tab from cell to cell and saved; it becomes an ordinary row (a later
// change updates it) and a fresh empty new row stands above it.
TEST_P(EditGridSave, ANewRowIsEnteredSavedAndThenAnOrdinaryRow) {
    Run(L"INSERT INTO editrows VALUES (1, 'Ann', 10)");
    m_grid.EnableNewRow(TRUE);
    Load();
    ASSERT_EQ(2, m_grid.GetCount());  // the new row on top
    EXPECT_EQ(0, m_grid.FindNewRow());
    m_grid.CListCtrlEx::SetCurSel(0);
    EXPECT_EQ(nullptr, m_grid.GetSelectedRecord());  // the new row has no record to show
    m_grid.CListCtrlEx::SetCurSel(1);
    EXPECT_NE(nullptr, m_grid.GetSelectedRecord());
    m_grid.CListCtrlEx::SetCurSel(0);
    FocusFromOutside();  // opens the first editable cell
    ASSERT_NE(m_grid.GetCellEditor(), nullptr);
    EXPECT_EQ(0, m_grid.GetCurrentRow());
    EXPECT_EQ(0, m_grid.GetCurrentColumn());
    TypeInEditor(L"7");
    WindowDriver::Press(VK_TAB);
    TypeInEditor(L"Cy");
    WindowDriver::Press(VK_TAB);
    TypeInEditor(L"70");
    WindowDriver::Press(VK_RETURN);
    ASSERT_TRUE(m_grid.SaveRows());
    EXPECT_EQ("1 Ann 10|7 Cy 70", Stored());
    ASSERT_EQ(3, m_grid.GetCount());
    EXPECT_EQ(0, m_grid.FindNewRow());  // a fresh empty row
    EXPECT_EQ("", Cell(0, 1));
    EXPECT_EQ("Cy", Cell(1, 1));
    EXPECT_FALSE(CEditGrid::IsNewRow(m_grid.GetItemRecord(1)));

    EditCell(1, 1, L"Cyd");
    ASSERT_TRUE(m_grid.SaveRows());
    EXPECT_EQ("1 Ann 10|7 Cyd 70", Stored());
    EXPECT_EQ(0, m_grid.FindNewRow());
}

// A new row whose mandatory name is left empty is refused with the mandatory text; the editor
// stays on the new row; nothing is stored.
TEST_P(EditGridSave, AnEmptyMandatoryCellOfTheNewRowIsRefused) {
    m_grid.EnableNewRow(TRUE);
    Load();
    FocusFromOutside();
    TypeInEditor(L"8");
    WindowDriver::Press(VK_TAB);
    WindowDriver::Press(VK_TAB);
    TypeInEditor(L"5");
    WindowDriver::Press(VK_TAB);
    EXPECT_FALSE(m_grid.SaveRows());
    EXPECT_EQ(L"The following fields are mandatory:\nName", LastBox());
    EXPECT_EQ("", Stored());
    EXPECT_EQ(0, m_grid.GetCurrentRow());
    EXPECT_NE(m_grid.GetCellEditor(), nullptr);
    // Filled in, the same row is saved.
    EditCell(0, 1, L"Dee");
    ASSERT_TRUE(m_grid.SaveRows());
    EXPECT_EQ("8 Dee 5", Stored());
}

// In one transaction the third row saved fails: the database holds none of the rows, every row
// still shows as changed, and the save after the fix stores each row once.
TEST_P(EditGridSave, AFailedSaveInOneTransactionKeepsEveryRowChanged) {
    Run(L"INSERT INTO editrows VALUES (1, 'Ann', 10)");
    Run(L"INSERT INTO editrows VALUES (2, 'Bob', 20)");
    Run(L"INSERT INTO editrows VALUES (3, 'Cy', 30)");
    m_grid.m_saveInTransaction = TRUE;
    Load();
    EditCell(0, 2, L"5000");  // saved last (the walk goes from the last change back)
    EditCell(1, 2, L"21");
    EditCell(2, 2, L"31");
    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::SetEcho(false);
    EXPECT_FALSE(m_grid.SaveRows());
    EXPECT_EQ(1u, orv::MessageBoxSink::ShownCount());  // the database's error
    EXPECT_EQ("1 Ann 10|2 Bob 20|3 Cy 30", Stored());
    EXPECT_EQ(3, m_grid.GetRowObjectCount());
    EXPECT_TRUE(m_grid.IsEditModified(FALSE));
    EXPECT_EQ(0, m_grid.GetCurrentRow());  // the editor on the failing row

    EditCell(0, 2, L"11");
    ASSERT_TRUE(m_grid.SaveRows());
    EXPECT_EQ("1 Ann 11|2 Bob 21|3 Cy 31", Stored());
    EXPECT_EQ(0, m_grid.GetRowObjectCount());
    ASSERT_TRUE(m_grid.SaveRows());  // nothing left: stored once
    EXPECT_EQ("1 Ann 11|2 Bob 21|3 Cy 31", Stored());
}

// Without a transaction a row the database refuses shows its error, stays changed and is
// not written; the rows saved before it are.
TEST_P(EditGridSave, ARowTheDatabaseRefusesShowsAMessageAndStaysChanged) {
    Run(L"INSERT INTO editrows VALUES (1, 'Ann', 10)");
    Run(L"INSERT INTO editrows VALUES (2, 'Bob', 20)");
    Load();
    EditCell(0, 2, L"9999");
    EditCell(1, 1, L"Bea");
    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::SetEcho(false);
    EXPECT_FALSE(m_grid.SaveRows());
    EXPECT_EQ(1u, orv::MessageBoxSink::ShownCount());
    EXPECT_EQ("1 Ann 10|2 Bea 20", Stored());
    EXPECT_EQ(1, m_grid.GetRowObjectCount());
    EXPECT_EQ("9999", Cell(0, 2));
}

// The quiet save passes the untouched new row by and saves the edited one.
TEST_P(EditGridSave, TheQuietSavePassesTheUntouchedNewRowBy) {
    Run(L"INSERT INTO editrows VALUES (1, 'Ann', 10)");
    m_grid.EnableNewRow(TRUE);
    m_grid.m_quietSave = TRUE;
    Load();
    ASSERT_EQ(0, m_grid.FindNewRow());
    EditCell(1, 1, L"Abe");
    EXPECT_EQ(2, m_grid.GetRowObjectCount());  // the new row's and the edited row's
    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::SetEcho(false);
    EXPECT_TRUE(m_grid.SaveRows());
    EXPECT_EQ(0u, orv::MessageBoxSink::ShownCount());
    EXPECT_EQ("1 Abe 10", Stored());
    EXPECT_EQ(2, m_grid.GetCount());
}

// A text column with a lookup object edits in a combo box filled from the lookup table; the
// chosen name is stored.
TEST_P(EditGridSave, ALookupColumnChoosesFromTheLookupTable) {
    Run(L"CREATE TABLE kinds (Id INTEGER PRIMARY KEY, Name VARCHAR(40))");
    Run(L"INSERT INTO kinds VALUES (1, 'Apple')");
    Run(L"INSERT INTO kinds VALUES (2, 'Cherry')");
    Run(L"INSERT INTO editrows VALUES (1, 'Ann', 10)");
    ASSERT_TRUE(m_app->app->RegisterPrototype(new CKindList));
    m_grid.SetColumnType(-1, 1, 6, TRUE, nullptr, nullptr, -1, &m_name, kKindsObject);
    Load();
    ClickCell(0, 1);
    auto* combo = dynamic_cast<CComboBoxCtrl*>(m_grid.GetCellEditor());
    ASSERT_NE(combo, nullptr);
    std::vector<std::string> entries;
    for (int i = 0; i < combo->GetCount(); ++i) {
        CString text;
        combo->GetItemText(i, text);
        entries.push_back(Narrow(text));
    }
    // The cell's own text stays a choice; the name is mandatory: no empty choice.
    EXPECT_EQ(entries, (std::vector<std::string>{"Apple", "Cherry", "Ann"}));
    EXPECT_EQ(combo->GetCurSel(), 2);
    ASSERT_TRUE(WindowDriver::Pick(combo->GetSafeHwnd(), L"Cherry"));
    WindowDriver::Press(VK_TAB);
    EXPECT_EQ("Cherry", Cell(0, 1));
    ASSERT_TRUE(m_grid.SaveRows());
    EXPECT_EQ("1 Cherry 10", Stored());
}

// Typed definitions: a logical column stores the value of the text chosen in its list; a
// quantity typed past the integer definition's bound is refused and leaves nothing to save.
TEST_P(EditGridSave, TypedDefinitionsStoreWhatTheirEditorsAccept) {
    Run(L"INSERT INTO editrows VALUES (1, 'A', 10)");
    CEntryLogicalFieldDefinition grade(kName);
    controltest::SetLogicalChoices(grade, {{L"A", L"Alpha"}, {L"B", L"Beta"}});
    CEntryIntFieldDefinition quantity(kQty);
    const int most = 100;
    quantity.SetLimits(nullptr, &most);
    m_grid.SetColumnType(-1, 1, 6, TRUE, nullptr, nullptr, -1, &grade, 0);
    m_grid.SetColumnType(-1, 2, 1, TRUE, nullptr, nullptr, 0, &quantity, 0);
    Load();
    EditCell(0, 2, L"500");
    EXPECT_EQ("10", Cell(0, 2));
    EXPECT_EQ(0, m_grid.GetRowObjectCount());
    ClickCell(0, 1);
    auto* combo = dynamic_cast<CComboBoxCtrl*>(m_grid.GetCellEditor());
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(WindowDriver::Pick(combo->GetSafeHwnd(), L"Beta"));
    WindowDriver::Press(VK_TAB);
    EXPECT_EQ("Beta", Cell(0, 1));
    EditCell(0, 2, L"99");
    ASSERT_TRUE(m_grid.SaveRows());
    EXPECT_EQ("1 B 99", Stored());
}

// The other views hear of each row before (7) and after (8) its save; in one transaction the
// after-messages come only once everything is committed; a view that objects to a save stops
// it without an error, nothing stored, the rows still changed.
TEST_P(EditGridSave, OtherViewsHearOfSavesAndMayStopThem) {
    Run(L"INSERT INTO editrows VALUES (1, 'Ann', 10)");
    Run(L"INSERT INTO editrows VALUES (2, 'Bob', 20)");
    CMessageRecorder recorder;
    ASSERT_TRUE(m_app->app->AddOpenObject(&recorder));
    m_grid.m_saveInTransaction = TRUE;
    Load();
    EditCell(0, 2, L"11");
    EditCell(1, 2, L"21");
    recorder.ids.clear();
    recorder.vetoSaves = true;
    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::SetEcho(false);
    EXPECT_FALSE(m_grid.SaveRows());
    EXPECT_EQ(0u, orv::MessageBoxSink::ShownCount());
    EXPECT_EQ(recorder.ids, (std::vector<int>{7}));
    EXPECT_EQ("1 Ann 10|2 Bob 20", Stored());
    EXPECT_EQ(2, m_grid.GetRowObjectCount());

    recorder.ids.clear();
    recorder.vetoSaves = false;
    EXPECT_TRUE(m_grid.SaveRows());
    EXPECT_EQ(recorder.ids, (std::vector<int>{7, 7, 8, 8}));
    EXPECT_EQ("1 Ann 11|2 Bob 21", Stored());
    m_app->app->RemoveOpenObject(&recorder);
}

// Cancelling the new row forgets what was typed into it and closes its editor; the row stays.
TEST_P(EditGridSave, CancellingTheNewRowForgetsWhatWasTyped) {
    m_grid.EnableNewRow(TRUE);
    Load();
    FocusFromOutside();
    TypeInEditor(L"9");
    WindowDriver::Press(VK_TAB);
    EXPECT_EQ("9", Cell(0, 0));
    EXPECT_FALSE(m_grid.CancelNewRow(1));  // not the new row
    EXPECT_TRUE(m_grid.CancelNewRow(0));
    EXPECT_EQ("", Cell(0, 0));
    EXPECT_EQ(m_grid.GetCellEditor(), nullptr);
    EXPECT_EQ(0, m_grid.FindNewRow());
    EXPECT_FALSE(m_grid.IsEditModified(FALSE));
    EXPECT_TRUE(m_grid.SaveRows());
    EXPECT_EQ("", Stored());
}

ORV_DB_SUITE(EditGridSave);

}  // namespace editgriddbtest
