// The grid box and the virtual list on a dialog: rows and their owned records, cells, check
// marks, the current row, the parent's commands in their order, the column layout in the
// profile (also from damaged profiles), sorting by a click on a column header through the
// dialog's sort combo box, and the owner-data display of the virtual list.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "afx/imagelist.h"
#include "control_test_util.h"
#include "framework/controls/gridbox.h"
#include "framework/controls/virtuallistctrl.h"
#include "framework/core/ovapp.h"
#include "framework/core/records.h"
#include "framework/data/criteria.h"
#include "support/window_driver.h"
#include "framework/views/stringarrayex.h"

namespace gridbox_test {

constexpr UINT kGridId = 290;
constexpr UINT kLogId = 211;
constexpr UINT kOtherId = 212;
constexpr UINT kSortComboId = 3047;
constexpr UINT kRefreshId = 3054;

// A dialog that keeps the commands its controls send, the refresh commands posted to it and
// whether a column click came to it unhandled by the grid.
class CommandDialog : public CDialog {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND && LOWORD(wParam) == kGridId && lParam) commands.push_back(HIWORD(wParam));
        if (message == WM_COMMAND && wParam == kRefreshId && lParam == 0) ++refreshes;
        return CDialog::WindowProc(message, wParam, lParam);
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        if (eatRightClicks && reinterpret_cast<const NMHDR*>(lParam)->code == NM_RCLICK) {
            *pResult = 1;  // taken here: the list opens no context menu itself
            return TRUE;
        }
        const BOOL handled = CDialog::OnNotify(wParam, lParam, pResult);
        if (reinterpret_cast<const NMHDR*>(lParam)->code == LVN_COLUMNCLICK) columnClicks.push_back(handled);
        return handled;
    }
    std::vector<WORD> commands;
    int refreshes = 0;
    std::vector<BOOL> columnClicks;  // per click: whether the grid took it
    bool eatRightClicks = false;
};

// Counts the records the grid deletes.
class CountedRecord : public CMapWordToString {
public:
    explicit CountedRecord(int* deleted) : m_deleted(deleted) {}
    ~CountedRecord() override { ++*m_deleted; }

private:
    int* m_deleted;
};

CStringArrayEx Cells(const wchar_t* text) {
    CStringArrayEx cells;
    cells.Split(text, L",");
    return cells;
}

class GridBoxTest : public testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"GridBoxTest");
        orv::afx::DialogTemplate dialog;
        dialog.id = 1;
        dialog.caption = L"Grid";
        dialog.style = WS_POPUP | WS_CAPTION;
        dialog.controls.push_back({L"SysListView32", static_cast<int>(kGridId), L"",
                                   WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT, 0});
        dialog.controls.push_back({L"SysListView32", static_cast<int>(kLogId), L"",
                                   WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, 0});
        dialog.controls.push_back({L"Edit", static_cast<int>(kOtherId), L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0});
        dialog.controls.push_back({L"ComboBox", static_cast<int>(kSortComboId), L"",
                                   WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 0});
        ASSERT_TRUE(m_dialog.CreateIndirect(dialog, nullptr));
        m_dialog.MoveWindow(0, 0, 600, 400);
        ASSERT_TRUE(m_grid.SubclassDlgItem(kGridId, &m_dialog));
        m_grid.MoveWindow(0, 0, 400, 300);
        ASSERT_TRUE(m_grid.SetColumnsText(L"Name\tCity\tPhone"));
    }
    void TearDown() override { m_dialog.DestroyWindow(); }
    static void Pump() {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    }

    std::unique_ptr<COVApp> m_app;
    CommandDialog m_dialog;
    CGridBox m_grid;
};

