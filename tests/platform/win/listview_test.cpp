// The list view in report view: columns, items, selection and what a person's clicks and
// keys send to the parent (in order), sorting, finding, owner data asked only for the rows
// shown, owner-drawn and custom-drawn rows, label editing, and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "message_answers.h"
#include "uithread.h"
#include "win/commctrl.h"
#include "win/keystate.h"
#include "win/winuser.h"

namespace {

constexpr int kListId = 77;

std::string ListViewCodeName(UINT code) {
    switch (code) {
    case LVN_ITEMCHANGING: return "changing";
    case LVN_ITEMCHANGED: return "changed";
    case LVN_INSERTITEM: return "insert";
    case LVN_DELETEITEM: return "delete";
    case LVN_DELETEALLITEMS: return "deleteall";
    case LVN_COLUMNCLICK: return "columnclick";
    case LVN_KEYDOWN: return "keydown";
    case LVN_BEGINLABELEDITW: return "beginedit";
    case LVN_ENDLABELEDITW: return "endedit";
    case LVN_GETDISPINFOW: return "dispinfo";
    case LVN_ODFINDITEMW: return "odfind";
    case NM_CLICK: return "click";
    case NM_DBLCLK: return "dblclk";
    case NM_RCLICK: return "rclick";
    case NM_SETFOCUS: return "setfocus";
    case NM_KILLFOCUS: return "killfocus";
    case NM_CUSTOMDRAW: return "customdraw";
    case HDN_ITEMCLICKW: return "hdn-itemclick";
    case HDN_ITEMCHANGINGW: return "hdn-changing";
    case HDN_ITEMCHANGEDW: return "hdn-changed";
    case HDN_BEGINTRACKW: return "hdn-begintrack";
    case HDN_TRACKW: return "hdn-track";
    case HDN_ENDTRACKW: return "hdn-endtrack";
    case HDN_DIVIDERDBLCLICKW: return "hdn-dividerdblclick";
    default: return "code " + std::to_string(static_cast<int>(code));
    }
}

// A parent that writes down every notification of its list view, and answers them as told.
class ListViewParent {
public:
    explicit ListViewParent(int height = 20 + 5 * 16) {
        m_hwnd = wintest::CreateHandlerWindow(&m_handler, nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, L"Grid");
        m_height = height;
    }
    ~ListViewParent() {
        if (IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
    }
    HWND Make(DWORD style) {
        return CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT | style, 0, 0, 300, m_height,
                               m_hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), nullptr, nullptr);
    }
    HWND hwnd() const { return m_hwnd; }
    std::vector<std::string> Take() { return std::exchange(log, {}); }

    std::vector<std::string> log;
    bool logDispInfo = true;
    std::function<LRESULT(NMHDR*)> answer;          // answers a notification (default 0)
    std::function<void(NMLVDISPINFOW*)> dispInfo;   // fills owner-data requests
    std::vector<UINT> drawnItems;                   // WM_DRAWITEM rows
    std::set<int> dispRows;                         // rows asked with LVN_GETDISPINFO

private:
    wintest::Handler m_handler = [this](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_NOTIFY) {
            auto* hdr = reinterpret_cast<NMHDR*>(lp);
            std::string line = ListViewCodeName(hdr->code);
            if (hdr->code == LVN_ITEMCHANGING || hdr->code == LVN_ITEMCHANGED) {
                auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
                line += " " + std::to_string(nm->iItem) + " " + std::to_string(nm->uOldState) + ">" +
                        std::to_string(nm->uNewState);
            } else if (hdr->code == LVN_COLUMNCLICK || hdr->code == LVN_DELETEITEM) {
                auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
                line += " " + std::to_string(hdr->code == LVN_COLUMNCLICK ? nm->iSubItem : nm->iItem);
            } else if (hdr->code == NM_CLICK || hdr->code == NM_DBLCLK || hdr->code == NM_RCLICK) {
                auto* nm = reinterpret_cast<NMITEMACTIVATE*>(lp);
                line += " " + std::to_string(nm->iItem) + "/" + std::to_string(nm->iSubItem);
            } else if (hdr->code == LVN_KEYDOWN) {
                line += " " + std::to_string(reinterpret_cast<NMLVKEYDOWN*>(lp)->wVKey);
            } else if (hdr->code >= HDN_TRACKW && hdr->code <= HDN_ITEMCHANGINGA) {
                line += " " + std::to_string(reinterpret_cast<NMHEADERW*>(lp)->iItem);
            } else if (hdr->code == LVN_GETDISPINFOW) {
                auto* di = reinterpret_cast<NMLVDISPINFOW*>(lp);
                dispRows.insert(di->item.iItem);
                if (dispInfo) dispInfo(di);
                if (!logDispInfo) return 0;
                line += " " + std::to_string(di->item.iItem) + "/" + std::to_string(di->item.iSubItem);
            }
            log.push_back(line);
            return answer ? answer(hdr) : 0;
        }
        if (msg == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            if (dis->CtlType == ODT_LISTVIEW) drawnItems.push_back(dis->itemID);
            return TRUE;
        }
        if (msg == WM_MEASUREITEM) {
            reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = 18;
            return TRUE;
        }
        return DefWindowProcW(hw, msg, wp, lp);
    };
    HWND m_hwnd = nullptr;
    int m_height = 0;
};

int AddColumn(HWND list, int at, const wchar_t* title, int width, int fmt = LVCFMT_LEFT) {
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    col.pszText = const_cast<LPWSTR>(title);
    col.cx = width;
    col.fmt = fmt;
    return static_cast<int>(SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&col)));
}

