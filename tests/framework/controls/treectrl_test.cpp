// The tree control inside its tree list: the item record's columns, the item interface (index 0
// inserts first, positions among the addressed level, the level following the caret), clicks
// (a row selects, a button toggles, also when the tree is scrolled sideways, but never right
// of the first column), keys, the right button and the wheel, the records freed with their
// items, the columns' painting (cut texts, places, alignment) and the creator of the factory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "framework/controls/treectrl.h"
#include "framework/controls/treelistctrl.h"
#include "framework/core/objectfactory.h"
#include "framework/core/ovapp.h"
#include "framework/core/records.h"
#include "support/text.h"
#include "support/window_driver.h"
#include "tree_list_dialog.h"

namespace treectrltest {

using orvtest::Narrow;
using orvtest::WindowDriver;

constexpr int kTreeListId = 1310;
const wchar_t kSep = CTreeItemData::kSeparator;

// One DrawColumnText call.
struct ColumnCall {
    std::wstring text;
    RECT rect;
    int width;
    UINT align;
    COLORREF ink;
};

// A tree list whose tree keeps the column texts its painting hands on.
class CRecordingTree : public CTreeCtrlEx {
public:
    void DrawColumnText(CDC* dc, const CString& text, RECT rect, int width, UINT align) override {
        calls.push_back({text.GetString(), rect, width, align, dc->GetTextColor()});
        CTreeCtrlEx::DrawColumnText(dc, text, rect, width, align);
    }
    std::vector<ColumnCall> calls;
};

class TreeCtrlTest : public testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"TreeCtrlTest");
        orvtest::MakeTreeListDialog(m_dialog, m_list, kTreeListId);
    }
    void TearDown() override {
        if (m_dialog.GetSafeHwnd()) m_dialog.DestroyWindow();
        if (m_app) m_app->ExitInstance();
    }
    CTreeCtrlEx& tree() { return m_list.GetTree(); }
    HWND treeWindow() { return tree().GetSafeHwnd(); }
    // The top-level texts (column 0) in their order.
    std::vector<std::string> Level() {
        std::vector<std::string> texts;
        CString text;
        for (int i = 0; tree().GetItemText(i, text); ++i) texts.push_back(Narrow(text));
        return texts;
    }
    // A point on the row of `item`: on its label, or on its expansion button.
    POINT OnLabel(HTREEITEM item) {
        RECT label{};
        tree().GetItemRect(item, &label, TRUE);
        return POINT{label.left + 3, (label.top + label.bottom) / 2};
    }
    POINT OnButton(HTREEITEM item) {
        RECT label{};
        tree().GetItemRect(item, &label, TRUE);
        return POINT{label.left - orv::kTreeIndent / 2, (label.top + label.bottom) / 2};
    }
    BOOL Expanded(HTREEITEM item) { return (tree().GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0; }
    // Inbox (with Archive 2024 and Archive 2025 below it), Contacts, Calendar.
    void FillFolders() {
        tree().m_insertParent = nullptr;
        m_inbox = tree().InsertItemHandle(L"Inbox", 1);
        tree().InsertItemHandle(L"Contacts", 2);
        tree().InsertItemHandle(L"Calendar", 3);
        tree().m_insertParent = m_inbox;
        m_archive24 = tree().InsertItemHandle(L"Archive 2024", 11);
        tree().InsertItemHandle(L"Archive 2025", 12);
        tree().m_insertParent = nullptr;
    }

    std::unique_ptr<COVApp> m_app;
    CDialog m_dialog;
    CTreeListCtrl m_list;
    HTREEITEM m_inbox = nullptr;
    HTREEITEM m_archive24 = nullptr;
};

