// The item module's link connection on every driver: the shared mode, the table record with
// the driver's identifier quote, the filtered delete of the link's rows and the delete of the
// current row, with every failure recorded by the owner's handler.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/appfactory_app.h"
#include "framework/core/appobjectfactory.h"
#include "framework/core/ovapp.h"
#include "framework/data/dynpersistent.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/linkconn/linkconn_test_util.h"
#include "framework/data/ovsqlobject.h"
#include "itemhold/dbconnection.h"
#include "support/db_backend_test.h"
#include "ui/msgbox.h"

namespace {

using linktest::Narrow;
using linktest::RecordingHandler;

using ModuleApp = orvtest::AppFactoryApp;

class ItemLink : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_app = std::make_unique<ModuleApp>(L"ItemLink");
    }
    void TearDown() override {
        if (m_app) m_app->ExitInstance();
        orv::MessageBoxSink::Reset();
        DbBackendTest::TearDown();
    }
    HRESULT ConnectLink(itemhold::CDBConnection& link) {
        CString dsn = Dsn(), login = User(), password = Password();
        return link.Connect(dsn, login, password, FALSE, FALSE);
    }
    CSQLObject* Named() { return m_app->FindConnection(L"D_CONNECT"); }
    void Run(const CString& sql) {
        ASSERT_NE(Named(), nullptr);
        ASSERT_TRUE(Named()->ExecDirect(sql, FALSE)) << Narrow(sql);
        Named()->CloseStatement();
    }
    CString Scalar(const CString& sql) {
        CSQLObject* s = Named();
        EXPECT_TRUE(s->ExecDirect(sql));
        CString text;
        if (s->FetchNext()) s->GetColumnText(1, text, DBFT_VARCHAR);
        while (s->FetchNext()) {
        }
        s->CloseStatement();
        return text;
    }
    CString Quote() const { return backend() == orvtest::Backend::MariaDb ? L"`" : L"\""; }
    // "Order Lines" (a name that must be quoted) with five rows of three countries; its
    // columns in lower case, as PostgreSQL folds unquoted names.
    void MakeOrderLines() {
        const CString table = Quote() + L"Order Lines" + Quote();
        Run(L"CREATE TABLE " + table + L" (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(40), country VARCHAR(10))");
        Run(L"INSERT INTO " + table +
            L" VALUES (1, 'Ann', 'NL'), (2, 'Bob', 'DE'), (3, 'Cy', 'NL'), (4, 'Di', 'BE'), (5, 'Ed', 'NL')");
    }
    CString CountOrderLines(const wchar_t* where = nullptr) {
        CString sql = L"SELECT COUNT(*) FROM " + Quote() + L"Order Lines" + Quote();
        if (where) sql += CString(L" WHERE ") + where;
        return Scalar(sql);
    }
    // The table record with the columns the session gives it.
    static void AddColumns(CDynamicPersistentObject* record) {
        record->SetPermission(DBRIGHT_ALL, TRUE);
        struct Column { WORD id; UINT type; BOOL key; const wchar_t* name; };
        for (const Column& c : {Column{1, DBFT_INT, TRUE, L"id"}, Column{2, DBFT_VARCHAR, FALSE, L"name"},
                                Column{3, DBFT_VARCHAR, FALSE, L"country"}}) {
            record->AddField(c.id, c.type, 40, FALSE, c.key, 0, 0, FALSE, FALSE);
            record->GetField(c.id)->SetName(c.name);
        }
    }
    void SelectRow(itemhold::CDBConnection& link, int id, BOOL noFilter = TRUE) {
        CStringArray names, values;
        names.Add(L"id");
        CString value;
        value.Format(L"%d", id);
        values.Add(value);
        ASSERT_EQ(link.SetValues(names, values, FALSE), S_OK);
        int state = 0;
        ASSERT_EQ(link.FindRecord(&state, FALSE, noFilter), S_OK);
        ASSERT_EQ(state, PORECORD_EDIT);
    }
    std::unique_ptr<ModuleApp> m_app;
};

TEST_P(ItemLink, ASharedConnectionLeavesTheNamedObjectToItsOwner) {
    RecordingHandler handler;
    itemhold::CDBConnection owner(&handler, FALSE);
    ASSERT_EQ(ConnectLink(owner), S_OK) << (handler.reports.empty() ? "" : handler.reports[0]);
    CSQLObject* named = Named();
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(owner.GetSQLObject(), dynamic_cast<COVSQLObject*>(named));
    {
        itemhold::CDBConnection second(&handler, TRUE);
        EXPECT_TRUE(second.IsShared());
        ASSERT_EQ(ConnectLink(second), S_OK);
        EXPECT_EQ(Named(), named);
        ASSERT_NE(second.GetTableRecord(L"Anything", TRUE, FALSE), nullptr);
        EXPECT_EQ(second.Disconnect(), S_OK);
        EXPECT_EQ(second.GetRecord(), nullptr);
        EXPECT_EQ(Named(), named);
    }
    EXPECT_EQ(Named(), named);  // nor does the shared one's destruction
    EXPECT_EQ(owner.Disconnect(), S_OK);
    EXPECT_EQ(Named(), nullptr);
    EXPECT_EQ(owner.GetSQLObject(), nullptr);
    EXPECT_TRUE(handler.reports.empty());
}

