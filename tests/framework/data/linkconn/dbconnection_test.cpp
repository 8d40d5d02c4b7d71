// The link database connection without a database: timeouts, the catalogue and the record
// operations without their SQL object or record, the error texts of the statuses, the values
// set into a record's buffers, the type corrections of the column catalogue, and the folder
// owner read from an emulated store. Its cases on a database: dbconnection_db_test.cpp.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ovapp.h"
#include "framework/data/dbconnection.h"
#include "framework/data/dynpersistent.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/odbcobject.h"
#include "mapi/mapitags.h"
#include "mapi/mapitest.h"
#include "mapi/mapiutil.h"
#include "linkconn_test_util.h"
#include "ui/msgbox.h"

namespace {

using linktest::Narrow;
using linktest::RecordingHandler;

// The link connection's own rules, with no database behind it (the cases on a database run on
// every driver: dbconnection_db_test.cpp).
class LinkConnection : public ::testing::Test {
protected:
    void SetUp() override {
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_app = std::make_unique<COVApp>(L"LinkTest");
    }
    void TearDown() override {
        if (m_app) m_app->ExitInstance();
        orv::MessageBoxSink::Reset();
    }
    static CDynamicPersistentObject* PeopleRecord() { return linktest::PeopleRecord(); }

    std::unique_ptr<COVApp> m_app;
};

TEST_F(LinkConnection, LongTimeoutsAreKeptAndNegativeOnesFallBackToThirtySeconds) {
    CDBConnection link(nullptr);
    int out = 0;
    for (auto [given, expected] : {std::pair{300u, 300}, {299u, 299}, {3600u, 3600}, {0u, 0},
                                   {static_cast<unsigned>(-5), 30}, {static_cast<unsigned>(INT_MAX), INT_MAX}}) {
        link.SetTimeout(given);
        link.GetTimeout(&out);
        EXPECT_EQ(out, expected) << given;
    }
    EXPECT_EQ(link.GetTimeout(nullptr), E_INVALIDARG);
    EXPECT_EQ(link.GetCloseOnDestroy(nullptr), E_INVALIDARG);
}

TEST_F(LinkConnection, WithoutAConnectionTheCatalogueReportsNoSqlObject) {
    RecordingHandler handler;
    CDBConnection link(&handler, L"Nothing");
    CString table = L"People", login, user;
    CStringArray out;
    EXPECT_EQ(link.GetColumns(table, out), E_FAIL);
    EXPECT_EQ(link.GetDatabaseUser(login, user), E_FAIL);
    ASSERT_EQ(handler.reports.size(), 2u);
    EXPECT_EQ(handler.reports[0], "Could not get a SQL object.");
    CRowsArray rows;
    CString sql = L"SELECT 1";
    EXPECT_EQ(link.QueryRows(&sql, 0, 0, rows, nullptr), E_FAIL);
    EXPECT_EQ(link.GetLastErrorText(), CString());
}

TEST_F(LinkConnection, RecordOperationsNeedTheRecord) {
    RecordingHandler handler;
    CDBConnection link(&handler);
    CStringArray names, values;
    CString text;
    int state = 0;
    const HRESULT results[] = {link.SaveRecord(nullptr, nullptr, nullptr, nullptr, nullptr),
                               link.FetchNext(text),
                               link.OpenSelect(FALSE, 1),
                               link.GetPrimaryKeyValues(names, values),
                               link.ClearValues(),
                               link.FindRecord(&state, FALSE, FALSE),
                               link.GetValues(names, values),
                               link.LoadRecord(),
                               link.SearchRecord(names, FALSE, &text),
                               link.SetValues(names, values, FALSE),
                               link.DeleteRecord(nullptr, nullptr, nullptr, nullptr, FALSE)};
    for (HRESULT hr : results) EXPECT_EQ(hr, E_INVALIDARG);
    EXPECT_EQ(handler.reports.size(), std::size(results));
}

TEST_F(LinkConnection, ErrorTextsFollowTheStatusOfTheSqlObject) {
    CDBConnection link(nullptr);
    EXPECT_TRUE(link.GetLastErrorText().IsEmpty());
    CODBCObject sql;
    const std::pair<int, const char*> cases[] = {
        {DBSTATUS_SUCCESS, ""},
        {DBSTATUS_NO_DATA, "No data found in database"},
        {DBSTATUS_ROW_IN_USE, "Error during locking database"},
        {DBSTATUS_CANNOT_UNLOCK, "Error during unlocking database"},
        {DBSTATUS_INVALID_HANDLE, "Error database connection"},
        {DBSTATUS_ERROR, "Native database error without error description! (0)"},
        {DBSTATUS_OUT_OF_MEMORY, "Memory error connecting database"},
        {DBSTATUS_STILL_EXECUTING, "Error pending results connecting database"},
        {DBSTATUS_STOPPED, "Program logic error connecting database"},
        {DBSTATUS_ROW_EXISTS, "Record already exists in database"},
        {DBSTATUS_UNKNOWN_ERROR, "Unknown error during connecting database"},
        {12, ""},
    };
    for (const auto& [status, text] : cases) {
        sql.SetStatus(status);
        EXPECT_EQ(Narrow(link.GetLastErrorText(&sql)), text) << status;
    }
    // A record without an SQL object counts as an unknown error.
    link.SetRecord(PeopleRecord());
    EXPECT_EQ(Narrow(link.GetLastErrorText()), "Unknown error during connecting database");
}

TEST_F(LinkConnection, SetValuesFillsLongBuffersAndMarksChanges) {
    CDBConnection link(nullptr);
    CDynamicPersistentObject* row = PeopleRecord();
    row->AddField(4, DBFT_BLOBBINARY, 0, FALSE, FALSE, 0, 0, FALSE, FALSE);
    row->GetField(4)->SetName(L"Photo");
    row->AddField(5, DBFT_BLOBVARCHAR, 0x10000, FALSE, FALSE, 0, 0, FALSE, FALSE);
    row->GetField(5)->SetName(L"Body");
    link.SetRecord(row);
    CStringArray names, values;
    names.Add(L"Photo");
    values.Add(L"abc");
    names.Add(L"Name");
    values.Add(L"Dora");
    names.Add(L"Body");
    values.Add(L"\u00e9\U0001F600");
    ASSERT_EQ(link.SetValues(names, values, TRUE), S_OK);
    // The buffers hold the text as the driver takes it: UTF-16, with a terminator behind a
    // text and without one as a binary value.
    CFieldInformation* photo = row->GetField(4);
    EXPECT_TRUE(photo->IsModified());
    ASSERT_EQ(photo->GetBlob().GetSize(), 6u);
    EXPECT_EQ(std::memcmp(photo->GetBlob().GetData(), u"abc", 6), 0);
    CFieldInformation* body = row->GetField(5);
    EXPECT_TRUE(body->IsModified());
    ASSERT_EQ(body->GetBlob().GetSize(), 8u);
    EXPECT_EQ(std::memcmp(body->GetBlob().GetData(), u"\u00e9\U0001F600", 8), 0);
    CStringArray readNames, readValues;
    ASSERT_EQ(link.GetValues(readNames, readValues), S_OK);
    ASSERT_EQ(readValues.GetSize(), 5);
    EXPECT_EQ(std::wstring(readValues[4].GetString()), L"\u00e9\U0001F600");
    // As a change only the new value moves; as read, both.
    EXPECT_EQ(CString(row->GetField(2)->GetNewValueText()), CString(L"Dora"));
    EXPECT_TRUE(CString(row->GetField(2)->GetValueText()).IsEmpty());
    ASSERT_EQ(link.SetValues(names, values, FALSE), S_OK);
    EXPECT_EQ(CString(row->GetField(2)->GetValueText()), CString(L"Dora"));
    names.Add(L"Country");
    EXPECT_EQ(link.SetValues(names, values, FALSE), E_FAIL);
}

// A store of an in-memory profile with the owner properties set as given (null: not set).
class FolderOwner : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(orv::mapi::test::CreateMemoryProfile("linkconn-owner"), S_OK);
        MAPIINIT_0 init{MAPI_INIT_VERSION, 0};
        ASSERT_EQ(MAPIInitialize(&init), S_OK);
        ASSERT_EQ(orv::mapi::test::Logon("linkconn-owner", &m_session), S_OK);
        ASSERT_EQ(orv::mapi::test::OpenDefaultStore(m_session, &m_store), S_OK);
        SetFolderStoreOpener([this](const CString& id) -> IMsgStore* {
            m_askedFor = id;
            m_store->AddRef();
            return m_store;
        });
        SetAddressEntrySmtpReader(
            [](const CString& id) { return id == L"0A0B" ? CString(L"owner@example.org") : CString(); });
    }
    void TearDown() override {
        SetFolderStoreOpener(nullptr);
        SetAddressEntrySmtpReader(nullptr);
        if (m_store) m_store->Release();
        if (m_session) {
            m_session->Logoff(0, 0, 0);
            m_session->Release();
        }
        MAPIUninitialize();
        orv::mapi::test::DropMemoryProfile("linkconn-owner");
    }
    void SetText(ULONG tag, const char* text) {
        SPropValue value{};
        value.ulPropTag = tag;
        value.Value.lpszA = const_cast<char*>(text);
        ASSERT_EQ(HrSetOneProp(m_store, &value), S_OK);
    }
    void SetBinary(ULONG tag, std::vector<BYTE> bytes) {
        SPropValue value{};
        value.ulPropTag = tag;
        value.Value.bin.cb = static_cast<ULONG>(bytes.size());
        value.Value.bin.lpb = bytes.data();
        ASSERT_EQ(HrSetOneProp(m_store, &value), S_OK);
    }
    IMAPISession* m_session = nullptr;
    IMsgStore* m_store = nullptr;
    CString m_askedFor;
};

