// The tab control of the property sheets: a context menu of every page only while some tabs
// do not show (several rows or the scroll arrows) and the parent is a sheet; a chosen entry,
// by a right click or the menu key, activates its page; the row commands switch between one
// row and several.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "framework/controls/tabctrlex.h"
#include "framework/core/ovapp.h"
#include "support/window_driver.h"

namespace tabctrlex_test {

using orvtest::WindowDriver;

constexpr int kArrowsId = 1;

// A sheet of `count` pages "Page 1" ... whose tab control is taken over by a CTabCtrlEx; its
// tabs in one row (with scroll arrows when they do not fit) or, stacked, in as many as they need.
class SheetWithPages {
public:
    explicit SheetWithPages(int count, bool stacked = false) {
        sheet.EnableStackedTabs(stacked ? TRUE : FALSE);
        for (int n = 1; n <= count; ++n) {
            auto page = std::make_unique<CPropertyPage>();
            orv::afx::DialogTemplate t;
            const std::wstring caption = L"Page " + std::to_wstring(n);
            t.caption = caption.c_str();
            t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
            t.controls = {orv::afx::DialogControl{L"Edit", 101, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP}};
            page->InitModalIndirect(t);
            page->m_nIDTemplate = static_cast<UINT>(9400 + n);
            sheet.AddPage(page.get());
            pages.push_back(std::move(page));
        }
        created = sheet.Create(nullptr, WS_POPUP | WS_CAPTION | WS_VISIBLE) != FALSE;
        tab = created ? CTabCtrlEx::AttachToSheet(&sheet) : nullptr;
    }
    ~SheetWithPages() {
        if (sheet.GetSafeHwnd()) sheet.DestroyWindow();
    }
    HWND Tab() const { return tab ? tab->GetSafeHwnd() : nullptr; }

    std::vector<std::unique_ptr<CPropertyPage>> pages;  // before the sheet: it goes first
    CPropertySheet sheet{L"Contact"};
    bool created = false;
    CTabCtrlEx* tab = nullptr;
};

class TabCtrlExTest : public testing::Test {
protected:
    COVApp m_app{L"TabCtrlExTest"};
};

TEST_F(TabCtrlExTest, AllTabsInOneRowOrNoSheetAroundShowNoMenu) {
    // Three tabs fit the sheet: no arrows, one row.
    SheetWithPages few(3);
    ASSERT_TRUE(few.created);
    ASSERT_NE(few.tab, nullptr);
    EXPECT_TRUE(few.tab->GetStyle() & TCS_HOTTRACK);
    EXPECT_EQ(few.tab->GetRowCount(), 1);
    EXPECT_EQ(::GetDlgItem(few.Tab(), kArrowsId), nullptr);
    {
        WindowDriver::MenuAnswer person({});
        WindowDriver::RightClick(few.Tab());
        EXPECT_TRUE(person.Seen().empty());
    }
    EXPECT_EQ(few.tab->GetPageMenu(), nullptr);

    // Many tabs with scroll arrows, but on a dialog rather than a sheet.
    orv::afx::DialogTemplate t;
    t.caption = L"Tabs";
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.controls = {orv::afx::DialogControl{L"SysTabControl32", 500, L"", WS_CHILD | WS_VISIBLE}};
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(t, nullptr));
    ::MoveWindow(::GetDlgItem(dialog.m_hWnd, 500), 0, 0, 120, 60, FALSE);
    CTabCtrlEx tabs;
    ASSERT_TRUE(tabs.SubclassDlgItem(500, &dialog));
    for (int n = 0; n < 8; ++n) tabs.InsertItem(n, L"Long tab title");
    EXPECT_EQ(tabs.GetRowCount(), 1);
    ASSERT_NE(::GetDlgItem(tabs.m_hWnd, kArrowsId), nullptr);
    {
        WindowDriver::MenuAnswer person({});
        WindowDriver::RightClick(tabs.m_hWnd);
        EXPECT_TRUE(person.Seen().empty());
    }
    tabs.SendMessage(WM_COMMAND, CTabCtrlEx::kMultiLineCommand, 0);
    EXPECT_FALSE(tabs.GetStyle() & TCS_MULTILINE) << "no sheet: default handling";
    tabs.UnsubclassWindow();
    dialog.DestroyWindow();
}

