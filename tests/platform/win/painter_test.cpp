#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_env.h"
#include "support/window_driver.h"
#include "tree_items.h"
#include "uithread.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/painter.h"
#include "win/richedit.h"
#include "win/winuser.h"

namespace painter_test {

// What the windows' own drawing code saw while the painter ran.
struct DrawLog {
    std::vector<UINT> drawItems;  // CtlType of each WM_DRAWITEM, in order
    int listRowsDrawn = 0;        // owner-drawn list view rows
    int customDrawItems = 0;      // NM_CUSTOMDRAW item stages of the custom-drawn list
    int paints = 0;               // WM_PAINT of the window that draws itself
    std::vector<int> staticColors;  // controls whose colours WM_CTLCOLORSTATIC asked
    bool onPicture = true;        // every context handed over drew on the picture
};

// Draws as owner-drawn code does: a font of its own, colours, a fill, text and a focus frame.
void DrawLikeOwner(HDC dc, RECT rc, const wchar_t* text, DrawLog& log) {
    log.onPicture = log.onPicture && orv::DeviceContextDraws(dc);
    HFONT font = CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, L"Sans");
    HGDIOBJ old = SelectObject(dc, font);
    EXPECT_NE(old, nullptr);
    FillRect(dc, &rc, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)));
    SetTextColor(dc, RGB(160, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    SIZE ext{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, text, static_cast<int>(std::wcslen(text)), &ext));
    EXPECT_EQ(ext.cx, orv::TextExtent(text).cx);
    RECT textRect = rc;
    DrawTextW(dc, text, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    DrawFocusRect(dc, &rc);
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(font));
}

HWND MakeChild(HWND parent, const wchar_t* cls, DWORD style, int id, const wchar_t* text = L"") {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

void AddListColumn(HWND list, int at, const wchar_t* title, int width) {
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = const_cast<LPWSTR>(title);
    col.cx = width;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&col));
}

void AddListRow(HWND list, const wchar_t* text, const wchar_t* second) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<LPWSTR>(text);
    int row = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    LVITEMW sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<LPWSTR>(second);
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
}

HTREEITEM AddTreeItem(HWND tree, HTREEITEM parent, const wchar_t* text) { return wintest::TreeAdd(tree, text, parent); }

bool IsPng(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char head[8] = {};
    in.read(head, 8);
    return in && std::string(head, 8) == std::string("\x89PNG\r\n\x1a\n", 8);
}

