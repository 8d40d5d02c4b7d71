// Items carried through the table and back by whole runs on every driver: the items of a
// linked folder are stored by "Store all" (keys made by the link's new-value statement), a
// second, empty folder linked to the same table receives them by "Load all", and every item of
// the copy holds what its original held: each linked field as the link reads it, the same
// values through the object model, its recurrence, its recipients by role and its attachments
// (names and bytes). Contacts, appointments (a recurring meeting with attendees), tasks and
// mail with recipients; a task folder whose attachments travel in a table of their own.
//
// Not carried by any link, and so not compared: the exceptions of a recurring series (the
// recurrence column holds the pattern alone).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "attach_test_util.h"
#include "com/oledate.h"
#include "framework/core/utilities.h"
#include "itemhold/itemhelpers.h"
#include "mapi/mapidefs.h"
#include "run_fixture.h"

namespace {

namespace ol = orv::outlook;
using oltest::Obj;

using orvtest::Date;

// The column kinds of the copied table.
enum class RunCol { Text, LongText, Integer, Date, DateTime, Bit };

struct Field {
    const wchar_t* field;     // the link's Outlook field
    const wchar_t* column;
    RunCol kind;
    const wchar_t* property;  // the object-model property compared as well (nullptr: the link alone)
};

using Puts = std::vector<std::pair<const wchar_t*, _variant_t>>;

struct ItemSample {
    Puts puts;                                              // item properties
    Puts pattern{};                                         // its recurrence pattern (none when empty)
    std::vector<std::pair<const wchar_t*, LONG>> recipients{};  // address, type
    std::vector<std::pair<const wchar_t*, const char*>> files{};  // attachment name, bytes
};

struct FolderCase {
    const char* what;
    LONG type;
    std::vector<Field> fields;
    std::vector<ItemSample> items;
    bool attachments = false;
};

// What the checks compare of one item.
struct Seen {
    std::map<std::wstring, std::wstring> links;       // column -> value as the link reads it
    std::map<std::wstring, std::wstring> properties;  // property -> value through the object model
    std::map<std::wstring, std::wstring> pattern;     // recurrence property -> value
    std::vector<std::wstring> recipients;             // "type:address", sorted
    std::map<std::wstring, std::string> files;        // attachment name -> bytes
    bool operator==(const Seen&) const = default;
};

std::string Dump(const Seen& s) {
    std::wstring text;
    for (const auto& [k, v] : s.links) text += L"link " + k + L"=" + v + L"\n";
    for (const auto& [k, v] : s.properties) text += L"property " + k + L"=" + v + L"\n";
    for (const auto& [k, v] : s.pattern) text += L"pattern " + k + L"=" + v + L"\n";
    for (const auto& r : s.recipients) text += L"recipient " + r + L"\n";
    std::string out = orv::WideToUtf8(text);
    for (const auto& [k, v] : s.files) out += "file " + orv::WideToUtf8(k) + "=" + v + "\n";
    return out;
}

std::wstring VariantText(const _variant_t& value) {
    if (value.vt == VT_DATE) return std::to_wstring(value.date);
    if (value.vt == VT_BOOL) return value.boolVal != VARIANT_FALSE ? L"true" : L"false";
    _variant_t text;
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) return L"<vt " + std::to_wstring(value.vt) + L">";
    return text.bstrVal ? text.bstrVal : L"";
}

class RoundTripRun : public orvtest::RunTest {
protected:
    using orvtest::RunTest::AddItem;
    std::wstring ColumnType(RunCol kind) const {
        const bool maria = backend() == orvtest::Backend::MariaDb;
        switch (kind) {
            case RunCol::Text: return L"VARCHAR(100)";
            case RunCol::LongText: return LongTextType();
            case RunCol::Integer: return L"INTEGER";
            case RunCol::Date: return L"DATE";
            case RunCol::DateTime: return maria ? L"DATETIME" : L"TIMESTAMP";
            case RunCol::Bit: return backend() == orvtest::Backend::Sqlite ? L"BIT" : L"BIT(1)";
        }
        return L"";
    }
    static int SqlType(RunCol kind) {
        switch (kind) {
            case RunCol::Text: return 12;
            case RunCol::LongText: return -1;
            case RunCol::Integer: return 4;
            case RunCol::Date: return 91;
            case RunCol::DateTime: return 93;
            case RunCol::Bit: return -7;
        }
        return 0;
    }
    static int Size(RunCol kind) {
        switch (kind) {
            case RunCol::Text: return 100;
            case RunCol::LongText: return 0;
            case RunCol::Integer: return 10;
            case RunCol::Date: return 10;
            case RunCol::DateTime: return 19;
            case RunCol::Bit: return 1;
        }
        return 0;
    }

