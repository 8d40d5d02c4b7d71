// The report list under every grid: the forced report view, the current row, the text of an
// empty list, the owner-drawn rows (cells shortened with "...", aligned as their columns,
// images, selection colours), the colours and the state-image offset the painter uses, and
// the list styles.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "framework/controls/listctrlex.h"
#include "framework/core/ovapp.h"
#include "support/window_driver.h"
#include "win/pngimage.h"
#include "win/tooltip.h"

namespace listctrlex_test {

using orvtest::WindowDriver;

constexpr UINT kListId = 301;
constexpr UINT kEditId = 302;
constexpr COLORREF kHighlight = RGB(0, 84, 166);
constexpr COLORREF kButtonFace = RGB(240, 240, 240);
constexpr COLORREF kStateBlue = RGB(0, 0, 255);
constexpr COLORREF kStateGreen = RGB(0, 160, 0);
constexpr COLORREF kIconRed = RGB(200, 0, 0);

// One DrawCellText call.
struct CellCall {
    int row;
    int column;
    std::wstring shown;
    std::wstring full;
    RECT rect;
    UINT format;
    COLORREF text;
    COLORREF back;
};

// A list that keeps the cells its painter hands on.
class CRecordingList : public CListCtrlEx {
public:
    void DrawCellText(int row, int column, CDC* dc, LPCTSTR shown, LPCTSTR full, int length, RECT* rect,
                      UINT format) override {
        calls.push_back({row, column, shown, full, *rect, format, dc->GetTextColor(), dc->GetBkColor()});
        CListCtrlEx::DrawCellText(row, column, dc, shown, full, length, rect, format);
    }
    std::vector<CellCall> calls;
};

// A one-colour 16 x 16 bitmap; the caller deletes it.
HBITMAP SolidBitmap(COLORREF colour) {
    const std::uint32_t pixel = 0xFF000000u | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    std::vector<std::uint32_t> pixels(16 * 16, pixel);
    return ::CreateBitmap(16, 16, 1, 32, pixels.data());
}

// An image list of 16 x 16 images of the given colours.
HIMAGELIST SolidImages(std::initializer_list<COLORREF> colours) {
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, 0, 4);
    for (COLORREF c : colours) {
        HBITMAP b = SolidBitmap(c);
        ImageList_Add(list, b, nullptr);
        ::DeleteObject(b);
    }
    return list;
}

COLORREF Mix(COLORREF a, COLORREF b) {
    return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

// The empty-list tests' ink (red), also where it is blended into the band at a glyph's edge.
bool Reddish(COLORREF c) { return GetRValue(c) > GetGValue(c) + 60 && GetRValue(c) > GetBValue(c) + 60; }

bool Near(COLORREF a, COLORREF b) {
    auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    return d(GetRValue(a), GetRValue(b)) <= 2 && d(GetGValue(a), GetGValue(b)) <= 2 && d(GetBValue(a), GetBValue(b)) <= 2;
}

// A saved picture read back, addressed in the client coordinates of one of its windows.
class SavedPicture {
public:
    SavedPicture(const std::filesystem::path& file, HWND top) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string why;
        m_ok = !bytes.empty() && orv::DecodePngFile(bytes, m_image, why);
        GetWindowRect(top, &m_top);
    }
    bool ok() const { return m_ok; }
    // The colour at client point (x, y) of `window` (the picture has a one-pixel line around
    // the top window).
    COLORREF At(HWND window, int x, int y) const {
        POINT p{x, y};
        ClientToScreen(window, &p);
        const int px = 1 + p.x - m_top.left, py = 1 + p.y - m_top.top;
        if (px < 0 || py < 0 || px >= m_image.width || py >= m_image.height) return CLR_INVALID;
        const std::uint32_t v = m_image.pixels[static_cast<std::size_t>(py * m_image.width + px)];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }

private:
    orv::LoadedImage m_image;
    RECT m_top{};
    bool m_ok = false;
};

