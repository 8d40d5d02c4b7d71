// The folder link page driven as a person would, on every driver: the data source typed, the
// login given, Connect, the table picked, Outlook fields mapped to columns in the grid (a
// column offered to one row only), Apply; then the link's section holds the page's values in
// their order and the item module got the field definition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "afx/propsheet.h"
#include "base/textconv.h"
#include "com/comruntime.h"
#include "com/comtoolkit.h"
#include "crypto/velmcrypto.h"
#include "framework/core/foldersection.h"
#include "framework/core/linkkeycopy.h"
#include "framework/core/utilities.h"
#include "ledgerlane/config/dblinkdialog.h"
#include "ledgerlane/config/filterdlgs.h"
#include "ledgerlane/config/linkmapping.h"
#include "ledgerlane/config/sampledatadlg.h"
#include "ledgerlane/config/unicodesyntaxdlg.h"
#include "ledgerlane/ledgerlaneapp.h"
#include "registry/regdata.h"
#include "registry/winreg.h"
#include "support/db_backend_test.h"
#include "support/dialog_layout_check.h"
#include "support/recording_itemhold.h"
#include "support/scoped_home.h"
#include "support/window_driver.h"
#include "ui/msgbox.h"
#include "ui/pickers.h"

namespace {

using orvtest::WindowDriver;

constexpr wchar_t kPageLinkId[] = L"00CC42EE";

// The item module as the page sees it: the folder's Outlook fields (none mapped yet), the
// definition it is handed, and the link's key removed on request.
class PageItemhold : public orvtest::RecordingItemhold {
public:
    struct Script {
        CStringArray fieldsOut;
        CStringArray fieldsIn;
        CStringArray keysIn;
        CStringArray keysOut;
        std::vector<std::wstring> calls;
        bool failFields = false;  // SetOutlookFields writes its first field, then fails
    };
    static Script& Plan() {
        static Script script;
        return script;
    }
    static IItemhold* Make() {
        CComObject<PageItemhold>* object = nullptr;
        CComObject<PageItemhold>::CreateInstance(&object);
        object->AddRef();
        return object;
    }
    STDMETHOD(DeleteFolderLink)(BSTR* id) override {
        Plan().calls.push_back(L"DeleteFolderLink");
        ::RegDeleteTreeW(HKEY_CURRENT_USER, LinkKeyPath(*id));
        return S_OK;
    }
    STDMETHOD(SetOutlookFields)(BSTR* id, VARIANT* fields, BSTR*, BSTR*, VARIANT_BOOL) override {
        Plan().calls.push_back(L"SetOutlookFields");
        VariantToStringArray(fields, Plan().fieldsIn);
        const CString section = GetFolderSection(*id) + L"\\LinkedFields";
        const CStringArray& list = Plan().fieldsIn;
        for (INT_PTR i = 0; i + 7 <= list.GetSize(); i += 7) {
            AfxGetApp()->WriteProfileString(section, list[i], list[i + 1]);
            if (Plan().failFields)
                return orv::SetErrorText(E_FAIL, L"Itemhold.Itemhold", L"The registry refused the field.");
        }
        return S_OK;
    }
    STDMETHOD(SetPrimaryKeys)(BSTR*, VARIANT* keys) override {
        Plan().calls.push_back(L"SetPrimaryKeys");
        VariantToStringArray(keys, Plan().keysIn);
        return S_OK;
    }
    STDMETHOD(GetOutlookFields)(BSTR*, VARIANT* fields, BSTR*, BSTR*, VARIANT_BOOL* ansi, IDispatch*) override {
        Plan().calls.push_back(L"GetOutlookFields");
        StringArrayToVariant(Plan().fieldsOut, fields);
        *ansi = VARIANT_FALSE;
        return S_OK;
    }
    STDMETHOD(GetDefinitionPrimaryKeys)(BSTR*, VARIANT* keys, BSTR*, BSTR*) override {
        StringArrayToVariant(Plan().keysOut, keys);
        return S_OK;
    }
    STDMETHOD(IsReadOnlyField)(BSTR*, VARIANT_BOOL* readOnly) override {
        *readOnly = VARIANT_FALSE;
        return S_OK;
    }
};

class FolderLinkPageDb : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        orvtest::DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        orv::PickerSink::Reset();
        orv::PickerSink::SetEcho(false);
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_TRUE(SUCCEEDED(RegisterCryptoClass()));
        m_app = std::make_unique<CLedgerlaneApp>();
        ASSERT_TRUE(m_app->InitInstance());
        PageItemhold::Plan() = PageItemhold::Script();
        CDBLinkDialog::ItemholdFactory() = [] { return PageItemhold::Make(); };
    }
    void TearDown() override {
        CDBLinkDialog::ItemholdFactory() = nullptr;
        if (m_app) {
            m_app->ExitInstance();
            RevokeCryptoClass();
            CoUninitialize();
        }
        orv::MessageBoxSink::Reset();
        orvtest::DbBackendTest::TearDown();
    }
    // The Outlook fields of the folder: name and type code, with a value list.
    static void OfferFields(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> fields) {
        CStringArray& out = PageItemhold::Plan().fieldsOut;
        for (const auto& field : fields) {
            for (const wchar_t* part : {field.first, field.second, L"", L"", L"", L""}) out.Add(part);
            out.Add(L"");
        }
    }
    static std::vector<std::wstring> ValueNames() {
        std::vector<orv::RegValue> values;
        HKEY key = nullptr;
        std::vector<std::wstring> names;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, LinkKeyPath(kPageLinkId), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return names;
        orv::RegReadValues(key, values);
        ::RegCloseKey(key);
        for (const auto& value : values) names.push_back(value.name);
        return names;
    }
    static std::vector<std::wstring> Items(const CStringArray& array) {
        std::vector<std::wstring> items;
        for (INT_PTR i = 0; i < array.GetSize(); ++i) items.emplace_back(array[i].GetString());
        return items;
    }
    // The grid row of an Outlook field.
    static int RowOf(CDBLinkDialog& page, const wchar_t* field) {
        for (int row = 0; row < page.Grid().GetCount(); ++row) {
            CString cell;
            page.Grid().GetCellText(row, kCellField, cell);
            if (cell == field) return row;
        }
        return -1;
    }
    // The choices the DB Field cell of a row offers, as its editor lists them.
    static std::vector<std::wstring> OfferedColumns(CDBLinkDialog& page, int row) {
        page.Grid().SetCurSel(row);
        WindowDriver::Pump();
        page.Grid().SetCurrentCell(row, kCellColumn);
        std::vector<std::wstring> offered;
        CWnd* editor = page.Grid().GetCellEditor();
        if (!editor) return offered;
        const int count = static_cast<int>(editor->SendMessage(CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t text[128] = {};
            editor->SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            offered.emplace_back(text);
        }
        return offered;
    }
    // Links a row to a column as a person does: the row chosen, its DB Field cell's list
    // opened and the column picked, then the next row chosen.
    static void MapRow(CDBLinkDialog& page, const wchar_t* field, const wchar_t* column) {
        const int row = RowOf(page, field);
        ASSERT_GE(row, 0) << field;
        page.Grid().SetCurSel(row);
        WindowDriver::Pump();
        page.Grid().SetCurrentCell(row, kCellColumn);
        CWnd* editor = page.Grid().GetCellEditor();
        ASSERT_NE(nullptr, editor) << field;
        ASSERT_TRUE(WindowDriver::Pick(editor->GetSafeHwnd(), column)) << column;
        page.Grid().SetCurrentCell(row, kCellField);  // leaving the cell stores its value
        WindowDriver::Pump();
    }
    // The data source typed, the login given, Connect clicked and the table picked.
    void ConnectAndPick(CDBLinkDialog& page, const CString& table) {
        HWND hPage = page.GetSafeHwnd();
        ::SetDlgItemTextW(hPage, CDBLinkDialog::IDC_DATA_SOURCE, Dsn());
        WindowDriver::Type(User().GetString(), WindowDriver::Find(hPage, CDBLinkDialog::IDC_LOGIN));
        WindowDriver::Type(Password().GetString(), WindowDriver::Find(hPage, CDBLinkDialog::IDC_PASSWORD));
        WindowDriver::Click(WindowDriver::Find(hPage, CDBLinkDialog::IDC_CONNECT));
        ASSERT_TRUE(WindowDriver::Pick(WindowDriver::Find(hPage, CDBLinkDialog::IDC_TABLE), table.GetString()));
        WindowDriver::Pump();
    }
    // The name the data source lists the table by (PostgreSQL: with its schema).
    CString ListedTable() const {
        return backend() == orvtest::Backend::Pg ? W(db().name) + L".contacts" : CString(L"contacts");
    }
    std::unique_ptr<CLedgerlaneApp> m_app;
    orvtest::ScopedHome m_home{"linkpage"};
};