    // The table "runs" of the case's columns (and its attachment table).
    void CreateTables(const FolderCase& c) {
        Exec(L"DROP TABLE runs");
        std::wstring ddl = L"CREATE TABLE runs (id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50)";
        for (const Field& f : c.fields)
            if (std::wstring(f.column) != L"title") ddl += std::wstring(L", ") + f.column + L" " + ColumnType(f.kind);
        Exec((ddl + L")").c_str());
        if (c.attachments)
            Exec((std::wstring(L"CREATE TABLE run_files (run_id INTEGER NOT NULL, att_nr INTEGER NOT NULL, "
                               L"file_name VARCHAR(100), method INTEGER, data ") +
                  LongBinaryType() + L")")
                     .c_str());
    }
    // The current folder's link to the case's columns, keys made by a new-value statement.
    void LinkFields(const FolderCase& c) {
        for (const Field& f : c.fields) m_link->Field(f.field, f.column, SqlType(f.kind), Size(f.kind));
        AfxGetApp()->WriteProfileString(m_link->SubSection(L"MandatoryKey"), L"id",
                                        L"4\t4\t1\t1\tSELECT COALESCE(MAX(id),0)+1 FROM runs");
        if (!c.attachments) return;
        orvtest::FolderLinkWriter files((m_entryId + L"\\Attachments").c_str());
        files.Link(Dsn(), L"run_files");
        files.Number(L"AttachmentSupport", 1);
        files.Field(L"Attachment number", L"att_nr", 4, 4, 1, 0);
        files.Field(L"Attachment filename", L"file_name", 12, 100);
        files.Field(L"Attachment method", L"method", 4, 4);
        files.Field(L"Attachment binary", L"data", -4, 0);
        files.KeyColumn(L"run_id", 4, 4, 1, 1);
        AfxGetApp()->WriteProfileString(files.SubSection(L"ParentMappings"), L"run_id", L"id");
    }

    static void Message(const Obj& item, mapitest::Ptr<IMessage>& message) {
        const _variant_t object = item.get(L"MAPIOBJECT").value;
        IUnknown* unknown = object.vt == VT_UNKNOWN || object.vt == VT_DISPATCH ? object.punkVal : nullptr;
        ASSERT_NE(nullptr, unknown);
        ASSERT_EQ(S_OK, unknown->QueryInterface(IID_IMessage, reinterpret_cast<void**>(message.put())));
    }
    void AddItem(const FolderCase& c, const ItemSample& sample) {
        Obj item = m_folder.obj(L"Items").obj(L"Add");
        for (const auto& [name, value] : sample.puts) ASSERT_EQ(S_OK, item.put(name, value)) << orv::WideToUtf8(name);
        if (!sample.pattern.empty()) {
            Obj pattern = item.obj(L"GetRecurrencePattern");
            for (const auto& [name, value] : sample.pattern)
                ASSERT_EQ(S_OK, pattern.put(name, value)) << orv::WideToUtf8(name);
        }
        for (const auto& [address, type] : sample.recipients)
            ASSERT_EQ(S_OK, item.obj(L"Recipients").obj(L"Add", {address}).put(L"Type", type));
        ASSERT_EQ(S_OK, item.call(L"Save"));
        if (sample.files.empty()) return;
        mapitest::Ptr<IMessage> message;
        ASSERT_NO_FATAL_FAILURE(Message(item, message));
        for (const auto& [name, bytes] : sample.files) {
            ULONG number = 0;
            IAttach* attach = nullptr;
            ASSERT_EQ(S_OK, message->CreateAttach(nullptr, 0, &number, &attach));
            attachtest::SetLong(attach, PR_ATTACH_METHOD, ATTACH_BY_VALUE);
            attachtest::SetText(attach, PR_ATTACH_FILENAME_W, name);
            attachtest::SetBinary(attach, attachtest::B(bytes));
            EXPECT_EQ(S_OK, attach->SaveChanges(0));
            attach->Release();
        }
        ASSERT_EQ(S_OK, message->SaveChanges(0));
        (void)c;
    }

