// The column-customising grid driven as a person would: the header's menu and the grid's own
// context menu, hiding a column in the "Select visible columns" dialog and finding it hidden
// again in the profile, the dialog's OK that needs one ticked column, a hidden column's
// divider that cannot be dragged open, the two fits, and the header image (sort arrow) that
// the header fit leaves room for.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "afx/imagelist.h"
#include "framework/controls/gridcolcustomize.h"
#include "framework/controls/headerctrlex.h"
#include "framework/core/appobjectfactory.h"
#include "framework/core/ovapp.h"
#include "framework/views/dialogview.h"
#include "support/window_driver.h"
#include "win/image.h"

namespace gridcolcustomize_test {

using orvtest::WindowDriver;

constexpr UINT kColGridId = 290;
constexpr UINT kRowMenu = 9301;  // the grid's ordinary context menu ("First", "Second", ...)
const wchar_t kColSection[] = L"ColCustomizeTest";

// A dialog with one report list view that a column-customising grid takes over.
class ColCustomizeTest : public testing::Test {
public:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"ColCustomizeTest");
        m_app->WriteProfileString(kColSection, nullptr, nullptr);
        ASSERT_NO_FATAL_FAILURE(MakeGrid(m_dialog, m_grid));
    }
    void TearDown() override {
        if (m_dialog.GetSafeHwnd()) m_dialog.DestroyWindow();
    }
    // A dialog whose list view the grid takes over, with three columns.
    static void MakeGrid(CDialog& dialog, CGridColCustomize& grid) {
        orv::afx::DialogTemplate form;
        form.id = 1;
        form.caption = L"Grid";
        form.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        form.controls.push_back({L"SysListView32", static_cast<int>(kColGridId), L"",
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT, 0});
        ASSERT_TRUE(dialog.CreateIndirect(form, nullptr));
        dialog.MoveWindow(0, 0, 600, 300);
        grid.SetLayoutSection(kColSection);
        grid.SetHeaderMenuId(CGridColCustomize::kMenuColumns);
        grid.SetContextMenuId(kRowMenu);
        ASSERT_TRUE(grid.SubclassDlgItem(kColGridId, &dialog));
        ASSERT_TRUE(viewwindow::MoveAndTellSize(grid.GetSafeHwnd(), RECT{0, 0, 560, 240}, FALSE));
        ASSERT_TRUE(grid.SetColumnsText(L"Name\tCity\tPhone"));
    }

protected:
    void AddRows() {
        m_grid.AddItem(L"Ann\tOslo\t555 0100", 0);
        m_grid.AddItem(L"Bartholomew Featherstonehaugh\tRio de Janeiro\t555 0199", 0);
    }
    HWND Header() const { return reinterpret_cast<HWND>(m_grid.SendMessage(LVM_GETHEADER)); }
    int Width(int column) const { return m_grid.CListCtrl::GetColumnWidth(column); }
    void SetWidths(std::vector<int> widths) {
        for (int column = 0; column < static_cast<int>(widths.size()); ++column)
            m_grid.CListCtrl::SetColumnWidth(column, widths[static_cast<std::size_t>(column)]);
    }
    // Chooses a header menu entry as a person: a right click on the header, then the entry.
    void ChooseInHeaderMenu(const std::wstring& entry) {
        WindowDriver::MenuAnswer answer({entry});
        WindowDriver::RightClick(Header());
        ASSERT_FALSE(answer.Missed()) << "no entry " << std::string(entry.begin(), entry.end());
        WindowDriver::Pump();
    }
    // The header's left button pressed at x, moved to `to` and let go there.
    void DragHeaderDivider(int x, int to) {
        HWND header = Header();
        ::PostMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 5));
        ::PostMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, 5));
        ::PostMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(to, 5));
        WindowDriver::Pump();
    }

    std::unique_ptr<COVApp> m_app;
    CDialog m_dialog;
    CGridColCustomize m_grid;
};