TEST_P(FolderLinkPageDb, ConnectPickMapAndApplyStoreTheLinkInItsOrder) {
    CODBCObject o;
    Connect(o);
    ASSERT_TRUE(o.ExecDirect(L"create table contacts (id int not null primary key, first_name varchar(40), "
                             L"last_name varchar(40), notes varchar(200))",
                             FALSE));
    ASSERT_TRUE(o.ExecDirect(L"create table accounts (id int not null primary key)", FALSE));
    OfferFields({{L"User1", L"3"}, {L"FirstName", L"3"}, {L"LastName", L"3"}, {L"Body", L"3"}});

    COutlookUserInfo user;
    CDBLinkDialog page(30, user);
    page.SetLinkFolder(kPageLinkId, L"STORE01", 10, nullptr, L"\\Personal Folders\\Contacts");
    CPropertySheet sheet(L"Assign table or view");
    sheet.AddPage(&page);
    std::vector<std::wstring> choicesOfSecondRow;
    WindowDriver::ModalAnswer answer([&](HWND) {
        HWND hPage = page.GetSafeHwnd();
        ASSERT_NE(nullptr, hPage);
        orvtest::ExpectTidyDialogLayout(hPage, nullptr);
        // Not connected: only the login part can be used.
        EXPECT_FALSE(::IsWindowEnabled(WindowDriver::Find(hPage, CDBLinkDialog::IDC_TABLE)));
        EXPECT_FALSE(::IsWindowEnabled(WindowDriver::Find(hPage, CDBLinkDialog::IDC_GRID)));
        ::SetDlgItemTextW(hPage, CDBLinkDialog::IDC_DATA_SOURCE, Dsn());
        WindowDriver::Type(User().GetString(), WindowDriver::Find(hPage, CDBLinkDialog::IDC_LOGIN));
        WindowDriver::Type(Password().GetString(), WindowDriver::Find(hPage, CDBLinkDialog::IDC_PASSWORD));
        WindowDriver::Click(WindowDriver::Find(hPage, CDBLinkDialog::IDC_CONNECT));
        ASSERT_TRUE(page.IsConnected());
        wchar_t caption[64] = {};
        ::GetDlgItemTextW(hPage, CDBLinkDialog::IDC_CONNECT, caption, 64);
        EXPECT_STREQ(L"&Disconnect", caption);
        EXPECT_FALSE(::IsWindowEnabled(WindowDriver::Find(hPage, CDBLinkDialog::IDC_DATA_SOURCE)));

        // The table: its first letters typed, then the entry picked.
        HWND tables = WindowDriver::Find(hPage, CDBLinkDialog::IDC_TABLE);
        ASSERT_TRUE(::IsWindowEnabled(tables));
        WindowDriver::Type(L"con", tables);
        WindowDriver::Pump();
        ASSERT_TRUE(WindowDriver::Pick(tables, ListedTable().GetString()));
        WindowDriver::Pump();
        ASSERT_EQ(ListedTable(), page.GetSelectedTable());
        EXPECT_EQ((std::vector<std::wstring>{L"", L"first_name", L"id", L"last_name", L"notes"}),
                  Items(page.ColumnChoices()));
        ASSERT_EQ(4, page.Grid().GetCount());

        MapRow(page, L"User1", L"id");
        MapRow(page, L"FirstName", L"first_name");
        MapRow(page, L"LastName", L"last_name");
        choicesOfSecondRow = OfferedColumns(page, RowOf(page, L"Body"));
        page.Grid().SetCurrentCell(RowOf(page, L"Body"), kCellField);
        CString cell;
        page.Grid().GetCellText(RowOf(page, L"FirstName"), kCellColumnType, cell);
        EXPECT_EQ(page.ColumnLinks().FindLink(L"first_name")->GetTypeName(), cell);

        orv::MessageBoxSink::ScriptAnswers({IDYES});  // the key linked to a visible field: stored anyway
        sheet.PressButton(PSBTN_APPLYNOW);
        WindowDriver::Pump();
        WindowDriver::Press(VK_ESCAPE);
    });
    sheet.DoModal();
    ASSERT_EQ(1u, orv::MessageBoxSink::ShownCount());  // the question of the key, nothing else

    // Each column is offered to one row only.
    EXPECT_EQ((std::vector<std::wstring>{L"", L"notes"}), choicesOfSecondRow);

    // The section: the page's values in their order, the password never in the clear.
    std::vector<std::wstring> expected = {L"Table",
                                          L"DataSource",
                                          L"Login",
                                          L"WhereFilter",
                                          L"UpdateIgnoreWhereFilter",
                                          L"DeleteIgnoreWhereFilter",
                                          L"FolderStorageID",
                                          L"FolderPath",
                                          L"FolderType",
                                          L"Options",
                                          L"ConflictResolution",
                                          L"SyncDirection",
                                          L"TaskName",
                                          L"MoveAfterSaveFolderId",
                                          L"MoveAfterSaveStoreId",
                                          L"MoveAfterSaveFolderPath",
                                          L"DeleteAfterSave",
                                          L"IgnorePrimaryKeyOnInsert",
                                          L"SubmitAfterInsert",
                                          L"SubmitAfterUpdate",
                                          L"Disabled"};
    if (!Password().IsEmpty()) expected.push_back(L"Password");
    for (const wchar_t* name :
         {L"InsertSQLCmd", L"UpdateSQLCmd", L"DeleteSQLCmd", L"UnicodePrefix", L"UnicodePostfix", L"StartSQLCmd",
          L"EndSQLCmd", L"EnableDBChangeDetection", L"DBDetectionSeconds", L"DBDetectionSQL", L"DBDetectionUpdateSQL",
          L"PrimKeyStoreType", L"PrimKeyFile", L"OutlookFilter", L"DisableTBARLoadAll", L"DisableTBARLoadItem",
          L"DisableTBARStoreAll", L"DisableTBARStoreItem"})
        expected.push_back(name);
    EXPECT_EQ(expected, ValueNames());
    const CString section = GetFolderSection(kPageLinkId);
    EXPECT_EQ(ListedTable(), m_app->GetProfileString(section, L"Table"));
    EXPECT_EQ(Dsn(), m_app->GetProfileString(section, L"DataSource"));
    EXPECT_EQ(User(), m_app->GetProfileString(section, L"Login"));
    EXPECT_EQ(CString(L"\\Personal Folders\\Contacts"), m_app->GetProfileString(section, L"FolderPath"));
    EXPECT_EQ(CString(L"STORE01"), m_app->GetProfileString(section, L"FolderStorageID"));
    EXPECT_EQ(10u, m_app->GetProfileInt(section, L"FolderType", 0));

    // The item module: the definition, every field with its column (or none), and the key.
    const auto& plan = PageItemhold::Plan();
    EXPECT_EQ((std::vector<std::wstring>{L"GetOutlookFields", L"DeleteFolderLink", L"SetOutlookFields",
                                         L"SetPrimaryKeys"}),
              plan.calls);
    ASSERT_EQ(28, plan.fieldsIn.GetSize());
    EXPECT_EQ(L"User1", std::wstring(plan.fieldsIn[0]));
    EXPECT_EQ(L"id", std::wstring(plan.fieldsIn[1]));
    EXPECT_EQ(L"1", std::wstring(plan.fieldsIn[5]));  // the key flag
    EXPECT_EQ(L"first_name", std::wstring(plan.fieldsIn[8]));
    EXPECT_EQ(L"last_name", std::wstring(plan.fieldsIn[15]));
    EXPECT_EQ(L"Body", std::wstring(plan.fieldsIn[21]));
    EXPECT_EQ(L"", std::wstring(plan.fieldsIn[22]));
    ASSERT_EQ(6, plan.keysIn.GetSize());
    EXPECT_EQ(L"id", std::wstring(plan.keysIn[0]));
    EXPECT_EQ(L"1", std::wstring(plan.keysIn[4]));
}

