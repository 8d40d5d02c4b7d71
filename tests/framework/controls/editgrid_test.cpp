// The edit grid without a database: column types and their display and value texts, the
// editor each type gets, the keys, clicks and focus that move the editor, the parent's own
// editor, the editors set up by typed field definitions, the editor following a column
// resize, and the database edit grid's header sort (values far apart included) and header
// menu.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "control_test_util.h"
#include "framework/controls/comboboxctrl.h"
#include "framework/controls/dateedit.h"
#include "framework/controls/datetimeedit.h"
#include "framework/controls/dbeditgrid.h"
#include "framework/controls/editctrl.h"
#include "framework/controls/numericedit.h"
#include "framework/controls/timeedit.h"
#include "framework/core/objectfactory.h"
#include "framework/core/regmessages.h"
#include "framework/core/superapp.h"
#include "framework/views/dialogview.h"
#include "framework/views/entryfields.h"
#include "registry/winini.h"
#include "support/text.h"
#include "support/window_driver.h"
#include "win/hook.h"
#include "win/keystate.h"

namespace editgridtest {

using orvtest::Narrow;
using orvtest::WindowDriver;

constexpr UINT kGridId = 310;
constexpr UINT kOtherId = 311;

// The dialog of the grid; it may answer "WM_GRIDEDITCREATE" with an editor of its own and
// counts the grid's sort notifications.
class CGridDialog : public CDialog {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_GRIDEDITCREATE && ownEditor) {
            auto* edit = new CEdit;
            edit->Create(WS_CHILD | WS_BORDER, RECT{0, 0, 10, 10}, CWnd::FromHandle(grid), static_cast<UINT>(wParam));
            madeEditors.push_back(edit->GetSafeHwnd());
            return reinterpret_cast<LRESULT>(static_cast<CWnd*>(edit));
        }
        if (message == WM_GRIDEDITDESTROY) ++destroyed;
        if (message == WM_COMMAND && LOWORD(wParam) == kGridId && HIWORD(wParam) == CDBEditGrid::kSortedCode) ++sorted;
        return CDialog::WindowProc(message, wParam, lParam);
    }
    HWND grid = nullptr;
    bool ownEditor = false;
    std::vector<HWND> madeEditors;
    int destroyed = 0;
    int sorted = 0;
};

class EditGridTest : public testing::Test {
protected:
    void SetUp() override {
        orv::SetRegionalSetting(L"sDecimal", L",");
        ASSERT_TRUE(m_app.created);
        orv::afx::DialogTemplate form;
        form.id = 4;
        form.caption = L"Grid";
        form.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        form.controls.push_back({L"SysListView32", static_cast<int>(kGridId), L"",
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, 0});
        form.controls.push_back({L"Button", static_cast<int>(kOtherId), L"Other", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0});
        ASSERT_TRUE(m_dialog.CreateIndirect(form, &m_app.main));
        m_dialog.MoveWindow(0, 0, 600, 400);
        ASSERT_TRUE(m_grid.SubclassDlgItem(kGridId, &m_dialog));
        m_dialog.grid = m_grid.GetSafeHwnd();
        ASSERT_TRUE(viewwindow::MoveAndTellSize(m_grid.GetSafeHwnd(), RECT{0, 0, 560, 300}, FALSE));
        ASSERT_TRUE(m_grid.SetColumnsText(L"Name\tQty\tPrice\tKind"));
        for (int column = 0; column < 4; ++column) m_grid.CListCtrl::SetColumnWidth(column, 120);
        m_grid.SetColumnType(-1, 0, 6, TRUE, nullptr, nullptr, -1, nullptr, 0);
        m_grid.SetColumnType(-1, 1, 1, TRUE, nullptr, nullptr, 0, nullptr, 0);
        m_grid.SetColumnType(-1, 2, 3, TRUE, nullptr, L",", 2, nullptr, 0);
        m_grid.SetColumnType(-1, 3, 8, TRUE, nullptr, nullptr, -1, nullptr, 0);
    }
    void TearDown() override {
        if (m_dialog.GetSafeHwnd()) m_dialog.DestroyWindow();
        orv::ResetRegionalSettings();
    }
    void AddRows() {
        m_grid.AddItem(L"Ann\t10\t3,5\tx", 0);
        m_grid.AddItem(L"Bob\t9\t1,25\ty", 0);
        m_grid.AddItem(L"Cyd\t\t\tz", 0);
    }
    std::string Cell(int row, int column) {
        CString text;
        m_grid.GetCellText(row, column, text);
        return Narrow(text);
    }
    POINT CellMiddle(int row, int column) {
        RECT cell{};
        m_grid.GetCellRect(row, column, cell);
        return POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    }
    void ClickCell(int row, int column) { WindowDriver::ClickPoint(m_grid.GetSafeHwnd(), CellMiddle(row, column)); }
    std::pair<int, int> Current() const { return {m_grid.GetCurrentRow(), m_grid.GetCurrentColumn()}; }
    HWND Header() const { return reinterpret_cast<HWND>(m_grid.SendMessage(LVM_GETHEADER)); }