TEST(TreeItemDataTest, ColumnsAreTheTextsBetweenSeparators) {
    struct Case {
        const char* name;
        std::wstring text;
        int column;
        const wchar_t* value;  // null: read only
        std::wstring wantText;
        std::wstring wantColumn;
    } cases[] = {
        {"column 0 of one column", L"Inbox", 0, nullptr, L"Inbox", L"Inbox"},
        {"a middle column", std::wstring(L"a") + kSep + L"b" + kSep + L"c", 1, nullptr, L"", L"b"},
        {"fewer columns read as empty", L"Inbox", 2, nullptr, L"Inbox", L""},
        {"column 3 of one column: three separators first", L"Inbox", 3, L"12",
         std::wstring(L"Inbox") + kSep + kSep + kSep + L"12", L"12"},
        {"column 1 keeps an empty column 0", L"", 1, L"x", std::wstring(1, kSep) + L"x", L"x"},
        {"a middle column replaced", std::wstring(L"a") + kSep + L"b" + kSep + L"c", 1, L"BB",
         std::wstring(L"a") + kSep + L"BB" + kSep + L"c", L"BB"},
        {"the last column replaced", std::wstring(L"a") + kSep + L"b", 1, L"", std::wstring(L"a") + kSep, L""},
    };
    for (const Case& c : cases) {
        CTreeItemData record;
        record.m_text = c.text.c_str();
        if (c.value) {
            record.SetColumnText(c.column, c.value);
            EXPECT_EQ(std::wstring(record.m_text.GetString()), c.wantText) << c.name;
        }
        EXPECT_EQ(std::wstring(record.GetColumnText(c.column).GetString()), c.wantColumn) << c.name;
    }
    CTreeItemData fresh;
    EXPECT_EQ(fresh.m_separator, L'\xFFB6');
    fresh.SetText(L"Tasks");
    EXPECT_EQ(std::wstring(fresh.m_text.GetString()), L"Tasks");
}

TEST_F(TreeCtrlTest, InsertItemPutsTheNewItemAtThatPositionIndexZeroFirst) {
    struct Case {
        const char* name;
        int index;
        int wantPosition;
        std::vector<std::string> want;
    } cases[] = {
        {"index 0 goes first", 0, 0, {"X", "A", "B", "C"}},
        {"index 1 after the first", 1, 1, {"A", "X", "B", "C"}},
        {"index 3 after the last", 3, 3, {"A", "B", "C", "X"}},
        {"past the last appends", 7, 3, {"A", "B", "C", "X"}},
        {"a negative index appends", -1, 3, {"A", "B", "C", "X"}},
    };
    for (const Case& c : cases) {
        tree().ResetContent();
        for (const wchar_t* text : {L"A", L"B", L"C"}) tree().AddItem(text, 0);
        EXPECT_EQ(c.wantPosition, tree().InsertItem(c.index, L"X", 77)) << c.name;
        EXPECT_EQ(c.want, Level()) << c.name;
        DWORD_PTR data = 0;
        EXPECT_TRUE(tree().GetItemData(c.wantPosition, &data)) << c.name;
        EXPECT_EQ(77u, data) << c.name;
    }
    // A new text keeps the item in its place with its data and its branch.
    tree().m_insertParent = tree().GetLevelItem(1);
    tree().AddItem(L"B1", 0);
    tree().m_insertParent = nullptr;
    EXPECT_TRUE(tree().SetItemText(1, L"Y"));
    EXPECT_EQ((std::vector<std::string>{"A", "Y", "C", "X"}), Level());
    EXPECT_EQ(5, tree().GetCount());
    EXPECT_EQ(CString(L"Y"), tree().CTreeCtrl::GetItemText(tree().GetLevelItem(1)));  // the native label too
    EXPECT_FALSE(tree().SetItemText(9, L"Z"));
}

