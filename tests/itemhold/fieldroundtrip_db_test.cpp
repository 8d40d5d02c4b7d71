// An item's values carried through a table row and back on every driver: the folder link's
// field links give one column per field (text, integer, date, date-time, bit), the values read
// from a filled contact are saved into a row through the module's table record, the row is read
// back by its key and written into a new item, and the new item reads the same values. The
// row itself holds each driver's form of a date, a UTC date-time and a yes/no value. A mail's
// CC and BCC recipients take the same way.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <ctime>

#include "com/oledate.h"
#include "folderlink_writer.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/linkconn/linkconn_test_util.h"
#include "framework/data/persistent.h"
#include "itemhold/dbconnection.h"
#include "itemhold/dynfieldinfo.h"
#include "itemhold/dynrecord.h"
#include "itemhold/fieldlinkarray.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/standardfields.h"
#include "outlook/olinterfaces.h"
#include "outlook_app_fixture.h"
#include "sql_probe.h"
#include "support/db_backend_test.h"

namespace {

using itemhold::CDB_FieldLink;
using itemhold::CDB_FieldLinkArray;
using itemhold::COutlookItemWrapper;
using itemhold::EStandardValue;
using linktest::Narrow;
using linktest::RecordingHandler;
using oltest::Obj;
using orvtest::FolderLinkWriter;
namespace ol = orv::outlook;

// The object-model side of a test: the emulated store and the module's application object.
class OutlookSide : public orvtest::OutlookAppTest {
public:
    void Up() { SetUp(); }
    void Down() { TearDown(); }
    void TestBody() override {}
    using OutlookAppTest::Folder;
    using OutlookAppTest::m_app;
    using OutlookAppTest::m_session;
    using OutlookAppTest::NewItem;
};

_variant_t Date(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0) {
    SYSTEMTIME parts{};
    parts.wYear = year;
    parts.wMonth = month;
    parts.wDay = day;
    parts.wHour = hour;
    parts.wMinute = minute;
    _variant_t value;
    value.vt = VT_DATE;
    EXPECT_TRUE(SystemTimeToVariantTime(&parts, &value.date));
    return value;
}

// The UTC text of a local time.
CString UtcText(int year, int month, int day, int hour, int minute) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    std::tm utc{};
    gmtime_r(&when, &utc);
    wchar_t text[32];
    std::wcsftime(text, 32, L"%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

// The column kinds of the row.
enum class Col { Text, Integer, Real, Date, DateTime, Bit };

struct Column {
    std::wstring field;  // the link's Outlook field name
    std::wstring name;   // the column
    Col kind;
    bool utc = false;
};

class FieldRoundTrip : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_outlook = std::make_unique<OutlookSide>();
        m_outlook->Up();
        if (HasFatalFailure()) return;
        m_link = std::make_unique<itemhold::CDBConnection>(&m_handler, FALSE);
        CString dsn = Dsn(), login = User(), password = Password();
        ASSERT_EQ(m_link->Connect(dsn, login, password, FALSE, FALSE), S_OK)
            << (m_handler.reports.empty() ? "" : m_handler.reports[0]);
    }
    void TearDown() override {
        m_link.reset();
        if (m_outlook) m_outlook->Down();
        m_outlook.reset();
        DbBackendTest::TearDown();
    }
    CSQLObject* Named() { return m_outlook->m_app->FindConnection(L"D_CONNECT"); }
    void Run(const CString& sql) { orvtest::RunSql(Named(), sql); }
    CString Scalar(const CString& sql) { return orvtest::ScalarSql(Named(), sql); }
    // The number of rows whose bit column holds 1.
    CString RowsWithBitSet(const std::wstring& column) {
        const wchar_t* one = backend() == orvtest::Backend::Pg ? L"B'1'" : L"1";
        return Scalar(CString(L"SELECT COUNT(*) FROM rt_items WHERE ") + column.c_str() + L" = " + one);
    }
    Obj MakeFolder(LONG itemType) {
        IDispatch* folder = nullptr;
        EXPECT_EQ(S_OK, ol::test::AddFolder(m_outlook->Folder(ol::olFolderInbox).get(), L"Linked", itemType, &folder));
        return Obj(folder);
    }
    BOOL Load(CDB_FieldLinkArray& links, const Obj& folder) {
        links.SetFolderID(folder.text(L"EntryID").c_str());
        MAPIFolder* typed = nullptr;
        EXPECT_EQ(S_OK, folder.get()->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&typed)));
        CString error;
        return links.LoadLinks(L"Orders", L"rt_items", error, typed, FALSE);
    }
    // The SQL type, size and column type of a kind on this driver.
    int SqlType(Col kind) const {
        switch (kind) {
            case Col::Text: return 12;
            case Col::Integer: return 4;
            case Col::Real: return 8;
            case Col::Date: return 91;
            case Col::DateTime: return 93;
            case Col::Bit: return -7;
        }
        return 0;
    }
    int Size(Col kind) const {
        switch (kind) {
            case Col::Text: return 20;
            case Col::Integer: return 10;
            case Col::Real: return 15;
            case Col::Date: return 10;
            case Col::DateTime: return 19;
            case Col::Bit: return 1;
        }
        return 0;
    }
    std::wstring ColumnType(Col kind) const {
        const bool maria = backend() == orvtest::Backend::MariaDb;
        switch (kind) {
            case Col::Text: return L"VARCHAR(20)";  // the whole row stays within one InnoDB page
            case Col::Integer: return L"INTEGER";
            case Col::Real: return L"DOUBLE PRECISION";
            case Col::Date: return L"DATE";
            case Col::DateTime: return maria ? L"DATETIME" : L"TIMESTAMP";
            case Col::Bit: return backend() == orvtest::Backend::Sqlite ? L"BIT" : L"BIT(1)";
        }
        return L"";
    }

    // Writes the folder link of the columns, creates their table and builds the links.
    void LinkColumns(const Obj& folder, const std::vector<Column>& columns, CDB_FieldLinkArray& links) {
        FolderLinkWriter writer(folder.text(L"EntryID").c_str());
        writer.Link(L"Orders", L"rt_items");
        std::wstring ddl = L"CREATE TABLE rt_items (id INTEGER NOT NULL PRIMARY KEY";
        for (const Column& c : columns) {
            writer.Field(c.field.c_str(), c.name.c_str(), SqlType(c.kind), Size(c.kind), 0, 0,
                         c.utc ? L"[UTC_DB_VALUES]" : nullptr);
            ddl += L", " + c.name + L" " + ColumnType(c.kind);
        }
        Run((ddl + L")").c_str());
        ASSERT_TRUE(Load(links, folder));
        links.RemoveUnlinked();
        for (const Column& c : columns) {
            CDB_FieldLink* link = links.FindByOutlookField(c.field.c_str());
            ASSERT_NE(nullptr, link) << Narrow(c.field.c_str());
            ASSERT_EQ(CString(c.name.c_str()), link->m_columnName) << Narrow(c.field.c_str());
        }
    }
    // Values of the item by column.
    std::map<std::wstring, std::wstring> Read(CDB_FieldLinkArray& links, const Obj& item) {
        COutlookItemWrapper wrapper(&m_outlook->m_session);
        item.get()->AddRef();
        wrapper.AttachDispatch(item.get());
        CStringArray columns, values;
        EXPECT_EQ(S_OK, links.GetItemValues(columns, values, &wrapper, FALSE));
        std::map<std::wstring, std::wstring> out;
        for (INT_PTR i = 0; i < columns.GetSize(); ++i) out[columns[i].GetString()] = values[i].GetString();
        return out;
    }
    // The values into row `id` through the table record, and the row read back by key.
    std::map<std::wstring, std::wstring> ThroughRow(CDB_FieldLinkArray& links,
                                                    const std::map<std::wstring, std::wstring>& values) {
        auto* record = dynamic_cast<itemhold::CDynamicPersistentObject*>(m_link->GetTableRecord(L"rt_items", FALSE, FALSE));
        EXPECT_NE(nullptr, record);
        if (!record) return {};
        record->SetPermission(DBRIGHT_ALL, TRUE);
        record->AddField(L"id", 4, 10, TRUE, TRUE)->SetNewValue(L"1");
        for (INT_PTR i = 0; i < links.GetSize(); ++i) {
            CDB_FieldLink* link = links.GetLink(i);
            if (link->m_columnName.IsEmpty()) continue;
            auto* field = record->AddField(link->m_columnName, link->m_sqlType, link->m_columnSize, FALSE, FALSE);
            auto value = values.find(link->m_columnName.GetString());
            field->SetNewValue(value == values.end() ? L"" : value->second.c_str());
        }
        record->SetRecordState(PORECORD_NEW);
        long long rows = 0;
        EXPECT_TRUE(record->SaveRecord(nullptr, &rows));
        EXPECT_EQ(1, rows);
        CMapWordToString key;
        key.SetAt(itemhold::DYNREC_FIRST_FIELD_NUMBER, L"1");
        EXPECT_TRUE(record->LoadRecord(&key));
        std::map<std::wstring, std::wstring> out;
        for (INT_PTR i = 0; i < links.GetSize(); ++i) {
            const CString& name = links.GetLink(i)->m_columnName;
            if (name.IsEmpty()) continue;
            CFieldInformation* field = record->FindFieldByName(name);
            EXPECT_NE(nullptr, field) << Narrow(name);
            if (field) out[name.GetString()] = field->GetValueText();
        }
        return out;
    }
    // Writes the row's values into a new item of the folder, saves it and gives it back.
    Obj IntoNewItem(CDB_FieldLinkArray& links, const Obj& folder, LONG type,
                    const std::map<std::wstring, std::wstring>& row) {
        Obj item = m_outlook->NewItem(folder, _variant_t(type));
        COutlookItemWrapper wrapper(&m_outlook->m_session);
        item.get()->AddRef();
        wrapper.AttachDispatch(item.get());
        CStringArray columns, values;
        for (const auto& [column, value] : row) {
            columns.Add(column.c_str());
            values.Add(value.c_str());
        }
        BOOL changed = FALSE, changedByMapi = FALSE;
        EXPECT_EQ(S_OK, links.SetItemValues(columns, values, &wrapper, changed, 1, FALSE));
        EXPECT_EQ(S_OK, links.SetItemValues(columns, values, &wrapper, changedByMapi, 1, TRUE));
        EXPECT_TRUE(changed || changedByMapi);
        wrapper.Save();
        return item;
    }

    RecordingHandler m_handler;
    std::unique_ptr<OutlookSide> m_outlook;
    std::unique_ptr<itemhold::CDBConnection> m_link;
};

