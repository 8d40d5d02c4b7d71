// The check list box control (entries with data, texts joined from columns, the single-check
// mode) and the check-it dialog over it: what comes back after Yes and No, the check-all box,
// the search that selects without touching checks, the caption and message.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "framework/controls/checkitdlg.h"
#include "framework/controls/checklistboxctrl.h"
#include "framework/core/ovapp.h"
#include "support/window_driver.h"
#include "ui/msgbox.h"

namespace checklisttest {

using orvtest::WindowDriver;

constexpr UINT kCheckItTemplate = 9223;
constexpr UINT kSizingCheckItTemplate = 9224;

// A dialog that counts the check-change notifications of its list.
class CCountingDialog : public CDialog {
public:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (HIWORD(wParam) == CLBN_CHKCHANGE) ++checkChanges;
        const BOOL handled = CDialog::OnCommand(wParam, lParam);
        if (!handled && HIWORD(wParam) == LBN_DBLCLK) ++doubleClicks;  // what the list left to the dialog
        return handled;
    }
    int checkChanges = 0;
    int doubleClicks = 0;
};

class CheckListTest : public testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"CheckListTest");
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        orv::afx::DialogTemplate dialog;
        dialog.id = 1;
        dialog.caption = L"List";
        dialog.style = WS_POPUP | WS_CAPTION;
        dialog.controls.push_back({L"ListBox", 1241, L"",
                                   WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
                                   0});
        ASSERT_TRUE(m_dialog.CreateIndirect(dialog, nullptr));
        ASSERT_TRUE(m_list.SubclassControl(1241, &m_dialog));
        m_list.MoveWindow(0, 0, 200, 200);
    }
    void TearDown() override {
        m_list.UnsubclassWindow();
        m_dialog.DestroyWindow();
        orv::MessageBoxSink::Reset();
    }
    std::vector<int> Checks() {
        std::vector<int> checks;
        for (int i = 0; i < m_list.GetCount(); ++i) checks.push_back(m_list.GetCheck(i));
        return checks;
    }
    std::unique_ptr<COVApp> m_app;
    CCountingDialog m_dialog;
    CCheckListBoxCtrl m_list;
};

TEST_F(CheckListTest, EntriesKeepTheirDataAndColumnsAreJoinedWithADash) {
    CStringArray columns;
    columns.Add(L"A");
    columns.Add(L"B");
    columns.Add(L"C");
    EXPECT_EQ(0, m_list.AddItemColumns(columns, 7));
    EXPECT_EQ(1, m_list.AddItem(L"second", 8));
    EXPECT_EQ(0, m_list.InsertItem(0, L"first", 9));
    CString text;
    DWORD_PTR data = 0;
    ASSERT_TRUE(m_list.GetItem(1, text, &data));
    EXPECT_EQ(CString(L"A-B-C"), text);
    EXPECT_EQ(7u, data);
    EXPECT_FALSE(m_list.GetItem(3, text, &data));
    EXPECT_FALSE(m_list.GetItemText(-1, text));

    // A new text keeps the entry's place, data and check.
    m_list.SetCheck(2, 1);
    ASSERT_TRUE(m_list.SetItemText(2, L"renamed"));
    ASSERT_TRUE(m_list.GetItem(2, text, &data));
    EXPECT_EQ(CString(L"renamed"), text);
    EXPECT_EQ(8u, data);
    EXPECT_EQ(1, m_list.GetCheck(2));

    EXPECT_EQ(2, m_list.FindItemText(L"REN"));  // the beginning, ignoring case
    EXPECT_EQ(-1, m_list.FindItemText(L"named"));
    EXPECT_EQ(2, m_list.DeleteItem(0));
    EXPECT_EQ(LB_ERR, m_list.DeleteItem(5));
}

