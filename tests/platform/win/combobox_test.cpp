// The built-in combo box: sorted and unsorted lists, selection by index and by prefix, the
// window text that follows the selection, and the drop-down notification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uithread.h"
#include "win/winuser.h"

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
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);  // already open: nothing
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_EQ(m_commands, (std::vector<std::pair<WORD, WORD>>{
                              {3041, CBN_DROPDOWN}, {3041, CBN_SELENDCANCEL}, {3041, CBN_CLOSEUP}}));
    Add(combo, L"x");
    HWND list = FindWindowW(L"ComboLBox", nullptr);
    ASSERT_NE(list, nullptr);
    DestroyWindow(combo);  // the list goes with the window
    EXPECT_FALSE(IsWindow(combo));
    EXPECT_FALSE(IsWindow(list));
}

// A person opening a drop-down list, moving in it and choosing: the notifications arrive in
// the order the combo sends them.
TEST_F(ComboBoxTest, UserChoosingFromTheOpenList) {
    HWND combo = MakeCombo(CBS_DROPDOWNLIST);
    for (const wchar_t* name : {L"Sales", L"Orders", L"Stock"}) Add(combo, name);
    HWND list = FindWindowW(L"ComboLBox", nullptr);
    SetFocus(combo);
    m_commands.clear();
    SendMessageW(combo, WM_LBUTTONDOWN, MK_LBUTTON, 0);  // opens
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_TRUE(IsWindowVisible(list));
    LPARAM row2 = MAKELPARAM(3, 2 * orv::kListItemHeight + 1);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, row2);
    SendMessageW(list, WM_LBUTTONUP, 0, row2);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(TextOf(combo), L"Stock");
    EXPECT_EQ(GetFocus(), combo);
    // The keyboard: F4 opens, up moves, Enter keeps; Escape cancels; closed, down moves.
    SendMessageW(combo, WM_KEYDOWN, VK_F4, 0);
    SendMessageW(combo, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(SendMessageW(combo, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTMESSAGE);
    SendMessageW(combo, WM_KEYDOWN, VK_RETURN, 0);
    SendMessageW(combo, WM_KEYDOWN, VK_F4, 0);
    SendMessageW(combo, WM_KEYDOWN, VK_ESCAPE, 0);
    SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(combo, WM_CHAR, 's', 0);  // the next entry beginning with s, wrapping
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    using C = std::pair<WORD, WORD>;
    EXPECT_EQ(m_commands, (std::vector<C>{{3041, CBN_DROPDOWN}, {3041, CBN_SELCHANGE}, {3041, CBN_SELENDOK},
                                          {3041, CBN_CLOSEUP}, {3041, CBN_DROPDOWN}, {3041, CBN_SELCHANGE},
                                          {3041, CBN_SELENDOK}, {3041, CBN_CLOSEUP}, {3041, CBN_DROPDOWN},
                                          {3041, CBN_SELENDCANCEL}, {3041, CBN_CLOSEUP}, {3041, CBN_SELCHANGE},
                                          {3041, CBN_SELCHANGE}}));
    // The focus leaving an open list closes it first.
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    m_commands.clear();
    SetFocus(m_parent);
    EXPECT_EQ(m_commands, (std::vector<C>{{3041, CBN_SELENDCANCEL}, {3041, CBN_CLOSEUP}, {3041, CBN_KILLFOCUS}}));
}

TEST_F(ComboBoxTest, DropDownComboTypesIntoItsEditAndTakesTheChosenText) {
    HWND combo = MakeCombo(CBS_DROPDOWN | CBS_SORT);
    for (const wchar_t* name : {L"beta", L"alpha"}) Add(combo, name);
    HWND edit = GetDlgItem(combo, ORV_COMBO_EDIT_ID);
    ASSERT_NE(edit, nullptr);
    SetFocus(combo);  // passes the focus to the edit
    EXPECT_EQ(GetFocus(), edit);
    for (wchar_t c : std::wstring(L"xy")) SendMessageW(edit, WM_CHAR, c, 0);
    EXPECT_EQ(TextOf(combo), L"xy");
    SendMessageW(edit, WM_KEYDOWN, VK_DOWN, 0);  // the arrow goes to the combo
    EXPECT_EQ(TextOf(combo), L"alpha");
    EXPECT_EQ(SendMessageW(combo, CB_GETEDITSEL, 0, 0), MAKELONG(0, 5));  // the chosen text is selected
    SetFocus(m_parent);
    using C = std::pair<WORD, WORD>;
    EXPECT_EQ(m_commands, (std::vector<C>{{3041, CBN_SETFOCUS}, {3041, CBN_EDITUPDATE}, {3041, CBN_EDITCHANGE},
                                          {3041, CBN_EDITUPDATE}, {3041, CBN_EDITCHANGE}, {3041, CBN_SELCHANGE},
                                          {3041, CBN_KILLFOCUS}}));
    SetWindowTextW(combo, L"typed");
    EXPECT_EQ(TextOf(edit), L"typed");
    EXPECT_EQ(SendMessageW(combo, CB_LIMITTEXT, 3, 0), TRUE);
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 3);
    HWND list = MakeCombo(CBS_DROPDOWNLIST);
    EXPECT_EQ(SendMessageW(list, CB_LIMITTEXT, 3, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(list, CB_GETEDITSEL, 0, 0), CB_ERR);
}

TEST_F(ComboBoxTest, ItemDataFindDeleteAndTheDroppedRectangle) {
    HWND combo = CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 20, 100, 150,
                                 m_parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(7)), nullptr, nullptr);
    for (const wchar_t* name : {L"one", L"two", L"three"}) Add(combo, name);
    EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(L"zero")), 0);
    EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, 9, reinterpret_cast<LPARAM>(L"x")), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_SETITEMDATA, 2, 42), TRUE);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 2, 0), 42);
    EXPECT_EQ(SendMessageW(combo, CB_SETITEMDATA, 9, 42), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"TWO")), 2);
    EXPECT_EQ(SendMessageW(combo, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"t")), 2);
    SendMessageW(combo, CB_SETCURSEL, 2, 0);
    EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, 2, 0), 3);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(TextOf(combo), L"");
    EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, 3, 0), CB_ERR);
    RECT r{};
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r)));
    MapWindowPoints(nullptr, GetParent(combo), reinterpret_cast<LPPOINT>(&r), 2);  // from the screen
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 110);
    EXPECT_EQ(r.bottom - r.top, 150);
    EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), 100);
    SendMessageW(combo, CB_SETDROPPEDWIDTH, 180, 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), 180);
    // With the extended interface F4 does nothing and the down arrow opens the list.
    SendMessageW(combo, CB_SETEXTENDEDUI, TRUE, 0);
    SendMessageW(combo, WM_KEYDOWN, VK_F4, 0);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    // A simple combo's list is a child and never drops.
    HWND simple = MakeCombo(CBS_SIMPLE);
    EXPECT_NE(GetDlgItem(simple, ORV_COMBO_LIST_ID), nullptr);
    SendMessageW(simple, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_FALSE(SendMessageW(simple, CB_GETDROPPEDSTATE, 0, 0));
}