// Clicks a button of a modal dialog; a disabled one fails the test and Cancel closes the
// dialog instead, so that no test waits for a person.
void CloseWith(HWND dialog, int button) {
    HWND control = WindowDriver::Find(dialog, button);
    if (!control || !::IsWindowEnabled(control)) {
        ADD_FAILURE() << "button " << button << " cannot be clicked";
        control = WindowDriver::Find(dialog, IDCANCEL);
    }
    WindowDriver::Click(control);
}

std::vector<std::wstring> Texts(const std::vector<WindowDriver::MenuAnswer::Entry>& entries) {
    std::vector<std::wstring> texts;
    for (const auto& entry : entries) texts.push_back(entry.text);
    return texts;
}

bool Enabled(const WindowDriver::MenuAnswer& answer, const std::wstring& text) {
    const WindowDriver::MenuAnswer::Entry* entry = answer.Find(text);
    return entry && !(entry->state & (MF_GRAYED | MF_DISABLED));
}

TEST_F(ColCustomizeTest, ARightClickOnTheHeaderOpensTheHeaderMenuElsewhereTheGridsOwnMenu) {
    {
        WindowDriver::MenuAnswer answer({});
        WindowDriver::RightClick(Header());
        ASSERT_EQ(answer.Seen().size(), 1u);
        EXPECT_EQ(Texts(answer.Seen()[0]), (std::vector<std::wstring>{L"Customize...", L"Fit columns to row text",
                                                                       L"Fit columns to header text", L"Export..."}));
        EXPECT_TRUE(Enabled(answer, L"Customize..."));
        EXPECT_TRUE(Enabled(answer, L"Fit columns to header text"));
        EXPECT_FALSE(Enabled(answer, L"Export..."));  // no rows yet
    }
    AddRows();
    {
        WindowDriver::MenuAnswer answer({});
        WindowDriver::RightClick(Header());
        EXPECT_TRUE(Enabled(answer, L"Export..."));
    }
    {
        // Below the header: the grid's ordinary context menu.
        WindowDriver::MenuAnswer answer({});
        WindowDriver::RightClick(m_grid.GetSafeHwnd());
        ASSERT_EQ(answer.Seen().size(), 1u);
        EXPECT_EQ(Texts(answer.Seen()[0]).front(), L"&First");
    }
    for (UINT none : {0u, 4242u}) {
        // A grid without a header menu (or with one the module lacks) opens its ordinary menu
        // on the header too.
        m_grid.SetHeaderMenuId(none);
        WindowDriver::MenuAnswer answer({});
        WindowDriver::RightClick(Header());
        ASSERT_EQ(answer.Seen().size(), 1u) << none;
        EXPECT_EQ(Texts(answer.Seen()[0]).front(), L"&First") << none;
    }
    // The export menu offers the export alone.
    m_grid.SetHeaderMenuId(CGridColCustomize::kMenuExport);
    WindowDriver::MenuAnswer answer({});
    WindowDriver::RightClick(Header());
    ASSERT_EQ(answer.Seen().size(), 1u);
    EXPECT_EQ(Texts(answer.Seen()[0]), std::vector<std::wstring>{L"Export..."});
}