TEST_F(GridBoxTest, RowsKeepTheirCellsAndTheGridDeletesTheRecordsItOwns) {
    EXPECT_TRUE(m_grid.GetExtendedStyle() & LVS_EX_FULLROWSELECT);
    CStringArray names;
    ASSERT_TRUE(m_grid.GetColumnNames(names));
    ASSERT_EQ(names.GetSize(), 3);
    EXPECT_EQ(names[2], L"Phone");

    int deleted = 0;
    EXPECT_EQ(m_grid.AddRecordItemColumns(Cells(L"Ann,Oslo"), new CountedRecord(&deleted)), 0);
    EXPECT_EQ(m_grid.AddRecordItem(L"Bob\tRome\t555", new CountedRecord(&deleted)), 1);
    EXPECT_EQ(m_grid.AddRecordItemColumns(Cells(L"Cyd,Kyiv,1"), new CountedRecord(&deleted)), 2);
    EXPECT_EQ(m_grid.AddRecordItemColumns(Cells(L"Dee,Lima,2"), new CountedRecord(&deleted)), 3);
    CString text;
    ASSERT_TRUE(m_grid.GetItemText(0, text));
    EXPECT_EQ(text, L"Ann\tOslo\t");  // the missing cell is empty
    ASSERT_TRUE(m_grid.SetItemText(1, 2, L"556"));
    ASSERT_TRUE(m_grid.GetCellText(1, 2, text));
    EXPECT_EQ(text, L"556");
    EXPECT_FALSE(m_grid.GetCellText(9, 0, text));

    ASSERT_TRUE(m_grid.SetCheck(1, TRUE));
    EXPECT_TRUE(m_grid.GetCheck(1));
    EXPECT_FALSE(m_grid.GetCheck(0));

    EXPECT_EQ(m_grid.DeleteItem(0), 3);  // the record goes with its row
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(m_grid.DeleteItem(5), -1);
    m_grid.ResetContent();
    EXPECT_EQ(m_grid.GetCount(), 0);
    EXPECT_EQ(deleted, 4);
    EXPECT_FALSE(m_grid.GetOwnsRecords());

    // The list emptied directly frees the records too, each once.
    for (int row = 0; row < 3; ++row) m_grid.AddRecordItemColumns(Cells(L"r"), new CountedRecord(&deleted));
    ASSERT_TRUE(m_grid.DeleteAllItems());
    EXPECT_EQ(7, deleted);
    EXPECT_FALSE(m_grid.GetOwnsRecords());

    // A number as data is not deleted by a grid that owns no records.
    EXPECT_EQ(m_grid.AddItem(L"Eve\tBern", 7), 0);
    EXPECT_EQ(m_grid.GetItemData(0), 7u);
    EXPECT_EQ(m_grid.DeleteItem(0), 0);

    {
        CGridBox dropped;
        ASSERT_TRUE(dropped.Create(WS_CHILD | LVS_REPORT, RECT{0, 0, 200, 100}, &m_dialog, 77));
        dropped.SetColumnsText(L"A");
        dropped.AddRecordItemColumns(Cells(L"x"), new CountedRecord(&deleted));
    }
    EXPECT_EQ(deleted, 8);  // and with the grid
}

// A grid on a window that hands no notifications back (no window object of the framework)
// still frees the record of the row it deletes, of every row on a reset and when it goes.
TEST_F(GridBoxTest, RecordsGoWithTheirRowsAlsoUnderAParentThatReflectsNothing) {
    HWND plain = ::CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    int deleted = 0;
    {
        CGridBox grid;
        ASSERT_TRUE(grid.Create(WS_CHILD | LVS_REPORT, RECT{0, 0, 200, 100}, CWnd::FromHandle(plain), 78));
        grid.SetColumnsText(L"A\tB");
        for (int row = 0; row < 4; ++row) grid.AddRecordItemColumns(Cells(L"x,y"), new CountedRecord(&deleted));
        EXPECT_EQ(3, grid.DeleteItem(1));
        EXPECT_EQ(1, deleted);
        grid.ResetContent();
        EXPECT_EQ(4, deleted);
        grid.AddRecordItemColumns(Cells(L"z"), new CountedRecord(&deleted));
    }
    EXPECT_EQ(5, deleted);
    ::DestroyWindow(plain);
}

TEST_F(GridBoxTest, TheCurrentRowFollowsTheFocusAndManyChangesGiveTheParentOneCommand) {
    for (const wchar_t* name : {L"a", L"b", L"c", L"d"}) m_grid.AddItem(name, 0);
    Pump();
    m_dialog.commands.clear();

    for (int row = 0; row < 4; ++row) EXPECT_TRUE(m_grid.SetCurSel(row));
    EXPECT_EQ(m_grid.GetCurSel(), 3);
    Pump();
    EXPECT_EQ(m_dialog.commands, std::vector<WORD>{CGridBox::kGridSelChange});

    // Two rows selected, the second focused: the focused one is current.
    m_grid.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    m_grid.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(m_grid.GetCurSel(), 2);
    EXPECT_FALSE(m_grid.SetCurSel(-1));
    EXPECT_EQ(m_grid.GetSelectedCount(), 0u);

    m_dialog.commands.clear();
    m_grid.SetNotifyParent(FALSE);
    m_grid.SetCurSel(0);
    Pump();
    EXPECT_TRUE(m_dialog.commands.empty());
}