int AddRow(HWND list, const std::wstring& text, LPARAM data = 0, const std::wstring& second = L"") {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<LPWSTR>(text.c_str());
    item.lParam = data;
    int at = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (!second.empty()) {
        LVITEMW sub{};
        sub.iSubItem = 1;
        sub.pszText = const_cast<LPWSTR>(second.c_str());
        SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sub));
    }
    return at;
}

std::wstring CellOf(HWND list, int row, int column) {
    wchar_t buffer[64] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = 64;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buffer;
}

LPARAM DataOf(HWND list, int row) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return item.lParam;
}

UINT StateOfRow(HWND list, int row) {
    return static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED | LVIS_FOCUSED));
}

void SetRowState(HWND list, int row, UINT state, UINT mask) {
    LVITEMW item{};
    item.state = state;
    item.stateMask = mask;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// A point inside the first column's label of a row (rows start below the header).
LPARAM RowPoint(int row, int x = 40, int height = orv::kListItemHeight) {
    return MAKELPARAM(x, orv::kHeaderHeight + row * height + 3);
}

std::vector<std::wstring> FirstCells(HWND list) {
    std::vector<std::wstring> out;
    for (int i = 0; i < SendMessageW(list, LVM_GETITEMCOUNT, 0, 0); ++i) out.push_back(CellOf(list, i, 0));
    return out;
}

class ListViewTest : public ::testing::Test {
protected:
    void SetUp() override { orv::ResetKeyStateForTest(); }
    void TearDown() override { orv::ResetKeyStateForTest(); }
    HWND MakeFilled(DWORD style, int rows = 3) {
        HWND list = parent.Make(style);
        AddColumn(list, 0, L"Name", 100);
        AddColumn(list, 1, L"City", 80);
        for (int i = 0; i < rows; ++i) AddRow(list, L"row" + std::to_wstring(i), 100 + i, L"c" + std::to_wstring(i));
        parent.Take();
        return list;
    }
    ListViewParent parent;
};

TEST_F(ListViewTest, ColumnsKeepTextWidthFormatAndOrderBadColumnsAreRefused) {
    HWND list = parent.Make(0);
    EXPECT_EQ(AddColumn(list, 0, L"Name", 100), 0);
    EXPECT_EQ(AddColumn(list, 5, L"Town", 50, LVCFMT_RIGHT), 1);  // clamped to the end
    EXPECT_EQ(AddColumn(list, 1, L"Id", 30), 1);                  // in between: Town moves to 2
    wchar_t title[16] = {};
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    col.pszText = title;
    col.cchTextMax = 16;
    ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, 2, reinterpret_cast<LPARAM>(&col)));
    EXPECT_EQ(std::wstring(title), L"Town");
    EXPECT_EQ(col.cx, 50);
    EXPECT_EQ(col.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_RIGHT);
    EXPECT_EQ(col.iSubItem, 2);

    int order[3] = {2, 0, 1};
    EXPECT_TRUE(SendMessageW(list, LVM_SETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(order)));
    int back[3] = {};
    EXPECT_TRUE(SendMessageW(list, LVM_GETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(back)));
    EXPECT_EQ(std::vector<int>(back, back + 3), std::vector<int>({2, 0, 1}));
    int notPermutation[3] = {0, 0, 1};
    EXPECT_FALSE(SendMessageW(list, LVM_SETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(notPermutation)));
    EXPECT_FALSE(SendMessageW(list, LVM_GETCOLUMNORDERARRAY, 2, reinterpret_cast<LPARAM>(back)));

    wintest::ExpectAnswers(list, {
        {"width of a missing column", LVM_SETCOLUMNWIDTH, 7, 40, FALSE},
        {"negative column", LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(-1), 40, FALSE},
        {"negative width that is no automatic size", LVM_SETCOLUMNWIDTH, 0, static_cast<LPARAM>(static_cast<WORD>(-5)), FALSE},
        {"get a missing column", LVM_GETCOLUMNW, 3, reinterpret_cast<LPARAM>(&col), FALSE},
        {"null column", LVM_GETCOLUMNW, 0, 0, FALSE},
        {"delete a missing column", LVM_DELETECOLUMN, 3, 0, FALSE},
        {"insert without a description", LVM_INSERTCOLUMNW, 0, 0, -1},
        {"width of a missing column is 0", LVM_GETCOLUMNWIDTH, 9, 0, 0},
    });
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 100);

    EXPECT_TRUE(SendMessageW(list, LVM_DELETECOLUMN, 1, 0));
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 2);
}

TEST_F(ListViewTest, AutomaticWidthsComeFromTheTextMetrics) {
    HWND list = parent.Make(0);
    AddColumn(list, 0, L"Name", 10);
    AddColumn(list, 1, L"Town of birth", 10);
    AddRow(list, L"ab", 0, L"x");
    AddRow(list, L"abcdefgh", 0, L"yy");
    const int cw = orv::kTextCharWidth, margin = orv::kListViewTextMargin;
    struct Case {
        int column, width, expected;
    } cases[] = {
        {0, LVSCW_AUTOSIZE, 8 * cw + margin},                  // the widest text
        {1, LVSCW_AUTOSIZE, 2 * cw + margin},
        {0, LVSCW_AUTOSIZE_USEHEADER, 4 * cw + margin},        // the header text
        {1, LVSCW_AUTOSIZE_USEHEADER, 300 - (4 * cw + margin)}, // the last column fills the list
        {1, 33, 33},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(c.column), MAKELPARAM(c.width, 0)));
        EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c.column), 0), c.expected)
            << c.column << " " << c.width;
    }
    EXPECT_EQ(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(L"abc")), 3 * cw);
}