// The page's own sub-commands: the ODBC administrator that cannot start says why, the
// Unicode syntax edited and stored with the link, and the parameter lists of the SQL pages.
TEST_P(FolderLinkPageDb, SubCommandsEditWhatTheLinkStores) {
    CODBCObject o;
    Connect(o);
    ASSERT_TRUE(o.ExecDirect(L"create table contacts (id int not null primary key, last_name varchar(40), "
                             L"code varchar(10) not null, notes varchar(20))",
                             FALSE));
    OfferFields({{L"User1", L"3"}, {L"LastName", L"3"}});

    COutlookUserInfo user;
    CDBLinkDialog page(30, user);
    page.SetLinkFolder(kPageLinkId, L"STORE01", 10, nullptr, L"\\Personal Folders\\O'Neil's Contacts");
    CPropertySheet sheet(L"Assign table or view");
    sheet.AddPage(&page);
    std::wstring label, example;
    std::vector<std::wstring> allParameters, keyParameters;
    WindowDriver::ModalAnswer answer([&](HWND window) {
        wchar_t caption[64] = {};
        ::GetWindowTextW(window, caption, 64);
        if (std::wstring(caption).rfind(L"Filter rows", 0) == 0) {
            HWND filter = WindowDriver::Find(window, CDlgFilterRows::IDC_FILTER);
            WindowDriver::Click(filter);
            WindowDriver::Type(L"code = 'A'", filter);
            WindowDriver::Click(WindowDriver::Find(window, CDlgFilterRows::IDC_IGNORE_UPDATE));
            WindowDriver::Click(::GetDlgItem(window, IDOK));
            return;
        }
        if (std::wstring(caption) == L"Unicode syntax") {
            orvtest::ExpectTidyDialogLayout(window, nullptr);
            WindowDriver::Type(L"N", WindowDriver::Find(window, CUnicodeSyntaxDlg::IDC_PREFIX));
            wchar_t text[64] = {};
            ::GetDlgItemTextW(window, CUnicodeSyntaxDlg::IDC_EXAMPLE, text, 64);
            example = text;
            WindowDriver::Click(WindowDriver::Find(window, IDOK));
            return;
        }
        HWND hPage = page.GetSafeHwnd();
        ConnectAndPick(page, ListedTable());

        // No administrator program here: the reason is shown, nothing else changes.
        WindowDriver::Click(WindowDriver::Find(hPage, CDBLinkDialog::IDC_ODBC_ADMIN));
        ASSERT_EQ(1u, orv::MessageBoxSink::ShownCount());
        EXPECT_EQ(0u, orv::MessageBoxSink::Shown()[0].text.find(L"Can't start ODBC Admininstrator (odbcad32.exe). Error: "));

        HWND syntax = WindowDriver::Find(hPage, CDBLinkDialog::IDC_UNICODE_SYNTAX);
        EXPECT_TRUE(::IsWindowVisible(syntax));
        WindowDriver::Click(syntax);
        wchar_t text[64] = {};
        ::GetDlgItemTextW(hPage, CDBLinkDialog::IDC_UNICODE_LABEL, text, 64);
        label = text;

        // The row filter comes back from its dialog into what Apply stores.
        WindowDriver::Click(WindowDriver::Find(hPage, CDBLinkDialog::IDC_FILTER));
        MapRow(page, L"User1", L"id");
        MapRow(page, L"LastName", L"last_name");
        CStringArray list;
        page.GetParameterList(list, FALSE, TRUE);
        allParameters = Items(list);
        list.RemoveAll();
        page.GetParameterList(list, TRUE, FALSE);
        keyParameters = Items(list);

        orv::MessageBoxSink::ScriptAnswers({IDYES, IDYES});  // code unlinked; the key on a visible field
        sheet.PressButton(PSBTN_APPLYNOW);
        WindowDriver::Pump();
        WindowDriver::Press(VK_ESCAPE);
    });
    sheet.DoModal();
    EXPECT_EQ(L"N'Hello'", example);
    EXPECT_EQ(L"N'Hello'", label);
    const CString section = GetFolderSection(kPageLinkId);
    EXPECT_EQ(CString(L"N"), m_app->GetProfileString(section, L"UnicodePrefix"));
    EXPECT_EQ(CString(L"code = 'A'"), m_app->GetProfileString(section, L"WhereFilter"));
    EXPECT_EQ(1u, m_app->GetProfileInt(section, L"UpdateIgnoreWhereFilter", 0));
    EXPECT_EQ(0u, m_app->GetProfileInt(section, L"DeleteIgnoreWhereFilter", 1));
    EXPECT_EQ(CString(L""), m_app->GetProfileString(section, L"UnicodePostfix", L"absent"));

    // Key, mandatory and linked columns, then the placeholders; the keys alone.
    ASSERT_GE(allParameters.size(), 4u);
    EXPECT_EQ((std::vector<std::wstring>{L"'@id'", L"'@last_name'", L"'@code'"}),
              std::vector<std::wstring>(allParameters.begin(), allParameters.begin() + 3));
    EXPECT_NE(allParameters.end(),
              std::find(allParameters.begin(), allParameters.end(), L"'{OUTLOOK_FOLDER_NAME}'"));
    EXPECT_EQ((std::vector<std::wstring>{L"'@id'"}), keyParameters);
}