// The box's parts as GetComboBoxInfo answers them; a click on the edit part of a drop-down
// combo leaves the list closed, one on its button opens it; the wheel scrolls an open list.
TEST_F(ComboBoxTest, ItsPartsAClickOnTheEditPartAndTheWheel) {
    HWND combo = CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 0, 100, 60, m_parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(3041)), nullptr, nullptr);
    for (int i = 0; i < 12; ++i) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_wstring(i).c_str()));
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info) - 1;
    EXPECT_FALSE(GetComboBoxInfo(combo, &info));
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    EXPECT_EQ(info.hwndCombo, combo);
    EXPECT_EQ(info.hwndItem, GetDlgItem(combo, ORV_COMBO_EDIT_ID));
    ASSERT_NE(info.hwndList, nullptr);
    EXPECT_FALSE(GetWindowLongPtrW(info.hwndList, GWL_STYLE) & WS_CHILD);  // the popup list
    EXPECT_EQ(info.rcButton.left, 84);

    SendMessageW(combo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    SendMessageW(combo, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);  // closed: nothing
    EXPECT_EQ(SendMessageW(info.hwndList, LB_GETTOPINDEX, 0, 0), 0);
    SendMessageW(combo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(90, 5));
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    SendMessageW(combo, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(SendMessageW(info.hwndList, LB_GETTOPINDEX, 0, 0), 3);
    SendMessageW(combo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));  // an open list closes anywhere
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));

    HWND list = MakeCombo(CBS_DROPDOWNLIST);
    ASSERT_TRUE(GetComboBoxInfo(list, &info));
    EXPECT_EQ(info.hwndItem, nullptr);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));  // a drop-down list opens anywhere
    EXPECT_TRUE(SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0));
}

}  // namespace
