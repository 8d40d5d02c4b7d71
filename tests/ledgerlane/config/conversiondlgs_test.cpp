// The folder link page's small windows, driven as a person would: the conversion dialogs that
// need no grid (what they open with, what OK stores in the column link, Cancel leaving it as
// it was), the script sample and the floating database values window.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../app_fixture.h"
#include "base/textconv.h"
#include "ui/msgbox.h"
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

namespace {

// The grid of a dialog, as the dialog's code holds it.
CDBEditGrid* DialogGrid(HWND dialog, int id) {
    return dynamic_cast<CDBEditGrid*>(CWnd::FromHandlePermanent(WindowDriver::Find(dialog, id)));
}

// A cell edited as a person does: the cell entered, its text replaced, the next cell entered.
void TypeIntoCell(CDBEditGrid& grid, int row, int column, const wchar_t* text) {
    grid.SetCurrentCell(row, column);
    CWnd* editor = grid.GetCellEditor();
    ASSERT_NE(nullptr, editor);
    editor->SendMessage(EM_SETSEL, 0, -1);
    editor->SendMessage(WM_CLEAR, 0, 0);
    WindowDriver::Type(text, editor->GetSafeHwnd());
    grid.SetCurrentCell(row == 0 ? 1 : 0, column);
}

TEST_F(ConversionDialogsTest, DateFormatIsCheckedShownAsExampleAndStoredWithItsMarker) {
    struct Case {
        const char* name;
        int kind;
        int sqlType;
        const wchar_t* stored;
        const wchar_t* typed;  // null: the format is left as shown
        bool pasted;           // the format given at once, not typed key by key
        bool clickUtc;
        const wchar_t* format;  // the format shown before OK
        bool invalidShown;      // "Invalid format!" in the result before OK
        const wchar_t* after;
    } const cases[] = {
        {"date on a text column", 4, 12, L"", L"%d-%B-%Y", false, false, L"%d-%B-%Y", false, L"%d-%B-%Y"},
        {"date and time, time lost", 6, 12, L"", L"%d-%B-%Y", false, true, L"%d-%B-%Y", false, L"%d-%B-%Y[UTC_DB_VALUES]"},
        {"text around %TIME", 6, 4, L"", L"x%TIMEy", false, false, L"%TIME", false, L"%TIME"},
        {"%TIME_TO_LOCAL clears UTC", 6, 4, L"[UTC_DB_VALUES]", L"%TIME_TO_LOCAL", true, false, L"%TIME_TO_LOCAL", false,
         L"%TIME_TO_LOCAL"},
        {"cleared format", 4, 12, L"%d.%m.%Y", L"", false, false, L"", true, L""},
        {"date column: the UTC box only", 3, 93, L"%Y", nullptr, false, true, L"", false, L"[UTC_DB_VALUES]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDBFieldLink column;
        column.m_sqlType = c.sqlType;
        column.m_size = 20;
        column.SetConversion(c.stored);
        std::wstring format, result, test;
        bool editEnabled = true;
        WindowDriver::ModalAnswer answer([&](HWND dialog) {
            orvtest::ExpectTidyDialogLayout(dialog, nullptr);
            HWND edit = WindowDriver::Find(dialog, CDBConvDateDialog::IDC_FORMAT);
            editEnabled = ::IsWindowEnabled(edit) != FALSE;
            if (c.pasted) {
                ::SetWindowTextW(edit, c.typed);
            } else if (c.typed) {
                ::SendMessageW(edit, EM_SETSEL, 0, -1);
                ::SendMessageW(edit, WM_CLEAR, 0, 0);
                WindowDriver::Type(c.typed, edit);
            }
            if (c.clickUtc) WindowDriver::Click(WindowDriver::Find(dialog, CDBConvDateDialog::IDC_UTC));
            format = ItemText(dialog, CDBConvDateDialog::IDC_FORMAT);
            result = ItemText(dialog, CDBConvDateDialog::IDC_RESULT);
            test = ItemText(dialog, CDBConvDateDialog::IDC_TEST);
            WindowDriver::Click(WindowDriver::Find(dialog, IDOK));
        });
        EXPECT_TRUE(EditDateConversion(&column, c.kind, &m_main));
        EXPECT_EQ(c.format, format);
        EXPECT_EQ(c.invalidShown, result == L"Invalid format!") << orv::WideToUtf8(result);
        EXPECT_FALSE(test.empty());
        EXPECT_EQ(c.sqlType != 93, editEnabled);
        EXPECT_EQ(CString(c.after), column.GetConversion(TRUE));
    }
}

TEST_F(ConversionDialogsTest, DateFormatThatDoesNotReadBackKeepsTheDialogOpen) {
    CDBFieldLink column;
    column.m_sqlType = 12;
    column.m_size = 20;
    column.SetConversion(L"%Y-%m-%d");
    int boxes = 0;
    std::wstring built;
    WindowDriver::ModalAnswer answer([&](HWND dialog) {
        // A code row double-clicked: its code goes to the end of the format.
        CDBEditGrid* codes = DialogGrid(dialog, CDBConvDateDialog::IDC_CODES);
        ASSERT_NE(nullptr, codes);
        ASSERT_EQ(13, codes->GetCount());
        codes->SetCurSel(10);  // "%Y"
        RECT cell{};
        codes->GetCellRect(10, 0, cell);
        WindowDriver::DoubleClickPoint(codes->GetSafeHwnd(), {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
        built = ItemText(dialog, CDBConvDateDialog::IDC_FORMAT);
        HWND edit = WindowDriver::Find(dialog, CDBConvDateDialog::IDC_FORMAT);
        ::SetWindowTextW(edit, L"%d");  // the day alone does not give the date back
        WindowDriver::Click(WindowDriver::Find(dialog, IDOK));
        boxes = static_cast<int>(orv::MessageBoxSink::ShownCount());
        EXPECT_TRUE(::IsWindow(dialog));
        WindowDriver::Click(WindowDriver::Find(dialog, IDCANCEL));
    });
    EXPECT_FALSE(EditDateConversion(&column, 4, &m_main));
    EXPECT_EQ(L"%Y-%m-%d%Y", built);
    ASSERT_EQ(1, boxes);
    EXPECT_EQ(L"The date format can not be converted from string to date.", orv::MessageBoxSink::Shown()[0].text);
    EXPECT_EQ(CString(L"%Y-%m-%d"), column.GetConversion(TRUE));
}

TEST_F(ConversionDialogsTest, ValueListMapsEachOutlookValueByPositionAndRefusesWhatWouldShift) {
    const wchar_t* importance = L"ImportanceLow\t0\tImportanceNormal\t1\tImportanceHigh\t2";
    struct Case {
        const char* name;
        const wchar_t* valueList;
        const wchar_t* stored;
        std::vector<std::pair<int, const wchar_t*>> typed;  // row, DB value
        bool clearAll;
        std::vector<std::wstring> shownDbValues;
        const wchar_t* refusal;  // the message of the first OK, then Cancel; null: OK stores
        const wchar_t* after;
    } const cases[] = {
        {"a value changed", importance, L"L,N,H", {{1, L"M"}}, false, {L"L", L"N", L"H"}, nullptr, L"L,M,H"},
        {"fewer values than pairs", importance, L"L", {{1, L"N"}, {2, L"H"}}, false, {L"L", L"", L""}, nullptr,
         L"L,N,H"},
        {"more values than pairs", L"No\t0\tYes\t1", L"a,b,c", {}, false, {L"a", L"b"}, nullptr, L"a,b"},
        {"a gap after a value", importance, L"", {{0, L"L"}}, false, {L"", L"", L""},
         L"One or more fields have no values assigned! ", L""},
        {"a gap before a value", importance, L"", {{2, L"H"}}, false, {L"", L"", L""},
         L"One or more fields have no values assigned! ", L""},
        {"a comma in a value", importance, L"L,N,H", {{0, L"L,l"}}, false, {L"L", L"N", L"H"},
         L"A database value cannot hold a comma (,).", L"L,N,H"},
        {"too long for the column", importance, L"", {{0, L"Low"}, {1, L"Normal"}, {2, L"High"}}, false,
         {L"", L"", L""}, L"The size of the value is larger than the size in the database.", L""},
        {"clear all", importance, L"L,N,H", {}, true, {L"L", L"N", L"H"}, nullptr, L""},
        {"an odd value list", L"Low\t0\tNormal", L"L,N", {}, false, {}, nullptr, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        CDBFieldLink column;
        column.m_sqlType = 12;
        column.m_size = 5;
        column.SetConversion(c.stored);
        COutlookFieldLink field;
        field.m_typeCode = 2;
        field.m_valueList = c.valueList;
        CStringArray samples;
        samples.Add(L"L");
        samples.Add(L"H");
        std::vector<std::wstring> shown, sampleRows;
        std::wstring refusal;
        WindowDriver::ModalAnswer answer([&](HWND dialog) {
            orvtest::ExpectTidyDialogLayout(dialog, nullptr);
            CDBEditGrid* grid = DialogGrid(dialog, CDBConvLongDialog::IDC_VALUES);
            ASSERT_NE(nullptr, grid);
            for (int row = 0; row < grid->GetCount(); ++row) {
                CString cell;
                grid->GetCellText(row, 2, cell);
                shown.emplace_back(cell.GetString());
            }
            CGridBox* list = dynamic_cast<CGridBox*>(
                CWnd::FromHandlePermanent(WindowDriver::Find(dialog, CDBConvLongDialog::IDC_DB_VALUES)));
            for (int row = 0; list && row < list->GetCount(); ++row) {
                CString cell;
                list->GetCellText(row, 0, cell);
                sampleRows.emplace_back(cell.GetString());
            }
            for (const auto& [row, text] : c.typed) TypeIntoCell(*grid, row, 2, text);
            if (c.clearAll) WindowDriver::Click(WindowDriver::Find(dialog, CDBConvLongDialog::IDC_CLEAR));
            WindowDriver::Click(WindowDriver::Find(dialog, IDOK));
            if (orv::MessageBoxSink::ShownCount() > 0) {  // refused: the dialog stays open
                refusal = orv::MessageBoxSink::Shown()[0].text;
                HWND cancel = WindowDriver::Find(dialog, IDCANCEL);
                WindowDriver::Click(cancel);
            }
        });
        EXPECT_EQ(c.refusal == nullptr, EditValueList(&column, &field, FALSE, samples, &m_main) != FALSE);
        EXPECT_EQ(c.shownDbValues, shown);
        EXPECT_EQ(c.refusal ? std::wstring(c.refusal) : std::wstring(), refusal);
        EXPECT_EQ(CString(c.after), column.GetConversion(TRUE));
        const std::vector<std::wstring> samplesShown =
            c.shownDbValues.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{L"L", L"H"};
        EXPECT_EQ(samplesShown, sampleRows);
    }
}

}  // namespace
