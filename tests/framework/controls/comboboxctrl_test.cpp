// The combo box control driven as a person drives it: the lookup drop-down in two phases (the
// owner asked once, after the list opened), the minimum search characters (a beep and string
// 3056 as the prompt, the owner not asked), the typed text kept across the phases,
// type-ahead, one selection report when the list closes, the check of the text when the box
// is left, the read-only box that keeps its selection, the open list fitted to its entries,
// the column joins, the style question and creation with an id.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "framework/controls/comboboxctrl.h"
#include "framework/core/ovapp.h"
#include "control_test_util.h"
#include "support/text.h"
#include "support/window_driver.h"
#include "ui/beep.h"
#include "ui/msgbox.h"

namespace comboboxctrltest {

using orvtest::Narrow;
using orvtest::WindowDriver;

constexpr int kComboId = 1261;
constexpr int kOtherId = 1262;

// The owner: fills the box with its cities when asked (CBN_DROPDOWN that the box left to
// it), noting the text the box held then, and notes every selection report.
class CLookupOwner : public CDialog {
public:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (CDialog::OnCommand(wParam, lParam)) return TRUE;
        if (LOWORD(wParam) == kComboId && HIWORD(wParam) == CBN_DROPDOWN && combo) {
            CString text;
            combo->GetWindowText(text);
            askedWith.push_back(Narrow(text));
            combo->ResetContent();
            for (const wchar_t* city : cities) combo->AddItem(city, 0);
        }
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == CCollectionCtrl::SelChangeMessage()) ++selChanges;
        return CDialog::WindowProc(message, wParam, lParam);
    }
    CComboBoxCtrl* combo = nullptr;
    std::vector<const wchar_t*> cities{L"Berlin", L"Bern", L"Bergen"};
    std::vector<std::string> askedWith;
    int selChanges = 0;
};

class ComboBoxCtrlTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_frame.created);
        orv::BeepSink::Reset();
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
    }
    void TearDown() override {
        if (m_owner.GetSafeHwnd()) m_owner.DestroyWindow();
    }
    // The owner's form: the combo box (100 pixels of dropped height) and an edit to leave it for.
    void MakeForm(DWORD comboStyle) {
        orv::afx::DialogTemplate form;
        form.caption = L"Lookup";
        form.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        form.place = {0, 0, 200, 120, true};
        form.controls.push_back({L"ComboBox", kComboId, L"",
                                 static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | comboStyle), 0,
                                 {7, 7, 120, 60, true}});
        form.controls.push_back({L"Edit", kOtherId, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, {7, 80, 120, 14, true}});
        ASSERT_TRUE(m_owner.CreateIndirect(form, &m_frame.main));
        ASSERT_TRUE(m_combo.SubclassControl(kComboId, &m_owner));
        m_owner.combo = &m_combo;
    }
    HWND Combo() { return m_combo.GetSafeHwnd(); }
    HWND Edit() { return ::GetDlgItem(Combo(), ORV_COMBO_EDIT_ID); }
    std::string Pane() { return Narrow(m_frame.bar.GetPaneText(0)); }
    std::string Text() {
        CString text;
        m_combo.GetWindowText(text);
        return Narrow(text);
    }

    controltest::AppWithStatusBar<> m_frame{L"ComboBoxCtrlTest"};
    CLookupOwner m_owner;
    CComboBoxCtrl m_combo;
};

