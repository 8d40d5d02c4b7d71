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
#include "support/folderlink_writer.h"
#include "framework/core/core_test_util.h"
#include "framework/core/utilities.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/linkconn/linkconn_test_util.h"
#include "framework/data/persistent.h"
#include "itemhold/dbconnection.h"
#include "itemhold/dynfieldinfo.h"
#include "itemhold/dynrecord.h"
#include "itemhold/fieldlinkarray.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/standardfields.h"
#include "mapi/mapitags.h"
#include "outlook/olinterfaces.h"
#include "support/outlook_app_fixture.h"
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

using orvtest::Date;

_variant_t Currency(double amount) {
    _variant_t value;
    value.vt = VT_CY;
    value.cyVal.int64 = static_cast<LONGLONG>(amount * 10000 + (amount < 0 ? -0.5 : 0.5));
    return value;
}

_variant_t Keywords(const std::vector<const wchar_t*>& words) {
    CStringArray items;
    for (const wchar_t* word : words) items.Add(word);
    _variant_t value;
    StringArrayToVariant(items, &value);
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
enum class FieldCol { Text, LongText, Integer, Real, Date, DateTime, Bit };

struct Column {
    std::wstring field;  // the link's Outlook field name
    std::wstring name;   // the column
    FieldCol kind;
    bool utc = false;
    const wchar_t* conversion = nullptr;  // besides the UTC marker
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
    Obj MakeFolder(LONG itemType, const wchar_t* name = L"Linked") {
        IDispatch* folder = nullptr;
        EXPECT_EQ(S_OK, ol::test::AddFolder(m_outlook->Folder(ol::olFolderInbox).get(), name, itemType, &folder));
        return Obj(folder);
    }
    BOOL Load(CDB_FieldLinkArray& links, const Obj& folder) {
        links.SetFolderID(folder.text(L"EntryID").c_str());
        MAPIFolder* typed = nullptr;
        EXPECT_EQ(S_OK, folder.get()->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&typed)));
        CString error;
        return links.LoadLinks(L"Orders", L"rt_items", error, typed, FALSE);
    }
    // The field names of the folder's links by field id.
    std::map<UINT, std::wstring> NamesById(const Obj& folder) {
        std::map<UINT, std::wstring> names;
        CDB_FieldLinkArray all(&m_outlook->m_session);
        EXPECT_TRUE(Load(all, folder));
        for (INT_PTR i = 0; i < all.GetSize(); ++i)
            names[all.GetLink(i)->m_fieldId] = all.GetLink(i)->m_outlookFieldName.GetString();
        return names;
    }
    // The SQL type, size and column type of a kind on this driver.
    int SqlType(FieldCol kind) const {
        switch (kind) {
            case FieldCol::Text:
            case FieldCol::LongText: return 12;
            case FieldCol::Integer: return 4;
            case FieldCol::Real: return 8;
            case FieldCol::Date: return 91;
            case FieldCol::DateTime: return 93;
            case FieldCol::Bit: return -7;
        }
        return 0;
    }
    int Size(FieldCol kind) const {
        switch (kind) {
            case FieldCol::Text: return 20;
            case FieldCol::LongText: return 120;
            case FieldCol::Integer: return 10;
            case FieldCol::Real: return 15;
            case FieldCol::Date: return 10;
            case FieldCol::DateTime: return 19;
            case FieldCol::Bit: return 1;
        }
        return 0;
    }
    std::wstring ColumnType(FieldCol kind) const {
        const bool maria = backend() == orvtest::Backend::MariaDb;
        switch (kind) {
            case FieldCol::Text: return L"VARCHAR(20)";  // the whole row stays within one InnoDB page
            case FieldCol::LongText: return L"VARCHAR(120)";
            case FieldCol::Integer: return L"INTEGER";
            case FieldCol::Real: return L"DOUBLE PRECISION";
            case FieldCol::Date: return L"DATE";
            case FieldCol::DateTime: return maria ? L"DATETIME" : L"TIMESTAMP";
            case FieldCol::Bit: return backend() == orvtest::Backend::Sqlite ? L"BIT" : L"BIT(1)";
        }
        return L"";
    }

    // Writes the folder link of the columns, creates their table and builds the links.
    void LinkColumns(const Obj& folder, const std::vector<Column>& columns, CDB_FieldLinkArray& links) {
        FolderLinkWriter writer(folder.text(L"EntryID").c_str());
        writer.Link(L"Orders", L"rt_items");
        if (!m_folderUserFields.empty()) writer.LinkedUserDefinedFields(m_folderUserFields.c_str());
        std::wstring ddl = L"CREATE TABLE rt_items (id INTEGER NOT NULL PRIMARY KEY";
        for (const Column& c : columns) {
            std::wstring conversion = (c.utc ? L"[UTC_DB_VALUES]" : L"") + std::wstring(c.conversion ? c.conversion : L"");
            writer.Field(c.field.c_str(), c.name.c_str(), SqlType(c.kind), Size(c.kind), 0, 0,
                         conversion.empty() ? nullptr : conversion.c_str());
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
                                                    const std::map<std::wstring, std::wstring>& values, int id = 1) {
        const CString key = std::to_wstring(id).c_str();
        auto* record = dynamic_cast<itemhold::CDynamicPersistentObject*>(m_link->GetTableRecord(L"rt_items", FALSE, FALSE));
        EXPECT_NE(nullptr, record);
        if (!record) return {};
        record->SetPermission(DBRIGHT_ALL, TRUE);
        record->AddField(L"id", 4, 10, TRUE, TRUE)->SetNewValue(key);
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
        CMapWordToString byKey;
        byKey.SetAt(itemhold::DYNREC_FIRST_FIELD_NUMBER, key);
        EXPECT_TRUE(record->LoadRecord(&byKey));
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
        EXPECT_TRUE(IntoItem(links, item, row));
        return item;
    }
    // Writes the row's values into the item as a load does (the object-model pass, the item
    // saved, the MAPI pass, the MAPI message committed); whether any write changed it.
    bool IntoItem(CDB_FieldLinkArray& links, const Obj& item, const std::map<std::wstring, std::wstring>& row) {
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
        wrapper.Save();
        EXPECT_EQ(S_OK, links.SetItemValues(columns, values, &wrapper, changedByMapi, 1, TRUE));
        wrapper.CommitMapiObject(TRUE);
        return changed || changedByMapi;
    }

    std::wstring m_folderUserFields;  // the folder's own user-defined fields, TAB-separated
    RecordingHandler m_handler;
    std::unique_ptr<OutlookSide> m_outlook;
    std::unique_ptr<itemhold::CDBConnection> m_link;
};