// Unticking "City" and OK hides the column; the grid's layout keeps width 0 when the grid
// goes, and a new grid that loads it hides the column again.
TEST_F(ColCustomizeTest, AColumnHiddenInTheDialogIsKeptAsWidthZeroAndHiddenAgainOnLoad) {
    AddRows();
    std::vector<int> ticksSeen;
    WindowDriver::ModalAnswer modal([&](HWND dialog) {
        HWND list = WindowDriver::Find(dialog, CDlgCustomizeColumns::kIdcColumns);
        auto* checks = dynamic_cast<CCheckListBox*>(CWnd::FromHandlePermanent(list));
        ASSERT_NE(checks, nullptr);
        for (int entry = 0; entry < checks->GetCount(); ++entry) ticksSeen.push_back(checks->GetCheck(entry));
        ASSERT_TRUE(WindowDriver::Pick(list, L"City"));
        CloseWith(dialog, IDOK);
    });
    ChooseInHeaderMenu(L"Customize...");
    EXPECT_EQ(ticksSeen, (std::vector<int>{1, 1, 1}));  // every column was visible
    EXPECT_TRUE(m_grid.IsColumnHidden(1));
    EXPECT_FALSE(m_grid.IsColumnHidden(0));
    EXPECT_FALSE(m_grid.IsColumnHidden(2));

    m_dialog.DestroyWindow();
    CString key;
    key.Format(L"%s\\Ctrl%u", kColSection, kColGridId);
    EXPECT_EQ(m_app->GetProfileInt(key, L"W1", -1), 0u);
    EXPECT_GT(static_cast<int>(m_app->GetProfileInt(key, L"W0", 0)), 0);

    CDialog again;
    CGridColCustomize reloaded;
    ASSERT_NO_FATAL_FAILURE(MakeGrid(again, reloaded));
    ASSERT_TRUE(reloaded.LoadLayout(nullptr));
    EXPECT_TRUE(reloaded.IsColumnHidden(1));
    EXPECT_FALSE(reloaded.IsColumnHidden(0));

    // Ticking it again shows it at its header text's width; Cancel changes nothing.
    WindowDriver::ModalAnswer tickAgain([&](HWND dialog) {
        WindowDriver::Pick(WindowDriver::Find(dialog, CDlgCustomizeColumns::kIdcColumns), L"City");
        CloseWith(dialog, IDOK);
    });
    EXPECT_TRUE(reloaded.CustomizeColumns());
    EXPECT_FALSE(reloaded.IsColumnHidden(1));
    EXPECT_GE(reloaded.CListCtrl::GetColumnWidth(1), reloaded.GetStringWidth(L"City"));
    const int shown = reloaded.CListCtrl::GetColumnWidth(1);
    WindowDriver::ModalAnswer cancel([&](HWND dialog) {
        WindowDriver::Pick(WindowDriver::Find(dialog, CDlgCustomizeColumns::kIdcColumns), L"City");
        CloseWith(dialog, IDCANCEL);
    });
    EXPECT_FALSE(reloaded.CustomizeColumns());
    EXPECT_EQ(reloaded.CListCtrl::GetColumnWidth(1), shown);
    again.DestroyWindow();
}

// With one ticked column left, unticking it disables OK, and Enter then closes nothing.
TEST_F(ColCustomizeTest, UntickingTheLastTickedColumnDisablesOk) {
    SetWidths({80, 0, 0});
    std::vector<BOOL> okEnabled;
    bool openAfterEnter = false;
    WindowDriver::ModalAnswer modal([&](HWND dialog) {
        HWND list = WindowDriver::Find(dialog, CDlgCustomizeColumns::kIdcColumns);
        HWND ok = WindowDriver::Find(dialog, IDOK);
        okEnabled.push_back(::IsWindowEnabled(ok));
        WindowDriver::Pick(list, L"Name");
        okEnabled.push_back(::IsWindowEnabled(ok));
        ::SetFocus(list);
        WindowDriver::Press(VK_RETURN);
        openAfterEnter = ::IsWindow(dialog) && ::IsWindowVisible(dialog);
        WindowDriver::Pick(list, L"Phone");
        okEnabled.push_back(::IsWindowEnabled(ok));
        CloseWith(dialog, IDOK);
    });
    EXPECT_TRUE(m_grid.CustomizeColumns());
    EXPECT_EQ(okEnabled, (std::vector<BOOL>{TRUE, FALSE, TRUE}));
    EXPECT_TRUE(openAfterEnter);
    EXPECT_TRUE(m_grid.IsColumnHidden(0));
    EXPECT_TRUE(m_grid.IsColumnHidden(1));
    EXPECT_FALSE(m_grid.IsColumnHidden(2));
}