TEST_F(CheckListTest, SingleCheckModeKeepsTheOneCheckOnTheSelectedEntry) {
    for (const wchar_t* text : {L"red", L"green", L"blue"}) m_list.AddItem(text);
    m_list.SetSingleCheck(TRUE);
    m_list.SetCurSel(1);
    EXPECT_EQ((std::vector<int>{0, 1, 0}), Checks());
    EXPECT_EQ(1, m_dialog.checkChanges);
    m_list.SetCurSel(1);  // no change, no notification
    EXPECT_EQ(1, m_dialog.checkChanges);

    ASSERT_TRUE(WindowDriver::Pick(m_list.GetSafeHwnd(), L"blue"));  // a person's click
    EXPECT_EQ(2, m_list.GetCurSel());
    EXPECT_EQ((std::vector<int>{0, 0, 1}), Checks());
    WindowDriver::Press(VK_UP);  // the keyboard moves the check with the selection
    EXPECT_EQ(1, m_list.GetCurSel());
    EXPECT_EQ((std::vector<int>{0, 1, 0}), Checks());
    ASSERT_TRUE(WindowDriver::Pick(m_list.GetSafeHwnd(), L"blue"));

    // Without the mode a click on a check box steps only that check.
    m_list.SetSingleCheck(FALSE);
    ASSERT_TRUE(WindowDriver::Pick(m_list.GetSafeHwnd(), L"red"));
    EXPECT_EQ((std::vector<int>{1, 0, 1}), Checks());
}

// The check-it dialog run modally on the test's template; the script acts in it as a person.
struct CheckItRun {
    INT_PTR result = 0;
    std::vector<UINT> checked;
    CString caption, message;
};

CheckItRun RunCheckIt(const std::vector<std::wstring>& items, const wchar_t* caption, const wchar_t* message,
                      std::function<void(HWND)> script) {
    CStringArray texts;
    for (const auto& item : items) texts.Add(item.c_str());
    CCheckItDlg dialog(kCheckItTemplate, &texts, caption, nullptr);
    dialog.SetMessage(message);
    CheckItRun run;
    WindowDriver::ModalAnswer answer([&](HWND hDlg) {
        wchar_t text[128] = {};
        ::GetWindowTextW(hDlg, text, 128);
        run.caption = text;
        ::GetDlgItemTextW(hDlg, CCheckItDlg::IDC_MESSAGE, text, 128);
        run.message = text;
        script(hDlg);
    });
    run.result = dialog.DoModal();
    for (INT_PTR i = 0; i < dialog.GetResult().GetSize(); ++i) run.checked.push_back(dialog.GetResult()[i]);
    return run;
}

void PressButton(HWND hDlg, int id) { WindowDriver::Click(WindowDriver::Find(hDlg, id)); }

TEST_F(CheckListTest, CheckItDialogHandsBackTheCheckedIndexesInListOrder) {
    const std::vector<std::wstring> items{L"Ann", L"Bert", L"Carl", L"Dora"};
    struct Case {
        const char* name;
        std::function<void(HWND)> script;
        INT_PTR wantResult;
        std::vector<UINT> wantChecked;
    } cases[] = {
        {"yes untouched", [](HWND h) { PressButton(h, IDOK); }, IDOK, {0, 1, 2, 3}},
        {"two unchecked",
         [](HWND h) {
             HWND list = WindowDriver::Find(h, CCheckItDlg::IDC_CHECK_LIST);
             WindowDriver::Pick(list, L"Bert");
             WindowDriver::Pick(list, L"Dora");
             PressButton(h, IDOK);
         },
         IDOK,
         {0, 2}},
        {"all unchecked",
         [](HWND h) {
             WindowDriver::Check(WindowDriver::Find(h, CCheckItDlg::IDC_CHECK_ALL), BST_UNCHECKED);
             PressButton(h, IDOK);
         },
         IDOK,
         {}},
        {"unchecked and checked again",
         [](HWND h) {
             HWND all = WindowDriver::Find(h, CCheckItDlg::IDC_CHECK_ALL);
             WindowDriver::Check(all, BST_UNCHECKED);
             WindowDriver::Check(all, BST_CHECKED);
             PressButton(h, IDOK);
         },
         IDOK,
         {0, 1, 2, 3}},
        {"no", [](HWND h) { PressButton(h, IDCANCEL); }, IDCANCEL, {}},
    };
    for (const auto& c : cases) {
        const CheckItRun run = RunCheckIt(items, L"", L"", c.script);
        EXPECT_EQ(c.wantResult, run.result) << c.name;
        EXPECT_EQ(c.wantChecked, run.checked) << c.name;
    }
}

