// The tree list: sorting by a click on a column header (descending first, then turning, in
// natural number order), the horizontal scroll bar that comes and goes with the columns' width,
// scrolling the header and the tree's painting together, a shrunk column while scrolled fully
// right, the double click reported to the owner, and a picture of it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "framework/controls/treectrl.h"
#include "framework/controls/treelistctrl.h"
#include "framework/core/ovapp.h"
#include "support/text.h"
#include "support/window_driver.h"
#include "tree_list_dialog.h"

namespace treelisttest {

using orvtest::Narrow;
using orvtest::WindowDriver;

constexpr int kFolderListId = 1330;
const wchar_t kColumnSep = CTreeItemData::kSeparator;

// A dialog that notes the notifications its children send it.
class CNotedDialog : public CDialog {
public:
    std::vector<NMHDR> notes;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY && lParam) notes.push_back(*reinterpret_cast<const NMHDR*>(lParam));
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

class TreeListCtrlTest : public testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"TreeListCtrlTest");
        orvtest::MakeTreeListDialog(m_dialog, m_list, kFolderListId);
    }
    void TearDown() override {
        if (m_dialog.GetSafeHwnd()) m_dialog.DestroyWindow();
        if (m_app) m_app->ExitInstance();
    }
    CTreeCtrlEx& tree() { return m_list.GetTree(); }
    CHeaderCtrlEx& header() { return tree().GetHeader(); }
    int Image(int column) {
        HDITEMW item{};
        item.mask = HDI_IMAGE;
        header().GetItem(column, &item);
        return item.iImage;
    }
    void ClickColumn(int column) {
        RECT r{};
        header().GetItemRect(column, &r);
        WindowDriver::ClickPoint(header().GetSafeHwnd(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    // Column `column` of every item, depth first.
    std::vector<std::string> Column(int column, HTREEITEM parent = TVI_ROOT) {
        std::vector<std::string> texts;
        for (HTREEITEM item = tree().GetChildItem(parent); item; item = tree().GetNextSiblingItem(item)) {
            texts.push_back(Narrow(tree().GetItemRecordData(item)->GetColumnText(column)));
            for (const std::string& below : Column(column, item)) texts.push_back("  " + below);
        }
        return texts;
    }
    HTREEITEM Add(const wchar_t* name, const wchar_t* items, HTREEITEM parent = nullptr) {
        tree().m_insertParent = parent;
        HTREEITEM item = tree().InsertItemHandle(name, 0);
        tree().GetItemRecordData(item)->SetColumnText(1, items);
        tree().m_insertParent = nullptr;
        return item;
    }
    void FillFolders() {
        HTREEITEM inbox = Add(L"Inbox", L"7");
        Add(L"Folder 10", L"12", inbox);
        Add(L"Folder 9", L"3", inbox);
        Add(L"Folder 2", L"120", inbox);
        Add(L"Contacts", L"40");
        Add(L"Calendar", L"5");
    }
    RECT PlaceOf(CWnd& child) {
        RECT r{};
        child.GetWindowRect(&r);
        m_list.ScreenToClient(&r);
        return r;
    }

    std::unique_ptr<COVApp> m_app;
    CNotedDialog m_dialog;
    CTreeListCtrl m_list;
};

TEST(TreeListCompareTest, EqualPrefixesCompareByTheirNumbersEveryOtherPairAsText) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int want;  // ascending
    } cases[] = {
        {L"Folder 9", L"Folder 10", -1},
        {L"Folder 10", L"Folder 9", 1},
        {L"A10", L"B2", -1},          // different prefixes: as text
        {L"folder 9", L"Folder 10", 1},  // prefixes differ in case: as text ("folder 9" > "folder 10")
        {L"Inbox", L"INBOX", 0},
        {L"Inbox", L"Calendar", 1},
        {L"Folder 007", L"Folder 7", -1},  // equal numbers: as text
        {L"Year 99999999999999999999", L"Year 100000000000000000000", -1},
        {L"Folder 2b", L"Folder 2a", 1},
        {L"7", L"", 1},
    };
    for (const Case& c : cases) {
        CTreeItemData a, b;
        a.SetText(c.a);
        b.SetText(c.b);
        EXPECT_EQ(c.want, CTreeListCtrl::CompareTreeItems(&a, &b, 0, TRUE)) << Narrow(c.a) << " / " << Narrow(c.b);
        EXPECT_EQ(-c.want, CTreeListCtrl::CompareTreeItems(&a, &b, 0, FALSE)) << Narrow(c.a) << " / " << Narrow(c.b);
    }
    CTreeItemData x, y;
    x.m_text = CString(L"a") + kColumnSep + L"Folder 9";
    y.m_text = CString(L"b") + kColumnSep + L"Folder 10";
    EXPECT_EQ(-1, CTreeListCtrl::CompareTreeItems(&x, &y, 1, TRUE));
}