TEST_F(ComboBoxCtrlTest, TooFewSearchCharactersBeepAndShowThePromptWithoutAskingTheOwner) {
    MakeForm(CBS_DROPDOWN);
    m_combo.SetFillOnDropDown(TRUE);
    m_combo.SetMinSearchChars(3);
    m_combo.SetPromptText(L"Pick a city");
    WindowDriver::Type(L"be", Edit());
    WindowDriver::Press(VK_F4);  // opens the list
    EXPECT_TRUE(m_combo.GetDroppedState());
    EXPECT_TRUE(m_owner.askedWith.empty());
    EXPECT_EQ(0, m_combo.GetCount());
    EXPECT_EQ("At least 3 search character(s) required!", Pane());
    const std::vector<orv::BeepRecord> beeps = orv::BeepSink::Heard();
    ASSERT_EQ(1u, beeps.size());
    EXPECT_EQ(MB_ICONHAND, beeps[0].type);
    EXPECT_EQ(CString(L"Pick a city"), m_combo.GetPromptText());  // the own prompt is back

    WindowDriver::Press(VK_F4);  // closed again
    WindowDriver::Type(L"r");
    WindowDriver::Press(VK_F4);
    EXPECT_TRUE(m_combo.GetDroppedState());
    EXPECT_EQ(std::vector<std::string>{"ber"}, m_owner.askedWith);  // once, with the typed text
    EXPECT_EQ(3, m_combo.GetCount());
    EXPECT_EQ("ber", Text());
    EXPECT_EQ(1u, orv::BeepSink::Heard().size());
}