TEST_F(CheckListTest, CheckItSearchSelectsMatchesWithoutTouchingChecks) {
    const std::vector<std::wstring> items{L"Ann", L"bert", L"Carl", L"Robert", L"Dora"};
    std::vector<int> selectedAfterSearch, selectedAfterClear;
    int topAfterSearch = -1;
    const CheckItRun run = RunCheckIt(items, L"", L"", [&](HWND h) {
        HWND list = WindowDriver::Find(h, CCheckItDlg::IDC_CHECK_LIST);
        HWND search = WindowDriver::Find(h, CCheckItDlg::IDC_SEARCH);
        WindowDriver::Type(L"BERT", search);
        for (int i = 0; i < 5; ++i)
            if (SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) selectedAfterSearch.push_back(i);
        topAfterSearch = static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
        SetWindowTextW(search, L"");
        for (int i = 0; i < 5; ++i)
            if (SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) selectedAfterClear.push_back(i);
        PressButton(h, IDOK);
    });
    EXPECT_EQ((std::vector<int>{1, 3}), selectedAfterSearch);
    EXPECT_EQ(1, topAfterSearch);
    EXPECT_TRUE(selectedAfterClear.empty());
    EXPECT_EQ((std::vector<UINT>{0, 1, 2, 3, 4}), run.checked);
}

TEST_F(CheckListTest, CheckItCaptionAndMessageReplaceTheTemplatesOnlyWhenGiven) {
    auto close = [](HWND h) { PressButton(h, IDCANCEL); };
    const CheckItRun kept = RunCheckIt({L"x"}, L"", L"", close);
    EXPECT_EQ(CString(L"Template caption"), kept.caption);
    EXPECT_EQ(CString(L"Template message"), kept.message);
    const CheckItRun given = RunCheckIt({L"x"}, L"Delete rows", L"Uncheck what stays.", close);
    EXPECT_EQ(CString(L"Delete rows"), given.caption);
    EXPECT_EQ(CString(L"Uncheck what stays."), given.message);
}

RECT PlaceInDialog(HWND control) {
    RECT rect{};
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control), reinterpret_cast<LPPOINT>(&rect), 2);
    return rect;
}