    // Every item of the current folder by its stored key value, seen through the object's links.
    std::map<std::wstring, Seen> SeenByKey(const FolderCase& c) {
        std::map<std::wstring, Seen> byKey;
        const std::vector<orvtest::RunItem> items = Items();
        Obj collection = m_folder.obj(L"Items");
        for (size_t i = 0; i < items.size(); ++i) {
            Obj item = collection.obj(L"Item", {LONG(i + 1)});
            EXPECT_FALSE(items[i].keyValues.empty()) << orv::WideToUtf8(items[i].subject);
            EXPECT_EQ(byKey.count(items[i].keyValues), 0u) << orv::WideToUtf8(items[i].keyValues);
            byKey[items[i].keyValues] = See(c, item);
        }
        return byKey;
    }
    Seen See(const FolderCase& c, const Obj& item) {
        Seen seen;
        itemhold::COutlookItemWrapper wrapper(m_object);
        item.get()->AddRef();
        wrapper.AttachDispatch(item.get());
        CStringArray columns, values;
        EXPECT_EQ(S_OK, m_object->GetFieldLinks().GetItemValues(columns, values, &wrapper, FALSE));
        for (INT_PTR i = 0; i < columns.GetSize(); ++i) seen.links[columns[i].GetString()] = values[i].GetString();
        for (const Field& f : c.fields)
            if (f.property) seen.properties[f.property] = VariantText(item.get(f.property).value);
        const bool recurs = c.type == ol::olAppointmentItem || c.type == ol::olTaskItem;
        if (recurs && item.get(L"IsRecurring").value.boolVal != VARIANT_FALSE) {
            Obj pattern = item.obj(L"GetRecurrencePattern");
            for (const wchar_t* name : {L"RecurrenceType", L"PatternStartDate", L"StartTime", L"EndTime", L"Interval",
                                        L"NoEndDate", L"Occurrences", L"PatternEndDate", L"DayOfWeekMask",
                                        L"DayOfMonth", L"Instance", L"MonthOfYear", L"Duration"})
            {
                _variant_t value = pattern.get(name).value;
                // (the times of the pattern by their time of day)
                if (value.vt == VT_DATE && std::wstring(name).find(L"Time") != std::wstring::npos)
                    value.date -= static_cast<long long>(value.date);
                seen.pattern[name] = VariantText(value);
            }
        }
        if (c.type != ol::olContactItem && c.type != ol::olTaskItem) {
            Obj recipients = item.obj(L"Recipients");
            const LONG count = recipients.get(L"Count").value.lVal;
            for (LONG i = 1; i <= count; ++i) {
                Obj r = recipients.obj(L"Item", {i});
                seen.recipients.push_back(std::to_wstring(r.get(L"Type").value.lVal) + L":" + r.text(L"Address"));
            }
            std::sort(seen.recipients.begin(), seen.recipients.end());
        }
        mapitest::Ptr<IMessage> message;
        Message(item, message);
        if (!message.get()) return seen;
        LPMAPITABLE table = nullptr;
        if (SUCCEEDED(message->GetAttachmentTable(0, &table))) {
            LPSRowSet rows = nullptr;
            SizedSPropTagArray(1, columnsOfNumber) = {1, {PR_ATTACH_NUM}};
            if (SUCCEEDED(HrQueryAllRows(table, reinterpret_cast<LPSPropTagArray>(&columnsOfNumber), nullptr, nullptr,
                                         0, &rows))) {
                for (ULONG r = 0; r < rows->cRows; ++r) {
                    IAttach* attach = nullptr;
                    if (FAILED(message->OpenAttach(rows->aRow[r].lpProps[0].Value.l, nullptr, 0, &attach))) continue;
                    LPSPropValue name = nullptr;
                    std::wstring fileName;
                    if (SUCCEEDED(HrGetOneProp(attach, PR_ATTACH_FILENAME_W, &name))) {
                        fileName = name->Value.lpszW;
                        MAPIFreeBuffer(name);
                    }
                    seen.files[fileName] = attachtest::BinaryText(attach);
                    attach->Release();
                }
                FreeProws(rows);
            }
            table->Release();
        }
        return seen;
    }