// Dragging a hidden column's divider leaves it hidden (the header's HDN_BEGINTRACK is
// refused), a visible one widens; HDN_TRACK for a hidden column is refused as well; fitting
// the columns to the row texts leaves the hidden column hidden.
TEST_F(ColCustomizeTest, AHiddenColumnCannotBeDraggedOpenNorFittedToTheRows) {
    AddRows();
    SetWidths({100, 0, 100});
    DragHeaderDivider(100, 160);  // the hidden column's divider lies on the first's
    EXPECT_EQ(Width(1), 0);
    EXPECT_EQ(Width(0), 100);
    DragHeaderDivider(200, 250);
    EXPECT_EQ(Width(2), 150);

    for (const auto& [item, refused] : std::vector<std::pair<int, LRESULT>>{{1, TRUE}, {0, FALSE}}) {
        HDITEMW width{};
        width.mask = HDI_WIDTH;
        width.cxy = 60;
        NMHEADERW track{{Header(), 0, HDN_TRACKW}, item, 0, &width};
        EXPECT_EQ(m_grid.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&track)), refused) << item;
    }

    ChooseInHeaderMenu(L"Fit columns to row text");
    EXPECT_EQ(Width(1), 0);
    EXPECT_GE(Width(0), m_grid.GetStringWidth(L"Bartholomew Featherstonehaugh"));
    EXPECT_LT(Width(0), m_grid.GetStringWidth(L"Bartholomew Featherstonehaugh") + 40);
}

// A column whose header shows the sort arrow gets the arrow's width more than the header
// text alone; a hidden column stays hidden.
TEST_F(ColCustomizeTest, FittingToTheHeaderTextLeavesRoomForTheSortArrow) {
    ASSERT_TRUE(m_grid.SetColumnsText(L"Name\tCity\tPhone\tMail"));
    CImageList arrows;
    ASSERT_TRUE(arrows.Create(8, 8, ILC_COLOR32 | ILC_MASK, 4, 0));
    std::vector<DWORD> pixels(8 * 8, 0xFF000000u);
    CBitmap arrow;
    ASSERT_TRUE(arrow.Attach(::CreateBitmap(8, 8, 1, 32, pixels.data())));
    ASSERT_GE(arrows.Add(&arrow, RGB(255, 0, 255)), 0);
    ASSERT_TRUE(m_grid.SetHeaderImageList(&arrows));
    ASSERT_TRUE(m_grid.SetSortImage(0, 0));
    SetWidths({10, 10, 0, 10});

    ChooseInHeaderMenu(L"Fit columns to header text");
    EXPECT_EQ(Width(0), Width(1) + 8);  // "Name" and "City" are as wide
    EXPECT_EQ(Width(2), 0);
}

// The header item shows its image to the right of its text; a second call with the same image
// sends nothing; an item that does not exist answers FALSE.
TEST_F(ColCustomizeTest, TheHeaderShowsTheImageRightOfTheTextAndSendsNothingTwice) {
    class CountingDialog : public CDialog {
    public:
        BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
            if (reinterpret_cast<NMHDR*>(lParam)->code == HDN_ITEMCHANGINGW) ++changes;
            return CDialog::OnNotify(wParam, lParam, pResult);
        }
        int changes = 0;
    };
    CountingDialog dialog;
    orv::afx::DialogTemplate form;
    form.id = 2;
    form.caption = L"Header";
    form.style = WS_POPUP | WS_CAPTION;
    ASSERT_TRUE(dialog.CreateIndirect(form, nullptr));
    CHeaderCtrlEx header;
    ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE | HDS_HORZ, RECT{0, 0, 300, 20}, &dialog, 77));
    for (int i = 0; i < 2; ++i) {
        HDITEM title{};
        title.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        title.pszText = const_cast<LPWSTR>(i == 0 ? L"Name" : L"City");
        title.cxy = 100;
        title.fmt = HDF_LEFT | HDF_STRING;
        ASSERT_EQ(header.InsertItem(i, &title), i);
    }
    ASSERT_TRUE(header.SetItemImage(1, 2));
    HDITEMW item{};
    item.mask = HDI_FORMAT | HDI_IMAGE;
    ASSERT_TRUE(header.GetItem(1, &item));
    EXPECT_EQ(item.fmt & (HDF_STRING | HDF_IMAGE | HDF_BITMAP_ON_RIGHT), HDF_STRING | HDF_IMAGE | HDF_BITMAP_ON_RIGHT);
    EXPECT_EQ(item.iImage, 2);
    EXPECT_EQ(dialog.changes, 1);
    EXPECT_TRUE(header.SetItemImage(1, 2));
    EXPECT_EQ(dialog.changes, 1);
    EXPECT_TRUE(header.SetItemImage(1, 3));
    EXPECT_EQ(dialog.changes, 2);
    EXPECT_FALSE(header.SetItemImage(7, 0));
    header.DestroyWindow();
    dialog.DestroyWindow();
}