// Dragging the sizing border: the list grows with the dialog, Yes and No move down with its
// bottom edge and keep their horizontal place and size; below the minimum size (60 percent
// of the first size) the dialog's layout stays that of the minimum.
TEST_F(CheckListTest, CheckItDialogResizesItsListAndMovesItsButtons) {
    struct Case {
        const char* name;
        int growWidth, growHeight;  // added to the window's first size
        bool belowMinimum;
    } cases[] = {{"larger", 120, 90, false}, {"taller only", 0, 40, false}, {"below minimum", -400, -400, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStringArray texts;
        texts.Add(L"Ann");
        CCheckItDlg dialog(kSizingCheckItTemplate, &texts, L"", nullptr);
        WindowDriver::ModalAnswer answer([&](HWND hDlg) {
            RECT window{}, client{};
            ::GetWindowRect(hDlg, &window);
            ::GetClientRect(hDlg, &client);
            const int ids[] = {CCheckItDlg::IDC_CHECK_LIST, IDOK, IDCANCEL};
            RECT before[3];
            for (int i = 0; i < 3; ++i) before[i] = PlaceInDialog(::GetDlgItem(hDlg, ids[i]));
            const int width = window.right - window.left, height = window.bottom - window.top;
            WindowDriver::DragSize(hDlg, std::max(1, width + c.growWidth), std::max(1, height + c.growHeight));
            // How far the client area's right and bottom edges went (the minimum holds them).
            RECT now{};
            ::GetClientRect(hDlg, &now);
            int dx = now.right - client.right, dy = now.bottom - client.bottom;
            if (c.belowMinimum) {
                dx = width * 60 / 100 - client.right;
                dy = height * 60 / 100 - client.bottom;
                ASSERT_LT(dx, 0);
            }
            const RECT list = PlaceInDialog(::GetDlgItem(hDlg, CCheckItDlg::IDC_CHECK_LIST));
            EXPECT_EQ(before[0].left, list.left);
            EXPECT_EQ(before[0].top, list.top);
            EXPECT_EQ(before[0].right + dx, list.right);
            EXPECT_EQ(before[0].bottom + dy, list.bottom);
            for (int i = 1; i < 3; ++i) {
                const RECT button = PlaceInDialog(::GetDlgItem(hDlg, ids[i]));
                EXPECT_EQ(before[i].left, button.left) << ids[i];
                EXPECT_EQ(before[i].right, button.right) << ids[i];
                EXPECT_EQ(before[i].top + dy, button.top) << ids[i];
                EXPECT_EQ(before[i].bottom + dy, button.bottom) << ids[i];
            }
            PressButton(hDlg, IDCANCEL);
        });
        EXPECT_EQ(IDCANCEL, dialog.DoModal());
    }
}

// ---- what a person's clicks do ------------------------------------------------------------

// A dialog holding one check list of the given list box style; rows are 16 pixels high and
// the check box is the first 16 pixels of a row.
struct ClickList {
    explicit ClickList(DWORD listStyle, UINT checkStyle) {
        orv::afx::DialogTemplate form;
        form.id = 1;
        form.caption = L"Clicks";
        form.style = WS_POPUP | WS_CAPTION;
        form.controls.push_back({L"ListBox", 1245, L"",
                                 static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
                                                    LBS_HASSTRINGS) |
                                     listStyle,
                                 0});
        created = dialog.CreateIndirect(form, nullptr) && list.SubclassControl(1245, &dialog);
        if (!created) return;
        list.MoveWindow(0, 0, 200, 100);
        list.SetCheckStyle(checkStyle);
        for (const wchar_t* text : {L"Contacts", L"Calendar", L"Tasks"}) list.AddItem(text);
    }
    ~ClickList() {
        if (dialog.GetSafeHwnd()) dialog.DestroyWindow();
    }
    static POINT Box(int row) { return POINT{5, row * 16 + 4}; }
    static POINT Text(int row) { return POINT{80, row * 16 + 4}; }
    std::vector<int> Checks() {
        std::vector<int> checks;
        for (int i = 0; i < list.GetCount(); ++i) checks.push_back(list.GetCheck(i));
        return checks;
    }
    std::vector<int> Selected() {
        std::vector<int> rows;
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetSel(i) > 0) rows.push_back(i);
        return rows;
    }
    CCountingDialog dialog;
    CCheckListBoxCtrl list;
    bool created = false;
};