TEST_F(GridBoxTest, TheLayoutComesBackOnlyForTheSameColumns) {
    const CString section = L"GridLayoutTest";
    m_grid.SetColumnWidth(-1, 50);
    m_grid.SetColumnWidth(1, 120);
    ASSERT_TRUE(m_grid.SaveLayout(section));
    m_grid.SetColumnWidth(-1, 10);
    ASSERT_TRUE(m_grid.LoadLayout(section));
    EXPECT_EQ(m_grid.GetColumnWidth(0), 50);
    EXPECT_EQ(m_grid.GetColumnWidth(1), 120);

    EXPECT_FALSE(m_grid.LoadLayout(L"GridLayoutTestNothingStored"));
    EXPECT_FALSE(m_grid.LoadLayout(nullptr));  // no layout section either
    ASSERT_TRUE(m_grid.SetColumnsText(L"Name\tCity\tPhone\tMail"));
    m_grid.SetColumnWidth(-1, 10);
    EXPECT_FALSE(m_grid.LoadLayout(section));  // three stored for four columns: unchanged
    EXPECT_EQ(m_grid.GetColumnWidth(1), 10);
}

TEST_F(GridBoxTest, TheVirtualListShowsItsArraysAndALongTextInTwoColumns) {
    CVirtualListCtrl list;
    ASSERT_TRUE(list.SubclassDlgItem(kLogId, &m_dialog));
    ASSERT_TRUE(list.SetColumnsText(L"Messages\t..."));
    const std::wstring exact(259, L'e');
    std::wstring longText(259, L'a');
    longText += std::wstring(41, L'b');
    for (const auto& [text, image] : std::vector<std::pair<std::wstring, int>>{
             {L"short", 1}, {exact, 2}, {longText, 3}}) {
        list.m_texts.Add(CString(text.c_str()));
        list.m_images.Add(static_cast<DWORD>(image));
    }
    list.SetRowCount();
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(std::wstring(list.GetItemText(1, 0).GetString()), exact);
    EXPECT_TRUE(list.GetItemText(1, 1).IsEmpty());
    EXPECT_EQ(std::wstring(list.GetItemText(2, 0).GetString()), std::wstring(259, L'a'));
    EXPECT_EQ(std::wstring(list.GetItemText(2, 1).GetString()), std::wstring(41, L'b'));
    LVITEM item{};
    item.mask = LVIF_IMAGE;
    item.iItem = 2;
    ASSERT_TRUE(list.GetItem(&item));
    EXPECT_EQ(item.iImage, 3);

    list.SetItemCountEx(5);  // rows the owner has not filled show nothing
    EXPECT_TRUE(list.GetItemText(4, 0).IsEmpty());

    list.ResetContent();
    EXPECT_EQ(list.GetTextCount(), 0);
    EXPECT_EQ(list.GetItemCount(), 0);
}

// Posts a press and release of a mouse button at the middle of a rectangle of `window`.
void GridClickAt(HWND window, const RECT& rect, UINT down, UINT up, bool twice = false) {
    const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    ::PostMessageW(window, down, down == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON, at);
    ::PostMessageW(window, up, 0, at);
    if (twice) {
        ::PostMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        ::PostMessageW(window, up, 0, at);
    }
    orvtest::WindowDriver::Pump();
}

CString GridProfileKey(const wchar_t* section) {
    CString key;
    key.Format(L"%s\\Ctrl%u", section, kGridId);
    return key;
}

