// The grid box and the virtual list on a dialog: rows and their owned objects, cells, check
// marks, the current row, the parent's commands, the column layout in the profile, and the
// owner-data display of the virtual list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "framework/controls/gridbox.h"
#include "framework/controls/virtuallistctrl.h"
#include "framework/core/ovapp.h"
#include "framework/views/stringarrayex.h"

namespace gridbox_test {

constexpr UINT kGridId = 290;
constexpr UINT kLogId = 211;

// A dialog that keeps the commands its controls send.
class CommandDialog : public CDialog {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND && LOWORD(wParam) == kGridId) commands.push_back(HIWORD(wParam));
        return CDialog::WindowProc(message, wParam, lParam);
    }
    std::vector<WORD> commands;
};

// Counts the records the grid deletes.
class CountedRecord : public CObject {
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
        ASSERT_TRUE(m_dialog.CreateIndirect(dialog, nullptr));
        m_dialog.MoveWindow(0, 0, 600, 400);
        ASSERT_TRUE(m_grid.SubclassDlgItem(kGridId, &m_dialog));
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
    EXPECT_EQ(m_grid.AddItemColumns(Cells(L"Ann,Oslo"), new CountedRecord(&deleted)), 0);
    EXPECT_EQ(m_grid.AddItem(L"Bob\tRome\t555", 7), 1);
    EXPECT_EQ(m_grid.AddItemColumns(Cells(L"Cyd,Kyiv,1"), new CountedRecord(&deleted)), 2);
    EXPECT_EQ(m_grid.AddItemColumns(Cells(L"Dee,Lima,2"), new CountedRecord(&deleted)), 3);
    CString text;
    ASSERT_TRUE(m_grid.GetItemText(0, text));
    EXPECT_EQ(text, L"Ann\tOslo\t");  // the missing cell is empty
    EXPECT_EQ(m_grid.GetItemData(1), 7u);
    ASSERT_TRUE(m_grid.SetItemText(1, 2, L"556"));
    ASSERT_TRUE(m_grid.GetCellText(1, 2, text));
    EXPECT_EQ(text, L"556");
    EXPECT_FALSE(m_grid.GetCellText(9, 0, text));

    ASSERT_TRUE(m_grid.SetCheck(1, TRUE));
    EXPECT_TRUE(m_grid.GetCheck(1));
    EXPECT_FALSE(m_grid.GetCheck(0));

    EXPECT_EQ(m_grid.DeleteItem(0), 3);  // the record goes with its row
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(m_grid.DeleteItem(0), 2);  // a number as data is not deleted
    EXPECT_EQ(m_grid.DeleteItem(5), -1);
    m_grid.ResetContent();
    EXPECT_EQ(m_grid.GetCount(), 0);
    EXPECT_EQ(deleted, 3);

    {
        CGridBox dropped;
        ASSERT_TRUE(dropped.Create(WS_CHILD | LVS_REPORT, RECT{0, 0, 200, 100}, &m_dialog, 77));
        dropped.SetColumnsText(L"A");
        dropped.AddItemColumns(Cells(L"x"), new CountedRecord(&deleted));
    }
    EXPECT_EQ(deleted, 4);  // and with the grid
}

TEST_F(GridBoxTest, TheCurrentRowFollowsTheFocusAndManyChangesGiveTheParentOneCommand) {
    for (const wchar_t* name : {L"a", L"b", L"c", L"d"}) m_grid.AddItem(name, 0);
    Pump();
    m_dialog.commands.clear();

    for (int row = 0; row < 4; ++row) EXPECT_EQ(m_grid.SetCurSel(row), row);
    EXPECT_EQ(m_grid.GetCurSel(), 3);
    Pump();
    EXPECT_EQ(m_dialog.commands, std::vector<WORD>{CGridBox::kGridSelChange});

    // Two rows selected, the second focused: the focused one is current.
    m_grid.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    m_grid.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(m_grid.GetCurSel(), 2);
    EXPECT_EQ(m_grid.SetCurSel(-1), -1);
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

}  // namespace gridbox_test