class ListCtrlExTest : public testing::Test {
protected:
    void SetUp() override { m_app = std::make_unique<COVApp>(L"ListCtrlExTest"); }
    void TearDown() override {
        if (m_list.GetSafeHwnd()) m_list.UnsubclassWindow();
        if (m_dialog.GetSafeHwnd()) m_dialog.DestroyWindow();
    }
    // A dialog with a list of that style (and an edit to take the focus elsewhere), the list
    // taken over by m_list.
    void MakeList(DWORD style) {
        orv::afx::DialogTemplate t;
        t.caption = L"List";
        t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        t.place = {0, 0, 220, 140, true};  // dialog units: 330 x 227 pixels
        t.controls.push_back({L"SysListView32", static_cast<int>(kListId), L"",
                              static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | style), 0,
                              {7, 7, 200, 100, true}});
        t.controls.push_back(
            {L"Edit", static_cast<int>(kEditId), L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, {7, 112, 200, 14, true}});
        ASSERT_TRUE(m_dialog.CreateIndirect(t, nullptr));
        ASSERT_TRUE(m_list.SubclassDlgItem(kListId, &m_dialog));
    }
    void AddRows(std::initializer_list<const wchar_t*> rows) {
        for (const wchar_t* r : rows) m_list.InsertItem(m_list.GetItemCount(), r);
    }
    UINT State(int row) const { return m_list.GetItemState(row, LVIS_SELECTED | LVIS_FOCUSED); }

    std::unique_ptr<COVApp> m_app;
    CDialog m_dialog;
    CRecordingList m_list;
};

TEST_F(ListCtrlExTest, AListAskedForAnotherViewComesUpInReportView) {
    MakeList(LVS_ICON);
    EXPECT_EQ(m_list.GetStyle() & LVS_TYPEMASK, static_cast<DWORD>(LVS_REPORT)) << "taken over";
    for (DWORD view : {DWORD{LVS_ICON}, DWORD{LVS_SMALLICON}, DWORD{LVS_LIST}}) {
        CListCtrlEx made;
        ASSERT_TRUE(made.Create(WS_CHILD | view, RECT{0, 0, 100, 100}, &m_dialog, 400)) << view;
        EXPECT_EQ(made.GetStyle() & LVS_TYPEMASK, static_cast<DWORD>(LVS_REPORT)) << view;
    }
}