constexpr UINT kBirthday = 61520, kAnniversary = 61516, kJournal = 61570;

TEST_P(FieldRoundTrip, AContactsStandardFieldsComeBackFromTheRow) {
    Obj folder = MakeFolder(ol::olContactItem);
    Obj first = m_outlook->NewItem(folder, _variant_t(static_cast<LONG>(ol::olContactItem)));

    // The field names of the links, by id, as the folder's links name them.
    std::map<UINT, std::wstring> names;
    {
        CDB_FieldLinkArray all(&m_outlook->m_session);
        ASSERT_TRUE(Load(all, folder));
        for (INT_PTR i = 0; i < all.GetSize(); ++i)
            names[all.GetLink(i)->m_fieldId] = all.GetLink(i)->m_outlookFieldName.GetString();
    }

    std::vector<Column> columns;
    std::map<std::wstring, _variant_t> puts;
    for (const itemhold::CStandardField& f : itemhold::StandardFields()) {
        if (!names.count(f.fieldId)) continue;
        const std::wstring column = L"c" + std::to_wstring(f.fieldId);
        switch (f.kind) {
            case EStandardValue::Text:
                columns.push_back({names[f.fieldId], column, Col::Text});
                puts[f.property] =
                    _variant_t(((f.fieldId == 57400 ? L"IPM.Contact.v" : L"v") + std::to_wstring(f.fieldId)).c_str());
                break;
            case EStandardValue::Date:
                // Days: the birthday in a date column, the anniversary in a date-time column.
                columns.push_back({names[f.fieldId], column, f.fieldId == kBirthday ? Col::Date : Col::DateTime});
                puts[f.property] = f.fieldId == kBirthday ? Date(1980, 4, 12) : Date(2001, 6, 30);
                break;
            case EStandardValue::Number:
                columns.push_back({names[f.fieldId], column, Col::Integer});
                puts[f.property] = _variant_t(2L);
                break;
            case EStandardValue::YesNo:
                columns.push_back({names[f.fieldId], column, Col::Bit});
                puts[f.property] = _variant_t(true);
                break;
            default: break;
        }
    }
    ASSERT_FALSE(columns.empty());
    for (const auto& [property, value] : puts)
        EXPECT_EQ(S_OK, first.put(property.c_str(), value)) << Narrow(property.c_str());
    ASSERT_EQ(S_OK, first.call(L"Save"));

    CDB_FieldLinkArray links(&m_outlook->m_session);
    LinkColumns(folder, columns, links);
    if (HasFatalFailure()) return;
    const auto read = Read(links, first);
    const auto row = ThroughRow(links, read);
    for (const Column& c : columns) EXPECT_EQ(read.at(c.name), row.at(c.name)) << Narrow(c.field.c_str());

    // The row in each driver's own terms: a bit of 1, the day as a date and as a date-time.
    EXPECT_EQ(CString(L"1"), RowsWithBitSet(L"c" + std::to_wstring(kJournal)));
    EXPECT_EQ(CString(L"1980-04-12"),
              Scalar(CString(L"SELECT c") + std::to_wstring(kBirthday).c_str() + L" FROM rt_items").Left(10));
    EXPECT_EQ(CString(L"2001-06-30 00:00:00"),
              Scalar(CString(L"SELECT c") + std::to_wstring(kAnniversary).c_str() + L" FROM rt_items").Left(19));

    Obj second = IntoNewItem(links, folder, ol::olContactItem, row);
    const auto again = Read(links, second);
    for (const Column& c : columns) EXPECT_EQ(read.at(c.name), again.at(c.name)) << Narrow(c.field.c_str());
}