// Conversions set from the page: a value list offered the column's own values, a date format;
// both travel to the item module with the field definition.
TEST_P(FolderLinkPageDb, ConversionsSetFromThePageTravelWithTheDefinition) {
    CODBCObject o;
    Connect(o);
    ASSERT_TRUE(o.ExecDirect(L"create table tasks (id int not null primary key, prio varchar(5), due varchar(20))",
                             FALSE));
    for (const wchar_t* row : {L"(1, 'lo', '01.02.2024')", L"(2, 'hi', '03.04.2024')", L"(3, 'hi', NULL)"})
        ASSERT_TRUE(o.ExecDirect(CString(L"insert into tasks values ") + row, FALSE));
    auto& out = PageItemhold::Plan().fieldsOut;
    for (const wchar_t* part : {L"User1", L"3", L"", L"", L"", L"", L""}) out.Add(part);
    for (const wchar_t* part : {L"Importance", L"2", L"", L"", L"", L"", L"Low\t0\tNormal\t1\tHigh\t2"}) out.Add(part);
    for (const wchar_t* part : {L"DueDate", L"4", L"", L"", L"", L"", L""}) out.Add(part);

    COutlookUserInfo user;
    CDBLinkDialog page(30, user);
    page.SetLinkFolder(kPageLinkId, L"STORE01", 13, nullptr, L"\\Tasks");
    CPropertySheet sheet(L"Assign table or view");
    sheet.AddPage(&page);
    std::vector<std::wstring> samples;
    bool conversionEnabledUnmapped = true;
    WindowDriver::ModalAnswer answer([&](HWND window) {
        wchar_t caption[64] = {};
        ::GetWindowTextW(window, caption, 64);
        if (std::wstring(caption) == L"Database conversion") {
            if (HWND list = WindowDriver::Find(window, 218)) {  // the value list
                auto* values = dynamic_cast<CGridBox*>(CWnd::FromHandlePermanent(list));
                for (int row = 0; values && row < values->GetCount(); ++row) {
                    CString cell;
                    values->GetCellText(row, 0, cell);
                    samples.emplace_back(cell.GetString());
                }
                auto* grid = dynamic_cast<CDBEditGrid*>(CWnd::FromHandlePermanent(WindowDriver::Find(window, 208)));
                ASSERT_NE(nullptr, grid);
                for (int row = 0; row < 3; ++row) {
                    grid->SetCurrentCell(row, 2);
                    ASSERT_NE(nullptr, grid->GetCellEditor());
                    WindowDriver::Type(row == 0 ? L"lo" : row == 1 ? L"mid" : L"hi", grid->GetCellEditor()->GetSafeHwnd());
                }
                grid->SetCurrentCell(0, 0);
            } else {
                ::SetDlgItemTextW(window, 212, L"%d.%m.%Y");
            }
            const size_t before = orv::MessageBoxSink::ShownCount();
            WindowDriver::Click(WindowDriver::Find(window, IDOK));
            if (orv::MessageBoxSink::ShownCount() != before) {  // refused: say why, and leave
                ADD_FAILURE() << orv::WideToUtf8(orv::MessageBoxSink::Shown().back().text);
                WindowDriver::Click(WindowDriver::Find(window, IDCANCEL));
            }
            return;
        }
        [&] {
        HWND hPage = page.GetSafeHwnd();
        ::SetDlgItemTextW(hPage, CDBLinkDialog::IDC_DATA_SOURCE, Dsn());
        WindowDriver::Type(User().GetString(), WindowDriver::Find(hPage, CDBLinkDialog::IDC_LOGIN));
        WindowDriver::Type(Password().GetString(), WindowDriver::Find(hPage, CDBLinkDialog::IDC_PASSWORD));
        WindowDriver::Click(WindowDriver::Find(hPage, CDBLinkDialog::IDC_CONNECT));
        const CString table = backend() == orvtest::Backend::Pg ? W(db().name) + L".tasks" : CString(L"tasks");
        ASSERT_TRUE(WindowDriver::Pick(WindowDriver::Find(hPage, CDBLinkDialog::IDC_TABLE), table.GetString()));
        WindowDriver::Pump();
        MapRow(page, L"User1", L"id");
        page.Grid().SetCurSel(RowOf(page, L"Importance"));
        WindowDriver::Pump();
        conversionEnabledUnmapped = ::IsWindowEnabled(WindowDriver::Find(hPage, CDBLinkDialog::IDC_CONVERSION)) != FALSE;
        MapRow(page, L"Importance", L"prio");
        MapRow(page, L"DueDate", L"due");
        for (const wchar_t* field : {L"Importance", L"DueDate"}) {
            page.Grid().SetCurSel(RowOf(page, field));
            WindowDriver::Pump();
            HWND conversion = WindowDriver::Find(hPage, CDBLinkDialog::IDC_CONVERSION);
            EXPECT_TRUE(::IsWindowEnabled(conversion)) << orv::WideToUtf8(field);
            WindowDriver::Click(conversion);
        }
        orv::MessageBoxSink::ScriptAnswers({IDYES});
        sheet.PressButton(PSBTN_APPLYNOW);
        }();
        sheet.PressButton(PSBTN_CANCEL);  // the sheet closes whatever failed above
    });
    sheet.DoModal();
    EXPECT_FALSE(conversionEnabledUnmapped);
    samples.erase(std::remove(samples.begin(), samples.end(), L""), samples.end());  // NULL, where a driver gives it
    std::sort(samples.begin(), samples.end());
    EXPECT_EQ((std::vector<std::wstring>{L"hi", L"lo"}), samples);  // the column's distinct values
    const CStringArray& in = PageItemhold::Plan().fieldsIn;
    ASSERT_EQ(21, in.GetSize());
    EXPECT_EQ(L"Importance", std::wstring(in[7]));
    EXPECT_EQ(L"lo,mid,hi", std::wstring(in[13]));
    EXPECT_EQ(L"DueDate", std::wstring(in[14]));
    EXPECT_EQ(L"%d.%m.%Y", std::wstring(in[20]));
}