TEST_F(FolderOwner, ReadFromTheStoreOfTheFolder) {
    SetText(PR_MAILBOX_OWNER_NAME_A, "Owner Name");
    SetBinary(PR_MAILBOX_OWNER_ENTRYID, {0x0A, 0x0B});
    SetText(PR_USER_NAME_A, "owner-login");
    CDBConnection link(nullptr);
    CExchangeFolderInfo* info = link.GetFolderInfo();
    info->m_folderPath = L"\\\\Mailbox\\Contacts";
    EXPECT_EQ(link.SetFolderOwner(L""), S_OK);
    EXPECT_TRUE(m_askedFor.IsEmpty());
    EXPECT_TRUE(info->m_ownerName.IsEmpty());

    EXPECT_EQ(link.SetFolderOwner(L"00AB"), S_OK);
    EXPECT_EQ(m_askedFor, CString(L"00AB"));
    EXPECT_EQ(info->m_ownerName, CString(L"Owner Name"));
    EXPECT_EQ(info->m_ownerEntryId, CString(L"0A0B"));
    EXPECT_EQ(info->m_email, CString(L"owner@example.org"));
    EXPECT_EQ(info->m_userName, CString(L"owner-login"));
    EXPECT_EQ(info->m_folderPath, CString(L"\\\\Mailbox\\Contacts"));

    // The owner placeholders of the filter read the record.
    link.SetWhereFilter(L"Owner = '{EXCHANGE_FOLDER_OWNER}' AND Mail = '{EXCHANGE_FOLDER_OWNER_EMAIL}'");
    EXPECT_EQ(link.GetWhereFilter(), CString(L"Owner = 'Owner Name' AND Mail = 'owner@example.org'"));
}

