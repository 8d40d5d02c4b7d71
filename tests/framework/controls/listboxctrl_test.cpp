// The list box control: its item operations (data kept, the prefix search ignoring case, the
// owns-records flag gone with the last item), the horizontal extent fitted to the widest entry
// (tab expansion for entries with a tab, room for the check box of a check list, the selected
// entry scrolled to the top, the width-out form changing nothing), and its messages (the
// copy of the selection, the enabled-message question, the prompt while it has the focus).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "framework/controls/checklistboxctrl.h"
#include "framework/controls/listboxctrl.h"
#include "framework/core/ovapp.h"
#include "framework/core/records.h"
#include "process/globalmem.h"
#include "support/text.h"
#include "support/window_driver.h"
#include "win/clipboard.h"

namespace listboxctrltest {

using orvtest::Narrow;
using orvtest::WindowDriver;

constexpr int kPlainId = 1251;
constexpr int kCheckId = 1252;

class ListBoxCtrlTest : public testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"ListBoxCtrlTest");
        orv::afx::DialogTemplate form;
        form.id = 1;
        form.caption = L"Lists";
        form.style = WS_POPUP | WS_CAPTION;
        form.controls.push_back({L"ListBox", kPlainId, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY, 0});
        form.controls.push_back({L"ListBox", kCheckId, L"",
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
                                 0});
        ASSERT_TRUE(m_dialog.CreateIndirect(form, nullptr));
        ASSERT_TRUE(m_list.SubclassControl(kPlainId, &m_dialog));
        ASSERT_TRUE(m_checks.SubclassControl(kCheckId, &m_dialog));
        m_list.MoveWindow(0, 0, 200, 80);  // five rows
        m_checks.MoveWindow(0, 100, 200, 80);
    }
    void TearDown() override {
        m_dialog.DestroyWindow();
        if (m_app) m_app->ExitInstance();
    }
    std::unique_ptr<COVApp> m_app;
    CDialog m_dialog;
    CListBoxCtrl m_list;
    CCheckListBoxCtrl m_checks;
};