// A stored data source that the driver manager does not list is named and not connected; a
// wrong password is reported by the driver and leaves the page unconnected.
TEST_P(FolderLinkPageDb, MissingDataSourceAndWrongPasswordAreSaidAndConnectNothing) {
    COutlookUserInfo user;
    ASSERT_TRUE(m_app->WriteProfileString(GetFolderSection(kPageLinkId), L"DataSource", L"NoSuchSourceHere"));
    CDBLinkDialog page(30, user);
    page.SetLinkFolder(kPageLinkId, L"STORE01", 10, nullptr, L"\\Contacts");
    CPropertySheet sheet(L"Assign table or view");
    sheet.AddPage(&page);
    std::vector<std::wstring> boxes;
    BOOL connectedAtFirst = TRUE, connectedWithWrongPassword = TRUE;
    WindowDriver::ModalAnswer answer([&](HWND) {
        connectedAtFirst = page.IsConnected();
        for (const auto& box : orv::MessageBoxSink::Shown()) boxes.push_back(box.text);
        EXPECT_EQ(1u, boxes.size());
        if (backend() == orvtest::Backend::Sqlite) return WindowDriver::Press(VK_ESCAPE);  // no password there
        HWND hPage = page.GetSafeHwnd();
        ::SetDlgItemTextW(hPage, CDBLinkDialog::IDC_DATA_SOURCE, Dsn());
        WindowDriver::Type(User().GetString(), WindowDriver::Find(hPage, CDBLinkDialog::IDC_LOGIN));
        WindowDriver::Type(L"not-the-password", WindowDriver::Find(hPage, CDBLinkDialog::IDC_PASSWORD));
        WindowDriver::Click(WindowDriver::Find(hPage, CDBLinkDialog::IDC_CONNECT));
        connectedWithWrongPassword = page.IsConnected();
        EXPECT_TRUE(::IsWindowEnabled(WindowDriver::Find(hPage, CDBLinkDialog::IDC_PASSWORD)));
        WindowDriver::Press(VK_ESCAPE);
    });
    sheet.DoModal();
    EXPECT_FALSE(connectedAtFirst);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(L"Can't find ODBC datasource: NoSuchSourceHere", boxes[0]);
    if (backend() != orvtest::Backend::Sqlite) {
        EXPECT_FALSE(connectedWithWrongPassword);
        ASSERT_EQ(2u, orv::MessageBoxSink::ShownCount());  // the driver's refusal
        EXPECT_NE(std::wstring::npos, orv::MessageBoxSink::Shown()[1].text.find(L"Password:***"));
    }
    EXPECT_EQ(CString(L"NoSuchSourceHere"), m_app->GetProfileString(GetFolderSection(kPageLinkId), L"DataSource"));
}