TEST_P(ItemLink, TheTableRecordQuotesWithTheDriversCharacter) {
    RecordingHandler handler;
    itemhold::CDBConnection link(&handler, FALSE);
    link.SetTimeout(45);
    ASSERT_EQ(ConnectLink(link), S_OK) << (handler.reports.empty() ? "" : handler.reports[0]);
    MakeOrderLines();

    CDynamicPersistentObject* record = link.GetTableRecord(L"Order Lines", TRUE, FALSE);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(link.GetRecord(), record);
    EXPECT_TRUE(link.GetQuoteIdentifiers());
    CString name;
    record->GetTableName(name);
    EXPECT_EQ(name, Quote() + L"Order Lines" + Quote());
    ASSERT_NE(record->GetSQLObject(), nullptr);
    EXPECT_EQ(record->GetSQLObject()->GetQueryTimeout(), 45);
    AddColumns(record);
    SelectRow(link, 4);
    CStringArray names, values;
    ASSERT_EQ(link.GetValues(names, values), S_OK);
    ASSERT_EQ(values.GetSize(), 3);
    EXPECT_EQ(values[1], CString(L"Di"));

    // Without quoting the name reaches the driver as it stands, which it cannot read.
    record = link.GetTableRecord(L"Order Lines", FALSE, FALSE);
    ASSERT_NE(record, nullptr);
    record->GetTableName(name);
    EXPECT_EQ(name, CString(L"Order Lines"));
    AddColumns(record);
    int rows = -1;
    EXPECT_EQ(link.DeleteRecords(&rows), E_FAIL);
    ASSERT_EQ(handler.reports.size(), 1u);
    EXPECT_FALSE(handler.reports[0].empty());
    EXPECT_EQ(CountOrderLines(), CString(L"5"));

    // No table, no record; with child, the attachment record of the table is made under the
    // current record, with the quoting given (an empty table makes none and keeps it).
    EXPECT_EQ(link.GetTableRecord(L"", TRUE, FALSE), nullptr);
    EXPECT_EQ(link.GetRecord(), nullptr);
    EXPECT_EQ(link.GetTableRecord(L"Files", TRUE, TRUE), nullptr);
    record = link.GetTableRecord(L"Order Lines", TRUE, FALSE);
    CDynamicPersistentObject* attachments = link.GetTableRecord(L"Files", TRUE, TRUE);
    ASSERT_NE(attachments, nullptr);
    EXPECT_EQ(record->GetChildRecord(DYNOBJ_ATTACHMENT_CHILD), attachments);
    EXPECT_EQ(attachments->GetRawTableName(), CString(L"Files"));
    EXPECT_TRUE(attachments->UsesQuoteIdentifiers());
    EXPECT_EQ(link.GetTableRecord(L"", TRUE, TRUE), nullptr);
    EXPECT_EQ(record->GetChildRecord(DYNOBJ_ATTACHMENT_CHILD), attachments);
}

TEST_P(ItemLink, DeleteRecordsRemovesTheRowsOfTheFilter) {
    RecordingHandler handler;
    itemhold::CDBConnection link(&handler, FALSE);
    ASSERT_EQ(ConnectLink(link), S_OK) << (handler.reports.empty() ? "" : handler.reports[0]);
    MakeOrderLines();
    AddColumns(link.GetTableRecord(L"Order Lines", TRUE, FALSE));

    // The filter's ORDER BY part is no part of the delete; an OR stays inside its brackets.
    link.SetWhereFilter(L"country = 'NL' OR name = 'Bob' order by name");
    int rows = -1;
    ASSERT_EQ(link.DeleteRecords(&rows), S_OK) << (handler.reports.empty() ? "" : handler.reports[0]);
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(CountOrderLines(), CString(L"1"));
    int affected = -1;
    link.GetRowsAffected(&affected);
    EXPECT_EQ(affected, 4);

    // A filter the server refuses: its text goes to the handler, nothing is deleted.
    link.SetWhereFilter(L"nosuchcolumn = 1");
    rows = -1;
    const int checksBefore = handler.checks;
    EXPECT_EQ(link.DeleteRecords(&rows), E_FAIL);
    EXPECT_EQ(rows, -1);
    ASSERT_EQ(handler.reports.size(), 1u);
    EXPECT_NE(handler.reports[0].find("(") , std::string::npos) << handler.reports[0];  // the driver's text and code
    EXPECT_EQ(handler.checks, checksBefore + 1);
    EXPECT_EQ(CountOrderLines(), CString(L"1"));

    // Without a filter every row goes.
    link.SetWhereFilter(L"");
    ASSERT_EQ(link.DeleteRecords(&rows), S_OK);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(CountOrderLines(), CString(L"0"));
}