TEST_F(ListViewTest, ItemsKeepTextsDataAndStateInvalidItemsAreRefused) {
    HWND list = MakeFilled(0);
    EXPECT_EQ(CellOf(list, 1, 0), L"row1");
    EXPECT_EQ(CellOf(list, 1, 1), L"c1");
    EXPECT_EQ(DataOf(list, 2), 102);

    LVITEMW item{};
    wchar_t buffer[8] = {L'?'};
    struct Bad {
        const char* what;
        UINT msg;
        WPARAM wParam;
        int iItem, iSubItem;
        LRESULT expected;
    } bad[] = {
        {"get past the end", LVM_GETITEMW, 0, 3, 0, FALSE},
        {"get before the start", LVM_GETITEMW, 0, -1, 0, FALSE},
        {"get a missing sub-item", LVM_GETITEMW, 0, 0, 2, FALSE},
        {"set past the end", LVM_SETITEMW, 0, 5, 0, FALSE},
        {"set a missing sub-item", LVM_SETITEMW, 0, 0, 9, FALSE},
        {"text of a missing row", LVM_GETITEMTEXTW, 7, 0, 0, 0},
        {"text into a missing row", LVM_SETITEMTEXTW, 7, 0, 0, FALSE},
        {"delete a missing row", LVM_DELETEITEM, 3, 0, 0, FALSE},
        {"state of a missing row", LVM_SETITEMSTATE, 3, 0, 0, FALSE},
        {"show a missing row", LVM_ENSUREVISIBLE, 3, 0, 0, FALSE},
        {"rectangle of a missing row", LVM_GETITEMRECT, 3, 0, 0, FALSE},
        {"rectangle of a missing sub-item", LVM_GETSUBITEMRECT, 0, 0, 0, FALSE},
    };
    for (const auto& c : bad) {
        item = LVITEMW{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = c.iItem;
        item.iSubItem = c.iSubItem;
        item.pszText = buffer;
        item.cchTextMax = 8;
        RECT r{LVIR_BOUNDS, 5, 0, 0};  // sub-item 5 does not exist
        LPARAM lp = c.msg == LVM_GETITEMRECT || c.msg == LVM_GETSUBITEMRECT ? reinterpret_cast<LPARAM>(&r)
                                                                            : reinterpret_cast<LPARAM>(&item);
        EXPECT_EQ(SendMessageW(list, c.msg, c.wParam, lp), c.expected) << c.what;
    }
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMW, 0, 0), FALSE);
    EXPECT_EQ(SendMessageW(list, LVM_INSERTITEMW, 0, 0), -1);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(FirstCells(list), std::vector<std::wstring>({L"row0", L"row1", L"row2"}));
    EXPECT_TRUE(parent.Take().empty());  // refused messages notify nobody

    // A text is cut to the buffer and always terminated.
    wchar_t small[3] = {};
    item = LVITEMW{};
    item.pszText = small;
    item.cchTextMax = 3;
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item)), 2);
    EXPECT_EQ(std::wstring(small), L"ro");
}