// A window with a control of every kind, owner-drawn and custom-drawn ones among them, and a
// window that draws itself on WM_PAINT.
class PainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent = wintest::CreateHandlerWindow(&parentHandler, nullptr, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0,
                                              L"Every control");
        MakeChild(parent, L"Static", SS_LEFT, 10, L"&Name:");
        MakeChild(parent, L"Edit", WS_BORDER, 11, L"Ada");
        MakeChild(parent, L"Static", SS_LEFT, 12, L"Password:");
        MakeChild(parent, L"Edit", ES_PASSWORD, 13, L"secret");
        HWND group = MakeChild(parent, L"Button", BS_GROUPBOX, 20, L"Options");
        ASSERT_NE(group, nullptr);
        SendMessageW(MakeChild(parent, L"Button", BS_AUTOCHECKBOX, 21, L"Checked"), BM_SETCHECK, BST_CHECKED, 0);
        SendMessageW(MakeChild(parent, L"Button", BS_AUTO3STATE, 22, L"Mixed"), BM_SETCHECK, BST_INDETERMINATE, 0);
        SendMessageW(MakeChild(parent, L"Button", BS_AUTORADIOBUTTON | WS_GROUP, 23, L"Radio on"), BM_SETCHECK,
                     BST_CHECKED, 0);
        MakeChild(parent, L"Button", BS_AUTORADIOBUTTON, 24, L"Radio off");
        HWND combo = MakeChild(parent, L"ComboBox", CBS_DROPDOWNLIST, 30);
        for (const wchar_t* s : {L"One", L"Two"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendMessageW(combo, CB_SETCURSEL, 1, 0);
        HWND listBox = MakeChild(parent, L"ListBox", 0, 31);
        for (const wchar_t* s : {L"Alpha", L"Beta"}) SendMessageW(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendMessageW(listBox, LB_SETCURSEL, 1, 0);
        HWND drawnBox = MakeChild(parent, L"ListBox", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 32);
        for (const wchar_t* s : {L"Drawn 1", L"Drawn 2"}) SendMessageW(drawnBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        for (HWND list : {MakeChild(parent, WC_LISTVIEWW, LVS_REPORT, 40), MakeChild(parent, WC_LISTVIEWW, LVS_REPORT | LVS_OWNERDRAWFIXED, 41)}) {
            AddListColumn(list, 0, L"Name", 120);
            AddListColumn(list, 1, L"Value", 80);
            AddListRow(list, L"first", L"1");
            AddListRow(list, L"second", L"2");
            LVITEMW sel{};
            sel.stateMask = sel.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&sel));
        }
        HWND tree = MakeChild(parent, WC_TREEVIEWW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 50);
        HTREEITEM root = AddTreeItem(tree, TVI_ROOT, L"Folders");
        AddTreeItem(tree, root, L"Contacts");
        AddTreeItem(tree, AddTreeItem(tree, root, L"Calendar"), L"Closed branch");
        SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
        SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
        HWND tab = MakeChild(parent, WC_TABCONTROLW, 0, 60);
        for (const wchar_t* s : {L"General", L"Fields"}) {
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<LPWSTR>(s);
            SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0)), reinterpret_cast<LPARAM>(&item));
        }
        SendMessageW(MakeChild(parent, PROGRESS_CLASSW, 0, 70), PBM_SETPOS, 40, 0);
        MakeChild(parent, TRACKBAR_CLASSW, 0, 71);
        MakeChild(parent, UPDOWN_CLASSW, 0, 72);
        MakeChild(parent, L"ScrollBar", 0, 73);
        MakeChild(parent, MONTHCAL_CLASSW, 0, 74);
        MakeChild(parent, RICHEDIT_CLASSW, ES_MULTILINE, 75, L"Rich text");
        MakeChild(parent, L"Static", 0x0D /* SS_OWNERDRAW */, 80);
        MakeChild(parent, L"Button", BS_OWNERDRAW, 81, L"Drawn button");
        self = wintest::CreateHandlerWindow(&selfHandler, parent, WS_CHILD | WS_VISIBLE, 90);
        MakeChild(parent, L"Button", BS_DEFPUSHBUTTON, IDOK, L"OK");
        MakeChild(parent, L"Button", BS_PUSHBUTTON, IDCANCEL, L"Cancel");
    }
    void TearDown() override {
        if (IsWindow(parent)) DestroyWindow(parent);
        DeleteObject(labelBrush);
    }

    DrawLog log;
    HBRUSH labelBrush = CreateSolidBrush(RGB(255, 255, 180));
    HWND parent = nullptr;
    HWND self = nullptr;
    wintest::Handler parentHandler = [this](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            log.drawItems.push_back(dis->CtlType);
            if (dis->CtlType == ODT_LISTVIEW) ++log.listRowsDrawn;
            DrawLikeOwner(static_cast<HDC>(dis->hDC), dis->rcItem, L"owner-drawn", log);
            return TRUE;
        }
        if (msg == WM_CTLCOLORSTATIC) {
            auto control = reinterpret_cast<HWND>(lp);
            log.staticColors.push_back(GetDlgCtrlID(control));
            log.onPicture = log.onPicture && orv::DeviceContextDraws(reinterpret_cast<HDC>(wp));
            if (GetDlgCtrlID(control) != 10) return 0;
            SetTextColor(reinterpret_cast<HDC>(wp), RGB(0, 110, 0));  // the name label in green on yellow
            return reinterpret_cast<LRESULT>(labelBrush);
        }
        if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == NM_CUSTOMDRAW) {
            auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(lp);
            if (cd->dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
            if (cd->dwDrawStage == CDDS_ITEMPREPAINT) {
                ++log.customDrawItems;
                log.onPicture = log.onPicture && orv::DeviceContextDraws(cd->hdc);
                SetTextColor(cd->hdc, RGB(0, 0, 160));
            }
            return CDRF_DODEFAULT;
        }
        return DefWindowProcW(h, msg, wp, lp);
    };
    wintest::Handler selfHandler = [this](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg != WM_PAINT) return DefWindowProcW(h, msg, wp, lp);
        ++log.paints;
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(h, &ps);
        DrawLikeOwner(dc, ps.rcPaint, L"drawn on WM_PAINT", log);
        EndPaint(h, &ps);
        return 0;
    };
};

