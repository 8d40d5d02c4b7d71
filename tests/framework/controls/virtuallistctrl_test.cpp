// The virtual list serves its rows from the owner's two arrays: a text longer than 259
// characters continues in the second column, a row the owner has not appended yet shows
// nothing, ResetContent empties the arrays and the list, and the list is a column-customising
// grid with the header menu of its maker.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "framework/controls/virtuallistctrl.h"
#include "framework/core/ovapp.h"
#include "framework/views/dialogview.h"
#include "support/window_driver.h"

namespace virtuallist_test {

using orvtest::WindowDriver;

constexpr UINT kVirtualListId = 211;

class VirtualListTest : public testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"VirtualListTest");
        orv::afx::DialogTemplate form;
        form.id = 1;
        form.caption = L"Log";
        form.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        form.controls.push_back({L"SysListView32", static_cast<int>(kVirtualListId), L"",
                                 WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, 0});
        ASSERT_TRUE(m_dialog.CreateIndirect(form, nullptr));
        m_dialog.MoveWindow(0, 0, 600, 300);
        ASSERT_TRUE(m_list.SubclassDlgItem(kVirtualListId, &m_dialog));
        ASSERT_TRUE(viewwindow::MoveAndTellSize(m_list.GetSafeHwnd(), RECT{0, 0, 560, 240}, FALSE));
        ASSERT_TRUE(m_list.SetColumnsText(L"Messages\t..."));
    }
    void TearDown() override { m_dialog.DestroyWindow(); }
    void Append(const std::wstring& text, int image) {
        m_list.m_texts.Add(CString(text.c_str()));
        m_list.m_images.Add(static_cast<DWORD>(image));
        m_list.SetRowCount();
    }
    // A cell as the list asks for it (its display request), from a buffer full of '#'.
    std::wstring Cell(int row, int column, int buffer = 600) {
        std::vector<wchar_t> text(static_cast<std::size_t>(buffer), L'#');
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text.data();
        item.cchTextMax = buffer;
        m_list.SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return text.data();
    }

    std::unique_ptr<COVApp> m_app;
    CDialog m_dialog;
    CVirtualListCtrl m_list;
};

TEST_F(VirtualListTest, ATextPast259CharactersContinuesInTheSecondColumn) {
    struct Case {
        int length;
        std::size_t firstColumn;
        std::size_t secondColumn;
    } cases[] = {{259, 259, 0}, {260, 259, 1}, {300, 259, 41}, {12, 12, 0}};
    int row = 0;
    for (const Case& c : cases) {
        std::wstring text;
        for (int i = 0; i < c.length; ++i) text += static_cast<wchar_t>(L'a' + i % 26);
        Append(text, row);
        EXPECT_EQ(Cell(row, 0), text.substr(0, c.firstColumn)) << c.length;
        EXPECT_EQ(Cell(row, 1), text.substr(c.firstColumn, c.secondColumn)) << c.length;
        LVITEMW image{};
        image.mask = LVIF_IMAGE;
        image.iItem = row;
        ASSERT_TRUE(m_list.GetItem(&image));
        EXPECT_EQ(image.iImage, row) << c.length;
        ++row;
    }
    // A buffer smaller than the text takes as much as it holds.
    EXPECT_EQ(Cell(2, 0, 50), Cell(2, 0).substr(0, 49));
    EXPECT_EQ(Cell(2, 1, 10), Cell(2, 1).substr(0, 9));
}

TEST_F(VirtualListTest, ARowTheOwnerHasNotAppendedShowsNothingAndResetEmptiesAll) {
    Append(L"first", 1);
    m_list.SetItemCountEx(3);  // two rows more than the texts
    EXPECT_EQ(m_list.GetItemCount(), 3);
    EXPECT_EQ(Cell(2, 0), L"");
    EXPECT_EQ(Cell(2, 1), L"");
    EXPECT_EQ(Cell(0, 0), L"first");

    m_list.ResetContent();
    EXPECT_EQ(m_list.GetTextCount(), 0);
    EXPECT_EQ(m_list.m_images.GetSize(), 0);
    EXPECT_EQ(m_list.GetItemCount(), 0);
    Append(L"again", 2);
    EXPECT_EQ(m_list.GetItemCount(), 1);
    EXPECT_EQ(Cell(0, 0), L"again");
}

TEST_F(VirtualListTest, TheHeaderOpensTheMakersHeaderMenu) {
    m_list.SetHeaderMenuId(CGridColCustomize::kMenuExport);
    Append(L"a line", 1);
    WindowDriver::MenuAnswer answer({});
    WindowDriver::RightClick(reinterpret_cast<HWND>(m_list.SendMessage(LVM_GETHEADER)));
    ASSERT_EQ(answer.Seen().size(), 1u);
    ASSERT_EQ(answer.Seen()[0].size(), 1u);
    EXPECT_EQ(answer.Seen()[0][0].text, L"Export...");
    EXPECT_FALSE(answer.Seen()[0][0].state & MF_GRAYED);  // the list has a row
}

}  // namespace virtuallist_test