TEST_F(ListViewTest, ClicksAndKeysSendTheParentItsNotificationsInOrder) {
    struct Case {
        const char* what;
        DWORD style;
        int selectedBefore;  // -1: none
        std::function<void(HWND)> act;
        std::vector<std::string> expected;
        std::vector<UINT> statesAfter;  // per row: LVIS_SELECTED | LVIS_FOCUSED
    } cases[] = {
        {"click on a row moves the selection and focus", LVS_SINGLESEL, 0,
         [](HWND l) { SendMessageW(l, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(1)); SendMessageW(l, WM_LBUTTONUP, 0, RowPoint(1)); },
         {"setfocus", "changing 0 3>0", "changed 0 3>0", "changing 1 0>3", "changed 1 0>3", "click 1/0"},
         {0, 3, 0}},
        {"ctrl-click adds to a multiple selection", 0, 0,
         [](HWND l) {
             orv::SetKeyStateForTest(VK_CONTROL, true);
             SendMessageW(l, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(2));
         },
         {"setfocus", "changing 2 0>2", "changed 2 0>2", "changing 0 3>2", "changed 0 3>2", "changing 2 2>3",
          "changed 2 2>3", "click 2/0"},
         {2, 0, 3}},
        {"click below the rows clears the selection", 0, 1,
         [](HWND l) { SendMessageW(l, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(4)); },
         {"setfocus", "changing 1 3>1", "changed 1 3>1", "click -1/0"},
         {0, 1, 0}},
        {"double click", LVS_SINGLESEL, 0,
         [](HWND l) { SendMessageW(l, WM_LBUTTONDBLCLK, MK_LBUTTON, RowPoint(0)); },
         {"setfocus", "dblclk 0/0"},
         {3, 0, 0}},
        {"right click selects, then tells", LVS_SINGLESEL, 0,
         [](HWND l) { SendMessageW(l, WM_RBUTTONDOWN, 0x0002, RowPoint(2)); },
         {"setfocus", "changing 0 3>0", "changed 0 3>0", "changing 2 0>3", "changed 2 0>3", "rclick 2/0"},
         {0, 0, 3}},
        {"key down moves the selection after LVN_KEYDOWN", LVS_SINGLESEL, 0,
         [](HWND l) { SendMessageW(l, WM_KEYDOWN, VK_DOWN, 0); },
         {"keydown 40", "changing 0 3>0", "changed 0 3>0", "changing 1 0>3", "changed 1 0>3"},
         {0, 3, 0}},
        {"shift+end selects the range from the mark", 0, 0,
         [](HWND l) {
             orv::SetKeyStateForTest(VK_SHIFT, true);
             SendMessageW(l, WM_KEYDOWN, VK_END, 0);
         },
         {"keydown 35", "changing 1 0>2", "changed 1 0>2", "changing 2 0>2", "changed 2 0>2", "changing 0 3>2",
          "changed 0 3>2", "changing 2 2>3", "changed 2 2>3"},
         {2, 2, 3}},
    };
    for (const auto& c : cases) {
        orv::ResetKeyStateForTest();
        ListViewParent p;
        HWND list = p.Make(c.style);
        AddColumn(list, 0, L"Name", 100);
        for (int i = 0; i < 3; ++i) AddRow(list, L"r" + std::to_wstring(i));
        if (c.selectedBefore >= 0) {
            SetRowState(list, c.selectedBefore, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            SendMessageW(list, LVM_SETSELECTIONMARK, 0, c.selectedBefore);
        }
        p.Take();
        SetFocus(nullptr);
        c.act(list);
        EXPECT_EQ(p.Take(), c.expected) << c.what;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(StateOfRow(list, i), c.statesAfter[static_cast<std::size_t>(i)]) << c.what << " row " << i;
    }
}

TEST_F(ListViewTest, RefusedItemChangingKeepsTheStateAndARightClickAskedZeroOpensTheContextMenu) {
    HWND list = MakeFilled(LVS_SINGLESEL);
    parent.answer = [](NMHDR* hdr) -> LRESULT {
        return hdr->code == LVN_ITEMCHANGING && reinterpret_cast<NMLISTVIEW*>(hdr)->iItem == 2 ? TRUE : 0;
    };
    SetRowState(list, 2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(StateOfRow(list, 2), 0u);
    EXPECT_EQ(parent.Take(), std::vector<std::string>({"changing 2 0>2"}));
    parent.answer = nullptr;

    // The list's own WM_CONTEXTMENU follows an NM_RCLICK answered 0, with the list and a screen point.
    static std::vector<std::string> menus;
    static WNDPROC listProc = nullptr;
    menus.clear();
    listProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(list, GWLP_WNDPROC));
    SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                          if (m == WM_CONTEXTMENU)
                              menus.push_back("menu " + std::to_string(reinterpret_cast<HWND>(w) == h) + " " +
                                              std::to_string(GET_X_LPARAM(l)));
                          return CallWindowProcW(listProc, h, m, w, l);
                      }));
    SendMessageW(list, WM_RBUTTONDOWN, 0x0002, RowPoint(1, 40));
    ASSERT_EQ(menus.size(), 1u);
    POINT at{40, 0};
    ClientToScreen(list, &at);
    EXPECT_EQ(menus[0], "menu 1 " + std::to_string(at.x));
    parent.answer = [](NMHDR* hdr) -> LRESULT { return hdr->code == NM_RCLICK ? 1 : 0; };
    SendMessageW(list, WM_RBUTTONDOWN, 0x0002, RowPoint(1, 40));
    EXPECT_EQ(menus.size(), 1u);
    SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listProc));
}

TEST_F(ListViewTest, AColumnClickReachesTheParentAsLvnColumnClickWithItsColumn) {
    HWND list = MakeFilled(0);
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    ASSERT_TRUE(IsWindow(header));
    EXPECT_EQ(GetDlgCtrlID(header), 0);
    // Column 1 spans x 100..180 of the header.
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(140, 5));
    SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(140, 5));
    EXPECT_EQ(parent.Take(), std::vector<std::string>({"hdn-itemclick 1", "columnclick 1"}));
    // A divider's double click sizes the column to its texts.
    SendMessageW(header, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(180, 5));
    EXPECT_EQ(parent.Take(),
              std::vector<std::string>({"hdn-dividerdblclick 1", "hdn-changing 1", "hdn-changed 1"}));
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), 2 * orv::kTextCharWidth + orv::kListViewTextMargin);
}

TEST_F(ListViewTest, AVetoedBeginTrackKeepsTheColumnsWidthAnAllowedDragChangesIt) {
    HWND list = MakeFilled(0);
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    parent.answer = [](NMHDR* hdr) -> LRESULT { return hdr->code == HDN_BEGINTRACKW ? TRUE : 0; };
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 5));
    SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(140, 5));
    SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(140, 5));
    EXPECT_EQ(parent.Take(), std::vector<std::string>({"hdn-begintrack 0"}));
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 100);

    parent.answer = nullptr;
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(101, 5));
    SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(131, 5));
    SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(141, 5));
    EXPECT_EQ(parent.Take(), std::vector<std::string>({"hdn-begintrack 0", "hdn-track 0", "hdn-endtrack 0",
                                                       "hdn-changing 0", "hdn-changed 0"}));
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 140);
}