TEST_F(TreeCtrlTest, IndexesAddressTheLevelParentsChildrenWhileTheCountIsTheWholeTree) {
    FillFolders();
    EXPECT_EQ(5, tree().GetCount());
    EXPECT_EQ((std::vector<std::string>{"Inbox", "Contacts", "Calendar"}), Level());
    // A new last child answers the number of its earlier siblings.
    tree().m_insertParent = m_inbox;
    EXPECT_EQ(2, tree().AddItem(L"Archive 2026", 13));
    tree().m_levelParent = m_inbox;
    EXPECT_EQ(6, tree().GetCount());
    CString text;
    DWORD_PTR data = 0;
    ASSERT_TRUE(tree().GetItem(0, text, &data));
    EXPECT_EQ("Archive 2024", Narrow(text));
    EXPECT_EQ(11u, data);
    EXPECT_FALSE(tree().GetItemText(3, text));
    EXPECT_TRUE(tree().GetItemData(3, &data));  // past the last sibling: 0, and still TRUE
    EXPECT_EQ(0u, data);
    EXPECT_EQ(1, tree().FindItemText(L"ARCHIVE 2025"));
    EXPECT_EQ(-1, tree().FindItemText(L"Archive"));
    EXPECT_TRUE(tree().SetItemData(1, 99));
    ASSERT_TRUE(tree().GetItemData(1, &data));
    EXPECT_EQ(99u, data);
    EXPECT_EQ(2, tree().SelectItemText(L"archive 2026"));
    EXPECT_EQ(2, tree().GetCurSel());
}

TEST_F(TreeCtrlTest, ClickingARowSelectsItAndTheCaretsParentBecomesTheLevel) {
    FillFolders();
    tree().Expand(m_inbox, TVE_EXPAND);
    EXPECT_EQ(-1, tree().GetCurSel());
    WindowDriver::ClickPoint(treeWindow(), OnLabel(m_archive24));
    EXPECT_EQ(m_archive24, tree().GetSelectedItem());
    EXPECT_EQ(::GetFocus(), treeWindow());
    EXPECT_EQ(0, tree().GetCurSel());
    EXPECT_EQ(m_inbox, tree().m_levelParent);
    CString text;
    ASSERT_TRUE(tree().GetItemText(1, text));
    EXPECT_EQ("Archive 2025", Narrow(text));
    // The arrow keys move the caret; the caret's level follows.
    WindowDriver::Press(VK_DOWN);
    EXPECT_EQ(1, tree().GetCurSel());
    WindowDriver::Press(VK_DOWN);
    EXPECT_EQ(1, tree().GetCurSel());  // Contacts, second of the top level
    EXPECT_EQ(nullptr, tree().m_levelParent);
    ASSERT_TRUE(tree().GetItemText(1, text));
    EXPECT_EQ("Contacts", Narrow(text));
}

TEST_F(TreeCtrlTest, AButtonTogglesItsBranchButNotRightOfTheFirstColumn) {
    ASSERT_TRUE(tree().SetColumnsText(L"Folder\tItems\tLink"));
    FillFolders();
    EXPECT_FALSE(Expanded(m_inbox));
    WindowDriver::ClickPoint(treeWindow(), OnButton(m_inbox));
    EXPECT_TRUE(Expanded(m_inbox));
    WindowDriver::ClickPoint(treeWindow(), OnButton(m_inbox));
    EXPECT_FALSE(Expanded(m_inbox));
    // Right of the first column a click selects the row's item and toggles nothing.
    RECT label{};
    tree().GetItemRect(m_inbox, &label, TRUE);
    WindowDriver::ClickPoint(treeWindow(), POINT{150, (label.top + label.bottom) / 2});
    EXPECT_EQ(m_inbox, tree().GetSelectedItem());
    EXPECT_FALSE(Expanded(m_inbox));
    // Scrolled sideways, the button is found where it is shown.
    tree().SetHorizontalOffset(-4);
    const POINT button = OnButton(m_inbox);
    WindowDriver::ClickPoint(treeWindow(), POINT{button.x - 4, button.y});
    EXPECT_TRUE(Expanded(m_inbox));
    // A double click on a label opens or closes as the native tree does.
    WindowDriver::DoubleClickPoint(treeWindow(), OnLabel(m_inbox));
    EXPECT_FALSE(Expanded(m_inbox));
}