TEST_F(GridBoxTest, TheLayoutIsSavedChangedAndReadBackWithTitlesAlignmentsAndOrder) {
    CWinApp* app = AfxGetApp();
    const CString key = GridProfileKey(L"GridLayoutRoundTrip");
    app->WriteProfileString(key, nullptr, nullptr);
    ASSERT_TRUE(m_grid.SetColumnWidth(0, 70) && m_grid.SetColumnWidth(1, 90) && m_grid.SetColumnWidth(2, 110));
    ASSERT_TRUE(m_grid.SetColumnFormat(1, LVCFMT_RIGHT) && m_grid.SetColumnFormat(2, LVCFMT_CENTER));
    int order[] = {2, 0, 1};
    ASSERT_TRUE(m_grid.SetColumnOrderArray(3, order));
    ASSERT_TRUE(m_grid.SaveLayout(L"GridLayoutRoundTrip"));
    EXPECT_EQ(3u, app->GetProfileInt(key, L"SIZE", 0));
    EXPECT_EQ(L"City", app->GetProfileString(key, L"T1"));
    EXPECT_EQ(90u, app->GetProfileInt(key, L"W1", 0));
    EXPECT_EQ(1u, app->GetProfileInt(key, L"S1", 9));
    EXPECT_EQ(2u, app->GetProfileInt(key, L"S2", 9));
    EXPECT_EQ(2u, app->GetProfileInt(key, L"O0", 9));

    // A person's changes are undone by reading the layout back: through the layout section
    // when no section is given.
    m_grid.SetColumnWidth(-1, 10);
    m_grid.SetColumnFormat(1, LVCFMT_LEFT);
    int plain[] = {0, 1, 2};
    m_grid.SetColumnOrderArray(3, plain);
    app->WriteProfileString(key, L"T0", L"Person");
    m_grid.SetLayoutSection(L"GridLayoutRoundTrip");
    ASSERT_TRUE(m_grid.LoadLayout(L""));
    CString header;
    ASSERT_TRUE(m_grid.GetColumnHeader(header));
    EXPECT_EQ(L"Person\tCity\tPhone", header);
    std::vector<int> widths;
    std::vector<int> formats;
    for (int column = 0; column < 3; ++column) {
        int width = 0, format = 0;
        m_grid.GetColumnWidth(column, &width);
        m_grid.GetColumnFormat(column, &format);
        widths.push_back(width);
        formats.push_back(format & LVCFMT_JUSTIFYMASK);
    }
    EXPECT_EQ((std::vector<int>{70, 90, 110}), widths);
    EXPECT_EQ(LVCFMT_RIGHT, formats[1]);
    EXPECT_EQ(LVCFMT_CENTER, formats[2]);
    int now[3] = {};
    ASSERT_TRUE(m_grid.GetColumnOrderArray(now, 3));
    EXPECT_EQ((std::vector<int>{2, 0, 1}), std::vector<int>(now, now + 3));

    // The window's end saves the layout section's layout.
    m_grid.SetColumnWidth(1, 44);
    m_dialog.DestroyWindow();
    EXPECT_EQ(44u, app->GetProfileInt(key, L"W1", 0));
    EXPECT_EQ(0, m_grid.GetColumnCount());
}

// An empty section names the key "\Ctrl<id>", which the profile cannot hold: the save says
// so, and loading with an empty section and no layout section fails too.
TEST_F(GridBoxTest, AnEmptySectionIsNoPlaceForALayout) {
    EXPECT_FALSE(m_grid.SaveLayout(L""));
    EXPECT_FALSE(m_grid.LoadLayout(L""));
    EXPECT_EQ(0u, AfxGetApp()->GetProfileInt(L"Ctrl290", L"SIZE", 0));
}