TEST_F(ListViewTest, SortItemsExOrdersTheRowsByTheCallbackAndKeepsDataAndStateWithTheirRow) {
    HWND list = parent.Make(0);
    AddColumn(list, 0, L"Name", 100);
    AddColumn(list, 1, L"N", 50);
    const wchar_t* names[] = {L"pear", L"apple", L"fig", L"kiwi"};
    for (int i = 0; i < 4; ++i) AddRow(list, names[i], 10 + i, std::to_wstring(i));
    SetRowState(list, 0, LVIS_SELECTED, LVIS_SELECTED);  // pear
    parent.Take();
    // By index: the callback reads the rows' texts through the list, as the grids do.
    auto byText = +[](LPARAM a, LPARAM b, LPARAM sortParam) -> int {
        HWND l = reinterpret_cast<HWND>(sortParam);
        return CellOf(l, static_cast<int>(a), 0).compare(CellOf(l, static_cast<int>(b), 0));
    };
    EXPECT_TRUE(SendMessageW(list, LVM_SORTITEMSEX, reinterpret_cast<WPARAM>(list), reinterpret_cast<LPARAM>(byText)));
    EXPECT_EQ(FirstCells(list), std::vector<std::wstring>({L"apple", L"fig", L"kiwi", L"pear"}));
    EXPECT_EQ(DataOf(list, 0), 11);
    EXPECT_EQ(DataOf(list, 3), 10);
    EXPECT_EQ(CellOf(list, 3, 1), L"0");
    EXPECT_EQ(StateOfRow(list, 3), static_cast<UINT>(LVIS_SELECTED));
    EXPECT_TRUE(parent.Take().empty());

    // By value: descending item data.
    auto byDataDown = +[](LPARAM a, LPARAM b, LPARAM) -> int { return a < b ? 1 : (a > b ? -1 : 0); };
    EXPECT_TRUE(SendMessageW(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(byDataDown)));
    EXPECT_EQ(FirstCells(list), std::vector<std::wstring>({L"kiwi", L"fig", L"apple", L"pear"}));

    // A callback that throws or is missing leaves the order; one that answers nonsense cannot hurt.
    auto throws = +[](LPARAM, LPARAM, LPARAM) -> int { throw std::runtime_error("broken compare"); };
    EXPECT_FALSE(SendMessageW(list, LVM_SORTITEMSEX, 0, reinterpret_cast<LPARAM>(throws)));
    EXPECT_FALSE(SendMessageW(list, LVM_SORTITEMSEX, 0, 0));
    EXPECT_EQ(FirstCells(list), std::vector<std::wstring>({L"kiwi", L"fig", L"apple", L"pear"}));
    auto inconsistent = +[](LPARAM, LPARAM, LPARAM) -> int { return -1; };
    EXPECT_TRUE(SendMessageW(list, LVM_SORTITEMSEX, 0, reinterpret_cast<LPARAM>(inconsistent)));
    std::multiset<std::wstring> after;
    for (const auto& s : FirstCells(list)) after.insert(s);
    EXPECT_EQ(after, std::multiset<std::wstring>({L"apple", L"fig", L"kiwi", L"pear"}));
}

TEST_F(ListViewTest, FindItemTakesWholeTextsPrefixesValuesAndWraps) {
    HWND list = parent.Make(0);
    AddColumn(list, 0, L"Name", 100);
    for (const wchar_t* s : {L"Alpha", L"beta", L"Alphabet", L"gamma"}) AddRow(list, s, static_cast<LPARAM>(s[0]));
    struct Case {
        int start;
        UINT flags;
        const wchar_t* text;
        LPARAM value;
        int expected;
    } cases[] = {
        {-1, LVFI_STRING, L"alpha", 0, 0},
        {-1, LVFI_STRING, L"alph", 0, -1},
        {-1, LVFI_STRING | LVFI_PARTIAL, L"ALPH", 0, 0},
        {0, LVFI_STRING | LVFI_PARTIAL, L"alph", 0, 2},
        {2, LVFI_STRING | LVFI_PARTIAL, L"alph", 0, -1},
        {2, LVFI_STRING | LVFI_PARTIAL | LVFI_WRAP, L"alph", 0, 0},
        {-1, LVFI_PARAM, nullptr, L'g', 3},
        {-1, LVFI_STRING, nullptr, 0, -1},
        {99, LVFI_STRING, L"beta", 0, 1},
    };
    for (const auto& c : cases) {
        LVFINDINFOW info{};
        info.flags = c.flags;
        info.psz = c.text;
        info.lParam = c.value;
        EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(&info)),
                  c.expected)
            << c.start << " " << c.flags;
    }
    EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), 0), -1);
}

TEST_F(ListViewTest, DeletingAllItemsTellsEachItemUnlessTheParentAnswersTrue) {
    for (bool suppress : {false, true}) {
        ListViewParent p;
        HWND list = p.Make(0);
        AddColumn(list, 0, L"Name", 100);
        for (int i = 0; i < 3; ++i) AddRow(list, L"r");
        p.Take();
        p.answer = [suppress](NMHDR* hdr) -> LRESULT { return hdr->code == LVN_DELETEALLITEMS && suppress; };
        EXPECT_TRUE(SendMessageW(list, LVM_DELETEALLITEMS, 0, 0));
        std::vector<std::string> expected = {"deleteall"};
        if (!suppress) expected.insert(expected.end(), {"delete 0", "delete 1", "delete 2"});
        EXPECT_EQ(p.Take(), expected);
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
    }
    HWND list = MakeFilled(0);
    EXPECT_TRUE(SendMessageW(list, LVM_DELETEITEM, 1, 0));
    EXPECT_EQ(parent.Take(), std::vector<std::string>({"delete 1"}));
    EXPECT_EQ(FirstCells(list), std::vector<std::wstring>({L"row0", L"row2"}));
}