TEST_F(TreeCtrlTest, TheRightButtonSelectsAndOpensTheMenuAndTheWheelMovesNothing) {
    for (int i = 0; i < 14; ++i) tree().AddItem(CString(L"Folder ") + CString(std::to_wstring(i).c_str()), 0);
    m_list.SetContextMenuId(9301);
    tree().SetCommandTarget(m_dialog.GetSafeHwnd());
    ::SetFocus(nullptr);  // the tree does not have the focus yet
    {
        WindowDriver::MenuAnswer menu({});
        WindowDriver::RightClick(treeWindow());
        ASSERT_EQ(1u, menu.Seen().size());
        EXPECT_NE(nullptr, menu.Find(L"First"));
    }
    EXPECT_EQ(treeWindow(), ::GetFocus());
    const int selected = tree().GetCurSel();
    EXPECT_GE(selected, 0);
    RECT client{};
    tree().GetClientRect(&client);
    EXPECT_EQ(client.bottom / 2 / orv::kTreeItemHeight, selected);
    HTREEITEM first = tree().GetFirstVisibleItem();
    WindowDriver::Wheel(treeWindow(), -3);
    EXPECT_EQ(first, tree().GetFirstVisibleItem());
}

TEST_F(TreeCtrlTest, RecordsGoWithTheirItemsAtEveryLevel) {
    // Owned records at two levels; DeleteItem takes a branch, ResetContent the rest.
    auto record = [](const wchar_t* value) {
        auto* r = new CMapWordToString;
        r->SetAt(1, value);
        return r;
    };
    EXPECT_EQ(0, tree().AddRecordItem(L"Inbox", record(L"i")));
    EXPECT_EQ(1, tree().AddRecordItem(L"Contacts", record(L"c")));
    tree().m_insertParent = tree().GetLevelItem(0);
    EXPECT_EQ(0, tree().AddRecordItem(L"Archive", record(L"a")));
    tree().m_insertParent = nullptr;
    EXPECT_EQ(3, tree().GetCount());
    EXPECT_EQ(1, tree().DeleteItem(0));  // Inbox with its Archive
    EXPECT_EQ((std::vector<std::string>{"Contacts"}), Level());
    EXPECT_EQ(-1, tree().DeleteItem(4));
    CMapWordToString* left = tree().GetItemRecord(0);
    ASSERT_NE(left, nullptr);
    CString value;
    EXPECT_TRUE(left->Lookup(1, value));
    EXPECT_EQ("c", Narrow(value));
    tree().m_levelParent = tree().GetLevelItem(0);
    tree().ResetContent();
    EXPECT_EQ(0, tree().GetCount());
    EXPECT_EQ(nullptr, tree().m_levelParent);
    EXPECT_FALSE(tree().GetOwnsRecords());
}

