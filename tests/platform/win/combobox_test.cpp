// The built-in combo box: sorted and unsorted lists, selection by index and by prefix, the
// window text that follows the selection, and the drop-down notification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uithread.h"
#include "win/combobox.h"

using wintest::Handler;
using wintest::TextOf;

namespace {

std::wstring Entry(HWND combo, int index) {
    LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return L"<none>";
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::vector<std::wstring> Entries(HWND combo) {
    std::vector<std::wstring> out;
    for (int i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i) out.push_back(Entry(combo, i));
    return out;
}

LRESULT Add(HWND combo, const wchar_t* text) { return SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }
LRESULT SelectPrefix(HWND combo, int start, const wchar_t* prefix) {
    return SendMessageW(combo, CB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(prefix));
}

class ComboBoxTest : public testing::Test {
protected:
    void SetUp() override {
        m_parent = wintest::CreateHandlerWindow(&m_handler, nullptr, WS_OVERLAPPEDWINDOW, 0, L"Parent");
        ASSERT_NE(m_parent, nullptr);
    }
    void TearDown() override { DestroyWindow(m_parent); }
    HWND MakeCombo(DWORD style) {
        return CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, m_parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(3041)), nullptr, nullptr);
    }

    std::vector<std::pair<WORD, WORD>> m_commands;  // (id, code)
    Handler m_handler = [this](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_COMMAND) m_commands.emplace_back(LOWORD(wp), HIWORD(wp));
        return DefWindowProcW(hw, msg, wp, lp);
    };
    HWND m_parent = nullptr;
};

TEST_F(ComboBoxTest, SortedListAndSelection) {
    HWND combo = MakeCombo(CBS_DROPDOWNLIST | CBS_SORT);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(Add(combo, L"pg"), 0);
    EXPECT_EQ(Add(combo, L"Orders"), 0);
    EXPECT_EQ(Add(combo, L"orders2"), 1);
    EXPECT_EQ(Add(combo, L"Zeta"), 3);
    EXPECT_EQ(Add(combo, nullptr), CB_ERR);
    EXPECT_EQ(Entries(combo), (std::vector<std::wstring>{L"Orders", L"orders2", L"pg", L"Zeta"}));

    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(TextOf(combo), L"pg");
    // An entry added before the selected one moves the selection with its entry.
    EXPECT_EQ(Add(combo, L"Accounts"), 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(Entry(combo, 3), L"pg");
    // Out of range: no selection, no text.
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 9, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(TextOf(combo), L"");
    EXPECT_EQ(Entry(combo, 9), L"<none>");
    EXPECT_EQ(Entry(combo, -1), L"<none>");

    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(ComboBoxTest, SelectStringFindsThePrefixIgnoringCase) {
    HWND combo = MakeCombo(CBS_DROPDOWNLIST);
    for (const wchar_t* name : {L"Sales", L"Orders", L"orders archive", L"Stock"}) Add(combo, name);
    EXPECT_EQ(Entries(combo), (std::vector<std::wstring>{L"Sales", L"Orders", L"orders archive", L"Stock"}));
    EXPECT_EQ(SelectPrefix(combo, -1, L"ORD"), 1);
    EXPECT_EQ(TextOf(combo), L"Orders");
    // The search starts after `start` and wraps round.
    EXPECT_EQ(SelectPrefix(combo, 1, L"ord"), 2);
    EXPECT_EQ(SelectPrefix(combo, 2, L"ord"), 1);
    EXPECT_EQ(SelectPrefix(combo, -1, L"S"), 0);
    // No match: CB_ERR, the selection stays.
    EXPECT_EQ(SelectPrefix(combo, -1, L"Ordersx"), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SelectPrefix(combo, -1, nullptr), CB_ERR);
}

TEST_F(ComboBoxTest, DropDownNotifiesTheParent) {
    HWND combo = MakeCombo(CBS_DROPDOWNLIST);
    m_commands.clear();
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_EQ(m_commands, (std::vector<std::pair<WORD, WORD>>{{3041, CBN_DROPDOWN}}));
    Add(combo, L"x");
    DestroyWindow(combo);  // the list goes with the window
    EXPECT_FALSE(IsWindow(combo));
}

}  // namespace