    // Stores the case's items from a folder of its own, loads them into a second folder and
    // compares each copy with its original.
    void RoundTrip(const FolderCase& c) {
        ASSERT_NO_FATAL_FAILURE(CreateTables(c));
        ASSERT_NO_FATAL_FAILURE(UseFolder(c.type, L"Original"));
        LinkFields(c);
        for (const ItemSample& sample : c.items) ASSERT_NO_FATAL_FAILURE(AddItem(c, sample));
        ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
        SetOptions({});
        m_sink.calls.clear();
        ASSERT_EQ(m_object->Save(m_folder.get(), VARIANT_FALSE), S_OK) << orv::WideToUtf8(ErrorDescription());
        NoErrorsOrWarnings();
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM runs"), CString(std::to_wstring(c.items.size()).c_str()));
        const std::map<std::wstring, Seen> originals = SeenByKey(c);
        ASSERT_EQ(originals.size(), c.items.size());
        // The originals hold what was put into them (they are what the copies are held to).
        std::map<std::wstring, std::multiset<std::wstring>> held;
        size_t recipients = 0, files = 0, patterns = 0;
        for (const auto& [key, seen] : originals) {
            for (const auto& [property, value] : seen.properties) held[property].insert(value);
            recipients += seen.recipients.size();
            files += seen.files.size();
            patterns += seen.pattern.empty() ? 0 : 1;
        }
        size_t putRecipients = 0, putFiles = 0, putPatterns = 0;
        for (const ItemSample& sample : c.items) {
            for (const auto& [name, value] : sample.puts)
                if (held.count(name)) { EXPECT_EQ(held[name].count(VariantText(value)), 1u) << orv::WideToUtf8(name); }
            putRecipients += sample.recipients.size();
            putFiles += sample.files.size();
            putPatterns += sample.pattern.empty() ? 0 : 1;
        }
        EXPECT_EQ(recipients, putRecipients);
        EXPECT_EQ(files, putFiles);
        EXPECT_EQ(patterns, putPatterns);
        EXPECT_EQ(m_object->Disconnect(), S_OK);

        ASSERT_NO_FATAL_FAILURE(UseFolder(c.type, L"Copy"));
        LinkFields(c);
        ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
        SetOptions({});
        m_sink.calls.clear();
        ASSERT_EQ(m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE), S_OK)
            << orv::WideToUtf8(ErrorDescription());
        NoErrorsOrWarnings();
        const std::map<std::wstring, Seen> copies = SeenByKey(c);
        ASSERT_EQ(copies.size(), originals.size());
        for (const auto& [key, original] : originals) {
            SCOPED_TRACE("key " + orv::WideToUtf8(key));
            ASSERT_EQ(copies.count(key), 1u);
            const Seen& copy = copies.at(key);
            EXPECT_EQ(copy.links, original.links) << "original:\n" << Dump(original) << "copy:\n" << Dump(copy);
            EXPECT_EQ(copy.properties, original.properties) << "original:\n" << Dump(original) << "copy:\n" << Dump(copy);
            EXPECT_EQ(copy.pattern, original.pattern);
            EXPECT_EQ(copy.recipients, original.recipients);
            EXPECT_EQ(copy.files, original.files);
        }
        EXPECT_EQ(m_object->Disconnect(), S_OK);
    }
    void NoErrorsOrWarnings() {
        for (const auto& text : Messages(kError)) ADD_FAILURE() << "error: " << orv::WideToUtf8(text);
        for (const auto& text : Messages(kWarning)) ADD_FAILURE() << "warning: " << orv::WideToUtf8(text);
    }
};