// Profiles a person or an older version left damaged: nothing is thrown, the damaged values
// take their defaults and a wrong column count leaves the columns alone.
TEST_F(GridBoxTest, DamagedProfileLayoutsFallBackToDefaults) {
    CWinApp* app = AfxGetApp();
    const int byContent = [&] {
        m_grid.SetColumnWidth(2, LVSCW_AUTOSIZE);
        return m_grid.GetColumnWidth(2);
    }();
    struct Case {
        const char* name;
        std::function<void(const CString&)> damage;
        BOOL loaded;
        const wchar_t* header;  // after loading
        int width2;             // -2: sized by content
        std::vector<int> order;
    };
    const std::vector<Case> cases = {
        {"title of the third column missing", [&](const CString& k) { app->WriteProfileString(k, L"T2", nullptr); },
         TRUE, L"Name\tCity\t?", 110, {0, 1, 2}},
        {"width of the third column missing", [&](const CString& k) { app->WriteProfileString(k, L"W2", nullptr); },
         TRUE, L"Name\tCity\tPhone", -2, {0, 1, 2}},
        {"negative width", [&](const CString& k) { app->WriteProfileInt(k, L"W2", -75); }, TRUE,
         L"Name\tCity\tPhone", -2, {0, 1, 2}},
        {"width of another type", [&](const CString& k) { app->WriteProfileString(k, L"W2", L"wide"); }, TRUE,
         L"Name\tCity\tPhone", -2, {0, 1, 2}},
        {"an order naming a column twice", [&](const CString& k) { app->WriteProfileInt(k, L"O0", 1); }, TRUE,
         L"Name\tCity\tPhone", 110, {0, 1, 2}},
        {"an order beyond the columns", [&](const CString& k) { app->WriteProfileInt(k, L"O2", 7); }, TRUE,
         L"Name\tCity\tPhone", 110, {0, 1, 2}},
        {"order values missing", [&](const CString& k) {
             for (const wchar_t* e : {L"O0", L"O1", L"O2"}) app->WriteProfileString(k, e, nullptr);
         }, TRUE, L"Name\tCity\tPhone", 110, {0, 1, 2}},
        {"an alignment out of range", [&](const CString& k) { app->WriteProfileInt(k, L"S1", 9); }, TRUE,
         L"Name\tCity\tPhone", 110, {0, 1, 2}},
        {"three stored for four", [&](const CString&) { m_grid.SetColumnsText(L"Name\tCity\tPhone\tMail"); }, FALSE,
         L"Name\tCity\tPhone\tMail", -1, {0, 1, 2, 3}},
        {"no count", [&](const CString& k) { app->WriteProfileString(k, L"SIZE", nullptr); }, FALSE,
         L"Name\tCity\tPhone", -1, {0, 1, 2}},
        {"a negative count", [&](const CString& k) { app->WriteProfileInt(k, L"SIZE", -3); }, FALSE,
         L"Name\tCity\tPhone", -1, {0, 1, 2}},
        {"nothing stored", [&](const CString& k) { app->WriteProfileString(k, nullptr, nullptr); }, FALSE,
         L"Name\tCity\tPhone", -1, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_grid.SetColumnsText(L"Name\tCity\tPhone"));
        m_grid.SetColumnWidth(-1, 110);
        const CString key = GridProfileKey(L"GridDamagedLayout");
        app->WriteProfileString(key, nullptr, nullptr);
        ASSERT_TRUE(m_grid.SaveLayout(L"GridDamagedLayout"));
        c.damage(key);
        m_grid.SetColumnWidth(-1, 33);
        EXPECT_EQ(c.loaded, m_grid.LoadLayout(L"GridDamagedLayout"));
        CString header;
        m_grid.GetColumnHeader(header);
        EXPECT_EQ(CString(c.header), header);
        const int width2 = m_grid.GetColumnWidth(2);
        if (c.width2 == -2)
            EXPECT_EQ(byContent, width2);
        else if (c.width2 == -1)
            EXPECT_EQ(33, width2);  // unchanged
        else
            EXPECT_EQ(c.width2, width2);
        std::vector<int> order(static_cast<std::size_t>(m_grid.GetColumnCount()));
        ASSERT_TRUE(m_grid.GetColumnOrderArray(order.data(), m_grid.GetColumnCount()));
        EXPECT_EQ(c.order, order);
        int format = -1;
        m_grid.GetColumnFormat(1, &format);
        EXPECT_EQ(LVCFMT_LEFT, format & LVCFMT_JUSTIFYMASK);
    }
}