TEST_F(ListCtrlExTest, CurrentRowIsTheFocusedOneAmongSeveralAndMinusOneClearsOnlyACurrentRow) {
    MakeList(0);
    m_list.InsertColumn(0, L"Name", LVCFMT_LEFT, 100);
    AddRows({L"a", L"b", L"c", L"d"});

    // Two selected, the second focused: the second is current; without a focused one the first.
    m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    m_list.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(m_list.GetCurSel(), 3);
    m_list.SetItemState(3, 0, LVIS_FOCUSED);
    EXPECT_EQ(m_list.GetCurSel(), 1);

    // -1 with a current row clears every selection and focus.
    EXPECT_EQ(m_list.SetCurSel(-1), -1);
    EXPECT_EQ(m_list.GetSelectedCount(), 0u);
    for (int row = 0; row < 4; ++row) EXPECT_EQ(State(row), 0u) << row;

    // -1 without one changes nothing: a focused row that is not selected stays focused.
    m_list.SetItemState(2, LVIS_FOCUSED, LVIS_FOCUSED);
    EXPECT_EQ(m_list.SetCurSel(-1), -1);
    EXPECT_EQ(State(2), static_cast<UINT>(LVIS_FOCUSED));

    // A row becomes the only current one.
    m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(m_list.SetCurSel(3), 3);
    EXPECT_EQ(State(3), static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(m_list.GetSelectedCount(), 1u);
    EXPECT_EQ(m_list.SetCurSel(9), -1);
}

TEST_F(ListCtrlExTest, FocusFromOutsideGivesTheTopShownRowTheFocusWhenNoRowHasIt) {
    MakeList(0);
    m_list.InsertColumn(0, L"Name", LVCFMT_LEFT, 100);
    for (int i = 0; i < 40; ++i) m_list.InsertItem(i, L"row");
    const HWND edit = ::GetDlgItem(m_dialog.m_hWnd, kEditId);
    ::SetFocus(edit);
    m_list.SetItemState(-1, 0, LVIS_FOCUSED);
    m_list.EnsureVisible(30, FALSE);
    const int top = m_list.GetTopIndex();
    ASSERT_GT(top, 0);
    ::SetFocus(m_list.m_hWnd);
    EXPECT_EQ(m_list.GetNextItem(-1, LVNI_FOCUSED), top);
    EXPECT_EQ(m_list.GetSelectedCount(), 0u) << "focused, not selected";

    // A row that has the focus keeps it.
    ::SetFocus(edit);
    m_list.SetItemState(35, LVIS_FOCUSED, LVIS_FOCUSED);
    ::SetFocus(m_list.m_hWnd);
    EXPECT_EQ(m_list.GetNextItem(-1, LVNI_FOCUSED), 35);
}

TEST_F(ListCtrlExTest, EmptyListShowsItsTextCentredInTheBandBelowTheHeader) {
    MakeList(LVS_SHOWSELALWAYS);
    m_list.InsertColumn(0, L"Name", LVCFMT_LEFT, 150);
    m_list.InsertColumn(1, L"City", LVCFMT_LEFT, 150);
    const COLORREF band = RGB(255, 250, 205), ink = RGB(200, 0, 0);  // ink: Reddish
    m_list.SetTextBkColor(band);
    m_list.SetTextColor(ink);

    RECT header{};
    m_list.GetHeaderCtrl()->GetWindowRect(&header);
    m_list.ScreenToClient(&header);
    RECT rect{};
    ASSERT_TRUE(m_list.GetEmptyTextRect(&rect));
    const LONG headerHeight = header.bottom - header.top;
    EXPECT_EQ(rect.left, header.left + 1);
    EXPECT_EQ(rect.right, header.right - 1);
    EXPECT_EQ(rect.top, header.top + headerHeight + 1);
    EXPECT_EQ(rect.bottom, header.top + headerHeight + orv::kTextCharHeight - 1);

    struct Case {
        const char* name;
        const wchar_t* text;
        bool wantInk;
    } cases[] = {{"with a text", L"No contacts found", true}, {"with an empty text", L"", false}};
    for (const Case& c : cases) {
        m_list.GetEmptyText() = c.text;
        const auto file = WindowDriver::SavePicture(m_dialog.m_hWnd, std::string("listctrlex-empty-") +
                                                                        (c.wantInk ? "text" : "band"));
        SavedPicture picture(file, m_dialog.m_hWnd);
        ASSERT_TRUE(picture.ok()) << c.name;
        const HWND list = m_list.m_hWnd;
        EXPECT_EQ(picture.At(list, rect.left + 1, rect.top + 1), band) << c.name;
        EXPECT_EQ(picture.At(list, rect.right - 2, rect.bottom - 2), band) << c.name;
        EXPECT_NE(picture.At(list, rect.left + 1, rect.bottom + 3), band) << c.name << ": below the band";
        // The ink lies inside the band, as far from its left edge as from its right one.
        int left = -1, right = -1;
        for (int y = header.top; y < rect.bottom + 20; ++y)
            for (int x = 0; x < rect.right + 1; ++x) {
                if (!Reddish(picture.At(list, x, y))) continue;
                EXPECT_TRUE(y >= rect.top && y < rect.bottom) << c.name << ": ink at row " << y;
                if (left < 0 || x < left) left = x;
                right = std::max(right, x);
            }
        EXPECT_EQ(left >= 0, c.wantInk) << c.name;
        if (c.wantInk) {
            EXPECT_LE(std::abs((left - rect.left) - (rect.right - 1 - right)), 3) << c.name;
        }
    }

    // With a row the text is gone: the row's own text alone stands at the left.
    m_list.GetEmptyText() = L"No contacts found";
    AddRows({L"Ann"});
    SavedPicture withRow(WindowDriver::SavePicture(m_dialog.m_hWnd, "listctrlex-empty-gone"), m_dialog.m_hWnd);
    ASSERT_TRUE(withRow.ok());
    int inkRight = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = 100; x < rect.right; ++x) inkRight += Reddish(withRow.At(m_list.m_hWnd, x, y)) ? 1 : 0;
    EXPECT_EQ(inkRight, 0);
}