TEST_F(ListViewTest, ScrollingTopIndexPageAndPlacesOfRowsAndCells) {
    HWND list = MakeFilled(LVS_SINGLESEL, 20);  // 5 rows fit
    EXPECT_EQ(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0), 5);
    EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 0);
    EXPECT_TRUE(SendMessageW(list, LVM_ENSUREVISIBLE, 12, FALSE));
    EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 8);
    EXPECT_TRUE(SendMessageW(list, LVM_ENSUREVISIBLE, 3, FALSE));
    EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 3);
    SendMessageW(list, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 15);

    SendMessageW(list, WM_VSCROLL, SB_TOP, 0);
    RECT r{LVIR_BOUNDS, 0, 0, 0};
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r)));
    EXPECT_EQ(r.top, orv::kHeaderHeight + 2 * orv::kListItemHeight);
    EXPECT_EQ(r.right - r.left, 180);
    RECT cell{LVIR_LABEL, 1, 0, 0};
    cell.top = 1;
    cell.left = LVIR_LABEL;
    ASSERT_TRUE(SendMessageW(list, LVM_GETSUBITEMRECT, 2, reinterpret_cast<LPARAM>(&cell)));
    EXPECT_EQ(cell.left, 100);
    EXPECT_EQ(cell.right, 180);

    struct Hit {
        int x, y;
        int item, sub;
        UINT flags;
    } hits[] = {
        {40, orv::kHeaderHeight + 2 * 16 + 3, 2, 0, LVHT_ONITEMLABEL},
        {140, orv::kHeaderHeight + 3, 0, 1, LVHT_ONITEMLABEL},
        {250, orv::kHeaderHeight + 3, -1, -1, LVHT_NOWHERE},
        {40, -3, -1, -1, LVHT_ABOVE},
        {400, 30, -1, -1, LVHT_TORIGHT},
    };
    for (const auto& h : hits) {
        LVHITTESTINFO info{};
        info.pt = POINT{h.x, h.y};
        EXPECT_EQ(SendMessageW(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&info)), h.item) << h.x << "," << h.y;
        EXPECT_EQ(info.iSubItem, h.sub);
        EXPECT_EQ(info.flags, h.flags);
    }
    EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, 0), -1);
}

TEST_F(ListViewTest, AnOwnerDataListAsksGetDispInfoOnlyForTheRowsItShows) {
    HWND list = parent.Make(LVS_OWNERDATA);  // 5 rows fit
    AddColumn(list, 0, L"Line", 200);
    AddColumn(list, 1, L"More", 80);
    parent.dispInfo = [](NMLVDISPINFOW* di) {
        if (di->item.mask & LVIF_TEXT)
            wcsncpy(di->item.pszText, (L"line " + std::to_wstring(di->item.iItem)).c_str(),
                    static_cast<std::size_t>(di->item.cchTextMax));
    };
    EXPECT_TRUE(SendMessageW(list, LVM_SETITEMCOUNT, 100000, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL));
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 100000);
    EXPECT_TRUE(parent.Take().empty());

    std::vector<std::wstring> painted;
    EXPECT_EQ(orv::DrawListViewRows(list, nullptr, [&](const orv::ListViewCell& c) { if (c.column == 0) painted.push_back(c.text); }), 5);
    EXPECT_EQ(parent.dispRows, std::set<int>({0, 1, 2, 3, 4}));
    EXPECT_EQ(painted.front(), L"line 0");

    parent.dispRows.clear();
    EXPECT_TRUE(SendMessageW(list, LVM_ENSUREVISIBLE, 50000, FALSE));
    orv::DrawListViewRows(list, nullptr);
    EXPECT_EQ(parent.dispRows, std::set<int>({49996, 49997, 49998, 49999, 50000}));

    // Fitting a column measures the rows shown, and a text asked for is asked for its row alone.
    parent.dispRows.clear();
    EXPECT_TRUE(SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE));
    EXPECT_EQ(parent.dispRows.size(), 5u);
    parent.dispRows.clear();
    EXPECT_EQ(CellOf(list, 77, 0), L"line 77");
    EXPECT_EQ(parent.dispRows, std::set<int>({77}));
    // Rows past the count are asked for nothing.
    parent.dispRows.clear();
    EXPECT_EQ(CellOf(list, 100000, 0), L"");
    EXPECT_TRUE(parent.dispRows.empty());

    // Selecting every row is told once, for row -1.
    parent.Take();
    SetRowState(list, -1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(parent.Take(), std::vector<std::string>({"changed -1 0>2"}));
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 100000);

    // A parent that fills the whole buffer without ending it gets its text cut, never overrun.
    parent.dispInfo = [](NMLVDISPINFOW* di) {
        if (di->item.mask & LVIF_TEXT) std::fill_n(di->item.pszText, di->item.cchTextMax, L'x');
    };
    std::vector<std::size_t> lengths;
    orv::DrawListViewRows(list, nullptr, [&](const orv::ListViewCell& c) { lengths.push_back(c.text.size()); });
    ASSERT_FALSE(lengths.empty());
    EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), 259u);
    EXPECT_EQ(CellOf(list, 3, 0), std::wstring(63, L'x'));

    // Finding is asked of the parent.
    parent.answer = [](NMHDR* hdr) -> LRESULT { return hdr->code == LVN_ODFINDITEMW ? 42 : 0; };
    LVFINDINFOW info{LVFI_STRING, L"line 42", 0, {0, 0}, 0};
    EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&info)), 42);
}