TEST_F(GridBoxTest, ColumnsLeaveRoomForTheTitleAndTheHeadersSortArrow) {
    const std::wstring longTitle(700, L't');
    ASSERT_TRUE(m_grid.SetColumnsText((L"Name\t" + longTitle).c_str()));
    CStringArray titles;
    ASSERT_TRUE(m_grid.GetColumnNames(titles));
    EXPECT_EQ(599, titles[1].GetLength());  // read through a buffer of 600 characters
    ASSERT_TRUE(m_grid.SetColumnsText(L"Name\tCity\tPhone"));

    const int plain = m_grid.GetStringWidth(L"CityWW");
    EXPECT_EQ(plain, m_grid.GetColumnWidth(1));
    CImageList arrows;
    ASSERT_TRUE(arrows.Create(12, 12, ILC_COLOR32, 2, 0));
    HICON icon = controltest::MakeTestIcon();
    arrows.Add(icon);
    ::DestroyIcon(icon);
    ASSERT_TRUE(m_grid.SetHeaderImageList(&arrows));
    ASSERT_TRUE(m_grid.SetColumnsText(L"Name\tCity"));
    EXPECT_EQ(plain + 24, m_grid.GetColumnWidth(1));

    ASSERT_TRUE(m_grid.SetSortImage(1, 0));
    HDITEM item{};
    item.mask = HDI_FORMAT | HDI_IMAGE;
    ASSERT_TRUE(m_grid.GetHeaderCtrl()->GetItem(1, &item));
    EXPECT_EQ(HDF_STRING | HDF_IMAGE | HDF_BITMAP_ON_RIGHT, item.fmt & (HDF_STRING | HDF_IMAGE | HDF_BITMAP_ON_RIGHT));
    ASSERT_TRUE(m_grid.SetSortImage(1, -1));
    ASSERT_TRUE(m_grid.GetHeaderCtrl()->GetItem(1, &item));
    EXPECT_EQ(0, item.fmt & (HDF_IMAGE | HDF_BITMAP_ON_RIGHT));
    EXPECT_FALSE(m_grid.SetSortImage(5, 0));
    m_grid.SetHeaderImageList(nullptr);
}

// A click on a column header chooses that column's entry in the dialog's sort combo box, sets
// or turns its ascending flag and asks the dialog to read the rows again.
TEST_F(GridBoxTest, AClickOnAColumnHeaderChoosesTheSortOrderThroughTheDialogsComboBox) {
    CWnd* combo = m_dialog.GetDlgItem(kSortComboId);
    ASSERT_NE(combo, nullptr);
    CSortCriteria byName(nullptr, 0, orv::TextOrId(L"Name"));
    CSortCriteria byCity(nullptr, 0, orv::TextOrId(L"City"));
    for (CSortCriteria* criteria : {&byName, &byCity}) {
        const LRESULT entry = combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(criteria->GetText().GetString()));
        combo->SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(criteria));
    }
    CHeaderCtrl* header = m_grid.GetHeaderCtrl();
    auto clickColumn = [&](int column) {
        RECT rect{};
        ASSERT_TRUE(header->GetItemRect(column, &rect));
        GridClickAt(header->GetSafeHwnd(), rect, WM_LBUTTONDOWN, WM_LBUTTONUP);
    };
    struct Step {
        const char* name;
        int column;
        const wchar_t* chosen;
        BOOL nameAscending;
        BOOL cityAscending;
        int refreshes;
    };
    byName.SetAscending(FALSE);
    byCity.SetAscending(FALSE);
    const Step steps[] = {
        {"another column sets the flag", 1, L"City", FALSE, TRUE, 1},
        {"the same column again inverts it", 1, L"City", FALSE, FALSE, 2},
        {"and again", 1, L"City", FALSE, TRUE, 3},
        {"another column", 0, L"Name", TRUE, TRUE, 4},
        {"a title the combo box lacks changes nothing", 2, L"Name", TRUE, TRUE, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        clickColumn(step.column);
        CString chosen;
        combo->GetWindowText(chosen);
        EXPECT_EQ(CString(step.chosen), chosen);
        EXPECT_EQ(step.nameAscending, byName.IsAscending());
        EXPECT_EQ(step.cityAscending, byCity.IsAscending());
        EXPECT_EQ(step.refreshes, m_dialog.refreshes);
    }
    EXPECT_EQ((std::vector<BOOL>{TRUE, TRUE, TRUE, TRUE, FALSE}), m_dialog.columnClicks);

    // Sort combo id 0: the click goes on to the dialog unhandled.
    m_grid.SetSortComboId(0);
    clickColumn(1);
    EXPECT_EQ(FALSE, m_dialog.columnClicks.back());
    EXPECT_EQ(4, m_dialog.refreshes);
    EXPECT_TRUE(byCity.IsAscending());
}