TEST_F(FolderOwner, AStoreWithoutOwnerPropertiesEmptiesThem) {
    CDBConnection link(nullptr);
    CExchangeFolderInfo* info = link.GetFolderInfo();
    info->m_ownerName = L"old";
    info->m_ownerEntryId = L"0C";
    info->m_email = L"old@example.org";
    EXPECT_EQ(link.SetFolderOwner(L"00AB"), S_OK);
    EXPECT_TRUE(info->m_ownerName.IsEmpty());
    EXPECT_TRUE(info->m_ownerEntryId.IsEmpty());
    EXPECT_TRUE(info->m_email.IsEmpty());
}

TEST_F(FolderOwner, TheDefaultOpenerFindsTheStoreOfTheFolder) {
    SetText(PR_MAILBOX_OWNER_NAME_A, "Default Owner");
    ASSERT_EQ(m_store->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    SetFolderStoreOpener(nullptr);
    orv::mapi::test::SetDefaultProfileName("linkconn-owner");
    IMAPIFolder* contacts = nullptr;
    ASSERT_EQ(orv::mapi::test::OpenStandardFolder(m_store, orv::mapi::test::Folder::Contacts, &contacts), S_OK);
    std::vector<BYTE> id = orv::mapi::test::EntryIdOf(contacts);
    contacts->Release();
    std::vector<wchar_t> hex(id.size() * 2 + 1);
    HexFromBin(id.data(), static_cast<int>(id.size()), hex.data());

    CDBConnection link(nullptr);
    EXPECT_EQ(link.SetFolderOwner(hex.data()), S_OK);
    EXPECT_EQ(link.GetFolderInfo()->m_ownerName, CString(L"Default Owner"));

    // An entry id of no folder: the framework's exception, not caught by the connection.
    bool thrown = false;
    try {
        link.SetFolderOwner(L"00112233");
    } catch (COleDispatchException* e) {
        thrown = true;
        EXPECT_EQ(e->m_wCode, 11000);
        EXPECT_EQ(Narrow(e->m_strDescription), "MAPIItems:Can't get MAPI Store ID");
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(link.GetFolderInfo()->m_ownerName, CString(L"Default Owner"));
    orv::mapi::test::SetDefaultProfileName("");
}

TEST(LinkColumnTypes, CorrectionsFollowTheTypeName) {
    struct Case { const wchar_t* name; const wchar_t* type; const wchar_t* length; BOOL oracle;
                  const wchar_t* wantType; const wchar_t* wantLength; };
    const Case cases[] = {
        {L"date", L"11", L"16", FALSE, L"91", L"16"},
        {L"date", L"11", L"16", TRUE, L"11", L"16"},
        {L"time", L"11", L"6", FALSE, L"92", L"6"},
        {L"datetime2", L"-9", L"54", FALSE, L"93", L"54"},
        {L"datetime2", L"12", L"54", FALSE, L"12", L"54"},
        {L"nvarchar", L"-9", L"100", FALSE, L"-9", L"50"},
        {L"nchar", L"-8", L"21", FALSE, L"-8", L"10"},
        {L"varchar", L"12", L"0", FALSE, L"-1", L"0"},
        {L"nvarchar", L"-9", L"0", FALSE, L"-10", L"0"},
        {L"binary_double", L"0", L"8", TRUE, L"8", L"8"},
        {L"timestamp with time zone", L"-", L"13", TRUE, L"93", L"13"},
        {L"float", L"0", L"8", FALSE, L"6", L"8"},
        {L"nvarchar2", L"0", L"40", TRUE, L"-9", L"20"},
        {L"nchar", L"0", L"40", TRUE, L"-8", L"20"},
        {L"clob", L"0", L"1", TRUE, L"-1", L"1"},
        {L"nclob", L"0", L"1", TRUE, L"-10", L"1"},
        {L"blob", L"0", L"1", TRUE, L"-3", L"1"},
        {L"tinyint", L"0", L"1", FALSE, L"5", L"1"},
        {L"geometry", L"0", L"1", FALSE, L"12", L"1"},
        {L"integer", L"4", L"10", FALSE, L"4", L"10"},
    };
    for (const Case& c : cases) {
        CString type = c.type, length = c.length;
        CorrectColumnType(c.name, type, length, c.oracle);
        EXPECT_EQ(type, CString(c.wantType)) << Narrow(c.name) << " " << Narrow(c.type);
        EXPECT_EQ(length, CString(c.wantLength)) << Narrow(c.name) << " " << Narrow(c.type);
    }
}

}  // namespace