TEST_F(CheckListTest, ClicksAndDoubleClicksStepChecksAsTheirPlaceSays) {
    enum Action { kClick, kDoubleClick };
    struct Step {
        Action action;
        POINT at;
    };
    struct Case {
        const char* name;
        DWORD listStyle;
        UINT checkStyle;
        std::vector<int> checksBefore;
        std::vector<int> selectBefore;  // LB_SETSEL rows of a multiple-selection list
        int disabledRow;                // -1: none
        std::vector<Step> steps;
        std::vector<int> wantChecks;
        std::vector<int> wantSelected;
        int wantCheckChanges;
        int wantDoubleClicks;
    } cases[] = {
        {"a checked box unchecks", 0, BS_AUTOCHECKBOX, {0, 1, 0}, {}, -1, {{kClick, ClickList::Box(1)}}, {0, 0, 0}, {1}, 1, 0},
        {"the text only selects", 0, BS_AUTOCHECKBOX, {0, 1, 0}, {}, -1, {{kClick, ClickList::Text(2)}}, {0, 1, 0}, {2}, 0, 0},
        {"three states cycle", 0, BS_AUTO3STATE, {0, 0, 0}, {}, -1,
         {{kClick, ClickList::Box(0)}, {kClick, ClickList::Box(0)}}, {2, 0, 0}, {0}, 2, 0},
        {"... and back to unchecked", 0, BS_AUTO3STATE, {2, 0, 0}, {}, -1, {{kClick, ClickList::Box(0)}}, {0, 0, 0}, {0}, 1, 0},
        {"a disabled entry only selects", 0, BS_AUTOCHECKBOX, {0, 1, 0}, {}, 1, {{kClick, ClickList::Box(1)}}, {0, 1, 0}, {1}, 0, 0},
        {"a plain check style only selects", 0, BS_CHECKBOX, {0, 0, 0}, {}, -1, {{kClick, ClickList::Box(2)}}, {0, 0, 0}, {2}, 0, 0},
        {"a double click on a box steps twice, unseen", 0, BS_AUTOCHECKBOX, {0, 0, 0}, {}, -1,
         {{kDoubleClick, ClickList::Box(1)}}, {0, 0, 0}, {1}, 2, 0},
        {"a double click on a three-state box", 0, BS_AUTO3STATE, {0, 0, 0}, {}, -1,
         {{kDoubleClick, ClickList::Box(1)}}, {0, 2, 0}, {1}, 2, 0},
        {"a double click on the text reaches the parent", 0, BS_AUTOCHECKBOX, {0, 1, 0}, {}, -1,
         {{kDoubleClick, ClickList::Text(1)}}, {0, 1, 0}, {1}, 0, 1},
        {"every selected entry takes the new check", LBS_EXTENDEDSEL, BS_AUTOCHECKBOX, {0, 1, 0}, {0, 2}, -1,
         {{kClick, ClickList::Box(2)}}, {1, 1, 1}, {0, 2}, 1, 0},
        {"... in a multiple-selection list too", LBS_MULTIPLESEL, BS_AUTOCHECKBOX, {1, 1, 0}, {0, 1}, -1,
         {{kClick, ClickList::Box(0)}}, {0, 0, 0}, {0, 1}, 1, 0},
        {"an unselected entry's box steps it alone and selects it", LBS_EXTENDEDSEL, BS_AUTOCHECKBOX, {0, 0, 0}, {0, 2},
         -1, {{kClick, ClickList::Box(1)}}, {0, 1, 0}, {1}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickList form(c.listStyle, c.checkStyle);
        ASSERT_TRUE(form.created);
        for (int i = 0; i < 3; ++i) form.list.SetCheck(i, c.checksBefore[static_cast<std::size_t>(i)]);
        for (int row : c.selectBefore) form.list.SetSel(row, TRUE);
        if (c.disabledRow >= 0) form.list.Enable(c.disabledRow, FALSE);
        for (const Step& step : c.steps) {
            if (step.action == kClick) WindowDriver::ClickPoint(form.list.GetSafeHwnd(), step.at);
            else WindowDriver::DoubleClickPoint(form.list.GetSafeHwnd(), step.at);
        }
        EXPECT_EQ(c.wantChecks, form.Checks());
        EXPECT_EQ(c.wantSelected, form.Selected());
        EXPECT_EQ(c.wantCheckChanges, form.dialog.checkChanges);
        EXPECT_EQ(c.wantDoubleClicks, form.dialog.doubleClicks);
        EXPECT_EQ(form.list.GetSafeHwnd(), ::GetFocus());
        EXPECT_FALSE(form.list.IsCheckClick());
    }
}

}  // namespace checklisttest