// Focus, selection, double click and focus lost reach the dialog as commands in the order a
// person caused them; ten rows selected by one key give one selection command.
TEST_F(GridBoxTest, TheDialogGetsTheGridsCommandsInOrderAndOneForManyRowsSelectedAtOnce) {
    for (int row = 0; row < 10; ++row) {
        CString text;
        text.Format(L"row %d\tx", row);
        m_grid.AddItem(text, 0);
    }
    m_dialog.GetDlgItem(kOtherId)->SetFocus();
    orvtest::WindowDriver::Pump();
    m_dialog.commands.clear();
    RECT row{};
    ASSERT_TRUE(m_grid.GetItemRect(1, &row, LVIR_LABEL));
    GridClickAt(m_grid.GetSafeHwnd(), row, WM_LBUTTONDOWN, WM_LBUTTONUP);
    GridClickAt(m_grid.GetSafeHwnd(), row, WM_LBUTTONDOWN, WM_LBUTTONUP, true);
    m_dialog.GetDlgItem(kOtherId)->SetFocus();
    orvtest::WindowDriver::Pump();
    EXPECT_EQ((std::vector<WORD>{CGridBox::kGridSetFocus, CGridBox::kGridSelChange, CGridBox::kGridDblClk,
                                 CGridBox::kGridKillFocus}),
              m_dialog.commands);

    m_grid.SetFocus();
    orvtest::WindowDriver::Press(VK_HOME);
    orvtest::WindowDriver::Pump();
    m_dialog.commands.clear();
    orvtest::WindowDriver::Press(VK_END, true);  // Shift+End: rows 0 to 9 at once
    EXPECT_EQ(10, m_grid.GetSelCount());
    EXPECT_EQ(std::vector<WORD>{CGridBox::kGridSelChange}, m_dialog.commands);
    int rows[20] = {};
    EXPECT_EQ(10, m_grid.GetSelItems(20, rows));
    EXPECT_EQ(9, rows[9]);
    EXPECT_TRUE(m_grid.SendMessage(CCollectionCtrl::IsMsgEnabledMessage(), WM_COPY));
    EXPECT_FALSE(m_grid.SendMessage(CCollectionCtrl::IsMsgEnabledMessage(), WM_CUT));
    m_grid.SendMessage(WM_COPY);
    const std::wstring copied = controltest::ClipboardText();
    EXPECT_EQ(0u, copied.find(L"row 0\tx\t\r\nrow 1\tx\t\r\n"));
    EXPECT_EQ(copied.size() - std::wstring(L"row 9\tx\t").size(), copied.rfind(L"row 9\tx\t"));
}

// The grid's prompt stands in the main frame's status bar while the grid has the focus.
TEST(GridBoxPrompt, ThePromptStandsInTheStatusBarWhileTheGridHasTheFocus) {
    controltest::AppWithStatusBar<> app(L"GridBoxPromptTest");
    ASSERT_TRUE(app.created);
    orv::afx::DialogTemplate form;
    form.id = 4;
    form.caption = L"Grid";
    form.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    form.controls.push_back({L"SysListView32", static_cast<int>(kGridId), L"",
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT, 0});
    form.controls.push_back({L"Edit", static_cast<int>(kOtherId), L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0});
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(form, &app.main));
    CGridBox grid;
    ASSERT_TRUE(grid.SubclassDlgItem(kGridId, &dialog));
    grid.SetPromptText(L"Pick a row");
    dialog.GetDlgItem(kOtherId)->SetFocus();
    app.bar.SetPaneText(0, L"before");
    grid.SetFocus();
    CString text;
    app.bar.GetWindowText(text);
    EXPECT_EQ(L"Pick a row", text);
    dialog.GetDlgItem(kOtherId)->SetFocus();
    app.bar.GetWindowText(text);
    EXPECT_NE(L"Pick a row", text);
    dialog.DestroyWindow();
}