// The module's factory makes grids whose header opens the full column menu; the framework's
// own factory makes plain grids.
TEST_F(ColCustomizeTest, TheModulesFactoryMakesGridsWithTheFullHeaderMenu) {
    m_dialog.DestroyWindow();
    std::unique_ptr<CControl> plain(CObjectFactory().CreateGridBox());
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(dynamic_cast<CGridBox*>(plain.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CGridColCustomize*>(plain.get()), nullptr);

    std::unique_ptr<CControl> made(CAppObjectFactory().CreateGridBox());
    auto* grid = dynamic_cast<CGridColCustomize*>(made.get());
    ASSERT_NE(grid, nullptr);
    CDialog dialog;
    orv::afx::DialogTemplate form;
    form.id = 3;
    form.caption = L"Made";
    form.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    form.controls.push_back({L"SysListView32", static_cast<int>(kColGridId), L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0});
    ASSERT_TRUE(dialog.CreateIndirect(form, nullptr));
    ASSERT_TRUE(made->SubclassDlgItem(kColGridId, &dialog));
    ASSERT_TRUE(viewwindow::MoveAndTellSize(grid->GetSafeHwnd(), RECT{0, 0, 300, 200}, FALSE));
    ASSERT_TRUE(grid->SetColumnsText(L"Name\tCity"));
    WindowDriver::MenuAnswer answer({});
    WindowDriver::RightClick(reinterpret_cast<HWND>(grid->SendMessage(LVM_GETHEADER)));
    ASSERT_EQ(answer.Seen().size(), 1u);
    EXPECT_EQ(Texts(answer.Seen()[0]).front(), L"Customize...");
    dialog.DestroyWindow();
}

// The sort marks of the module (8 x 8: ascending, descending, not sorted, cannot be sorted).
TEST(ControlPicturesGridColumns, AGridWithSortMarksAndAHiddenColumn) {
    COVApp app(L"ColCustomizePictures");
    CDialog dialog;
    CGridColCustomize grid;
    ASSERT_NO_FATAL_FAILURE(ColCustomizeTest::MakeGrid(dialog, grid));
    ASSERT_TRUE(grid.SetColumnsText(L"Name\tCity\tPhone\tMail"));
    CImageList marks;
    ASSERT_TRUE(marks.Create(8, 8, ILC_COLOR32 | ILC_MASK, 4, 0));
    for (int id = 30800; id <= 30803; ++id) {
        auto mark = static_cast<HICON>(::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_ICON, 8, 8, LR_SHARED));
        ASSERT_NE(mark, nullptr) << id;
        ASSERT_GE(marks.Add(mark), 0);
    }
    ASSERT_TRUE(grid.SetHeaderImageList(&marks));
    ASSERT_TRUE(grid.SetSortImage(0, 0));
    ASSERT_TRUE(grid.SetSortImage(1, 2));
    ASSERT_TRUE(grid.SetSortImage(3, 3));
    grid.AddItem(L"Ann Archer\tOslo\t555 0100\tann@example.org", 0);
    grid.AddItem(L"Bert Bloom\tRio de Janeiro\t555 0199\tbert@example.org", 0);
    grid.AddItem(L"Cora Cole\tKyiv\t555 0142\tcora@example.org", 0);
    grid.SetColumnWidth(2, 0);
    grid.AutoSizeVisibleColumns(LVSCW_AUTOSIZE);
    EXPECT_TRUE(grid.IsColumnHidden(2));
    EXPECT_FALSE(WindowDriver::SavePicture(dialog.GetSafeHwnd(), "control-grid-columns").empty());
    // The choice of the visible columns, Phone unticked.
    WindowDriver::ModalAnswer modal([&](HWND choice) {
        EXPECT_FALSE(WindowDriver::SavePicture(choice, "control-grid-columns-choice").empty());
        CloseWith(choice, IDCANCEL);
    });
    EXPECT_FALSE(grid.CustomizeColumns());
    dialog.DestroyWindow();
}

}  // namespace gridcolcustomize_test