TEST_P(RoundTripRun, ContactsOfEveryFieldKind) {
    FolderCase c{"contacts",
                 ol::olContactItem,
                 {
                     {L"First Name", L"first_name", RunCol::Text, L"FirstName"},
                     {L"Last Name", L"last_name", RunCol::Text, L"LastName"},
                     {L"Company (Name)", L"company", RunCol::Text, L"CompanyName"},
                     {L"Email", L"email", RunCol::Text, L"Email1Address"},
                     {L"Business Phone", L"phone", RunCol::Text, L"BusinessTelephoneNumber"},
                     {L"Home Address City", L"city", RunCol::Text, L"HomeAddressCity"},
                     {L"Birthday", L"birthday", RunCol::Date, L"Birthday"},
                     {L"Anniversary", L"anniversary", RunCol::DateTime, L"Anniversary"},
                     {L"Gender", L"gender", RunCol::Integer, L"Gender"},
                     {L"Importance", L"importance", RunCol::Integer, L"Importance"},
                     {L"Selected Mailing Address", L"mailing", RunCol::Integer, L"SelectedMailingAddress"},
                     {L"Journal", L"journal", RunCol::Bit, L"Journal"},
                     {L"Categories", L"categories", RunCol::Text, L"Categories"},
                     {L"Children", L"children", RunCol::Text, L"Children"},
                     {L"Body", L"notes", RunCol::LongText, L"Body"},
                 },
                 {
                     {{{L"FirstName", L"Ada"},
                       {L"LastName", L"O'Hara"},
                       {L"CompanyName", L"Engines & Co"},
                       {L"Email1Address", L"ada@example.org"},
                       {L"BusinessTelephoneNumber", L"+44 20 7946 0000"},
                       {L"HomeAddressCity", L"K\u00f8benhavn"},
                       {L"Birthday", Date(1815, 12, 10)},
                       {L"Anniversary", Date(2001, 6, 30)},
                       {L"Gender", 1L},
                       {L"Importance", 2L},
                       {L"SelectedMailingAddress", 2L},
                       {L"Journal", true},
                       {L"Categories", L"Friends, Work"},
                       {L"Children", L"Tom, Ann"},
                       {L"Body", L"line one\r\nline two, with 'quotes'"}}},
                     // Mostly empty: no dates, flags off, no categories.
                     {{{L"FirstName", L"Bo"}, {L"LastName", L"Empty"}, {L"Journal", false}}},
                 }};
    RoundTrip(c);
}

TEST_P(RoundTripRun, AppointmentsWithARecurringMeetingAndItsAttendees) {
    FolderCase c{"appointments",
                 ol::olAppointmentItem,
                 {
                     {L"Subject", L"title", RunCol::Text, L"Subject"},
                     {L"Location", L"place", RunCol::Text, L"Location"},
                     {L"Start", L"starts", RunCol::DateTime, L"Start"},
                     {L"End", L"ends", RunCol::DateTime, L"End"},
                     {L"AllDayEvent", L"all_day", RunCol::Bit, L"AllDayEvent"},
                     {L"BusyStatus", L"busy", RunCol::Integer, L"BusyStatus"},
                     {L"ReminderSet", L"reminder", RunCol::Bit, L"ReminderSet"},
                     {L"ReminderMinutesBeforeStart", L"remind_minutes", RunCol::Integer, L"ReminderMinutesBeforeStart"},
                     {L"Categories", L"categories", RunCol::Text, L"Categories"},
                     {L"Body", L"notes", RunCol::LongText, L"Body"},
                     {L"RecurrencePattern", L"recurrence", RunCol::LongText, nullptr},
                     {L"Organizer", L"organizer", RunCol::LongText, nullptr},
                     {L"RequiredAttendees", L"required", RunCol::LongText, nullptr},
                     {L"OptionalAttendees", L"optional", RunCol::LongText, nullptr},
                     {L"Resources", L"resources", RunCol::LongText, nullptr},
                 },
                 {
                     {{{L"Subject", L"standup"},
                       {L"Location", L"Room 7"},
                       {L"Start", Date(2026, 1, 5, 9, 0)},
                       {L"End", Date(2026, 1, 5, 9, 15)},
                       {L"BusyStatus", 2L},
                       {L"ReminderSet", true},
                       {L"ReminderMinutesBeforeStart", 10L},
                       {L"Categories", L"Team"},
                       {L"Body", L"daily"}},
                      {{L"Interval", 2L},
                       {L"DayOfWeekMask", 20L},
                       {L"NoEndDate", false},
                       {L"PatternEndDate", Date(2026, 3, 31)}},
                      {{L"chair@example.org", 0L},
                       {L"ann@example.org", 1L},
                       {L"bob@example.org", 1L},
                       {L"cy@example.org", 2L},
                       {L"room7@example.org", 3L}}},
                     {{{L"Subject", L"holiday"},
                       {L"Start", Date(2026, 8, 3)},
                       {L"End", Date(2026, 8, 4)},
                       {L"AllDayEvent", true},
                       {L"BusyStatus", 3L}}},
                 }};
    RoundTrip(c);
}