TEST_F(TreeListCtrlTest, AHeaderClickSortsDescendingFirstThenTurnsTheOrder) {
    ASSERT_NE(m_list.GetSortImageList(), nullptr);
    ASSERT_TRUE(tree().SetColumnsText(L"Folder\tItems"));
    EXPECT_EQ(0, Image(0));
    EXPECT_EQ(2, Image(1));
    FillFolders();
    m_list.SortChildren(0, TRUE, TVI_ROOT);
    EXPECT_EQ((std::vector<std::string>{"Calendar", "Contacts", "Inbox", "  Folder 2", "  Folder 9", "  Folder 10"}),
              Column(0));
    ClickColumn(0);
    EXPECT_EQ(1, Image(0));
    EXPECT_EQ((std::vector<std::string>{"Inbox", "  Folder 10", "  Folder 9", "  Folder 2", "Contacts", "Calendar"}),
              Column(0));
    ClickColumn(0);
    EXPECT_EQ(0, Image(0));
    EXPECT_EQ("Calendar", Column(0).front());
    ClickColumn(1);
    EXPECT_EQ(2, Image(0));
    EXPECT_EQ(1, Image(1));
    EXPECT_EQ((std::vector<std::string>{"40", "7", "  120", "  12", "  3", "5"}), Column(1));
}

TEST_F(TreeListCtrlTest, TheScrollBarComesWithColumnsWiderThanTheTree) {
    ASSERT_TRUE(tree().SetColumnsText(L"Folder\tItems\tLink"));
    FillFolders();
    CScrollBar& bar = m_list.GetScrollBar();
    EXPECT_FALSE(bar.IsWindowVisible());
    EXPECT_FALSE(bar.IsWindowEnabled());
    EXPECT_EQ(0, tree().GetHorizontalOffset());
    ASSERT_TRUE(tree().SetColumnWidth(1, 200));  // 400 in all
    EXPECT_TRUE(bar.IsWindowVisible());
    EXPECT_TRUE(bar.IsWindowEnabled());
    int low = -1, high = -1;
    bar.GetScrollRange(&low, &high);
    EXPECT_EQ(0, low);
    EXPECT_EQ(400, high);
    // A line is 6 pixels; the header and the painting move together.
    ASSERT_TRUE(WindowDriver::Scroll(bar.GetSafeHwnd(), SB_CTL, SB_LINERIGHT));
    EXPECT_EQ(6, bar.GetScrollPos());
    EXPECT_EQ(-6, tree().GetHorizontalOffset());
    EXPECT_EQ(-6, PlaceOf(header()).left);
    ASSERT_TRUE(WindowDriver::Scroll(bar.GetSafeHwnd(), SB_CTL, SB_THUMBTRACK, 20));
    EXPECT_EQ(24, bar.GetScrollPos());
    ASSERT_TRUE(WindowDriver::Scroll(bar.GetSafeHwnd(), SB_CTL, SB_LINELEFT));
    EXPECT_EQ(18, bar.GetScrollPos());
    // Scrolled fully right, a shrunk column keeps the last column's right edge at the tree's.
    ASSERT_TRUE(WindowDriver::Scroll(bar.GetSafeHwnd(), SB_CTL, SB_RIGHT));
    RECT client{};
    tree().GetClientRect(&client);
    EXPECT_EQ(400 - client.right, bar.GetScrollPos());
    ASSERT_TRUE(tree().SetColumnWidth(1, 150));  // 350 in all
    EXPECT_EQ(client.right - 350, tree().GetHorizontalOffset());
    EXPECT_EQ(client.right - 350, PlaceOf(header()).left);
    // Columns that fit again: the bar goes, the offset is 0.
    ASSERT_TRUE(tree().SetColumnWidth(1, 50));
    EXPECT_FALSE(bar.IsWindowVisible());
    EXPECT_FALSE(bar.IsWindowEnabled());
    EXPECT_EQ(0, tree().GetHorizontalOffset());
    EXPECT_EQ(0, PlaceOf(header()).left);
}