TEST_F(TabCtrlExTest, WithScrollArrowsTheMenuListsEveryPageChecksTheCurrentAndActivatesTheChosenOne) {
    SheetWithPages many(14);
    ASSERT_TRUE(many.created);
    EXPECT_EQ(many.tab->GetRowCount(), 1);
    ASSERT_NE(::GetDlgItem(many.Tab(), kArrowsId), nullptr);
    many.sheet.SetActivePage(2);

    struct Case {
        const char* name;
        bool menuKey;  // else a right click
        const wchar_t* pick;
        int wantActive;
    } cases[] = {{"right click", false, L"Page 12", 11}, {"menu key", true, L"Page 1", 0}};
    int current = 2;
    for (const Case& c : cases) {
        WindowDriver::MenuAnswer person({c.pick});
        if (c.menuKey) {
            many.tab->SetFocus();
            WindowDriver::Press(VK_APPS);
        } else {
            WindowDriver::RightClick(many.Tab());
        }
        WindowDriver::Pump();
        ASSERT_EQ(person.Seen().size(), 1u) << c.name;
        const auto& entries = person.Seen()[0];
        ASSERT_EQ(entries.size(), 14u) << c.name;
        for (int n = 0; n < 14; ++n) {
            EXPECT_EQ(entries[n].text, L"Page " + std::to_wstring(n + 1)) << c.name;
            EXPECT_EQ(entries[n].id, CTabCtrlEx::kPageCommand + n) << c.name;
            EXPECT_EQ((entries[n].state & MF_CHECKED) != 0, n == current) << c.name << " " << n;
        }
        EXPECT_EQ(many.sheet.GetActiveIndex(), c.wantActive) << c.name;
        EXPECT_EQ(many.tab->GetCurSel(), c.wantActive) << c.name;
        current = c.wantActive;
    }

    // The menu key's menu shows at the control's client point (-1, -1) on the screen.
    POINT shownAt{};
    orv::SetPopupMenuHandler([&](HMENU, HWND owner) {
        orv::GetOpenPopupMenuPoint(&shownAt);
        ::PostMessageW(owner, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    many.tab->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(many.Tab()), MAKELPARAM(-1, -1));
    orv::SetPopupMenuHandler(nullptr);
    POINT want{-1, -1};
    ::ClientToScreen(many.Tab(), &want);
    EXPECT_EQ(shownAt.x, want.x);
    EXPECT_EQ(shownAt.y, want.y);
    EXPECT_EQ(many.sheet.GetActiveIndex(), 0) << "nothing chosen";

    // The window's end takes the menu with it (and the control, which deletes itself).
    HMENU menu = many.tab->GetPageMenu();
    ASSERT_TRUE(::IsMenu(menu));
    many.sheet.DestroyWindow();
    EXPECT_FALSE(::IsMenu(menu));
}

TEST_F(TabCtrlExTest, RowCommandsSwitchBetweenSeveralRowsAndOneAndOnlyPagesAreActivated) {
    SheetWithPages many(14);
    ASSERT_TRUE(many.created);
    const HWND tab = many.Tab();
    auto command = [&](UINT id, LPARAM control = 0) { ::SendMessageW(tab, WM_COMMAND, id, control); };

    command(CTabCtrlEx::kMultiLineCommand);
    EXPECT_TRUE(many.tab->GetStyle() & TCS_MULTILINE);
    EXPECT_GT(many.tab->GetRowCount(), 1);
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(tab, kArrowsId)));
    {
        // Several rows: the menu still shows, and a page is chosen from it.
        WindowDriver::MenuAnswer person({L"Page 9"});
        WindowDriver::RightClick(tab);
        EXPECT_EQ(person.Seen().size(), 1u);
    }
    EXPECT_EQ(many.sheet.GetActiveIndex(), 8);

    command(CTabCtrlEx::kSingleLineCommand, reinterpret_cast<LPARAM>(tab));  // a control's command
    EXPECT_TRUE(many.tab->GetStyle() & TCS_MULTILINE);
    command(CTabCtrlEx::kSingleLineCommand);
    EXPECT_FALSE(many.tab->GetStyle() & TCS_MULTILINE);
    EXPECT_EQ(many.tab->GetRowCount(), 1);
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(tab, kArrowsId)));

    command(CTabCtrlEx::kPageCommand + 3);
    EXPECT_EQ(many.sheet.GetActiveIndex(), 3);
    command(CTabCtrlEx::kPageCommand + 14);  // no such page
    command(IDOK);
    EXPECT_EQ(many.sheet.GetActiveIndex(), 3);
    EXPECT_TRUE(::IsWindow(many.sheet.GetSafeHwnd()));
}

TEST(ControlPictures, TabControlWithItsPageMenuOpen) {
    COVApp app(L"TabCtrlExPictureTest");
    SheetWithPages many(12, true);
    ASSERT_TRUE(many.created);
    many.sheet.SetActivePage(4);
    std::filesystem::path file;
    orv::SetPopupMenuHandler([&](HMENU, HWND owner) {
        file = WindowDriver::SavePicture(many.sheet.GetSafeHwnd(), "control-tab-page-menu");
        ::PostMessageW(owner, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    WindowDriver::RightClick(many.Tab());
    orv::SetPopupMenuHandler(nullptr);
    ASSERT_FALSE(file.empty());
    EXPECT_GT(std::filesystem::file_size(file), 0u);
}

}  // namespace tabctrlex_test