// The link settings file: exported from the page and imported into it again, the mapping and
// the options coming back; a file that holds nothing usable changes nothing and says why.
TEST_P(FolderLinkPageDb, ExportedLinkFileImportsTheMappingBack) {
    CODBCObject o;
    Connect(o);
    ASSERT_TRUE(o.ExecDirect(L"create table contacts (id int not null primary key, last_name varchar(40))", FALSE));
    OfferFields({{L"User1", L"3"}, {L"LastName", L"3"}});
    const std::wstring file = (m_home.path() / "contacts-link.ini").wstring();
    const std::wstring junk = (m_home.path() / "junk.ini").wstring();
    {
        std::FILE* out = std::fopen((m_home.path() / "junk.ini").c_str(), "w");
        ASSERT_NE(nullptr, out);
        std::fputs("[Nothing]\nthis is not a link file\n", out);
        std::fclose(out);
    }
    COutlookUserInfo user;
    CDBLinkDialog page(30, user);
    page.SetLinkFolder(kPageLinkId, L"STORE01", 10, nullptr, L"\\Contacts");
    CPropertySheet sheet(L"Assign table or view");
    sheet.AddPage(&page);
    CString afterImport, afterJunk;
    std::vector<std::wstring> boxes;
    WindowDriver::ModalAnswer answer([&](HWND) {
        [&] {
            HWND hPage = page.GetSafeHwnd();
            ConnectAndPick(page, ListedTable());
            MapRow(page, L"User1", L"id");
            MapRow(page, L"LastName", L"last_name");
            page.Record().m_options = L"1,0,0";
            page.Record().m_conflictResolution = L"2";
            orv::PickerSink::ScriptAnswers({file});
            WindowDriver::Click(WindowDriver::Find(hPage, CDBLinkDialog::IDC_EXPORT));
            MapRow(page, L"LastName", L"");  // the mapping changed after the export
            page.Record().m_options = L"changed";
            orv::PickerSink::ScriptAnswers({file});
            WindowDriver::Click(WindowDriver::Find(hPage, CDBLinkDialog::IDC_IMPORT));
            page.Grid().GetCellText(RowOf(page, L"LastName"), kCellColumn, afterImport);
            orv::PickerSink::ScriptAnswers({junk});
            WindowDriver::Click(WindowDriver::Find(hPage, CDBLinkDialog::IDC_IMPORT));
            page.Grid().GetCellText(RowOf(page, L"LastName"), kCellColumn, afterJunk);
            for (const auto& box : orv::MessageBoxSink::Shown()) boxes.push_back(box.text);
        }();
        orv::MessageBoxSink::ScriptAnswers({IDYES});
        sheet.PressButton(PSBTN_CANCEL);
    });
    sheet.DoModal();
    EXPECT_EQ(CString(L"last_name"), afterImport);
    EXPECT_EQ(CString(L"last_name"), afterJunk);
    EXPECT_EQ(CString(L"1,0,0"), page.Record().m_options);
    EXPECT_EQ(CString(L"2"), page.Record().m_conflictResolution);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(0u, boxes[0].find(L"Import File Error Count:")) << orv::WideToUtf8(boxes[0]);
}