constexpr UINT kBirthday = 61520, kAnniversary = 61516, kJournal = 61570;

TEST_P(FieldRoundTrip, AContactsStandardFieldsComeBackFromTheRow) {
    Obj folder = MakeFolder(ol::olContactItem);
    Obj first = m_outlook->NewItem(folder, _variant_t(static_cast<LONG>(ol::olContactItem)));

    // The field names of the links, by id, as the folder's links name them.
    std::map<UINT, std::wstring> names = NamesById(folder);

    std::vector<Column> columns;
    std::map<std::wstring, _variant_t> puts;
    for (const itemhold::CStandardField& f : itemhold::StandardFields()) {
        if (!names.count(f.fieldId)) continue;
        const std::wstring column = L"c" + std::to_wstring(f.fieldId);
        switch (f.kind) {
            case EStandardValue::Text:
                columns.push_back({names[f.fieldId], column, FieldCol::Text});
                puts[f.property] =
                    _variant_t(((f.fieldId == 57400 ? L"IPM.Contact.v" : L"v") + std::to_wstring(f.fieldId)).c_str());
                break;
            case EStandardValue::Date:
                // Days: the birthday in a date column, the anniversary in a date-time column.
                columns.push_back({names[f.fieldId], column, f.fieldId == kBirthday ? FieldCol::Date : FieldCol::DateTime});
                puts[f.property] = f.fieldId == kBirthday ? Date(1980, 4, 12) : Date(2001, 6, 30);
                break;
            case EStandardValue::Number:
                columns.push_back({names[f.fieldId], column, FieldCol::Integer});
                puts[f.property] = _variant_t(2L);
                break;
            case EStandardValue::YesNo:
                columns.push_back({names[f.fieldId], column, FieldCol::Bit});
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
        FieldCol kind;
        bool utc;
    } cases[] = {
        {L"Note", 1, _variant_t(L"a note"), FieldCol::Text, false},
        {L"Weight", 3, _variant_t(72.5), FieldCol::Real, false},
        {L"Met", 5, Date(2019, 3, 4, 9, 15), FieldCol::DateTime, false},
        {L"Called", 5, Date(2020, 7, 8, 23, 45), FieldCol::DateTime, true},
        {L"Active", 6, _variant_t(true), FieldCol::Bit, false},
        {L"Visits", 20, _variant_t(17L), FieldCol::Integer, false},
        {L"Share", 12, _variant_t(55.5), FieldCol::Real, false},
        {L"Price", 14, Currency(1234.56), FieldCol::Real, false},
        {L"Tags", 11, Keywords({L"red", L"green"}), FieldCol::Text, false},
        {L"Length", 7, _variant_t(90L), FieldCol::Integer, false},
    };
    Obj first = m_outlook->NewItem(folder, _variant_t(static_cast<LONG>(ol::olContactItem)));
    ASSERT_EQ(S_OK, first.put(L"Subject", L"first"));
    // (the store keeps a percent as a number and a duration as an integer: the folder's own
    // fields give their types)
    m_folderUserFields = L"Share(User Defined Type)12\tLength(User Defined Type)7";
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
        if (c.kind != FieldCol::Real) { EXPECT_EQ(read.at(c.name), row.at(c.name)) << Narrow(c.field.c_str()); }
    EXPECT_DOUBLE_EQ(72.5, std::stod(row.at(L"u_Weight")));
    EXPECT_DOUBLE_EQ(55.5, std::stod(row.at(L"u_Share")));
    EXPECT_DOUBLE_EQ(1234.56, std::stod(row.at(L"u_Price")));
    EXPECT_EQ(L"red,green", row.at(L"u_Tags"));
    EXPECT_EQ(L"90", row.at(L"u_Length"));

    EXPECT_EQ(CString(L"1"), RowsWithBitSet(L"u_Active"));
    EXPECT_EQ(CString(L"2019-03-04 09:15:00"), Scalar(L"SELECT u_Met FROM rt_items").Left(19));
    EXPECT_EQ(UtcText(2020, 7, 8, 23, 45), Scalar(L"SELECT u_Called FROM rt_items").Left(19));

    Obj second = IntoNewItem(links, folder, ol::olContactItem, row);
    const auto again = Read(links, second);
    for (const Column& c : columns) EXPECT_EQ(read.at(c.name), again.at(c.name)) << Narrow(c.field.c_str());

    // A row of empty columns empties the texts, the keywords and the dates of the item.
    std::map<std::wstring, std::wstring> empty;
    for (const Column& c : columns) empty[c.name] = L"";
    links.m_warnings.RemoveAll();
    IntoItem(links, second, ThroughRow(links, empty, 2));
    EXPECT_EQ(0, links.m_warnings.GetSize()) << (links.m_warnings.GetSize() ? Narrow(links.m_warnings[0]) : "");
    const auto emptied = Read(links, second);
    for (const wchar_t* column : {L"u_Note", L"u_Tags", L"u_Met", L"u_Called"})
        EXPECT_EQ(L"", emptied.at(column)) << Narrow(column);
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

    const std::map<UINT, std::wstring> names = NamesById(folder);
    ASSERT_TRUE(names.count(57402) && names.count(57403));
    const std::vector<Column> columns = {{names.at(57402), L"r57402", FieldCol::Text}, {names.at(57403), L"r57403", FieldCol::Text}};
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

// ---- appointments -------------------------------------------------------------------------

// The recurrence pattern of an item, property by property: days and times as OLE dates (the
// times by their time of day), flags and numbers in decimal.
std::map<std::wstring, std::wstring> PatternOf(const Obj& item) {
    static const wchar_t* const kNames[] = {L"RecurrenceType", L"PatternStartDate", L"StartTime",  L"Interval",
                                            L"NoEndDate",      L"Occurrences",      L"Duration",   L"Instance",
                                            L"PatternEndDate", L"EndTime",          L"DayOfMonth", L"MonthOfYear",
                                            L"DayOfWeekMask"};
    std::map<std::wstring, std::wstring> out;
    if (item.get(L"IsRecurring").value.boolVal == VARIANT_FALSE) return out;
    Obj pattern = item.obj(L"GetRecurrencePattern");
    for (const wchar_t* name : kNames) {
        const _variant_t value = pattern.get(name).value;
        const bool time = std::wstring(name).find(L"Time") != std::wstring::npos;
        if (value.vt == VT_DATE) out[name] = std::to_wstring(time ? value.date - static_cast<long long>(value.date) : value.date);
        else if (value.vt == VT_BOOL) out[name] = value.boolVal != VARIANT_FALSE ? L"1" : L"0";
        else if (value.vt == VT_I4) out[name] = std::to_wstring(value.lVal);
        else ADD_FAILURE() << "type " << value.vt << " of " << Narrow(name);
    }
    return out;
}

struct RecurrenceCase {
    const char* what;
    std::vector<std::pair<const wchar_t*, _variant_t>> puts;  // into the item's pattern
    const wchar_t* text;                                       // the row's text
};

_variant_t Day(WORD year, WORD month, WORD day) { return Date(year, month, day); }

// (An empty part is not written, so a new item's pattern keeps the weekday mask of its start:
// the monthly and yearly cases keep that mask as well.)
// A daily, monthly or yearly series has no weekdays (the default weekly pattern's Monday goes
// with the change of type); the monthly series on the n-th weekday keeps its Monday.
const RecurrenceCase kRecurrences[] = {
    {"every second day, ten times",
     {{L"RecurrenceType", 0L}, {L"Interval", 2L}, {L"NoEndDate", false}, {L"Occurrences", 10L}},
     L"0,20260105,09:00:00,2,0,10,15,,,09:15:00,,,,"},
    {"weekly on Monday, Wednesday and Friday, without end",
     {{L"DayOfWeekMask", 42L}},
     L"1,20260105,09:00:00,1,1,,15,,,,,,,42"},
    {"every second week on Tuesday and Thursday, until the end of March",
     {{L"Interval", 2L}, {L"DayOfWeekMask", 20L}, {L"NoEndDate", false}, {L"PatternEndDate", Day(2026, 3, 31)}},
     L"1,20260105,09:00:00,2,0,,15,,20260331,09:15:00,,,,20"},
    {"monthly on the 15th, six times",
     {{L"RecurrenceType", 2L}, {L"DayOfMonth", 15L}, {L"NoEndDate", false}, {L"Occurrences", 6L}},
     L"2,20260105,09:00:00,1,0,6,15,,,09:15:00,15,,,"},
    {"monthly on the second Monday, until the end of the year",
     {{L"RecurrenceType", 3L}, {L"Instance", 2L}, {L"NoEndDate", false}, {L"PatternEndDate", Day(2026, 12, 31)}},
     L"3,20260105,09:00:00,1,0,,15,2,20261231,09:15:00,,,,2"},
    {"yearly on 5 January, three times",
     {{L"RecurrenceType", 5L}, {L"DayOfMonth", 5L}, {L"MonthOfYear", 1L}, {L"NoEndDate", false},
      {L"Occurrences", 3L}},
     L"5,20260105,09:00:00,,0,3,15,,,09:15:00,5,1,,"},
};

// A saved appointment on Monday 2026-01-05 09:00-09:15 with the pattern of the case.
Obj RecurringAppointment(OutlookSide& outlook, const Obj& folder, const RecurrenceCase& c) {
    Obj item = outlook.NewItem(folder, _variant_t(static_cast<LONG>(ol::olAppointmentItem)));
    EXPECT_EQ(S_OK, item.put(L"Subject", L"standup"));
    EXPECT_EQ(S_OK, item.put(L"Start", Date(2026, 1, 5, 9, 0)));
    EXPECT_EQ(S_OK, item.put(L"End", Date(2026, 1, 5, 9, 15)));
    Obj pattern = item.obj(L"GetRecurrencePattern");
    for (const auto& [name, value] : c.puts) EXPECT_EQ(S_OK, pattern.put(name, value)) << c.what;
    EXPECT_EQ(S_OK, item.call(L"Save"));
    return item;
}

TEST_P(FieldRoundTrip, AnAppointmentsRecurrenceComesBackFromTheRow) {
    Obj folder = MakeFolder(ol::olAppointmentItem);
    const std::map<UINT, std::wstring> names = NamesById(folder);
    ASSERT_TRUE(names.count(57404));
    CDB_FieldLinkArray links(&m_outlook->m_session);
    LinkColumns(folder,
                {{names.at(57404), L"recurrence", FieldCol::LongText},
                 {L"Start", L"starts", FieldCol::DateTime},
                 {L"End", L"ends", FieldCol::DateTime}},
                links);
    if (HasFatalFailure()) return;
    int id = 0;
    for (const RecurrenceCase& c : kRecurrences) {
        Obj first = RecurringAppointment(*m_outlook, folder, c);
        const auto read = Read(links, first);
        EXPECT_EQ(Narrow(c.text), Narrow(read.at(L"recurrence").c_str())) << c.what;
        const auto row = ThroughRow(links, read, ++id);
        EXPECT_EQ(read.at(L"recurrence"), row.at(L"recurrence")) << c.what;
        EXPECT_EQ(CString(c.text),
                  Scalar(CString(L"SELECT recurrence FROM rt_items WHERE id = ") + std::to_wstring(id).c_str()));
        Obj second = IntoNewItem(links, folder, ol::olAppointmentItem, row);
        EXPECT_EQ(read.at(L"recurrence"), Read(links, second).at(L"recurrence")) << c.what;
        EXPECT_EQ(PatternOf(first), PatternOf(second)) << c.what;
    }
}

// With UTC values the recurrence's times travel in UTC; its days are calendar days and stay
// the days of the item in every zone.
TEST_P(FieldRoundTrip, ARecurrenceWithUtcValuesKeepsItsDaysInEveryZone) {
    struct Zone {
        const char* tz;
        const wchar_t* text;  // of the weekly case ending in March
    } zones[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", L"1,20260105,08:00:00,2,0,,15,,20260331,08:15:00,,,,20"},
        {"EST5EDT,M3.2.0,M11.1.0", L"1,20260105,14:00:00,2,0,,15,,20260331,14:15:00,,,,20"},
    };
    const RecurrenceCase& weekly = kRecurrences[2];
    int id = 0;
    for (const Zone& zone : zones) {
        orvtest::TimeZoneScope scope(zone.tz);
        Obj folder = MakeFolder(ol::olAppointmentItem, (L"Linked" + std::to_wstring(++id)).c_str());
        const std::map<UINT, std::wstring> names = NamesById(folder);
        ASSERT_TRUE(names.count(57404));
        CDB_FieldLinkArray links(&m_outlook->m_session);
        if (id > 1) Run(L"DROP TABLE rt_items");
        // (the recurrence takes the UTC values of the start)
        LinkColumns(folder,
                    {{names.at(57404), L"recurrence", FieldCol::LongText},
                     {L"Start", L"starts", FieldCol::DateTime, true},
                     {L"End", L"ends", FieldCol::DateTime, true}},
                    links);
        if (HasFatalFailure()) return;
        Obj first = RecurringAppointment(*m_outlook, folder, weekly);
        const auto read = Read(links, first);
        EXPECT_EQ(Narrow(zone.text), Narrow(read.at(L"recurrence").c_str())) << zone.tz;
        const auto row = ThroughRow(links, read);
        Obj second = IntoNewItem(links, folder, ol::olAppointmentItem, row);
        EXPECT_EQ(read.at(L"recurrence"), Read(links, second).at(L"recurrence")) << zone.tz;
        EXPECT_EQ(PatternOf(first), PatternOf(second)) << zone.tz;
    }
}

// A row whose recurrence text cannot be written leaves the item's recurrence as it is and
// says so; the other columns of the row are written.
TEST_P(FieldRoundTrip, ARecurrenceThatCannotBeWrittenLeavesTheItemAlone) {
    Obj folder = MakeFolder(ol::olAppointmentItem);
    const std::map<UINT, std::wstring> names = NamesById(folder);
    ASSERT_TRUE(names.count(57404));
    CDB_FieldLinkArray links(&m_outlook->m_session);
    LinkColumns(folder, {{names.at(57404), L"recurrence", FieldCol::LongText}, {L"Location", L"place", FieldCol::Text}}, links);
    if (HasFatalFailure()) return;
    Obj item = RecurringAppointment(*m_outlook, folder, kRecurrences[2]);
    const auto before = PatternOf(item);
    ASSERT_FALSE(before.empty());
    const wchar_t* const bad[] = {
        L"1,20260105,09:00:00,1,1,,15,,,",              // ten parts
        L"1,20260105,09:00:00,1,1,,15,,,,,,",           // thirteen parts
        L"1,20260105,09:00:00,1,1,,15,,,,,,,2,",        // fifteen parts
        L"1,next monday,09:00:00,1,1,,15,,,,,,,2",     // a day that does not read
    };
    int id = 0;
    for (const wchar_t* text : bad) {
        const auto row = ThroughRow(links, {{L"recurrence", text}, {L"place", L"room " + std::to_wstring(++id)}}, id);
        ASSERT_EQ(std::wstring(text), row.at(L"recurrence"));
        links.m_warnings.RemoveAll();
        IntoItem(links, item, row);
        EXPECT_EQ(before, PatternOf(item)) << Narrow(text);
        EXPECT_EQ(L"room " + std::to_wstring(id), item.text(L"Location")) << Narrow(text);
        ASSERT_EQ(1, links.m_warnings.GetSize()) << Narrow(text);
        EXPECT_NE(-1, links.m_warnings[0].Find(L"Conversion error")) << Narrow(links.m_warnings[0]);
    }
}

TEST_P(FieldRoundTrip, AnAppointmentsRecipientsByRoleComeBackFromTheRow) {
    Obj folder = MakeFolder(ol::olAppointmentItem);
    Obj first = m_outlook->NewItem(folder, _variant_t(static_cast<LONG>(ol::olAppointmentItem)));
    ASSERT_EQ(S_OK, first.put(L"Subject", L"review"));
    const struct {
        UINT fieldId;
        LONG type;  // OlMeetingRecipientType
        std::vector<const wchar_t*> addresses;
    } roles[] = {
        {116, 0, {L"chair@example.org"}},
        {1117, 1, {L"ann@example.org", L"bob@example.org"}},
        {115, 2, {L"cy@example.org"}},
        {1118, 3, {L"room7@example.org", L"beamer@example.org"}},
    };
    const std::map<UINT, std::wstring> names = NamesById(folder);
    std::vector<Column> columns;
    for (const auto& role : roles) {
        ASSERT_TRUE(names.count(role.fieldId)) << role.fieldId;
        columns.push_back({names.at(role.fieldId), L"r" + std::to_wstring(role.fieldId), FieldCol::LongText});
        for (const wchar_t* address : role.addresses)
            ASSERT_EQ(S_OK, first.obj(L"Recipients").obj(L"Add", {address}).put(L"Type", role.type));
    }
    ASSERT_EQ(S_OK, first.call(L"Save"));

    CDB_FieldLinkArray links(&m_outlook->m_session);
    LinkColumns(folder, columns, links);
    if (HasFatalFailure()) return;
    const auto read = Read(links, first);
    for (const auto& role : roles) {
        std::wstring joined;
        for (const wchar_t* address : role.addresses) joined += (joined.empty() ? L"" : L";") + std::wstring(address);
        EXPECT_EQ(Narrow(joined.c_str()), Narrow(read.at(L"r" + std::to_wstring(role.fieldId)).c_str()));
    }
    const auto row = ThroughRow(links, read);
    for (const Column& c : columns) EXPECT_EQ(read.at(c.name), row.at(c.name)) << Narrow(c.field.c_str());
    Obj second = IntoNewItem(links, folder, ol::olAppointmentItem, row);
    const auto again = Read(links, second);
    for (const Column& c : columns) EXPECT_EQ(read.at(c.name), again.at(c.name)) << Narrow(c.field.c_str());
    // Every recipient once: the organizer is the one recipient of its role.
    Obj recipients = second.obj(L"Recipients");
    ASSERT_EQ(6, recipients.get(L"Count").value.lVal);
    LONG organizers = 0;
    for (LONG i = 1; i <= 6; ++i)
        if (recipients.obj(L"Item", {i}).get(L"Type").value.lVal == 0) ++organizers;
    EXPECT_EQ(1, organizers);
}

// ---- mail ---------------------------------------------------------------------------------

// The item's MAPI message.
void MessageOf(const Obj& item, mapitest::Ptr<IMessage>& message) {
    const _variant_t object = item.get(L"MAPIOBJECT").value;
    IUnknown* unknown = object.vt == VT_UNKNOWN || object.vt == VT_DISPATCH ? object.punkVal : nullptr;
    ASSERT_NE(nullptr, unknown);
    EXPECT_EQ(S_OK, unknown->QueryInterface(IID_IMessage, reinterpret_cast<void**>(message.put())));
}

std::wstring MapiText(const Obj& item, ULONG tag) {
    mapitest::Ptr<IMessage> message;
    MessageOf(item, message);
    LPSPropValue value = nullptr;
    if (!message.get() || FAILED(HrGetOneProp(message.get(), tag, &value))) return L"";
    std::wstring text = value->Value.lpszW ? value->Value.lpszW : L"";
    MAPIFreeBuffer(value);
    return text;
}

// The sender address of a saved item, through MAPI.
void SetSenderAddress(const Obj& item, const wchar_t* address) {
    mapitest::Ptr<IMessage> message;
    MessageOf(item, message);
    ASSERT_NE(nullptr, message.get());
    SPropValue sender{};
    sender.ulPropTag = PR_SENDER_EMAIL_ADDRESS_W;
    sender.Value.lpszW = const_cast<LPWSTR>(address);
    ASSERT_EQ(S_OK, message->SetProps(1, &sender, nullptr));
    ASSERT_EQ(S_OK, message->SaveChanges(0));
}

// A mail without a From recipient reads its sender address through MAPI; the row's From is
// written as the sender (a recipient of that role, and the sender address through MAPI).
TEST_P(FieldRoundTrip, AMailsSenderComesBackFromTheRow) {
    Obj folder = MakeFolder(ol::olMailItem);
    Obj first = m_outlook->NewItem(folder, _variant_t(static_cast<LONG>(ol::olMailItem)));
    ASSERT_EQ(S_OK, first.put(L"Subject", L"first"));
    ASSERT_EQ(S_OK, first.call(L"Save"));
    SetSenderAddress(first, L"boss@example.org");
    if (HasFatalFailure()) return;
    CDB_FieldLinkArray links(&m_outlook->m_session);
    LinkColumns(folder, {{L"Subject", L"subject", FieldCol::Text}}, links);
    if (HasFatalFailure()) return;
    // (the catalogue offers no From on a mail folder: the link is made as a stored one)
    Run(L"ALTER TABLE rt_items ADD sender VARCHAR(120)");
    ASSERT_NE(nullptr, links.AddLink(1119, L"From", 3, L"sender\t12\t120\t0\t0", nullptr, 0, 0));

    const auto read = Read(links, first);
    EXPECT_EQ(L"boss@example.org", read.at(L"sender"));
    const auto row = ThroughRow(links, read);
    EXPECT_EQ(read.at(L"sender"), row.at(L"sender"));
    Obj second = IntoNewItem(links, folder, ol::olMailItem, row);
    EXPECT_EQ(read, Read(links, second));
    EXPECT_EQ(L"boss@example.org", MapiText(second, PR_SENDER_EMAIL_ADDRESS_W));
}

// An organizer changed in the row reaches an appointment that has one, also after the link
// read another appointment's organizer from its sender address.
TEST_P(FieldRoundTrip, AnOrganizerChangedInTheRowReachesTheItem) {
    Obj folder = MakeFolder(ol::olAppointmentItem);
    const std::map<UINT, std::wstring> names = NamesById(folder);
    ASSERT_TRUE(names.count(116));
    Obj withoutOrganizer = m_outlook->NewItem(folder, _variant_t(static_cast<LONG>(ol::olAppointmentItem)));
    ASSERT_EQ(S_OK, withoutOrganizer.put(L"Subject", L"sent"));
    ASSERT_EQ(S_OK, withoutOrganizer.call(L"Save"));
    SetSenderAddress(withoutOrganizer, L"sender@example.org");
    if (HasFatalFailure()) return;
    Obj meeting = m_outlook->NewItem(folder, _variant_t(static_cast<LONG>(ol::olAppointmentItem)));
    ASSERT_EQ(S_OK, meeting.put(L"Subject", L"review"));
    ASSERT_EQ(S_OK, meeting.obj(L"Recipients").obj(L"Add", {L"chair@example.org"}).put(L"Type", 0L));
    ASSERT_EQ(S_OK, meeting.obj(L"Recipients").obj(L"Add", {L"ann@example.org"}).put(L"Type", 1L));
    ASSERT_EQ(S_OK, meeting.call(L"Save"));

    CDB_FieldLinkArray links(&m_outlook->m_session);
    LinkColumns(folder, {{names.at(116), L"organizer", FieldCol::LongText}}, links);
    if (HasFatalFailure()) return;
    EXPECT_EQ(L"sender@example.org", Read(links, withoutOrganizer).at(L"organizer"));
    EXPECT_EQ(L"chair@example.org", Read(links, meeting).at(L"organizer"));
    const auto row = ThroughRow(links, {{L"organizer", L"new@example.org"}});
    EXPECT_TRUE(IntoItem(links, meeting, row));
    EXPECT_EQ(L"new@example.org", Read(links, meeting).at(L"organizer"));
    // the attendee stays, the old organizer is replaced
    Obj recipients = meeting.obj(L"Recipients");
    ASSERT_EQ(2, recipients.get(L"Count").value.lVal);
    EXPECT_EQ(1, recipients.obj(L"Item", {1}).get(L"Type").value.lVal);
    EXPECT_EQ(L"ann@example.org", recipients.obj(L"Item", {1}).text(L"Name"));
}

// Fields of the catalogue that no standard entry writes: item properties written by name and
// properties written by their MAPI tag (the sender name and the times of a mail are shown
// read-only by the object model and written through MAPI). A row written into an item comes
// back unchanged from it, from a row and from a second item.
TEST_P(FieldRoundTrip, CatalogueFieldsByNameAndTagComeBackFromTheRow) {
    struct Field {
        UINT id;               // a catalogue id, or 0 for a field named by its property
        const wchar_t* field;  // the property name
        const wchar_t* column;
        FieldCol kind;
        const wchar_t* value;
    };
    const struct {
        LONG type;
        std::vector<Field> fields;
    } cases[] = {
        {ol::olMailItem,
         {{0, L"Subject", L"subject", FieldCol::Text, L"quarterly figures"},             // by name
          {0, L"Companies", L"companies", FieldCol::Text, L"Acme"},                      // by name
          {0, L"ReminderSet", L"reminder", FieldCol::Bit, L"1"},                         // by name, yes/no
          {0, L"ReminderTime", L"remind_at", FieldCol::DateTime, L"20260203 10:30:00"},  // by name, date-time
          {0, L"SenderName", L"sender_name", FieldCol::Text, L"The Boss"},               // read by name, written by tag
          {0, L"SentOn", L"sent_on", FieldCol::DateTime, L"20260202 08:15:00"},          // read by name, written by tag
          {0, L"ReceivedTime", L"received", FieldCol::DateTime, L"20260202 08:16:00"},   // read by name, written by tag
          {0, L"FlagStatus", L"flag", FieldCol::Integer, L"2"},                          // by tag
          {57415, nullptr, L"headers", FieldCol::LongText, L"X-Origin: orders"}}},       // by tag
        {ol::olAppointmentItem,
         {{0, L"Location", L"place", FieldCol::Text, L"Room 7"},
          {0, L"Start", L"starts", FieldCol::DateTime, L"20260105 09:00:00"},
          {0, L"End", L"ends", FieldCol::DateTime, L"20260105 10:30:00"},
          {0, L"BusyStatus", L"busy", FieldCol::Integer, L"2"},
          {0, L"AllDayEvent", L"all_day", FieldCol::Bit, L"0"}}},
        {ol::olContactItem,
         {{102, nullptr, L"place", FieldCol::Text, L"Building B"},  // by tag
          {0, L"Companies", L"companies", FieldCol::Text, L"Acme"}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("item type " + std::to_string(c.type));
        Obj folder = MakeFolder(c.type, (L"Linked" + std::to_wstring(++n)).c_str());
        const std::map<UINT, std::wstring> names = NamesById(folder);
        std::vector<Column> columns;
        std::map<std::wstring, std::wstring> given;
        for (const Field& f : c.fields) {
            ASSERT_TRUE(f.field || names.count(f.id)) << f.id;
            columns.push_back({f.field ? f.field : names.at(f.id), f.column, f.kind});
            given[f.column] = f.value;
        }
        if (n > 1) Run(L"DROP TABLE rt_items");
        CDB_FieldLinkArray links(&m_outlook->m_session);
        LinkColumns(folder, columns, links);
        if (HasFatalFailure()) return;

        Obj first = IntoNewItem(links, folder, c.type, given);
        EXPECT_EQ(0, links.m_warnings.GetSize()) << (links.m_warnings.GetSize() ? Narrow(links.m_warnings[0]) : "");
        const auto read = Read(links, first);
        EXPECT_EQ(given, read);
        const auto row = ThroughRow(links, read);
        EXPECT_EQ(read, row);
        Obj second = IntoNewItem(links, folder, c.type, row);
        EXPECT_EQ(read, Read(links, second));
        if (c.type == ol::olMailItem) {
            EXPECT_EQ(L"The Boss", MapiText(second, PR_SENDER_NAME_W));
            EXPECT_EQ(CString(L"1"), RowsWithBitSet(L"reminder"));
        }
        if (c.type == ol::olContactItem) { EXPECT_EQ(L"Building B", MapiText(second, PR_LOCATION_W)); }
    }
}

// Read-only fields of the catalogue are read into rows but never written into items: the
// row's values are ignored and the item keeps its own, while the row's other columns are
// written.
TEST_P(FieldRoundTrip, ReadOnlyFieldsAreNeverWrittenIntoTheItem) {
    Obj folder = MakeFolder(ol::olMailItem);
    const std::map<UINT, std::wstring> names = NamesById(folder);
    ASSERT_TRUE(names.count(33066) && names.count(33067) && names.count(33073) && names.count(61796));
    const std::vector<Column> columns = {
        {L"Subject", L"subject", FieldCol::Text},
        {L"ConversationTopic", L"topic", FieldCol::Text},          // read-only by name
        {L"CreationTime", L"created", FieldCol::DateTime},         // read-only by its tag
        {L"Size", L"size", FieldCol::Integer},                     // read-only by name
        {L"Exchange Creator Name", L"creator", FieldCol::Text},    // read-only by its tag
        {names.at(33066), L"folder_name", FieldCol::Text},         // session value
        {names.at(33073), L"entry_id", FieldCol::LongText},        // the item's own id
        {names.at(33067), L"has_files", FieldCol::Bit},            // read-only by its id
        {names.at(61796), L"files", FieldCol::Integer},            // read-only by name
    };
    CDB_FieldLinkArray links(&m_outlook->m_session);
    LinkColumns(folder, columns, links);
    if (HasFatalFailure()) return;
    for (const Column& c : columns)
        if (c.name != L"subject") { EXPECT_TRUE(links.IsReadOnlyLink(links.FindByColumn(c.name.c_str()))) << Narrow(c.name.c_str()); }

    Obj item = m_outlook->NewItem(folder, _variant_t(static_cast<LONG>(ol::olMailItem)));
    ASSERT_EQ(S_OK, item.put(L"Subject", L"before"));
    ASSERT_EQ(S_OK, item.call(L"Save"));
    const auto before = Read(links, item);
    ASSERT_FALSE(before.at(L"entry_id").empty());

    const std::map<std::wstring, std::wstring> bogus = {
        {L"subject", L"after"},        {L"topic", L"another topic"}, {L"created", L"19990101 00:00:00"},
        {L"size", L"1"},               {L"creator", L"Mallory"},     {L"folder_name", L"Elsewhere"},
        {L"entry_id", L"0000DEADBEEF"}, {L"has_files", L"1"},         {L"files", L"3"},
    };
    const auto row = ThroughRow(links, bogus);
    links.m_warnings.RemoveAll();
    EXPECT_TRUE(IntoItem(links, item, row));
    EXPECT_EQ(0, links.m_warnings.GetSize()) << (links.m_warnings.GetSize() ? Narrow(links.m_warnings[0]) : "");
    auto after = Read(links, item);
    EXPECT_EQ(L"after", after.at(L"subject"));
    for (const Column& c : columns) {
        if (c.name == L"subject" || c.name == L"size") continue;  // the size follows the subject
        EXPECT_EQ(before.at(c.name), after.at(c.name)) << Narrow(c.field.c_str());
    }
    EXPECT_NE(L"another topic", after.at(L"topic"));
    EXPECT_NE(L"1", after.at(L"size"));
}

ORV_DB_SUITE(FieldRoundTrip);

}  // namespace