TEST_P(RoundTripRun, TasksWithDatesNumbersAndFlags) {
    FolderCase c{"tasks",
                 ol::olTaskItem,
                 {
                     {L"Subject", L"title", RunCol::Text, L"Subject"},
                     {L"Status", L"status", RunCol::Integer, L"Status"},
                     {L"PercentComplete", L"percent", RunCol::Integer, L"PercentComplete"},
                     {L"StartDate", L"start_date", RunCol::Date, L"StartDate"},
                     {L"DueDate", L"due_date", RunCol::Date, L"DueDate"},
                     {L"TotalWork", L"total_work", RunCol::Integer, L"TotalWork"},
                     {L"Complete", L"complete", RunCol::Bit, L"Complete"},
                     {L"Owner", L"owner", RunCol::Text, L"Owner"},
                     {L"Importance", L"importance", RunCol::Integer, L"Importance"},
                     {L"Categories", L"categories", RunCol::Text, L"Categories"},
                     {L"Body", L"notes", RunCol::LongText, L"Body"},
                 },
                 {
                     {{{L"Subject", L"write report"},
                       {L"Status", 1L},
                       {L"PercentComplete", 40L},
                       {L"StartDate", Date(2026, 2, 2)},
                       {L"DueDate", Date(2026, 2, 27)},
                       {L"TotalWork", 480L},
                       {L"Owner", L"Ada"},
                       {L"Importance", 2L},
                       {L"Categories", L"Work, Urgent"},
                       {L"Body", L"draft\r\nreview"}}},
                     {{{L"Subject", L"done already"}, {L"Status", 2L}, {L"PercentComplete", 100L}, {L"Complete", true}}},
                 }};
    RoundTrip(c);
}

TEST_P(RoundTripRun, MailWithRecipientsTravelsAsThePostsOfAMailFolder) {
    FolderCase c{"mail",
                 ol::olMailItem,
                 {
                     {L"Subject", L"title", RunCol::Text, L"Subject"},
                     {L"To", L"to_list", RunCol::LongText, nullptr},
                     {L"CC", L"cc_list", RunCol::LongText, nullptr},
                     {L"BCC", L"bcc_list", RunCol::LongText, nullptr},
                     {L"Importance", L"importance", RunCol::Integer, L"Importance"},
                     {L"Categories", L"categories", RunCol::Text, L"Categories"},
                     {L"Body", L"notes", RunCol::LongText, L"Body"},
                 },
                 {
                     {{{L"Subject", L"quarterly figures"},
                       {L"Importance", 2L},
                       {L"Categories", L"Finance"},
                       {L"Body", L"see attached"}},
                      {},
                      {{L"ann@example.org", 1L}, {L"cc@example.org", 2L}, {L"bcc@example.org", 3L}}},
                 }};
    RoundTrip(c);
}

TEST_P(RoundTripRun, AttachmentsTravelInTheirOwnTable) {
    FolderCase c{"attachments",
                 ol::olTaskItem,
                 {{L"Subject", L"title", RunCol::Text, L"Subject"}},
                 {
                     {{{L"Subject", L"with files"}}, {}, {}, {{L"a.txt", "first file"}, {L"b.bin", "second\x01\x02"}}},
                     {{{L"Subject", L"one file"}}, {}, {}, {{L"c.txt", "third"}}},
                 },
                 true};
    RoundTrip(c);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM run_files"), CString(L"3"));
}