// The floating values window follows the selected row: the column's distinct values under
// its name, emptied for an unlinked row; closing it unchecks its box.
TEST_P(FolderLinkPageDb, ValuesWindowFollowsTheSelectedRow) {
    CODBCObject o;
    Connect(o);
    ASSERT_TRUE(o.ExecDirect(L"create table contacts (id int not null primary key, last_name varchar(40))", FALSE));
    for (int i = 0; i < 4; ++i) {
        CString sql;
        sql.Format(L"insert into contacts values (%d, '%s')", i, i % 2 ? L"Hopper" : L"Lovelace");
        ASSERT_TRUE(o.ExecDirect(sql, FALSE));
    }
    OfferFields({{L"User1", L"3"}, {L"LastName", L"3"}});
    COutlookUserInfo user;
    CDBLinkDialog page(30, user);
    page.SetLinkFolder(kPageLinkId, L"STORE01", 10, nullptr, L"\\Contacts");
    CPropertySheet sheet(L"Assign table or view");
    sheet.AddPage(&page);
    CString captionMapped, captionUnmapped;
    int rowsMapped = -1, rowsUnmapped = -1;
    BOOL boxAfterClose = TRUE;
    WindowDriver::ModalAnswer answer([&](HWND) {
        [&] {
            HWND hPage = page.GetSafeHwnd();
            ConnectAndPick(page, ListedTable());
            MapRow(page, L"LastName", L"last_name");
            WindowDriver::Click(WindowDriver::Find(hPage, CDBLinkDialog::IDC_SHOW_VALUES));
            CSampleDataDlg* window = page.GetValuesWindow();
            ASSERT_NE(nullptr, window);
            EXPECT_TRUE(window->IsWindowVisible());
            page.Grid().SetCurSel(RowOf(page, L"LastName"));
            WindowDriver::Pump();
            window->GetWindowText(captionMapped);
            rowsMapped = window->Values().GetCount();
            page.Grid().SetCurSel(RowOf(page, L"User1"));
            WindowDriver::Pump();
            window->GetWindowText(captionUnmapped);
            rowsUnmapped = window->Values().GetCount();
            window->SendMessage(WM_COMMAND, IDCANCEL, 0);  // its close box
            WindowDriver::Pump();
            boxAfterClose = ::IsDlgButtonChecked(hPage, CDBLinkDialog::IDC_SHOW_VALUES) == BST_CHECKED;
        }();
        orv::MessageBoxSink::ScriptAnswers({IDYES});
        sheet.PressButton(PSBTN_CANCEL);
    });
    sheet.DoModal();
    EXPECT_EQ(CString(L"Database data:last_name"), captionMapped);
    EXPECT_EQ(2, rowsMapped);
    EXPECT_EQ(CString(L"Database data"), captionUnmapped);
    EXPECT_EQ(0, rowsUnmapped);
    EXPECT_FALSE(boxAfterClose);
}