    controltest::AppWithStatusBar<> m_app{L"EditGridTest"};
    CGridDialog m_dialog;
    CDBEditGrid m_grid;
};

// "WINI" and the empty format are the system format of the type; "wini" is a format of its own.
TEST_F(EditGridTest, AnEmptyOrWiniFormatIsTheSystemFormatOfTheType) {
    struct Case {
        int type;
        const wchar_t* format;
        bool system;
    } cases[] = {{3, L"WINI", true}, {3, L"", true}, {3, L"wini", false}, {9, nullptr, true},
                 {10, L"WINI", true}, {6, L"WINI", false}, {11, L"HH:MM", false}};
    for (const Case& c : cases) {
        CEditColType type(c.type, TRUE, nullptr, c.format, -1, nullptr, 0);
        EXPECT_EQ(type.m_systemFormat != FALSE, c.system) << c.type << " " << Narrow(c.format ? c.format : L"(null)");
        if (c.type == 3 && c.system) {
            EXPECT_EQ(Narrow(type.m_format), ",");
        }
    }
}

// Cells hold display texts, editors value texts: the float column's comma, a time of its own
// mask shown unchanged, a date that does not parse gives an empty value.
TEST_F(EditGridTest, CellsConvertBetweenDisplayAndValueTextsByTheirType) {
    AddRows();
    m_grid.SetColumnType(0, 0, 11, TRUE, nullptr, L"HH:MM", -1, nullptr, 0);
    m_grid.SetColumnType(1, 0, 9, TRUE, nullptr, L"DD/MM/YYYY", -1, nullptr, 0);
    struct Case {
        int row, column;
        const wchar_t* value;
        const char* display;
        const char* back;
    } cases[] = {{1, 2, L"3.5", "3,5", "3.5"}, {0, 0, L"14:30", "14:30", "14:30"}, {1, 0, L"20240229", "29/02/2024", "20240229"},
                 {2, 1, L"42", "42", "42"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(m_grid.SetCellValue(c.row, c.column, c.value)) << c.display;
        EXPECT_EQ(Cell(c.row, c.column), c.display);
        CString value;
        ASSERT_TRUE(m_grid.GetCellValue(c.row, c.column, value));
        EXPECT_EQ(Narrow(value), c.back);
    }
    EXPECT_FALSE(m_grid.SetCellValue(1, 2, L"3.5"));  // no change: FALSE
    m_grid.SetColumnType(0, 3, 0, TRUE, nullptr, nullptr, -1, nullptr, 0);
    EXPECT_FALSE(m_grid.SetCellValue(0, 3, L"q"));  // not editable
    m_grid.CGridBox::SetItemText(1, 0, L"no date");
    CString value;
    ASSERT_TRUE(m_grid.GetCellValue(1, 0, value));
    EXPECT_EQ(Narrow(value), "");
}

// A change of the regional settings shows the cells of system-format columns in the new
// format; a column with a format of its own stays as it is.
TEST_F(EditGridTest, ARegionalSettingsChangeShowsSystemFormatCellsAnew) {
    AddRows();
    m_grid.SetColumnType(-1, 2, 3, TRUE, nullptr, L"WINI", 2, nullptr, 0);
    m_grid.SetColumnType(-1, 0, 4, TRUE, nullptr, L";", 2, nullptr, 0);
    m_grid.CGridBox::SetItemText(0, 0, L"2;5");
    ASSERT_TRUE(orv::SetRegionalSetting(L"sDecimal", L"."));
    m_grid.SendMessage(WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
    EXPECT_EQ(Cell(0, 2), "3.5");
    EXPECT_EQ(Cell(1, 2), "1.25");
    EXPECT_EQ(Cell(0, 0), "2;5");
    CString value;
    m_grid.GetCellValue(0, 2, value);
    EXPECT_EQ(Narrow(value), "3.5");
}

TEST_F(EditGridTest, EachTypeCodeGetsItsEditorKind) {
    CStringArray choices;
    choices.Add(L"red");
    const struct {
        int type;
        const CStringArray* choices;
        EditorKind kind;
    } cases[] = {{1, nullptr, EditorKind::Long},     {2, nullptr, EditorKind::Long},    {3, nullptr, EditorKind::Float},
                 {4, nullptr, EditorKind::Float},    {5, &choices, EditorKind::Combo},  {7, nullptr, EditorKind::SingleLine},
                 {9, nullptr, EditorKind::Date},     {10, nullptr, EditorKind::Time},   {11, nullptr, EditorKind::Time},
                 {12, nullptr, EditorKind::DateTime}, {13, nullptr, EditorKind::DateTime}, {8, nullptr, EditorKind::None},
                 {0, nullptr, EditorKind::None}};
    for (const auto& c : cases)
        EXPECT_EQ(EditorKindFor(CEditColType(c.type, TRUE, c.choices, nullptr, -1, nullptr, 0)), c.kind) << c.type;
}

// A click opens the cell's editor (its value text in it); a click right of the last column
// makes the row's last cell current, which (type 8) gets no editor and leaves no current cell.
TEST_F(EditGridTest, AClickOpensTheEditorOfTheClickedCell) {
    AddRows();
    ClickCell(1, 2);
    EXPECT_EQ(Current(), std::make_pair(1, 2));
    ASSERT_NE(m_grid.GetCellEditor(), nullptr);
    EXPECT_NE(dynamic_cast<CFloatEdit*>(m_grid.GetCellEditor()), nullptr);
    CString typed;
    static_cast<CFloatEdit*>(m_grid.GetCellEditor())->GetValueText(typed);
    EXPECT_EQ(Narrow(typed), "1.25");
    ClickCell(0, 0);
    EXPECT_NE(dynamic_cast<CSingleLineEdit*>(m_grid.GetCellEditor()), nullptr);
    RECT last{};
    m_grid.GetCellRect(0, 3, last);
    WindowDriver::ClickPoint(m_grid.GetSafeHwnd(), POINT{last.right + 20, (last.top + last.bottom) / 2});
    EXPECT_EQ(Current(), std::make_pair(-1, -1));
    EXPECT_EQ(m_grid.GetCellEditor(), nullptr);
}

// Tab and Shift+Tab walk the editable cells, across rows and around from the last row to the
// first; the focus goes to each new editor; Escape and F4 move the focus between editor and
// grid and keep what was typed.
TEST_F(EditGridTest, TabAndShiftTabWalkTheEditableCellsAcrossRows) {
    AddRows();
    ClickCell(2, 1);
    WindowDriver::Press(VK_F4);
    ASSERT_EQ(::GetFocus(), m_grid.GetCellEditor()->GetSafeHwnd());
    WindowDriver::Press(VK_TAB);
    EXPECT_EQ(Current(), std::make_pair(2, 2));
    WindowDriver::Press(VK_TAB);  // Kind is not editable: on to the first row
    EXPECT_EQ(Current(), std::make_pair(0, 0));
    EXPECT_EQ(::GetFocus(), m_grid.GetCellEditor()->GetSafeHwnd());
    WindowDriver::Press(VK_TAB, true);
    EXPECT_EQ(Current(), std::make_pair(2, 2));
    WindowDriver::Press(VK_RETURN);
    EXPECT_EQ(Current(), std::make_pair(0, 0));

    WindowDriver::Type(L"Al");
    WindowDriver::Press(VK_ESCAPE);
    EXPECT_EQ(::GetFocus(), m_grid.GetSafeHwnd());
    EXPECT_NE(m_grid.GetCellEditor(), nullptr);
    WindowDriver::Press(VK_F4);
    EXPECT_EQ(::GetFocus(), m_grid.GetCellEditor()->GetSafeHwnd());
    WindowDriver::Press(VK_TAB);
    EXPECT_EQ(Cell(0, 0), "AlAnn");  // the typed value reached its cell (typed at the caret)
}

// With one editable cell, Tab leaves the current cell where it was; with the focus on the
// grid, Ctrl+Right moves it and Down takes the editor to the next row in the same column.
TEST_F(EditGridTest, CtrlArrowsAndDownMoveTheCurrentCellFromTheGrid) {
    AddRows();
    ClickCell(0, 1);
    ASSERT_EQ(::GetFocus(), m_grid.GetSafeHwnd());
    WindowDriver::PressWith({VK_CONTROL}, VK_RIGHT);
    EXPECT_EQ(Current(), std::make_pair(0, 2));
    WindowDriver::Press(VK_DOWN);
    EXPECT_EQ(Current(), std::make_pair(1, 2));
    EXPECT_EQ(m_grid.GetEditRow(), 1);

    for (int column = 0; column < 3; ++column) m_grid.SetColumnType(-1, column, 0, TRUE, nullptr, nullptr, -1, nullptr, 0);
    m_grid.SetColumnType(1, 1, 1, TRUE, nullptr, nullptr, 0, nullptr, 0);
    ClickCell(1, 1);
    WindowDriver::Press(VK_F4);
    WindowDriver::Press(VK_TAB);
    EXPECT_EQ(Current(), std::make_pair(1, 1));
}

// The focus coming from another control opens the editor of the first editable cell from the
// selected row on; a character typed on the grid goes into the editor.
TEST_F(EditGridTest, FocusFromOutsideOpensTheFirstEditableCellAndTypingReachesIt) {
    AddRows();
    m_grid.SetColumnType(-1, 0, 0, TRUE, nullptr, nullptr, -1, nullptr, 0);
    m_grid.CListCtrlEx::SetCurSel(1);
    m_dialog.GetDlgItem(kOtherId)->SetFocus();
    WindowDriver::Press(VK_TAB);
    EXPECT_EQ(Current(), std::make_pair(1, 1));
    ASSERT_NE(m_grid.GetCellEditor(), nullptr);
    m_grid.SetFocus();
    WindowDriver::Type(L"7");
    EXPECT_EQ(::GetFocus(), m_grid.GetCellEditor()->GetSafeHwnd());
}

// A parent that answers "WM_GRIDEDITCREATE" with its own window has it placed, filled and
// destroyed like the grid's own editors.
TEST_F(EditGridTest, TheParentsOwnEditorIsPlacedFilledAndDestroyed) {
    AddRows();
    m_dialog.ownEditor = true;
    ClickCell(1, 0);
    ASSERT_EQ(m_dialog.madeEditors.size(), 1u);
    EXPECT_EQ(m_grid.GetCellEditor()->GetSafeHwnd(), m_dialog.madeEditors[0]);
    CString text;
    m_grid.GetCellEditor()->GetWindowText(text);
    EXPECT_EQ(Narrow(text), "Bob");
    RECT place{};
    ::GetWindowRect(m_dialog.madeEditors[0], &place);
    m_grid.ScreenToClient(&place);
    RECT cell{};
    m_grid.GetCellRect(1, 0, cell);
    EXPECT_EQ(place.left, cell.left);
    EXPECT_EQ(place.top, cell.top - 1);
    ::SetWindowTextW(m_dialog.madeEditors[0], L"Bo");
    ClickCell(2, 0);
    EXPECT_EQ(Cell(1, 0), "Bo");
    EXPECT_FALSE(::IsWindow(m_dialog.madeEditors[0]));
    EXPECT_EQ(m_dialog.destroyed, 1);
}

// After a column is resized the editor moves to the cell's new place.
TEST_F(EditGridTest, TheEditorFollowsAResizedColumn) {
    AddRows();
    ClickCell(0, 1);
    ASSERT_NE(m_grid.GetCellEditor(), nullptr);
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = 200;
    ::SendMessageW(Header(), HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    WindowDriver::Pump();
    RECT place{};
    m_grid.GetCellEditor()->GetWindowRect(&place);
    m_grid.ScreenToClient(&place);
    RECT cell{};
    m_grid.GetCellRect(0, 1, cell);
    EXPECT_EQ(place.left, cell.left);
}

// Header clicks sort ascending, then descending, then ascending, with the header images;
// whole numbers far apart sort in numeric order (no overflowing difference), the short
// integer column by text; a column marked as not sortable does not sort; a sort closes the
// editor without saving.
TEST_F(EditGridTest, HeaderClicksSortTheRowsWithTheirImages) {
    m_grid.EnableSortImages();
    ASSERT_TRUE(m_grid.GetSortImagesOn());
    for (const wchar_t* row : {L"a\t2147483647", L"b\t-2147483648", L"c\t", L"d\t-5", L"e\t2000000000", L"f\t-2000000000"})
        m_grid.AddItem(row, 0);
    auto column1 = [&] {
        std::string order;
        for (int row = 0; row < m_grid.GetCount(); ++row) order += Cell(row, 0);
        return order;
    };
    auto image = [&](int column) {
        HDITEMW item{};
        item.mask = HDI_IMAGE | HDI_FORMAT;
        ::SendMessageW(Header(), HDM_GETITEMW, column, reinterpret_cast<LPARAM>(&item));
        return item.iImage;
    };
    for (int column = 0; column < 4; ++column) m_grid.SetSortImage(column, 2);
    ClickCell(0, 0);
    WindowDriver::Type(L"zz");
    RECT headerItem{};
    ::SendMessageW(Header(), HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&headerItem));
    const POINT onQty{(headerItem.left + headerItem.right) / 2, (headerItem.top + headerItem.bottom) / 2};
    WindowDriver::ClickPoint(Header(), onQty);
    EXPECT_EQ(column1(), "bfdcea");
    EXPECT_EQ(image(1), 0);
    EXPECT_EQ(image(0), 2);
    EXPECT_EQ(m_grid.GetCellEditor(), nullptr);
    EXPECT_EQ(Cell(5, 0), "a");  // the typed "zz" was not saved
    WindowDriver::ClickPoint(Header(), onQty);
    EXPECT_EQ(column1(), "aecdfb");
    EXPECT_EQ(image(1), 1);
    WindowDriver::ClickPoint(Header(), onQty);
    EXPECT_EQ(column1(), "bfdcea");

    m_grid.SetColumnType(-1, 1, 2, TRUE, nullptr, nullptr, 0, nullptr, 0);  // short integers: by text
    m_grid.SortByColumn(1, 0);
    EXPECT_EQ(column1(), "cfbdea");
    m_grid.SetSortImage(1, 3);
    WindowDriver::ClickPoint(Header(), onQty);
    EXPECT_EQ(column1(), "cfbdea");
    EXPECT_GE(m_dialog.sorted, 4);
}

// The header's menu: fitting to the header text leaves room for the sort image; Export is
// disabled while the grid is empty.
TEST_F(EditGridTest, TheHeaderMenuFitsColumnsAndOffersExportOnlyWithRows) {
    m_grid.EnableSortImages();
    m_grid.SortByColumn(0, 0);
    {
        WindowDriver::MenuAnswer answer({});
        WindowDriver::RightClick(Header());
        ASSERT_EQ(answer.Seen().size(), 1u);
        const auto* exportEntry = answer.Find(L"Export...");
        ASSERT_NE(exportEntry, nullptr);
        EXPECT_NE(exportEntry->state & MF_GRAYED, 0u);
    }
    AddRows();
    {
        WindowDriver::MenuAnswer answer({L"Fit columns to header text"});
        WindowDriver::RightClick(Header());
        ASSERT_FALSE(answer.Missed());
        ASSERT_NE(answer.Find(L"Export..."), nullptr);
        EXPECT_EQ(answer.Find(L"Export...")->state & MF_GRAYED, 0u);
    }
    WindowDriver::Pump();
    const int sorted = m_grid.CListCtrl::GetColumnWidth(0);
    m_grid.SetSortImage(0, -1);
    m_grid.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    EXPECT_EQ(sorted, m_grid.CListCtrl::GetColumnWidth(0) + 8);
}

// The cell observer hears of every value given to a cell, taken or not.
TEST_F(EditGridTest, TheCellObserverHearsOfEveryCellValue) {
    struct CObserver : CEditGridCellObserver {
        void OnCellValueSet(CDBEditGrid*, int row, int column, LPCTSTR value) override {
            heard.push_back(std::to_string(row) + "," + std::to_string(column) + "=" + Narrow(value ? value : L""));
        }
        std::vector<std::string> heard;
    } observer;
    AddRows();
    m_grid.m_cellObserver = &observer;
    m_grid.SetColumnType(2, 0, 0, TRUE, nullptr, nullptr, -1, nullptr, 0);
    EXPECT_TRUE(m_grid.SetCellValue(0, 1, L"12"));
    EXPECT_FALSE(m_grid.SetCellValue(0, 1, L"12"));
    EXPECT_FALSE(m_grid.SetCellValue(2, 0, L"x"));  // not editable
    EXPECT_EQ(observer.heard, (std::vector<std::string>{"0,1=12", "0,1=12", "2,0=x"}));
    m_grid.m_cellObserver = nullptr;
}

// Date, time and date-time columns open their own edits, with the column's own format and the
// seconds of the type code; what a person types there lands in the cell as the value text.
TEST_F(EditGridTest, DateAndTimeColumnsEditTheirValuesInTheirOwnEdits) {
    const struct {
        const char* name;
        int type;
        const wchar_t* format;
        const wchar_t* value;    // the cell's value before
        const wchar_t* typed;    // digits typed from the start of the editor
        const char* display;     // the cell after Tab
        const char* valueAfter;  // and its value text
    } cases[] = {
        {"date", 9, L"DD.MM.YYYY", L"20240305", L"17082025", "17.08.2025", "20250817"},
        {"time without seconds", 11, L"HH:MM", L"14:30", L"0915", "09:15", "09:15"},
        {"time with seconds", 10, L"HH:MM:SS", L"14:30:00", L"235959", "23:59:59", "23:59:59"},
        {"date-time without seconds", 13, L"DD.MM.YYYY HH:NN", L"20240305 14:30:00", L"010120260800",
         "01.01.2026 08:00", "20260101 08:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_grid.DeleteAllItems();
        m_grid.SetColumnType(-1, 3, c.type, TRUE, nullptr, c.format, -1, nullptr, 0);
        m_grid.AddItem(L"Ann\t10\t3,5\t", 0);
        ASSERT_TRUE(m_grid.SetCellValue(0, 3, c.value));
        ClickCell(0, 3);
        CWnd* editor = m_grid.GetCellEditor();
        ASSERT_NE(editor, nullptr);
        switch (c.type) {
        case 9: EXPECT_NE(dynamic_cast<CDateEdit*>(editor), nullptr); break;
        case 10:
        case 11: {
            auto* time = dynamic_cast<CTimeEdit*>(editor);
            ASSERT_NE(time, nullptr);
            EXPECT_EQ(time->GetWithoutSeconds(), c.type == 11 ? TRUE : FALSE);
            break;
        }
        default: {
            auto* dateTime = dynamic_cast<CDateTimeEdit*>(editor);
            ASSERT_NE(dateTime, nullptr);
            EXPECT_TRUE(dateTime->GetWithoutSeconds());
        }
        }
        CString before;
        static_cast<CEditCtrl*>(editor)->GetValueText(before);
        EXPECT_EQ(Narrow(before), Narrow(c.value));
        // The first key, typed on the grid, takes the focus into the editor; the rest follow it.
        editor->SendMessage(EM_SETSEL, 0, 0);
        for (const wchar_t* key = c.typed; *key; ++key) WindowDriver::Type(std::wstring(1, *key));
        EXPECT_EQ(::GetFocus(), editor->GetSafeHwnd());
        WindowDriver::Press(VK_TAB);
        EXPECT_EQ(Cell(0, 3), c.display);
        CString after;
        ASSERT_TRUE(m_grid.GetCellValue(0, 3, after));
        EXPECT_EQ(Narrow(after), c.valueAfter);
    }
}

// Replaces what the open editor holds as a person would: into the editor (F4), then each
// character typed after its key; a date or time edit is typed over from its start, another edit emptied
// first. Tab then saves the value into the cell.
void TypeIntoGridEditor(CEditGrid& grid, const wchar_t* typed, bool overtype) {
    CWnd* editor = grid.GetCellEditor();
    ASSERT_NE(editor, nullptr);
    WindowDriver::Press(VK_F4);
    ASSERT_EQ(::GetFocus(), editor->GetSafeHwnd());
    if (overtype) {
        editor->SendMessage(EM_SETSEL, 0, 0);
    } else {
        WindowDriver::Press(VK_END);
        for (int i = 0; i < 16; ++i) WindowDriver::Press(VK_BACK);
    }
    // As a keyboard sends each character: a key down first (the numeric edits take a
    // character only after its key).
    for (const wchar_t* key = typed; *key; ++key) {
        const HWND focus = ::GetFocus();
        ::PostMessageW(focus, WM_KEYDOWN, 0, 1);
        WindowDriver::Type(std::wstring(1, *key));
        ::PostMessageW(focus, WM_KEYUP, 0, 1);
    }
    WindowDriver::Pump();
    WindowDriver::Press(VK_TAB);
}

// Each kind of typed field definition sets up its column's editor: bounds refuse a number or
// a date past them (the cell keeps its value), a length stops typing, a mask shapes the text,
// a separator of the definition's own is the one typed.
TEST_F(EditGridTest, EachFieldDefinitionSetsUpItsColumnsEditor) {
    CEntryIntFieldDefinition whole(11);
    const int least = 5;
    const int most = 100;
    whole.SetLimits(&least, &most);
    CEntryFloatFieldDefinition real(12);
    const double realMost = 9.5;
    real.SetLimits(nullptr, &realMost);
    real.SetDecimals(1);
    real.SetSeparatorMode(2);
    CEntryCharFieldDefinition shortText(13);
    shortText.SetMaxLength(3);
    CEntryCharFieldDefinition code(14);
    code.SetMask(L"UU-99");
    CEntryDateFieldDefinition day(15);
    const CDate first(2024, 1, 1);
    const CDate last(2024, 12, 31);
    day.SetLimits(&first, &last);
    day.SetMask(L"DD.MM.YYYY");
    CEntryTimeFieldDefinition clock(16);
    const CTime opens = CEntryTimeFieldDefinition::TimeBase() + CTimeSpan(0, 8, 0, 0);
    const CTime closes = CEntryTimeFieldDefinition::TimeBase() + CTimeSpan(0, 18, 0, 0);
    clock.SetLimits(&opens, &closes);
    clock.SetMask(L"HH:MM");
    CEntryDateTimeFieldDefinition moment(17);
    const CDateTime since = CDateTimeEdit::MakeDateTime(first, 0, 0, 0);
    moment.SetLimits(&since, nullptr);
    moment.SetMask(L"DD.MM.YYYY HH:NN");
    const struct {
        const char* name;
        int type;
        const wchar_t* format;
        CEntryFieldDefinition* definition;
        const wchar_t* before;  // the cell's value text before
        const wchar_t* typed;
        bool overtype;
        const char* after;  // the cell's value text after Tab
    } cases[] = {
        {"integer within", 1, nullptr, &whole, L"10", L"42", false, "42"},
        {"integer past the maximum", 1, nullptr, &whole, L"10", L"150", false, "10"},
        {"integer below the minimum", 1, nullptr, &whole, L"10", L"3", false, "10"},
        {"float with its own separator", 3, L",", &real, L"3.5", L"7.2", false, "7.2"},
        {"float past the maximum", 3, L",", &real, L"3.5", L"9.8", false, "3.5"},
        {"float with a digit too many", 3, L",", &real, L"3.5", L"12", false, "1.2"},  // no room before the point
        {"text up to its length", 6, nullptr, &shortText, L"Ann", L"Bernadette", false, "Ber"},
        {"text shaped by the mask", 6, nullptr, &code, L"", L"ab1x2", false, "AB12"},
        {"date within its bounds", 9, L"WINI", &day, L"20240305", L"15062024", true, "20240615"},
        {"date past its bounds", 9, L"WINI", &day, L"20240305", L"01012030", true, "20240305"},
        {"time within its bounds", 11, L"WINI", &clock, L"09:00", L"1730", true, "17:30"},
        {"time past its bounds", 11, L"WINI", &clock, L"09:00", L"2000", true, "09:00"},
        {"date-time before its bound", 13, L"WINI", &moment, L"20240305 14:30:00", L"010120200800", true,
         "20240305 14:30:00"},
        {"date-time after its bound", 13, L"WINI", &moment, L"20240305 14:30:00", L"010120260800", true,
         "20260101 08:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_grid.DeleteAllItems();
        m_grid.SetColumnType(-1, 3, c.type, TRUE, nullptr, c.format, -1, c.definition, 0);
        m_grid.AddItem(L"Ann\t10\t3,5\t", 0);
        if (*c.before) {
            ASSERT_TRUE(m_grid.SetCellValue(0, 3, c.before));
        }
        ClickCell(0, 3);
        TypeIntoGridEditor(m_grid, c.typed, c.overtype);
        CString after;
        ASSERT_TRUE(m_grid.GetCellValue(0, 3, after));
        EXPECT_EQ(Narrow(after), c.after);
    }
    // The float definition's point is the editor's, the column's comma the cell's.
    m_grid.SetColumnType(-1, 3, 3, TRUE, nullptr, L",", -1, &real, 0);
    ASSERT_TRUE(m_grid.SetCellValue(0, 3, L"3.5"));
    ClickCell(0, 3);
    auto* number = dynamic_cast<CNumberEdit*>(m_grid.GetCellEditor());
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->GetDecimalSeparator(), L'.');
    EXPECT_EQ(number->GetDecimals(), 1);
    EXPECT_EQ(Cell(0, 3), "3,5");
}

// A column's own decimal separator reaches its float editor.
TEST_F(EditGridTest, AFloatColumnsOwnSeparatorIsItsEditors) {
    orv::SetRegionalSetting(L"sDecimal", L".");
    AddRows();
    ClickCell(0, 2);
    auto* number = dynamic_cast<CNumberEdit*>(m_grid.GetCellEditor());
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->GetDecimalSeparator(), L',');
    CString shown;
    number->GetWindowText(shown);
    EXPECT_EQ(Narrow(shown), "3,50");
}

// A logical column offers the texts of its values after an empty choice, as a list to choose
// from; a foreign-key column's combo box looks its entries up when it opens and as it is typed
// in.
TEST_F(EditGridTest, LogicalAndForeignKeyColumnsEditInTheirComboBoxes) {
    CEntryLogicalFieldDefinition answer(21);
    controltest::SetLogicalChoices(answer, {{L"Y", L"Yes"}, {L"N", L"No"}});
    CEntryForeignFieldDefinition owner(22);
    AddRows();
    m_grid.SetColumnType(-1, 3, 6, TRUE, nullptr, nullptr, -1, &answer, 0);
    m_grid.SetColumnType(-1, 0, 6, TRUE, nullptr, nullptr, -1, &owner, 0);
    ClickCell(1, 3);
    auto* combo = dynamic_cast<CComboBoxCtrl*>(m_grid.GetCellEditor());
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(IsComboBoxCtrlStyle(combo, CBS_DROPDOWNLIST));
    std::vector<std::string> entries;
    for (int i = 0; i < combo->GetCount(); ++i) {
        CString text;
        combo->GetItemText(i, text);
        entries.push_back(Narrow(text));
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"", "Yes", "No", "y"}));  // the cell's own text kept
    ASSERT_TRUE(WindowDriver::Pick(combo->GetSafeHwnd(), L"No"));
    WindowDriver::Press(VK_TAB);
    EXPECT_EQ(Cell(1, 3), "No");

    ClickCell(1, 0);
    combo = dynamic_cast<CComboBoxCtrl*>(m_grid.GetCellEditor());
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->IsFillOnDropDown());
    EXPECT_TRUE(combo->IsTypeAheadLookup());
    EXPECT_TRUE(IsComboBoxCtrlStyle(combo, CBS_DROPDOWN));
}

TEST_F(EditGridTest, TheFactoryMakesAnEditGridWithoutAWindow) {
    CSuperApp* app = GetSuperApp();
    ASSERT_NE(app, nullptr);
    std::unique_ptr<CControl> control(app->GetObjectFactory()->CreateEditGrid());
    ASSERT_NE(control, nullptr);
    EXPECT_NE(dynamic_cast<CEditGrid*>(control.get()), nullptr);
    EXPECT_EQ(control->GetWnd()->GetSafeHwnd(), nullptr);
}

}  // namespace editgridtest