TEST_F(PainterTest, EveryControlKindPaintsAndOwnerDrawnCodeRunsOnThePicture) {
    std::filesystem::path file = orvtest::WindowDriver::SavePicture(parent, "every-control");
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(IsPng(file));

    // The owner-drawn list box's two rows, the owner-drawn list's two rows, the static and the
    // button; in child order.
    EXPECT_EQ(log.drawItems, (std::vector<UINT>{ODT_LISTBOX, ODT_LISTBOX, ODT_LISTVIEW, ODT_LISTVIEW, ODT_STATIC, ODT_BUTTON}));
    EXPECT_EQ(log.listRowsDrawn, 2);
    EXPECT_EQ(log.customDrawItems, 2);
    EXPECT_EQ(log.paints, 1);
    // The statics, check boxes, radio buttons and the group box asked their colours.
    EXPECT_EQ(log.staticColors, (std::vector<int>{10, 12, 20, 21, 22, 23, 24, 80}));
    EXPECT_TRUE(log.onPicture);

    // Controls without a place got one inside the window; the window got the size they need.
    RECT window{};
    GetClientRect(parent, &window);
    EXPECT_EQ(window.right, orv::kFlowDialogWidth * orv::kTextCharWidth / 4);
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&r), 2);
        EXPECT_GT(r.right, r.left) << GetDlgCtrlID(c);
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.right, window.right);
        EXPECT_LE(r.bottom, window.bottom) << GetDlgCtrlID(c);
    }
    // The label and its field share a row; the buttons sit side by side.
    RECT label{}, field{}, ok{}, cancel{};
    GetWindowRect(GetDlgItem(parent, 10), &label);
    GetWindowRect(GetDlgItem(parent, 11), &field);
    GetWindowRect(GetDlgItem(parent, IDOK), &ok);
    GetWindowRect(GetDlgItem(parent, IDCANCEL), &cancel);
    EXPECT_LT(label.right, field.left);
    EXPECT_LT(field.top, label.bottom);
    EXPECT_EQ(ok.top, cancel.top);
    EXPECT_LT(ok.right, cancel.left);
}

TEST_F(PainterTest, PlacedControlsKeepTheirPlacesAndHiddenOnesAreLeftOut) {
    HWND placed = GetDlgItem(parent, 11);
    MoveWindow(placed, 3, 4, 50, 20, FALSE);
    HWND hidden = GetDlgItem(parent, 32);
    ShowWindow(hidden, SW_HIDE);
    orvtest::TempDir dir("pictures");
    ASSERT_TRUE(orv::PaintWindowToPng(parent, dir.path() / "placed.png"));
    RECT r{};
    GetWindowRect(placed, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&r), 2);
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.right, 53);
    EXPECT_EQ(log.drawItems.front(), static_cast<UINT>(ODT_LISTVIEW));  // the hidden list box drew nothing
}

TEST_F(PainterTest, NoPictureForABadWindowOrAnUnwritableFile) {
    orvtest::TempDir dir("pictures");
    EXPECT_FALSE(orv::PaintWindowToPng(nullptr, dir.path() / "none.png"));
    EXPECT_FALSE(orv::PaintWindowToPng(reinterpret_cast<HWND>(0x1234), dir.path() / "none.png"));
    EXPECT_FALSE(orv::PaintWindowToPng(parent, dir.path() / "missing-folder" / "x.png"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "none.png"));
}

}  // namespace painter_test
