// The folder link page's small windows, driven as a person would: the conversion dialogs that
// need no grid (what they open with, what OK stores in the column link, Cancel leaving it as
// it was), the script sample and the floating database values window.
#include <gtest/gtest.h>

#include <string>

#include "../app_fixture.h"
#include "framework/outlook/dbfieldlink.h"
#include "framework/outlook/olfieldlink.h"
#include "framework/data/dbconnection.h"
#include "ledgerlane/config/conversiondlgs.h"
#include "ledgerlane/config/sampledatadlg.h"
#include "ledgerlane/config/tablescript.h"
#include "support/dialog_layout_check.h"
#include "support/scoped_home.h"
#include "support/window_driver.h"

namespace {

using orvtest::WindowDriver;

class ConversionDialogsTest : public orvtest::LedgerlaneAppTest {
protected:
    static std::wstring ItemText(HWND dialog, int id) {
        wchar_t text[256] = {};
        ::GetDlgItemTextW(dialog, id, text, 256);
        return text;
    }
    orvtest::ScopedHome m_home{"convdlgs"};
};

TEST_F(ConversionDialogsTest, ArraySeparatorOpensWithTheTextAndStoresItUnchanged) {
    struct Case {
        const wchar_t* stored;
        const wchar_t* typed;  // null: the text is left as shown
        int button;
        const wchar_t* shown;
        const wchar_t* after;
        BOOL result;
    } const cases[] = {
        {L"; ", L" | ", IDOK, L"; ", L" | ", TRUE},
        {L"; [UTC_DB_VALUES]", nullptr, IDOK, L"; ", L"; ", TRUE},  // the marker is neither shown nor kept
        {L";", L"", IDOK, L";", L"", TRUE},  // empty: the default ","
        {L";", L"#", IDCANCEL, L";", L";", FALSE},
    };
    for (const Case& c : cases) {
        CDBFieldLink column;
        column.SetConversion(c.stored);
        std::wstring shown, caption;
        WindowDriver::ModalAnswer answer([&](HWND dialog) {
            wchar_t title[128] = {};
            ::GetWindowTextW(dialog, title, 128);
            caption = title;
            shown = ItemText(dialog, CDBArraySepDialog::IDC_SEPARATOR);
            orvtest::ExpectTidyDialogLayout(dialog, nullptr);
            if (c.typed) ::SetDlgItemTextW(dialog, CDBArraySepDialog::IDC_SEPARATOR, c.typed);
            WindowDriver::Click(WindowDriver::Find(dialog, c.button));
        });
        EXPECT_EQ(c.result, EditArraySeparator(&column, &m_main)) << c.stored;
        EXPECT_EQ(L"Set array separator", caption);
        EXPECT_EQ(c.shown, shown) << c.stored;
        EXPECT_EQ(CString(c.after), column.GetConversion(TRUE)) << c.stored;
    }
    EXPECT_FALSE(EditArraySeparator(nullptr, &m_main));
}

TEST_F(ConversionDialogsTest, SmtpBoxMirrorsTheConversionAndStoresSmtpOrNothing) {
    struct Case {
        const wchar_t* stored;
        bool click;  // the box is clicked once
        int button;
        bool shownChecked;
        const wchar_t* after;
    } const cases[] = {
        {L"SMTP", false, IDOK, true, L"SMTP"},
        {L"SMTP", true, IDOK, true, L""},
        {L"", true, IDOK, false, L"SMTP"},
        {L"smtp", false, IDOK, false, L""},
        {L"SMTP", true, IDCANCEL, true, L"SMTP"},
    };
    for (const Case& c : cases) {
        CDBFieldLink column;
        column.SetConversion(c.stored);
        bool checked = false;
        WindowDriver::ModalAnswer answer([&](HWND dialog) {
            checked = ::IsDlgButtonChecked(dialog, CDlgSmtpConvert::IDC_CONVERT) == BST_CHECKED;
            orvtest::ExpectTidyDialogLayout(dialog, nullptr);
            if (c.click) WindowDriver::Click(WindowDriver::Find(dialog, CDlgSmtpConvert::IDC_CONVERT));
            WindowDriver::Click(WindowDriver::Find(dialog, c.button));
        });
        EXPECT_EQ(c.button == IDOK ? TRUE : FALSE, EditSmtpConversion(&column, &m_main)) << c.stored;
        EXPECT_EQ(c.shownChecked, checked) << c.stored;
        EXPECT_EQ(CString(c.after), column.GetConversion(TRUE)) << c.stored;
    }
}

TEST_F(ConversionDialogsTest, ScriptSampleShowsTheScriptToCopy) {
    COutlookFieldLinkArray fields;
    fields.SetLink(L"Full Name", L"3", L"");
    fields.SetLink(L"Importance", L"2", L"");
    std::wstring shown, caption;
    bool readOnly = false;
    WindowDriver::ModalAnswer answer([&](HWND dialog) {
        wchar_t title[128] = {};
        ::GetWindowTextW(dialog, title, 128);
        caption = title;
        HWND edit = WindowDriver::Find(dialog, CSampleTextDialog::IDC_TEXT);
        wchar_t text[512] = {};
        ::GetWindowTextW(edit, text, 512);
        shown = text;
        readOnly = (::GetWindowLongW(edit, GWL_STYLE) & ES_READONLY) != 0;
        orvtest::ExpectTidyDialogLayout(dialog, nullptr);
        WindowDriver::Click(WindowDriver::Find(dialog, IDCANCEL));
    });
    ShowCreateTableScript(L"\\Personal Folders\\Contacts", fields, L"\"", &m_main);
    EXPECT_EQ(L"Script sample", caption);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(L"CREATE TABLE \"\\Personal Folders\\Contacts\"(\r\n\"ov_FullName\" varchar(256)  NULL,\r\n"
              L"\"ov_Importance\" int  NULL\r\n)",
              shown);
}

}  // namespace