TEST_P(ItemLink, DeleteOfTheCurrentRowFollowsTheFilterUnlessToldNot) {
    RecordingHandler handler;
    itemhold::CDBConnection link(&handler, FALSE);
    ASSERT_EQ(ConnectLink(link), S_OK) << (handler.reports.empty() ? "" : handler.reports[0]);
    MakeOrderLines();
    AddColumns(link.GetTableRecord(L"Order Lines", TRUE, FALSE));
    link.SetWhereFilter(L"country = 'NL'");

    // Row 2 lies outside the filter: the filtered delete leaves it, the unfiltered one takes it.
    SelectRow(link, 2);
    int rows = -1, attachmentRows = -1, files = -1, readOnly = -1;
    ASSERT_EQ(link.DeleteCurrentRecord(&rows, &attachmentRows, &files, &readOnly, FALSE), S_OK);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(CountOrderLines(L"id = 2"), CString(L"1"));
    SelectRow(link, 2);  // a delete lets the row's values go
    ASSERT_EQ(link.DeleteCurrentRecord(&rows, &attachmentRows, &files, &readOnly, TRUE), S_OK);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(CountOrderLines(L"id = 2"), CString(L"0"));

    // Through the connection's virtual slot, with the filter.
    SelectRow(link, 3);
    ::CDBConnection& shared = link;
    ASSERT_EQ(shared.DeleteRecord(&rows, nullptr, nullptr, nullptr, FALSE), S_OK);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(CountOrderLines(), CString(L"3"));
    EXPECT_TRUE(handler.reports.empty());
}

TEST_P(ItemLink, AttachmentRowsGoFirstAndAStopKeepsTheRow) {
    RecordingHandler handler;
    itemhold::CDBConnection link(&handler, FALSE);
    ASSERT_EQ(ConnectLink(link), S_OK) << (handler.reports.empty() ? "" : handler.reports[0]);
    MakeOrderLines();
    Run(L"CREATE TABLE Files (LineId INTEGER, FileName VARCHAR(20))");
    Run(L"INSERT INTO Files VALUES (5, 'a.txt'), (5, 'b.txt'), (1, 'c.txt')");
    CDynamicPersistentObject* record = link.GetTableRecord(L"Order Lines", TRUE, FALSE);
    AddColumns(record);
    record->SetDefinitionId(600);
    auto attachments = [](const wchar_t* table) {
        auto* child = new CDynamicPersistentObject();
        child->SetRawTableName(table);
        child->SetPermission(DBRIGHT_ALL, TRUE);
        const WORD linkId = child->AddLink(600, 1);
        child->AddField(10, DBFT_INT, 10, FALSE, TRUE, linkId, 1, FALSE, FALSE);
        child->GetField(10)->SetName(L"LineId");
        return child;
    };
    link.SetAttachments(TRUE);
    record->SetChildRecord(DYNOBJ_ATTACHMENT_CHILD, attachments(L"Files"));
    SelectRow(link, 5);
    int rows = -1, attachmentRows = -1;
    ASSERT_EQ(link.DeleteCurrentRecord(&rows, &attachmentRows, nullptr, nullptr, FALSE), S_OK);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(attachmentRows, 2);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM Files"), CString(L"1"));

    // An attachment table that is not there: the owner says stop, the row stays.
    record->SetChildRecord(DYNOBJ_ATTACHMENT_CHILD, attachments(L"NoFiles"));
    SelectRow(link, 1);
    handler.answer = 0;
    EXPECT_EQ(link.DeleteCurrentRecord(&rows, &attachmentRows, nullptr, nullptr, FALSE), S_FALSE);
    EXPECT_EQ(rows, 0);
    ASSERT_EQ(handler.messages.size(), 1u);
    EXPECT_EQ(handler.messages[0].rfind("Attachment error: ", 0), 0u) << handler.messages[0];
    EXPECT_EQ(CountOrderLines(L"id = 1"), CString(L"1"));
}

TEST_P(ItemLink, WithoutARecordEveryOperationReportsIt) {
    RecordingHandler handler;
    itemhold::CDBConnection link(&handler, FALSE);
    ASSERT_EQ(ConnectLink(link), S_OK) << (handler.reports.empty() ? "" : handler.reports[0]);
    handler.checks = 0;
    int rows = -1;
    EXPECT_EQ(link.DeleteRecords(&rows), E_INVALIDARG);
    EXPECT_EQ(link.DeleteCurrentRecord(&rows, nullptr, nullptr, nullptr, FALSE), E_INVALIDARG);
    ASSERT_EQ(handler.reports.size(), 2u);
    EXPECT_EQ(handler.reports[0], "No persistent object available.");
    EXPECT_EQ(handler.checks, 2);
    EXPECT_EQ(rows, -1);
}

ORV_DB_SUITE(ItemLink);

}  // namespace