// Candidate matching ahead of the first runs: the row chosen for an item (a search value the
// item leaves empty matches the rows whose column is empty) links the item to it, so that the
// runs that follow update that row and that item instead of making new ones.
TEST_P(RoundTripRun, TheRowChosenForAnItemIsTheOneTheRunsUpdate) {
    AddRow(1, L"alpha");
    AddRow(2, L"beta");
    Exec(L"INSERT INTO runs (id, title) VALUES (3, NULL)");
    AddItem(L"alpha");
    AddItem(L"");
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    SetOptions({});
    {
        CStringArray fields;
        fields.Add(L"Subject");
        VARIANT v;
        VariantInit(&v);
        StringArrayToVariant(fields, &v);
        ASSERT_EQ(m_object->SetSearchColsForFindCandidates(&v, VARIANT_FALSE), S_OK);
        VariantClear(&v);
    }
    // Each item's candidates, and the item linked to the one row it finds.
    auto find = [this](const Obj& item, std::vector<std::wstring>& keys) {
        BSTR names = nullptr, values = nullptr, error = nullptr;
        VARIANT display, shown;
        VariantInit(&display);
        VariantInit(&shown);
        int status = -1;
        EXPECT_EQ(m_object->FindCandidates(item.get(), &names, &values, &display, &shown, &status, &error), S_OK);
        for (BSTR b : {names, values, error}) SysFreeString(b);
        VariantClear(&display);
        VariantClear(&shown);
        keys.clear();
        for (int i = 0; status == 2 && i < 20; ++i) {
            BSTR keyNames = nullptr, keyValues = nullptr;
            VariantInit(&display);
            VariantInit(&shown);
            VARIANT_BOOL found = VARIANT_FALSE;
            EXPECT_EQ(m_object->GetNextCandidate(&keyNames, &keyValues, &display, &shown, &found), S_OK);
            if (found == VARIANT_TRUE) keys.emplace_back(keyValues ? keyValues : L"");
            SysFreeString(keyNames);
            SysFreeString(keyValues);
            VariantClear(&display);
            VariantClear(&shown);
            if (found != VARIANT_TRUE) break;
        }
        return status;
    };
    Obj collection = m_folder.obj(L"Items");
    for (LONG i = 1; i <= 2; ++i) {
        Obj item = collection.obj(L"Item", {i});
        const bool empty = item.text(L"Subject").empty();
        std::vector<std::wstring> keys;
        EXPECT_EQ(find(item, keys), 2);
        ASSERT_EQ(keys, std::vector<std::wstring>{empty ? L"3" : L"1"});
        BSTR names = SysAllocString(L"id");
        BSTR values = SysAllocString(keys[0].c_str());
        EXPECT_EQ(m_object->AssocCandidate(item.get(), &names, &values), S_OK) << orv::WideToUtf8(ErrorDescription());
        SysFreeString(names);
        SysFreeString(values);
        EXPECT_EQ(find(item, keys), 1);
    }
    EXPECT_EQ(ItemsByKey(), (std::map<std::wstring, std::wstring>{{L"1", L"alpha"}, {L"3", L""}}));

    // A store updates the chosen rows; a load updates the linked items and adds the other row.
    Obj alpha = collection.obj(L"Item", {1L});
    if (alpha.text(L"Subject") != L"alpha") alpha = collection.obj(L"Item", {2L});
    ASSERT_EQ(S_OK, alpha.put(L"Subject", L"alpha changed"));
    ASSERT_EQ(S_OK, alpha.call(L"Save"));
    m_sink.calls.clear();
    ASSERT_EQ(m_object->Save(m_folder.get(), VARIANT_FALSE), S_OK) << orv::WideToUtf8(ErrorDescription());
    for (const auto& text : Messages(kError)) ADD_FAILURE() << orv::WideToUtf8(text);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM runs"), CString(L"3"));
    EXPECT_EQ(Scalar(L"SELECT title FROM runs WHERE id = 1"), CString(L"alpha changed"));
    Exec(L"UPDATE runs SET title = 'from the table' WHERE id = 1");
    m_sink.calls.clear();
    ASSERT_EQ(m_object->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE), S_OK) << orv::WideToUtf8(ErrorDescription());
    for (const auto& text : Messages(kError)) ADD_FAILURE() << orv::WideToUtf8(text);
    EXPECT_EQ(ItemsByKey(), (std::map<std::wstring, std::wstring>{{L"1", L"from the table"}, {L"2", L"beta"}, {L"3", L""}}));
}

ORV_DB_SUITE(RoundTripRun);

}  // namespace