// The list a person opens is as wide as its widest entry (+ 2) and as high as its entries,
// at most the dropped height.
TEST_F(ComboBoxCtrlTest, TheOpenListFitsItsEntries) {
    MakeForm(CBS_DROPDOWNLIST);
    m_owner.combo = nullptr;  // the entries stay as the test puts them
    RECT dropped{};
    m_combo.GetDroppedControlRect(&dropped);
    const int droppedHeight = dropped.bottom - dropped.top;
    ASSERT_GT(droppedHeight, 3 * 16);
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(::GetComboBoxInfo(Combo(), &info));
    struct Case {
        const char* name;
        std::vector<const wchar_t*> entries;
        int wantWidth;  // 0: the list's own width
        int wantHeight;
    } cases[] = {
        {"three short entries", {L"a", L"b", L"c"}, 0, 3 * 16},
        {"a long entry", {L"A very long name of a city far, far away", L"b"}, 40 * 6 + 2, 2 * 16},
        {"more than the dropped height", std::vector<const wchar_t*>(30, L"x"), 0, droppedHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_combo.ResetContent();
        for (const wchar_t* entry : c.entries) m_combo.AddItem(entry, 0);
        WindowDriver::Click(Combo());
        ASSERT_TRUE(m_combo.GetDroppedState());
        // The list opened as wide as the box; its frame is what the window has beyond its client area.
        RECT window{}, client{}, box{};
        ::GetWindowRect(info.hwndList, &window);
        ::GetClientRect(info.hwndList, &client);
        m_combo.GetWindowRect(&box);
        const int frame = (window.right - window.left) - client.right;
        EXPECT_EQ(c.wantWidth ? c.wantWidth : box.right - box.left - frame, client.right);
        EXPECT_EQ(c.wantHeight, client.bottom);
        WindowDriver::Press(VK_ESCAPE);
        EXPECT_FALSE(m_combo.GetDroppedState());
    }
}

TEST_F(ComboBoxCtrlTest, ChangesInTheOpenListAreReportedOnceWhenItCloses) {
    MakeForm(CBS_DROPDOWNLIST);
    m_owner.combo = nullptr;
    for (const wchar_t* city : {L"Berlin", L"Bern", L"Bergen"}) m_combo.AddItem(city, 0);
    struct Case {
        const char* name;
        BOOL notifyOnCloseUp;
        int wantWhileOpen;
        int wantAfterClose;
    } cases[] = {{"on close-up", TRUE, 0, 1}, {"at once", FALSE, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_combo.SetNotifyOnCloseUp(c.notifyOnCloseUp);
        m_combo.SetCurSel(0);
        m_owner.selChanges = 0;
        ::SetFocus(Combo());
        WindowDriver::Press(VK_F4);
        WindowDriver::Press(VK_DOWN);
        WindowDriver::Press(VK_DOWN);
        EXPECT_EQ(c.wantWhileOpen, m_owner.selChanges);
        WindowDriver::Press(VK_RETURN);
        EXPECT_FALSE(m_combo.GetDroppedState());
        EXPECT_EQ(c.wantAfterClose, m_owner.selChanges);
        EXPECT_EQ(2, m_combo.GetCurSel());
    }
    // A program's selection is reported too, but not one that changes nothing.
    m_owner.selChanges = 0;
    m_combo.SetCurSel(1);
    m_combo.SetCurSel(1);
    EXPECT_EQ(1, m_owner.selChanges);
}

TEST_F(ComboBoxCtrlTest, ATypeAheadKeyAsksTheOwnerOfAnAlmostEmptyBox) {
    MakeForm(CBS_DROPDOWN);
    m_combo.SetFillOnDropDown(TRUE);
    m_combo.SetTypeAheadLookup(TRUE);
    ::SetFocus(Edit());
    WindowDriver::Press('B');  // a letter's key, as a person types it
    EXPECT_EQ(std::vector<std::string>{""}, m_owner.askedWith);
    EXPECT_EQ(3, m_combo.GetCount());
    WindowDriver::Press('E');  // the box holds its entries now: nobody is asked
    EXPECT_EQ(1u, m_owner.askedWith.size());
    // The next opening is a lookup in two phases again.
    WindowDriver::Press(VK_F4);
    EXPECT_EQ(2u, m_owner.askedWith.size());
    WindowDriver::Press(VK_ESCAPE);
    // Keys that are neither a letter, a digit nor the Down arrow never ask.
    m_combo.ResetContent();
    WindowDriver::Press(VK_F2);
    WindowDriver::Press(VK_HOME);
    EXPECT_EQ(2u, m_owner.askedWith.size());
}

TEST_F(ComboBoxCtrlTest, LeavingTheBoxChecksItsText) {
    struct Case {
        const char* name;
        const wchar_t* typed;
        int wantSelChanges;
        std::vector<std::string> wantAsked;
    } cases[] = {
        {"empty text reports the cleared selection", L"", 1, {}},
        {"an unknown text is looked up", L"Oslo", 0, {"Oslo"}},
        {"too short to look up", L"Os", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeForm(CBS_DROPDOWN);
        m_combo.SetFillOnDropDown(TRUE);
        m_combo.SetMinSearchChars(3);
        WindowDriver::Type(c.typed, Edit());
        ::SetFocus(::GetDlgItem(m_owner.GetSafeHwnd(), kOtherId));
        WindowDriver::Pump();
        EXPECT_EQ(c.wantSelChanges, m_owner.selChanges);
        EXPECT_EQ(c.wantAsked, m_owner.askedWith);
        EXPECT_FALSE(m_combo.IsValidating());
        m_combo.UnsubclassWindow();
        m_owner.DestroyWindow();
        m_owner.askedWith.clear();
        m_owner.selChanges = 0;
    }
}

TEST_F(ComboBoxCtrlTest, AReadOnlyBoxKeepsItsSelectionWhateverAPersonDoes) {
    for (DWORD style : {static_cast<DWORD>(CBS_DROPDOWNLIST), static_cast<DWORD>(CBS_DROPDOWN)}) {
        SCOPED_TRACE(style == CBS_DROPDOWN ? "drop-down" : "drop-down list");
        MakeForm(style);
        m_owner.combo = nullptr;
        for (const wchar_t* city : {L"Berlin", L"Bern", L"Bergen"}) m_combo.AddItem(city, 0);
        m_combo.SetCurSel(1);
        m_owner.selChanges = 0;
        m_combo.SetReadOnly(TRUE);
        if (HWND edit = Edit()) {
            EXPECT_TRUE(::GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY);
        }
        ::SetFocus(Combo());
        WindowDriver::Press(VK_DOWN);
        WindowDriver::Press(VK_UP);
        WindowDriver::Type(L"B");
        WindowDriver::Pick(Combo(), L"Bergen");
        WindowDriver::Pump();
        WindowDriver::Press(VK_F4);
        EXPECT_FALSE(m_combo.GetDroppedState());
        EXPECT_EQ(1, m_combo.GetCurSel());
        EXPECT_EQ("Bern", Text());
        EXPECT_EQ(0, m_owner.selChanges);
        // The background is the button face.
        HDC dc = ::GetDC(Combo());
        const LRESULT brush = ::SendMessageW(m_owner.GetSafeHwnd(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                             reinterpret_cast<LPARAM>(Combo()));
        ::ReleaseDC(Combo(), dc);
        EXPECT_EQ(reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE)), brush);

        m_combo.SetReadOnly(FALSE);  // writable again: a person's choice counts
        WindowDriver::Pick(Combo(), L"Bergen");
        EXPECT_EQ(2, m_combo.GetCurSel());
        EXPECT_EQ(1, m_owner.selChanges);
        m_combo.UnsubclassWindow();
        m_owner.DestroyWindow();
    }
}

TEST_F(ComboBoxCtrlTest, ColumnsJoinWithASpaceWhenInsertedAndATabWhenAdded) {
    MakeForm(CBS_DROPDOWNLIST);
    CStringArray columns;
    columns.Add(L"A");
    columns.Add(L"B");
    EXPECT_EQ(0, m_combo.AddItemColumns(columns, 1));
    EXPECT_EQ(0, m_combo.InsertItemColumns(0, columns, 2));
    CString text;
    ASSERT_TRUE(m_combo.GetItemText(0, text));
    EXPECT_EQ("A B", Narrow(text));
    ASSERT_TRUE(m_combo.GetItemText(1, text));
    EXPECT_EQ("A\tB", Narrow(text));
    EXPECT_EQ(1, m_combo.DeleteItem(0));
}

TEST_F(ComboBoxCtrlTest, TheStyleQuestionAndCreationWithAnId) {
    MakeForm(CBS_DROPDOWN);
    CComboBoxCtrl created;
    ASSERT_TRUE(created.Create(WS_VISIBLE | CBS_SIMPLE, RECT{0, 0, 80, 80}, &m_owner, 4711));
    EXPECT_EQ(4711, created.GetDlgCtrlID());
    // A simple box's list fits its extent to the widest entry; other styles keep theirs.
    for (const wchar_t* text : {L"abc", L"abcdefgh"}) created.AddItem(text, 0);
    ASSERT_TRUE(created.AdjustWidth());
    EXPECT_EQ(8 * 6 + 2, ::SendMessageW(created.GetDlgItem(ORV_COMBO_LIST_ID)->GetSafeHwnd(), LB_GETHORIZONTALEXTENT, 0, 0));
    EXPECT_TRUE(m_combo.AdjustWidth());
    CWnd* plain = CWnd::FromHandle(::CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 50, 50,
                                                     m_owner.GetSafeHwnd(), nullptr, nullptr, nullptr));
    CWnd* other = CWnd::FromHandle(::GetDlgItem(m_owner.GetSafeHwnd(), kOtherId));
    struct Case {
        const char* name;
        CWnd* window;
        int style;
        BOOL want;
    } cases[] = {
        {"editable control", &m_combo, CBS_DROPDOWN, TRUE},  {"editable control as list", &m_combo, CBS_DROPDOWNLIST, FALSE},
        {"simple control", &created, CBS_SIMPLE, TRUE},      {"plain combo box", plain, CBS_DROPDOWNLIST, TRUE},
        {"plain combo box, other style", plain, CBS_SIMPLE, FALSE}, {"an edit", other, CBS_DROPDOWN, FALSE},
        {"no window", nullptr, CBS_DROPDOWN, FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(c.want, IsComboBoxCtrlStyle(c.window, c.style)) << c.name;
    created.DestroyWindow();
}

}  // namespace comboboxctrltest