TEST_F(TreeListCtrlTest, ADoubleClickInTheTreeReachesTheOwnerFromTheTreeList) {
    FillFolders();
    HTREEITEM inbox = tree().GetChildItem(TVI_ROOT);
    RECT label{};
    tree().GetItemRect(inbox, &label, TRUE);
    m_dialog.notes.clear();
    WindowDriver::DoubleClickPoint(tree().GetSafeHwnd(), POINT{label.left + 3, label.top + 3});
    EXPECT_TRUE(tree().GetItemState(inbox, TVIS_EXPANDED) & TVIS_EXPANDED);
    bool reported = false;
    for (const NMHDR& note : m_dialog.notes)
        if (note.code == static_cast<UINT>(NM_DBLCLK) && note.hwndFrom == m_list.GetSafeHwnd() &&
            note.idFrom == static_cast<UINT_PTR>(kFolderListId))
            reported = true;
    EXPECT_TRUE(reported);
    // The focus given to the tree list goes on to the tree.
    m_list.SetFocus();
    EXPECT_EQ(tree().GetSafeHwnd(), ::GetFocus());
}

TEST_F(TreeListCtrlTest, ResizingFitsTheChildrenAndTheBarFollowsTheColumns) {
    ASSERT_TRUE(tree().SetColumnsText(L"Folder\tItems\tLink"));
    FillFolders();
    CScrollBar& bar = m_list.GetScrollBar();
    WindowDriver::DragSize(m_list.GetSafeHwnd(), 200, 160);  // narrower than the 300 of the columns
    RECT treePlace = PlaceOf(tree()), barPlace = PlaceOf(bar), headerPlace = PlaceOf(header());
    EXPECT_EQ(200, treePlace.right - treePlace.left);
    EXPECT_EQ(headerPlace.bottom, treePlace.top);
    EXPECT_TRUE(bar.IsWindowVisible());
    EXPECT_EQ(treePlace.bottom, barPlace.top);
    EXPECT_EQ(160, barPlace.bottom);
    WindowDriver::DragSize(m_list.GetSafeHwnd(), 340, 160);
    treePlace = PlaceOf(tree());
    headerPlace = PlaceOf(header());
    EXPECT_EQ(340, treePlace.right - treePlace.left);
    EXPECT_EQ(160, treePlace.bottom);  // the bar's room goes to the tree
    EXPECT_FALSE(bar.IsWindowVisible());
    EXPECT_GE(headerPlace.right - headerPlace.left, 340);
}

TEST_F(TreeListCtrlTest, TheTreesNotificationsGoOnToTheOwnerAsTheyCame) {
    FillFolders();
    m_dialog.notes.clear();
    HTREEITEM contacts = tree().GetNextSiblingItem(tree().GetChildItem(TVI_ROOT));
    RECT label{};
    tree().GetItemRect(contacts, &label, TRUE);
    WindowDriver::ClickPoint(tree().GetSafeHwnd(), POINT{label.left + 3, label.top + 3});
    bool changed = false;
    for (const NMHDR& note : m_dialog.notes)
        if (note.code == static_cast<UINT>(TVN_SELCHANGEDW) && note.hwndFrom == tree().GetSafeHwnd() &&
            note.idFrom == CTreeListCtrl::kTreeId)
            changed = true;
    EXPECT_TRUE(changed);
    EXPECT_EQ(1, tree().GetCurSel());
}

TEST_F(TreeListCtrlTest, APictureOfFoldersWithColumnsSortMarksAndASelection) {
    ASSERT_TRUE(tree().SetColumnsText(L"Folder\tItems\tLink"));
    FillFolders();
    tree().Expand(tree().GetChildItem(TVI_ROOT), TVE_EXPAND);
    m_list.SortChildren(0, TRUE, TVI_ROOT);
    HTREEITEM contacts = tree().GetNextSiblingItem(tree().GetChildItem(TVI_ROOT));
    tree().GetItemRecordData(contacts)->SetColumnText(2, L"a very long table name that does not fit");
    tree().SelectItem(contacts);
    EXPECT_FALSE(WindowDriver::SavePicture(m_dialog.GetSafeHwnd(), "control-tree-list").empty());
}

}  // namespace treelisttest