TEST_P(FieldRoundTrip, UserPropertiesOfEachTypeComeBackFromTheRow) {
    Obj folder = MakeFolder(ol::olContactItem);
    struct Case {
        const wchar_t* name;
        LONG type;  // OlUserPropertyType
        _variant_t value;
        Col kind;
        bool utc;
    } cases[] = {
        {L"Note", 1, _variant_t(L"a note"), Col::Text, false},
        {L"Weight", 3, _variant_t(72.5), Col::Real, false},
        {L"Met", 5, Date(2019, 3, 4, 9, 15), Col::DateTime, false},
        {L"Called", 5, Date(2020, 7, 8, 23, 45), Col::DateTime, true},
        {L"Active", 6, _variant_t(true), Col::Bit, false},
        {L"Visits", 20, _variant_t(17L), Col::Integer, false},
    };
    Obj first = m_outlook->NewItem(folder, _variant_t(static_cast<LONG>(ol::olContactItem)));
    ASSERT_EQ(S_OK, first.put(L"Subject", L"first"));
    std::vector<Column> columns;
    for (const Case& c : cases) {
        Obj property = first.obj(L"UserProperties").obj(L"Add", {c.name, c.type});
        ASSERT_EQ(S_OK, property.put(L"Value", c.value)) << Narrow(c.name);
        columns.push_back({std::wstring(c.name) + L"(User Defined Type)" + std::to_wstring(c.type),
                           std::wstring(L"u_") + c.name, c.kind, c.utc});
    }
    ASSERT_EQ(S_OK, first.call(L"Save"));

    CDB_FieldLinkArray links(&m_outlook->m_session);
    LinkColumns(folder, columns, links);
    if (HasFatalFailure()) return;
    const auto read = Read(links, first);
    const auto row = ThroughRow(links, read);
    // (a number comes back in the database's own form: 72.500000 is 72.5)
    for (const Column& c : columns)
        if (c.kind != Col::Real) EXPECT_EQ(read.at(c.name), row.at(c.name)) << Narrow(c.field.c_str());
    EXPECT_DOUBLE_EQ(72.5, std::stod(row.at(L"u_Weight")));

    EXPECT_EQ(CString(L"1"), RowsWithBitSet(L"u_Active"));
    EXPECT_EQ(CString(L"2019-03-04 09:15:00"), Scalar(L"SELECT u_Met FROM rt_items").Left(19));
    EXPECT_EQ(UtcText(2020, 7, 8, 23, 45), Scalar(L"SELECT u_Called FROM rt_items").Left(19));

    Obj second = IntoNewItem(links, folder, ol::olContactItem, row);
    const auto again = Read(links, second);
    for (const Column& c : columns) EXPECT_EQ(read.at(c.name), again.at(c.name)) << Narrow(c.field.c_str());
}