TEST_F(ListCtrlExTest, MessagesKeepTheColoursAndTheStateImageOffsetThePainterUses) {
    MakeList(0);
    EXPECT_EQ(m_list.GetPaintTextColor(), ::GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(m_list.GetPaintTextBkColor(), ::GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(m_list.GetPaintBkColor(), ::GetSysColor(COLOR_WINDOW));
    m_list.SetTextColor(RGB(1, 2, 3));
    m_list.SetTextBkColor(RGB(4, 5, 6));
    m_list.SetBkColor(RGB(7, 8, 9));
    EXPECT_EQ(m_list.GetPaintTextColor(), RGB(1, 2, 3));
    EXPECT_EQ(m_list.GetPaintTextBkColor(), RGB(4, 5, 6));
    EXPECT_EQ(m_list.GetPaintBkColor(), RGB(7, 8, 9));

    // A system colour change keeps what the list still has; a colour the list no longer has
    // (changed behind the object's back) follows the system.
    ::CallWindowProcW(m_list.m_pfnSuper, m_list.m_hWnd, LVM_SETTEXTBKCOLOR, 0, RGB(9, 9, 9));
    m_list.SendMessage(WM_SYSCOLORCHANGE);
    EXPECT_EQ(m_list.GetPaintTextColor(), RGB(1, 2, 3));
    EXPECT_EQ(m_list.GetPaintTextBkColor(), ::GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(m_list.GetPaintBkColor(), RGB(7, 8, 9));

    HIMAGELIST small = SolidImages({kIconRed});
    HIMAGELIST narrow = ImageList_Create(12, 12, ILC_COLOR32, 0, 1);
    m_list.SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small));
    EXPECT_EQ(m_list.GetStateImageOffset(), 0);
    m_list.SendMessage(LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(narrow));
    EXPECT_EQ(m_list.GetStateImageOffset(), 12);
    m_list.SendMessage(LVM_SETIMAGELIST, LVSIL_STATE, 0);
    EXPECT_EQ(m_list.GetStateImageOffset(), 0);
    m_list.SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, 0);
    ImageList_Destroy(small);
    ImageList_Destroy(narrow);
}