TEST_F(ListBoxCtrlTest, ItemsKeepTheirDataAndFindTheFirstPrefixIgnoringCase) {
    EXPECT_EQ(0, m_list.AddItem(L"Berlin", 11));
    EXPECT_EQ(1, m_list.AddItem(L"Bern", 12));
    EXPECT_EQ(0, m_list.InsertItem(0, L"Amsterdam", 10));
    EXPECT_EQ(-1, m_list.InsertItem(9, L"nowhere", 1));
    CStringArray columns;
    columns.Add(L"Paris");
    columns.Add(L"FR");
    EXPECT_EQ(3, m_list.AddItemColumns(columns, 13));  // joined with a tab
    CString text;
    DWORD_PTR data = 0;
    ASSERT_TRUE(m_list.GetItem(3, text, &data));
    EXPECT_EQ("Paris\tFR", Narrow(text));
    EXPECT_EQ(13u, data);
    EXPECT_FALSE(m_list.GetItem(4, text, &data));
    EXPECT_FALSE(m_list.GetItemText(-1, text));

    struct Case {
        const wchar_t* text;
        int found;
    } cases[] = {{L"ber", 1}, {L"BERN", 2}, {L"am", 0}, {L"erl", -1}, {L"paris\tfr", 3}, {L"Rome", -1}, {nullptr, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.found, m_list.FindItemText(c.text)) << (c.text ? Narrow(c.text) : "null");
    EXPECT_EQ(2, m_list.SelectItemText(L"bern"));
    EXPECT_EQ(2, m_list.GetCurSel());
    EXPECT_EQ(-1, m_list.SelectItemText(L"Rome"));
    EXPECT_EQ(2, m_list.GetCurSel());  // a failed search keeps the selection
    EXPECT_TRUE(m_list.InitStorage(100, 30));
}

TEST_F(ListBoxCtrlTest, DeletingTheLastItemEndsTheOwnershipOfRecords) {
    for (const wchar_t* name : {L"a", L"b"}) {
        auto* record = new CMapWordToString;
        record->SetAt(1, name);
        ASSERT_GE(m_list.AddRecordItem(name, record), 0);
    }
    EXPECT_TRUE(m_list.GetOwnsRecords());
    EXPECT_EQ(1, m_list.DeleteItem(0));
    EXPECT_TRUE(m_list.GetOwnsRecords());
    EXPECT_EQ(0, m_list.DeleteItem(0));
    EXPECT_FALSE(m_list.GetOwnsRecords());
    EXPECT_EQ(0, m_list.AddItem(L"plain", 77));  // a plain data word is never freed
    EXPECT_EQ(nullptr, m_list.GetItemRecord(0));
    EXPECT_EQ(LB_ERR, m_list.DeleteItem(3));
}

// Every character is 6 pixels wide; a tab jumps to the next multiple of 48.
TEST_F(ListBoxCtrlTest, TheExtentFitsTheWidestEntryAndTheSelectionGoesToTheTop) {
    struct Case {
        const char* name;
        std::vector<const wchar_t*> texts;
        bool checkList;
        int select;
        int wantExtent;
        int wantTop;
    } cases[] = {
        {"plain texts", {L"abc", L"abcdef", L"a"}, false, -1, 6 * 6 + 2, 0},
        {"a tab expands", {L"abcdefg", L"ab\tc"}, false, 1, 48 + 6 + 2, 1},
        {"a tab past the first stop", {L"abcdefghij\tk", L"x"}, false, 0, 96 + 6 + 2, 0},
        {"empty list", {}, false, -1, 2, 0},
        {"check list", {L"abc", L"abcdef", L"a", L"b", L"c", L"d", L"e"}, true, 5, 6 * 6 + 14, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CListBox& box = c.checkList ? static_cast<CListBox&>(m_checks) : static_cast<CListBox&>(m_list);
        CCollectionCtrl& items = c.checkList ? static_cast<CCollectionCtrl&>(m_checks) : m_list;
        items.ResetContent();
        for (const wchar_t* text : c.texts) ASSERT_GE(items.AddItem(text, 0), 0);
        items.SetCurSel(c.select);
        box.SetHorizontalExtent(999);
        int width = 0;
        ASSERT_TRUE(AdjustListBoxExtent(&box, &width));
        EXPECT_EQ(c.wantExtent - (c.checkList ? 12 : 0), width);  // the width-out form: widest + 2
        EXPECT_EQ(999, box.GetHorizontalExtent());                 // ... and nothing changed
        EXPECT_EQ(0, box.GetTopIndex());
        ASSERT_TRUE(items.AdjustWidth());
        EXPECT_EQ(c.wantExtent, box.GetHorizontalExtent());
        EXPECT_EQ(c.wantTop, box.GetTopIndex());
    }
    EXPECT_FALSE(AdjustListBoxExtent(nullptr));
    CListBoxCtrl unattached;
    EXPECT_FALSE(AdjustListBoxExtent(&unattached));
}

CString ClipboardText() {
    CString text;
    if (!::OpenClipboard(nullptr)) return text;
    if (HGLOBAL memory = ::GetClipboardData(CF_UNICODETEXT)) {
        if (auto* chars = static_cast<const wchar_t*>(::GlobalLock(memory))) text = chars;
        ::GlobalUnlock(memory);
    }
    ::CloseClipboard();
    return text;
}

TEST_F(ListBoxCtrlTest, CopyAndTheEnabledQuestionFollowTheSelection) {
    for (const wchar_t* text : {L"red", L"green", L"blue"}) m_list.AddItem(text, 0);
    const UINT ask = CCollectionCtrl::IsMsgEnabledMessage();
    HWND list = m_list.GetSafeHwnd();
    EXPECT_EQ(0, ::SendMessageW(list, ask, WM_COPY, 0));
    ASSERT_TRUE(WindowDriver::Pick(list, L"green"));  // a person's click
    EXPECT_EQ(1, m_list.GetCurSel());
    EXPECT_EQ(1, ::SendMessageW(list, ask, WM_COPY, 0));
    EXPECT_EQ(0, ::SendMessageW(list, ask, WM_CUT, 0));
    ::SendMessageW(list, WM_COPY, 0, 0);
    EXPECT_EQ("green", Narrow(ClipboardText()));
}

}  // namespace listboxctrltest