TEST_P(FieldRoundTrip, AMailsRecipientsByTypeComeBackFromTheRow) {
    Obj folder = MakeFolder(ol::olMailItem);
    Obj first = m_outlook->NewItem(folder, _variant_t(static_cast<LONG>(ol::olMailItem)));
    ASSERT_EQ(S_OK, first.put(L"Subject", L"first"));
    const struct {
        const wchar_t* address;
        LONG type;  // OlMailRecipientType
    } recipients[] = {{L"cc@example.org", 2}, {L"bcc@example.org", 3}};
    for (const auto& r : recipients) {
        Obj recipient = first.obj(L"Recipients").obj(L"Add", {r.address});
        ASSERT_EQ(S_OK, recipient.put(L"Type", r.type));
    }
    ASSERT_EQ(S_OK, first.call(L"Save"));

    std::vector<Column> columns;
    {
        CDB_FieldLinkArray all(&m_outlook->m_session);
        ASSERT_TRUE(Load(all, folder));
        for (INT_PTR i = 0; i < all.GetSize(); ++i)
            if (all.GetLink(i)->m_fieldId == 57402 || all.GetLink(i)->m_fieldId == 57403)
                columns.push_back({all.GetLink(i)->m_outlookFieldName.GetString(),
                                   L"r" + std::to_wstring(all.GetLink(i)->m_fieldId), Col::Text});
    }
    ASSERT_EQ(2u, columns.size());
    CDB_FieldLinkArray links(&m_outlook->m_session);
    LinkColumns(folder, columns, links);
    if (HasFatalFailure()) return;
    const auto read = Read(links, first);
    EXPECT_NE(std::wstring::npos, read.at(L"r57402").find(L"cc@example.org"));
    EXPECT_NE(std::wstring::npos, read.at(L"r57403").find(L"bcc@example.org"));
    const auto row = ThroughRow(links, read);
    for (const Column& c : columns) EXPECT_EQ(read.at(c.name), row.at(c.name)) << Narrow(c.field.c_str());
    Obj second = IntoNewItem(links, folder, ol::olMailItem, row);
    const auto again = Read(links, second);
    for (const Column& c : columns) EXPECT_EQ(read.at(c.name), again.at(c.name)) << Narrow(c.field.c_str());
}

ORV_DB_SUITE(FieldRoundTrip);

}  // namespace