TEST_F(ListCtrlExTest, ListStylesTipDelaysAndAHotTrackingHeader) {
    MakeList(0);
    ASSERT_TRUE(m_list.InitListStyles());
    EXPECT_TRUE(m_list.GetStyle() & LVS_SHOWSELALWAYS);
    EXPECT_EQ(m_list.GetExtendedStyle() & 0x4410u, 0x4410u);
    EXPECT_TRUE(m_list.GetHeaderCtrl()->GetStyle() & HDS_HOTTRACK);
    auto tips = reinterpret_cast<HWND>(m_list.SendMessage(LVM_GETTOOLTIPS));
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(::SendMessageW(tips, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 32767);
    EXPECT_EQ(::SendMessageW(tips, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 0);
    EXPECT_EQ(::SendMessageW(tips, TTM_GETDELAYTIME, TTDT_RESHOW, 0), 1);

    // Full-row selection takes owner drawing away and tells whether it changed anything.
    m_list.ModifyStyle(0, LVS_OWNERDRAWFIXED);
    EXPECT_TRUE(m_list.SetFullRowSelection(TRUE));
    EXPECT_FALSE(m_list.GetStyle() & LVS_OWNERDRAWFIXED);
    EXPECT_FALSE(m_list.SetFullRowSelection(TRUE));
    EXPECT_TRUE(m_list.SetFullRowSelection(FALSE));
    EXPECT_FALSE(m_list.GetExtendedStyle() & LVS_EX_FULLROWSELECT);
}

// The known measure: every character is orv::kTextCharWidth (6) pixels wide, "..." 18.
TEST(ListCtrlExEllipsis, TextIsCutFromItsEndUntilItFitsWithTheDots) {
    const std::wstring longText(300, L'x');
    struct Case {
        const char* name;
        std::wstring text;
        int length;
        int width;
        int margin;
        std::wstring want;
    } cases[] = {
        {"empty", L"", -1, 0, 4, L""},
        {"fits exactly", L"abcdef", -1, 40, 4, L"abcdef"},
        {"one pixel short", L"abcdef", -1, 39, 4, L"ab..."},
        {"cell margin", L"1234567.00", -1, 60, 12, L"12345..."},
        {"a length shorter than the text", L"abcdef", 3, 22, 4, L"abc"},
        {"nothing fits: one character stays", L"abc", -1, 5, 4, L"a..."},
        {"a long text that fits", longText, -1, 1804, 4, longText},
        {"a long text: its first 256 characters take part", longText, -1, 1800, 4,
         std::wstring(CListCtrlEx::kEllipsisKeep, L'x') + L"..."},
    };
    CClientDC dc(nullptr);
    for (const Case& c : cases) {
        const CString got = CListCtrlEx::MakeEllipsisText(&dc, c.text.c_str(), c.length, c.width, c.margin);
        EXPECT_EQ(std::wstring(got.GetString()), c.want) << c.name;
    }
}

// Owner-drawn rows: the state image at the row's corner, the icon (blended with the fill when
// the row is selected), the fill, and each cell handed on shortened and aligned.
class OwnerDrawnListTest : public ListCtrlExTest {
protected:
    void SetUp() override {
        ListCtrlExTest::SetUp();
        MakeList(LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS);
        m_list.InsertColumn(0, L"Name", LVCFMT_LEFT, 100);
        m_list.InsertColumn(1, L"Amount", LVCFMT_RIGHT, 60);
        m_list.InsertColumn(2, L"City", LVCFMT_CENTER, 80);
        m_small = SolidImages({kIconRed});
        m_states = SolidImages({kStateBlue, kStateGreen});
        m_list.SetImageList(CImageList::FromHandle(m_small), LVSIL_SMALL);
        m_list.SetImageList(CImageList::FromHandle(m_states), LVSIL_STATE);
        const wchar_t* rows[][3] = {{L"Ann", L"12.50", L"Oslo"},
                                    {L"Bartholomew", L"1234567.00", L""},
                                    {L"Cy", L"12345678", L"Rome"}};
        for (int r = 0; r < 3; ++r) {
            m_list.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_STATE, r, rows[r][0], INDEXTOSTATEIMAGEMASK(r == 1 ? 2 : 1),
                              LVIS_STATEIMAGEMASK, 0, 0);
            m_list.SetItemText(r, 1, rows[r][1]);
            m_list.SetItemText(r, 2, rows[r][2]);
        }
        m_list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    void TearDown() override {
        ListCtrlExTest::TearDown();
        ImageList_Destroy(m_small);
        ImageList_Destroy(m_states);
    }
    // The rows drawn on a memory context the size of the list; answers its pixel reader.
    struct Drawn {
        std::vector<std::uint32_t> pixels;
        int width = 0;
        COLORREF At(int x, int y) const {
            const std::uint32_t v = pixels[static_cast<std::size_t>(y * width + x)];
            return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
        }
    };
    Drawn DrawRows() {
        RECT client{};
        m_list.GetClientRect(&client);
        HDC memory = ::CreateCompatibleDC(nullptr);
        std::vector<std::uint32_t> grey(static_cast<std::size_t>(client.right * client.bottom), 0xFF808080u);
        HBITMAP surface = ::CreateBitmap(client.right, client.bottom, 1, 32, grey.data());
        HGDIOBJ old = ::SelectObject(memory, surface);
        m_list.calls.clear();
        orv::DrawListViewRows(m_list.m_hWnd, memory);
        ::SelectObject(memory, old);
        ::DeleteDC(memory);
        orv::LoadedImage image;
        orv::GetLoadedImage(surface, image);
        ::DeleteObject(surface);
        return Drawn{image.pixels, image.width};
    }
    RECT Row(int row) {
        RECT r{};
        m_list.GetItemRect(row, &r, LVIR_BOUNDS);
        return r;
    }

    HIMAGELIST m_small = nullptr;
    HIMAGELIST m_states = nullptr;
};

TEST_F(OwnerDrawnListTest, CellsAreShortenedWhereTheyDoNotFitAndAlignedAsTheirColumnWhereTheyDo) {
    m_list.SetTextColor(RGB(0, 0, 128));
    m_list.SetFocus();
    DrawRows();
    const UINT cell = DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP | DT_VCENTER;
    // Column 0's label starts after the state image and the icon (32) and loses the state
    // image's width on the right (100 - 16), 2 pixels in on each side; the others 6 pixels in.
    const std::vector<std::tuple<int, int, std::wstring, LONG, LONG, UINT>> want = {
        {0, 0, L"Ann", 34, 82, cell | DT_LEFT},
        {0, 1, L"12.50", 106, 154, cell | DT_RIGHT},
        {0, 2, L"Oslo", 166, 234, cell | DT_CENTER},
        {1, 0, L"Barth...", 34, 82, cell | DT_LEFT},
        {1, 1, L"12345...", 106, 154, cell | DT_LEFT},  // the empty city draws nothing
        {2, 0, L"Cy", 34, 82, cell | DT_LEFT},
        {2, 1, L"12345678", 106, 154, cell | DT_RIGHT},  // 48 + 12 = 60: exactly fits
        {2, 2, L"Rome", 166, 234, cell | DT_CENTER},
    };
    ASSERT_EQ(m_list.calls.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto& [row, column, shown, left, right, format] = want[i];
        const CellCall& got = m_list.calls[i];
        EXPECT_EQ(got.row, row) << i;
        EXPECT_EQ(got.column, column) << i;
        EXPECT_EQ(got.shown, shown) << i;
        EXPECT_EQ(got.full, std::wstring(m_list.GetItemText(row, column).GetString())) << i;
        EXPECT_EQ(got.rect.left, left) << i;
        EXPECT_EQ(got.rect.right, right) << i;
        EXPECT_EQ(got.rect.top, Row(row).top) << i;
        EXPECT_EQ(got.format, format) << i;
        // The selected row (the list has the focus) in the highlight colours, the others in the list's.
        EXPECT_EQ(got.text, row == 1 ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 128)) << i;
        EXPECT_EQ(got.back, row == 1 ? kHighlight : ::GetSysColor(COLOR_WINDOW)) << i;
    }
}

TEST_F(OwnerDrawnListTest, RowsShowStateImagesIconsAndTheSelectionAsTheFocusAllows) {
    struct Case {
        const char* name;
        bool focusOnList;
        DWORD showAlways;
        COLORREF wantSelectedFill;
    } cases[] = {
        {"list has the focus", true, LVS_SHOWSELALWAYS, kHighlight},
        {"focus elsewhere, selection shown always", false, LVS_SHOWSELALWAYS, kButtonFace},
        {"focus elsewhere, selection not shown", false, 0, ::GetSysColor(COLOR_WINDOW)},
    };
    for (const Case& c : cases) {
        m_list.ModifyStyle(LVS_SHOWSELALWAYS, c.showAlways);
        ::SetFocus(c.focusOnList ? m_list.m_hWnd : ::GetDlgItem(m_dialog.m_hWnd, kEditId));
        const Drawn drawn = DrawRows();
        const RECT selected = Row(1), plain = Row(0);
        // The fill, right of the last cell's text.
        EXPECT_EQ(drawn.At(236, selected.top + 1), c.wantSelectedFill) << c.name;
        EXPECT_EQ(drawn.At(236, plain.top + 1), ::GetSysColor(COLOR_WINDOW)) << c.name;
        // State images: image 2 (green) on the selected row, 1 (blue) on the others.
        EXPECT_EQ(drawn.At(8, selected.top + 8), kStateGreen) << c.name;
        EXPECT_EQ(drawn.At(8, plain.top + 8), kStateBlue) << c.name;
        // The icon, half and half with the fill on a shown selection.
        EXPECT_EQ(drawn.At(24, plain.top + 8), kIconRed) << c.name;
        const COLORREF wantIcon =
            c.wantSelectedFill == ::GetSysColor(COLOR_WINDOW) ? kIconRed : Mix(kIconRed, c.wantSelectedFill);
        EXPECT_TRUE(Near(drawn.At(24, selected.top + 8), wantIcon)) << c.name;
        // The focus row's dotted frame darkens its top edge, only while the list has the focus.
        int framed = 0;
        for (int x = 100; x < 230; ++x) framed += drawn.At(x, selected.top) != c.wantSelectedFill ? 1 : 0;
        EXPECT_EQ(framed > 10, c.focusOnList) << c.name;
    }

    // A cut row's icon is blended with the background.
    m_list.SetBkColor(RGB(255, 255, 0));
    m_list.SetItemState(2, LVIS_CUT, LVIS_CUT);
    const Drawn drawn = DrawRows();
    EXPECT_TRUE(Near(drawn.At(24, Row(2).top + 8), Mix(kIconRed, RGB(255, 255, 0))));
}

TEST(ControlPictures, OwnerDrawnListWithStateImagesIconsASelectedRowAndShortenedCells) {
    COVApp app(L"ListCtrlExPictureTest");
    orv::afx::DialogTemplate t;
    t.caption = L"Owner-drawn list";
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.place = {0, 0, 180, 90, true};
    t.controls = {orv::afx::DialogControl{L"SysListView32", static_cast<int>(kListId), L"",
                                          WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS, 0,
                                          {7, 7, 166, 76, true}}};
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(t, nullptr));
    CListCtrlEx list;
    ASSERT_TRUE(list.SubclassDlgItem(kListId, &dialog));
    list.InsertColumn(0, L"Name", LVCFMT_LEFT, 110);
    list.InsertColumn(1, L"Amount", LVCFMT_RIGHT, 70);
    list.InsertColumn(2, L"City", LVCFMT_CENTER, 90);
    HIMAGELIST small = SolidImages({kIconRed, RGB(230, 150, 0)});
    HIMAGELIST states = SolidImages({kStateBlue, kStateGreen});
    list.SetImageList(CImageList::FromHandle(small), LVSIL_SMALL);
    list.SetImageList(CImageList::FromHandle(states), LVSIL_STATE);
    const wchar_t* rows[][3] = {{L"Ann Smith", L"12.50", L"Oslo"},
                                {L"Bartholomew Andersson", L"1234567.00", L"Reykjavik"},
                                {L"Cy", L"8.00", L"Rome"},
                                {L"Dee Long-Surname", L"99.99", L"Lima"}};
    for (int r = 0; r < 4; ++r) {
        list.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_STATE, r, rows[r][0], INDEXTOSTATEIMAGEMASK(r % 2 + 1),
                        LVIS_STATEIMAGEMASK, r % 2, 0);
        list.SetItemText(r, 1, rows[r][1]);
        list.SetItemText(r, 2, rows[r][2]);
    }
    list.SetCurSel(1);
    list.SetFocus();
    const auto file = WindowDriver::SavePicture(dialog.m_hWnd, "control-owner-drawn-list");
    ASSERT_FALSE(file.empty());
    EXPECT_GT(std::filesystem::file_size(file), 0u);
    list.UnsubclassWindow();
    dialog.DestroyWindow();
    ImageList_Destroy(small);
    ImageList_Destroy(states);
}

}  // namespace listctrlex_test