// A right click opens the grid's context menu once: through the list's own context-menu
// request, or, when the dialog took the click, by the grid itself when the click hit a row.
TEST_F(GridBoxTest, ARightClickOnARowOpensTheContextMenuOnce) {
    for (const wchar_t* row : {L"Ann\tOslo", L"Bob\tRome"}) m_grid.AddItem(row, 0);
    m_grid.SetContextMenuId(9301);
    RECT row{};
    ASSERT_TRUE(m_grid.GetItemRect(1, &row, LVIR_LABEL));
    RECT below = row;
    below.top += 100;  // no row there
    below.bottom += 100;
    struct Case {
        const char* name;
        bool dialogTakesTheClick;
        const RECT* where;
        std::size_t menus;
    };
    for (const Case& c : {Case{"on a row", false, &row, 1}, Case{"on a row the dialog took", true, &row, 1},
                          Case{"below the rows the dialog took", true, &below, 0}}) {
        SCOPED_TRACE(c.name);
        m_dialog.eatRightClicks = c.dialogTakesTheClick;
        orvtest::WindowDriver::MenuAnswer menu({});
        GridClickAt(m_grid.GetSafeHwnd(), *c.where, WM_RBUTTONDOWN, WM_RBUTTONUP);
        EXPECT_EQ(c.menus, menu.Seen().size());
        if (c.menus) {
            EXPECT_NE(nullptr, menu.Find(L"First"));
        }
    }
    EXPECT_EQ(1, m_grid.GetCurSel());  // the right click made the row current
    m_dialog.eatRightClicks = false;
}

TEST_F(GridBoxTest, SetItemTextSetsEveryColumnAndEmptiesTheOnesWithoutAPart) {
    int deleted = 0;
    ASSERT_EQ(0, m_grid.AddRecordItem(L"Ann\tOslo\t555", new CountedRecord(&deleted)));
    auto* record = m_grid.GetItemRecord(0);
    struct Case {
        const wchar_t* text;
        const wchar_t* shown;
    };
    for (const Case& c : {Case{L"Bob", L"Bob\t\t"}, Case{L"Cyd\tKyiv", L"Cyd\tKyiv\t"},
                          Case{L"Dee\tLima\t7\textra", L"Dee\tLima\t7"}, Case{L"", L"\t\t"}}) {
        ASSERT_TRUE(m_grid.SetItemText(0, c.text));
        CString text;
        ASSERT_TRUE(m_grid.GetItemText(0, text));
        EXPECT_EQ(CString(c.shown), text);
    }
    EXPECT_EQ(record, m_grid.GetItemRecord(0));  // the row's data stays
    EXPECT_EQ(0, deleted);
    EXPECT_FALSE(m_grid.SetItemText(3, L"nobody"));
    EXPECT_EQ(1, m_grid.GetCount());
}

TEST_F(GridBoxTest, RowsAreFoundByTheBeginningOfTheirFirstCell) {
    for (const wchar_t* text : {L"Anna\t1", L"Bertram\t2", L"bert\t3"}) m_grid.AddItem(text, 0);
    EXPECT_EQ(1, m_grid.FindItemText(L"BERT"));
    EXPECT_EQ(-1, m_grid.FindItemText(L"ert"));
    EXPECT_EQ(-1, m_grid.FindItemText(nullptr));
    EXPECT_EQ(0, m_grid.SelectItemText(L"an"));
    EXPECT_EQ(0, m_grid.GetCurSel());
    CStringArray cells;
    cells.Add(L"kept");
    ASSERT_TRUE(m_grid.GetItemColumns(2, cells));  // appends every column
    ASSERT_EQ(4, cells.GetSize());
    EXPECT_EQ(L"bert", cells[1]);
    EXPECT_EQ(1, m_grid.InsertItem(1, L"Between\t9", DWORD_PTR{0}));
    CString text;
    DWORD_PTR data = 1;
    ASSERT_TRUE(m_grid.GetItem(1, text, &data));
    EXPECT_EQ(L"Between\t9\t", text);
    EXPECT_EQ(0u, data);
    EXPECT_FALSE(m_grid.GetItem(4, text, &data));

    // A cell's rectangle starts where the columns before it end.
    RECT cell{};
    ASSERT_TRUE(m_grid.GetCellRect(1, 1, cell));
    RECT row{};
    ASSERT_TRUE(m_grid.GetItemRect(1, &row, LVIR_BOUNDS));
    EXPECT_EQ(row.left + m_grid.GetColumnWidth(0), cell.left);
    EXPECT_EQ(row.top, cell.top);
}

}  // namespace gridbox_test