TEST_F(TreeCtrlTest, ColumnTextsAreCutToTheirColumnWithDots) {
    CClientDC dc(nullptr);
    const int xWidth = dc.GetTextExtent(L"x", 1).cx;
    struct Case {
        const char* name;
        std::wstring text;
        int width;
        std::wstring want;
    } cases[] = {
        {"empty", L"", 40, L""},
        {"fits", L"xxxx", 4 * xWidth + 8, L"xxxx"},
        {"one pixel short: one more goes for the dots", L"xxxx", 4 * xWidth + 7, L"xx..."},
        {"nothing fits", L"xxxx", 2, L"..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(CTreeCtrlEx::ShortenColumnText(&dc, c.text.c_str(), c.width).GetString()), c.want)
            << c.name;
}

TEST(TreeCtrlPaintTest, EachRowPaintsItsColumnsInTheirHeaderPlacesInItsColours) {
    COVApp app(L"TreeCtrlPaintTest");
    orv::afx::DialogTemplate form;
    form.id = 1;
    form.caption = L"Folders";
    form.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    form.controls.push_back({L"SysTreeView32", 1311, L"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, 0});
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(form, nullptr));
    CRecordingTree tree;
    EXPECT_FALSE(tree.SubclassDlgItem(1311, nullptr));
    ASSERT_TRUE(tree.SubclassDlgItem(1311, &dialog));
    dialog.MoveWindow(0, 0, 320, 160);
    tree.MoveWindow(0, 0, 300, 100);
    tree.AddItem(L"Inbox", 0);
    HTREEITEM contacts = tree.InsertItemHandle(L"Contacts", 0);
    tree.GetItemRecordData(contacts)->SetColumnText(1, L"12");
    tree.SelectItem(contacts);
    // Without columns column 0 reaches the right edge.
    tree.calls.clear();
    EXPECT_FALSE(WindowDriver::SavePicture(dialog.GetSafeHwnd(), "control-tree-alone").empty());
    ASSERT_EQ(2u, tree.calls.size());
    EXPECT_EQ(L"Inbox", tree.calls[0].text);
    EXPECT_EQ(L"Contacts", tree.calls[1].text);
    RECT label{};
    tree.GetItemRect(contacts, &label, TRUE);
    EXPECT_EQ(label.left + 2, tree.calls[1].rect.left);
    EXPECT_EQ(300 - label.left - 2, tree.calls[1].width);
    EXPECT_EQ(::GetSysColor(COLOR_WINDOWTEXT), tree.calls[0].ink);
    EXPECT_EQ(::GetSysColor(COLOR_HIGHLIGHTTEXT), tree.calls[1].ink);
    // With a header: each column in its header place with its alignment, shifted by the offset.
    ASSERT_TRUE(tree.GetHeader().Create(WS_CHILD | HDS_BUTTONS, RECT{0, 0, 300, 20}, &dialog, 370));
    ASSERT_TRUE(tree.SetColumnsText(L"Folder\tItems"));
    HDITEMW right{};
    right.mask = HDI_FORMAT;
    right.fmt = HDF_STRING | HDF_RIGHT;
    ASSERT_TRUE(tree.GetHeader().SetItem(1, &right));
    ASSERT_TRUE(tree.SetColumnWidth(0, 80));
    tree.SetHorizontalOffset(-10);
    tree.calls.clear();
    EXPECT_FALSE(WindowDriver::SavePicture(dialog.GetSafeHwnd(), "control-tree-alone-columns").empty());
    ASSERT_EQ(4u, tree.calls.size());
    EXPECT_EQ(L"", tree.calls[1].text);  // Inbox has no column 1
    EXPECT_EQ(L"12", tree.calls[3].text);
    EXPECT_EQ(80, tree.calls[3].rect.left);
    EXPECT_EQ(100, tree.calls[3].width);
    EXPECT_EQ(static_cast<UINT>(DT_RIGHT), tree.calls[3].align);
    EXPECT_EQ(80 - label.left - 2, tree.calls[2].width);
    EXPECT_EQ(static_cast<UINT>(DT_LEFT), tree.calls[2].align);
    dialog.DestroyWindow();  // the records go with the window
}

TEST_F(TreeCtrlTest, SetColumnsShowsTheSortMarksAndTheWidthsAddUp) {
    ASSERT_TRUE(tree().SetColumnsText(L"Folder\tItems\tLink"));
    EXPECT_EQ(3, tree().GetColumnCount());
    EXPECT_EQ(300, tree().GetTotalColumnWidth());
    CHeaderCtrlEx& header = tree().GetHeader();
    for (int i = 0; i < 3; ++i) {
        HDITEMW item{};
        item.mask = HDI_IMAGE | HDI_FORMAT;
        ASSERT_TRUE(header.GetItem(i, &item));
        EXPECT_EQ(i == 0 ? 0 : 2, item.iImage) << i;
        EXPECT_TRUE(item.fmt & HDF_BITMAP_ON_RIGHT) << i;
    }
    EXPECT_TRUE(tree().SetColumnWidth(1, 60));
    EXPECT_FALSE(tree().SetColumnWidth(3, 60));
    EXPECT_FALSE(tree().SetColumnWidth(-1, 60));
    EXPECT_EQ(260, tree().GetTotalColumnWidth());
}

TEST(TreeCtrlFactoryTest, TheFactoryMakesATreeWithoutAWindow) {
    COVApp app(L"TreeCtrlFactoryTest");
    CObjectFactory factory;
    std::unique_ptr<CControl> control(factory.CreateTreeCtrl());
    auto* tree = dynamic_cast<CTreeCtrlEx*>(control.get());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(nullptr, tree->GetSafeHwnd());
    EXPECT_EQ(-1, tree->AddItem(L"Inbox", 0));
    EXPECT_EQ(-1, tree->GetCount());
}

}  // namespace treectrltest