TEST_F(ListViewTest, OwnerDrawnRowsAskTheParentToDrawExactlyTheRowsShown) {
    // Rows are as high as the parent answered (18): 4 fit fully, a fifth partly.
    HWND list = parent.Make(LVS_OWNERDRAWFIXED);
    AddColumn(list, 0, L"Name", 100);
    for (int i = 0; i < 12; ++i) AddRow(list, L"r");
    EXPECT_EQ(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0), 4);
    SendMessageW(list, LVM_SCROLL, 0, 3 * 18);
    parent.Take();
    EXPECT_EQ(orv::DrawListViewRows(list, nullptr), 5);
    EXPECT_EQ(parent.drawnItems, std::vector<UINT>({3, 4, 5, 6, 7}));
    EXPECT_TRUE(parent.Take().empty());  // no custom draw for owner-drawn rows
    EXPECT_EQ(orv::DrawListViewRows(parent.hwnd(), nullptr), -1);
}

TEST_F(ListViewTest, CustomDrawIsAskedPerShownRowAndCellAsTheParentRequests) {
    HWND list = MakeFilled(0, 8);
    parent.answer = [](NMHDR* hdr) -> LRESULT {
        if (hdr->code != NM_CUSTOMDRAW) return 0;
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(hdr);
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            if (cd->nmcd.dwItemSpec == 1) return CDRF_SKIPDEFAULT;
            cd->clrText = RGB(255, 0, 0);
            return cd->nmcd.dwItemSpec == 2 ? CDRF_NOTIFYSUBITEMDRAW : CDRF_DODEFAULT;
        }
        return CDRF_DODEFAULT;
    };
    std::vector<std::string> cells;
    EXPECT_EQ(orv::DrawListViewRows(list, nullptr, [&](const orv::ListViewCell& c) {
                  cells.push_back(std::to_string(c.row) + "/" + std::to_string(c.column) + (c.textColor == RGB(255, 0, 0) ? " red" : ""));
              }),
              5);
    EXPECT_EQ(cells, std::vector<std::string>({"0/0 red", "0/1 red", "2/0 red", "2/1 red", "3/0 red", "3/1 red", "4/0 red", "4/1 red"}));
    auto log = parent.Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "customdraw"), 1 + 5 + 2);  // whole, rows 0-4, row 2's cells
}

TEST_F(ListViewTest, LabelEditingAsksBeginAndTakesTheTextTheParentAccepts) {
    HWND list = MakeFilled(LVS_EDITLABELS);
    parent.answer = [](NMHDR* hdr) -> LRESULT { return hdr->code == LVN_BEGINLABELEDITW; };
    EXPECT_EQ(SendMessageW(list, LVM_EDITLABELW, 1, 0), 0);
    EXPECT_EQ(SendMessageW(list, LVM_EDITLABELW, 9, 0), 0);
    parent.answer = [](NMHDR* hdr) -> LRESULT {
        auto* di = reinterpret_cast<NMLVDISPINFOW*>(hdr);
        return hdr->code == LVN_ENDLABELEDITW && di->item.pszText && std::wstring(di->item.pszText) != L"no";
    };
    for (const wchar_t* typed : {L"no", L"renamed"}) {
        auto edit = reinterpret_cast<HWND>(SendMessageW(list, LVM_EDITLABELW, 1, 0));
        ASSERT_TRUE(IsWindow(edit));
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(list, LVM_GETEDITCONTROL, 0, 0)), edit);
        EXPECT_EQ(wintest::TextOf(edit), L"row1");
        SetWindowTextW(edit, typed);
        SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
        EXPECT_FALSE(IsWindow(edit));
    }
    EXPECT_EQ(CellOf(list, 1, 0), L"renamed");
    auto edit = reinterpret_cast<HWND>(SendMessageW(list, LVM_EDITLABELW, 0, 0));
    SetWindowTextW(edit, L"lost");
    SendMessageW(list, LVM_CANCELEDITLABEL, 0, 0);
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(CellOf(list, 0, 0), L"row0");
}

TEST_F(ListViewTest, SortedListsInsertByTextAndMessagesKeepColoursStylesAndImageLists) {
    for (DWORD style : {static_cast<DWORD>(LVS_SORTASCENDING), static_cast<DWORD>(LVS_SORTDESCENDING)}) {
        ListViewParent p;
        HWND list = p.Make(style);
        AddColumn(list, 0, L"Name", 100);
        for (const wchar_t* s : {L"kiwi", L"Apple", L"fig"}) AddRow(list, s);
        EXPECT_EQ(FirstCells(list), style == LVS_SORTASCENDING ? std::vector<std::wstring>({L"Apple", L"fig", L"kiwi"})
                                                               : std::vector<std::wstring>({L"kiwi", L"fig", L"Apple"}));
    }
    HWND list = MakeFilled(0);
    wintest::ExpectAnswers(list, {
        {"text colour at first", LVM_GETTEXTCOLOR, 0, 0, RGB(0, 0, 0)},
        {"set the text colour", LVM_SETTEXTCOLOR, 0, RGB(255, 0, 0), TRUE},
        {"text colour", LVM_GETTEXTCOLOR, 0, 0, RGB(255, 0, 0)},
        {"text background at first", LVM_GETTEXTBKCOLOR, 0, 0, RGB(255, 255, 255)},
        {"set the background", LVM_SETBKCOLOR, 0, RGB(1, 2, 3), TRUE},
        {"background", LVM_GETBKCOLOR, 0, 0, RGB(1, 2, 3)},
        {"extended style, answers the old", LVM_SETEXTENDEDLISTVIEWSTYLE, 0, 0x4410, 0},
        {"only the masked bits change", LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT, 0x4410},
        {"extended style", LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0, 0x4410 | LVS_EX_FULLROWSELECT},
        {"a state image list, answers the old", LVM_SETIMAGELIST, LVSIL_STATE, 0x1234, 0},
        {"state image list", LVM_GETIMAGELIST, LVSIL_STATE, 0, 0x1234},
        {"no such image list", LVM_SETIMAGELIST, 7, 0x1234, 0},
        {"no selected item", LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED, -1},
        {"next item", LVM_GETNEXTITEM, 0, LVNI_ALL, 1},
        {"item above", LVM_GETNEXTITEM, 2, LVNI_ABOVE, 1},
        {"nothing after the last", LVM_GETNEXTITEM, 2, LVNI_BELOW, -1},
    });
    // With a state image list the label moves right by its icon.
    RECT label{LVIR_LABEL, 0, 0, 0};
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&label)));
    EXPECT_EQ(label.left, orv::kListViewIconWidth);
    // A state image travels in the state bits.
    SetRowState(list, 1, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
}