// Every value of the link's key and of its sub keys, with types and bytes, keyed by path.
using KeyDump = std::vector<std::tuple<std::wstring, std::wstring, DWORD, std::vector<BYTE>>>;
KeyDump DumpKey(const std::wstring& path) {
    KeyDump dump;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return dump;
    std::vector<orv::RegValue> values;
    orv::RegReadValues(key, values);
    for (auto& value : values) dump.emplace_back(path, value.name, value.type, value.data);
    std::vector<std::wstring> subKeys;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256] = {};
        DWORD length = 256;
        if (::RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        subKeys.emplace_back(name);
    }
    ::RegCloseKey(key);
    for (const auto& sub : subKeys)
        for (auto& entry : DumpKey(path + L"\\" + sub)) dump.push_back(std::move(entry));
    return dump;
}

// A stored link opened again: it connects and selects its table and mapping by itself; an
// Apply that fails or is declined leaves the stored link as it was, value for value.
TEST_P(FolderLinkPageDb, FailedOrDeclinedApplyLeavesTheStoredLinkWhole) {
    CODBCObject o;
    Connect(o);
    ASSERT_TRUE(o.ExecDirect(L"create table contacts (id int not null primary key, last_name varchar(40))", FALSE));
    COutlookUserInfo user;
    // The first link, stored by a person.
    OfferFields({{L"User1", L"3"}, {L"LastName", L"3"}});
    {
        CDBLinkDialog page(30, user);
        page.SetLinkFolder(kPageLinkId, L"STORE01", 10, nullptr, L"\\Contacts");
        CPropertySheet sheet(L"Assign table or view");
        sheet.AddPage(&page);
        WindowDriver::ModalAnswer answer([&](HWND) {
            ConnectAndPick(page, ListedTable());
            MapRow(page, L"User1", L"id");
            MapRow(page, L"LastName", L"last_name");
            orv::MessageBoxSink::ScriptAnswers({IDYES});
            sheet.PressButton(PSBTN_APPLYNOW);
            WindowDriver::Press(VK_ESCAPE);
        });
        sheet.DoModal();
    }
    const std::wstring keyPath = LinkKeyPath(kPageLinkId).GetString();
    const auto stored = DumpKey(keyPath);
    ASSERT_FALSE(stored.empty());
    ASSERT_EQ(CString(L"id"), m_app->GetProfileString(GetFolderSection(kPageLinkId) + L"\\LinkedFields", L"User1"));

    struct Case {
        const char* name;
        bool failFields;
        bool noFields;
        std::vector<int> answers;
        const wchar_t* message;  // the last box shown
    } const cases[] = {
        {"definition write fails", true, false, {IDYES}, L"The registry refused the field."},
        {"No to the key question", false, false, {IDNO}, nullptr},
        {"no Outlook field", false, true, {IDYES}, L"The folder link maps no Outlook field."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        auto& plan = PageItemhold::Plan();
        plan = PageItemhold::Script();
        plan.failFields = c.failFields;
        if (!c.noFields) {
            for (const wchar_t* part : {L"User1", L"3", L"id", L"4", L"10", L"", L""}) plan.fieldsOut.Add(part);
            for (const wchar_t* part : {L"LastName", L"3", L"last_name", L"12", L"40", L"", L""})
                plan.fieldsOut.Add(part);
        }
        for (const wchar_t* part : {L"id", L"4", L"10", L"", L"0", L"1"}) plan.keysOut.Add(part);
        CDBLinkDialog page(30, user);
        page.SetLinkFolder(kPageLinkId, L"STORE01", 10, nullptr, L"\\Contacts");
        CPropertySheet sheet(L"Assign table or view");
        sheet.AddPage(&page);
        BOOL connected = FALSE;
        CString table, linked;
        WindowDriver::ModalAnswer answer([&](HWND) {
            connected = page.IsConnected();
            table = page.GetSelectedTable();
            const int row = RowOf(page, L"LastName");
            if (row >= 0) page.Grid().GetCellText(row, kCellColumn, linked);
            page.Grid().SetItemText(0, kCellConversion, L"");  // a change: Apply becomes available
            page.SetModified(TRUE);
            for (int answer : c.answers) orv::MessageBoxSink::ScriptAnswers({answer});
            sheet.PressButton(PSBTN_APPLYNOW);
            WindowDriver::Press(VK_ESCAPE);
        });
        orv::MessageBoxSink::ScriptAnswers({});
        sheet.DoModal();
        EXPECT_TRUE(connected);
        EXPECT_EQ(ListedTable(), table);
        if (!c.noFields) {
            EXPECT_EQ(CString(L"last_name"), linked);
        }
        const auto shown = orv::MessageBoxSink::Shown();
        ASSERT_FALSE(shown.empty());
        if (c.message) {
            EXPECT_NE(std::wstring::npos, shown.back().text.find(c.message)) << orv::WideToUtf8(shown.back().text);
        }
        EXPECT_TRUE(stored == DumpKey(keyPath));
    }
}

ORV_DB_SUITE(FolderLinkPageDb);

}  // namespace