namespace {

TEST_F(ConversionDialogsTest, ValuesWindowShowsAColumnAndTellsItsOwnerWhenClosed) {
    CSampleDataDlg window;
    ASSERT_TRUE(window.CreateFor(&m_main));
    EXPECT_FALSE(window.IsWindowVisible());
    EXPECT_EQ(CString(L"Database data"), window.GetTitle());
    CRowsArray rows;
    for (const wchar_t* value : {L"Navy", L"", L"Army"}) {
        CColumnValues row;
        if (*value) row.Add(value);
        rows.Add(row);
    }
    window.ShowValues(L"Dept", rows);
    CString caption;
    window.GetWindowText(caption);
    EXPECT_EQ(CString(L"Database data:Dept"), caption);
    ASSERT_EQ(3, window.Values().GetCount());
    CString cell;
    window.Values().GetCellText(2, 0, cell);
    EXPECT_EQ(CString(L"Army"), cell);
    window.Values().GetCellText(1, 0, cell);
    EXPECT_TRUE(cell.IsEmpty());
    CStringArray titles;
    ASSERT_TRUE(window.Values().GetColumnNames(titles));
    EXPECT_EQ(CString(L"Database values (max. 25)"), titles[0]);

    window.ClearValues();
    window.GetWindowText(caption);
    EXPECT_EQ(CString(L"Database data"), caption);
    EXPECT_EQ(0, window.Values().GetCount());

    // Closed by the user: hidden, and the page hears of it.
    window.ShowWindow(SW_SHOW);
    window.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(window.IsWindowVisible());
    MSG msg;
    ASSERT_TRUE(::PeekMessageW(&msg, m_main.GetSafeHwnd(), CSampleDataDlg::kValuesWindowMessage,
                               CSampleDataDlg::kValuesWindowMessage, PM_REMOVE));
    EXPECT_EQ(0u, msg.wParam);
    window.DestroyWindow();
}

}  // namespace