TEST_F(ListViewTest, DestroyingTheListDuringANotificationIsNoCrash) {
    HWND list = MakeFilled(0);
    parent.answer = [list](NMHDR* hdr) -> LRESULT {
        if (hdr->code == LVN_ITEMCHANGING) DestroyWindow(list);
        return 0;
    };
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(1));
    EXPECT_FALSE(IsWindow(list));
    // A list destroyed with its label editor open.
    parent.answer = nullptr;
    HWND other = MakeFilled(0);
    auto edit = reinterpret_cast<HWND>(SendMessageW(other, LVM_EDITLABELW, 0, 0));
    ASSERT_TRUE(IsWindow(edit));
    DestroyWindow(other);
    EXPECT_FALSE(IsWindow(edit));
}

// ---- check boxes (LVS_EX_CHECKBOXES) ----------------------------------------------------------

namespace listview_checkbox_test {
constexpr UINT kUnchecked = INDEXTOSTATEIMAGEMASK(1), kChecked = INDEXTOSTATEIMAGEMASK(2);
std::string Turned(int row, UINT from, UINT to) {
    return std::to_string(row) + " " + std::to_string(from) + ">" + std::to_string(to);
}
std::vector<UINT> Checks(HWND list) {
    std::vector<UINT> out;
    for (int i = 0; i < SendMessageW(list, LVM_GETITEMCOUNT, 0, 0); ++i) out.push_back(ListView_GetCheckState(list, i));
    return out;
}
}  // namespace listview_checkbox_test

TEST_F(ListViewTest, CheckBoxesTurnOverByClickOnTheStateIconAndBySpaceAsStateImageChanges) {
    using namespace listview_checkbox_test;
    HWND list = MakeFilled(0, 3);
    EXPECT_EQ(ListView_GetCheckState(list, 0), static_cast<UINT>(-1)) << "no box yet";
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    AddRow(list, L"added");
    EXPECT_EQ(Checks(list), std::vector<UINT>({0, 0, 0, 0}));
    parent.Take();

    // A click on the state icon (left of the label) turns the box over and keeps the selection.
    SetRowState(list, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    parent.Take();
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(1, 4));
    EXPECT_EQ(parent.Take(), std::vector<std::string>({"setfocus", "changing " + Turned(1, kUnchecked, kChecked),
                                                       "changed " + Turned(1, kUnchecked, kChecked), "click 1/0"}));
    EXPECT_EQ(StateOfRow(list, 2), static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(StateOfRow(list, 1), 0u);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(1, 40));  // on the label: selects, no box
    EXPECT_EQ(Checks(list), std::vector<UINT>({0, 1, 0, 0}));

    // Space: the focused item's box turns over, the other selected items take the same box.
    SetRowState(list, 3, LVIS_SELECTED, LVIS_SELECTED);
    parent.Take();
    SendMessageW(list, WM_KEYDOWN, VK_SPACE, 0);
    const UINT row1 = LVIS_SELECTED | LVIS_FOCUSED;
    EXPECT_EQ(parent.Take(), std::vector<std::string>({"keydown 32", "changing " + Turned(1, kChecked | row1, kUnchecked | row1),
                                                       "changed " + Turned(1, kChecked | row1, kUnchecked | row1)}))
        << "row 3 has the unchecked box already";
    EXPECT_EQ(Checks(list), std::vector<UINT>({0, 0, 0, 0}));
    SendMessageW(list, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(Checks(list), std::vector<UINT>({0, 1, 0, 1}));

    // A refused change keeps the box; ListView_SetCheckState is told as any state change.
    parent.answer = [](NMHDR* hdr) -> LRESULT { return hdr->code == LVN_ITEMCHANGING ? TRUE : 0; };
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(0, 4));
    EXPECT_EQ(ListView_GetCheckState(list, 0), 0u);
    parent.answer = nullptr;
    parent.Take();
    ListView_SetCheckState(list, 0, TRUE);
    EXPECT_EQ(parent.Take(), std::vector<std::string>({"changing " + Turned(0, kUnchecked, kChecked), "changed " + Turned(0, kUnchecked, kChecked)}));
    EXPECT_EQ(Checks(list), std::vector<UINT>({1, 1, 0, 1}));
}

TEST_F(ListViewTest, OwnerDataRowsMadeWithCheckBoxesStartUnchecked) {
    using namespace listview_checkbox_test;
    HWND list = parent.Make(LVS_OWNERDATA);
    AddColumn(list, 0, L"Name", 100);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    SendMessageW(list, LVM_SETITEMCOUNT, 3, 0);
    EXPECT_EQ(Checks(list), std::vector<UINT>({0, 0, 0}));
    SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, RowPoint(2, 4));
    EXPECT_EQ(Checks(list), std::vector<UINT>({0, 0, 1}));
}

}  // namespace
