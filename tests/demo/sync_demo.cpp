// A synchronisation from end to end, as a user runs one: the contacts, calendar and tasks
// folders of a sample profile in the emulated Outlook store, each linked to a table of one
// database (a SQLite3 file; with --db=pg or --db=mariadb a fresh database on the test server
// that scripts/pg-test-server.sh or scripts/mariadb-test-server.sh started). The folder links
// are written to the registry as the configuration pages write them; each run goes through the
// database interface object of Ledgerlane ("Ledgerlane.DBInterface", from the registered
// module) as the connection module drives it: SetOutlookUser, Connect, the run method,
// Disconnect; it creates the item module's object by its class id for every connection. With
// --direct the Itemhold object is created and driven by this program instead. With --ribbon
// the contacts folder goes the whole path instead: Hookwell, the add-in, the relay program and
// the host program OUTLOOK.EXE are registered in the fresh home, and every run starts from a
// ribbon click in a session of the host program (its script); between two sessions a contact is
// edited here and a row added to the table.
//
// Per folder:
//   1. Load all: the table's rows into the folder (which holds one item of its own);
//   2. Store all: the folder's own item into the table;
//   3. a change on each side: an item edited and one added in Outlook, a row edited and one
//      added in the database; then one run brings them across: the Outlook items stored by
//      entry id (SavePerItem), the rows loaded by key (LoadDBChanges);
//   4. Load all and Store all again: nothing changes, nothing is duplicated.
// The calendar holds weekly series: one comes from the database, one is made in Outlook, and a
// row's edit turns a single appointment into a series.
//
// After each step the run's messages are printed as the user reads them (through the database
// interface object: the lines its run log got, in demo-run/logs), then the table and
// the folder; every linked field (the recurrence included) is compared. Everything lives below
// the folder given as argument (default "demo-run"). Exits with 1 when a step fails or the two
// sides differ, with 77 when the server of --db is not running (outside CI).
#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "com/comruntime.h"
#include "com/safearray.h"
#include "demo_database.h"
#include "demo_outlook.h"
#include "crypto/velmcrypto.h"
#include "eventlog/nteventlog.h"
#include "framework/core/storedpassword.h"
#include "itemhold/interfaces.h"
#include "ledgerlane/interfaces.h"
#include "support/folderlink_writer.h"
#include "support/itemhold_sink.h"
#include "mapi/mapitest.h"
#include "mapi/mapix.h"
#include "outlook/outlook.h"
#include "support/child_process.h"
#include "support/com_server.h"
#include "support/odbc_test_env.h"
#include "support/test_env.h"
#include "support/whole_path.h"

namespace fs = std::filesystem;
namespace ol = orv::outlook;
using orvdemo::Obj;
using orvdemo::OleDate;

namespace {

int g_failures = 0;

void Fail(const std::string& what) {
    std::printf("FAILED: %s\n", what.c_str());
    ++g_failures;
}

// The profile the configuration pages and the item module share (registry key and name).
class DemoConfigApp : public CWinApp {
public:
    DemoConfigApp() : CWinApp(L"Orvantis") {}
    BOOL InitInstance() override {
        SetRegistryKey(L"Velmora");
        return CWinApp::InitInstance();
    }
};

// ---- the sample ----------------------------------------------------------------------------------

enum class Kind { Text, Number, DateTime, Recurrence };

struct Column {
    const wchar_t* field;     // the Outlook field the column is linked to, as the link names it
    const wchar_t* property;  // the item's property that holds it
    const char* name;
    Kind kind;
};

using Puts = std::vector<std::pair<const wchar_t*, _variant_t>>;

// An item made in Outlook: its fields, and the recurrence pattern's (none: no series).
struct NewItem {
    Puts fields;
    Puts pattern;
};

struct Sample {
    const char* title;  // the folder's name in the output
    LONG defaultFolder;
    LONG itemType;
    const char* table;
    std::vector<Column> columns;
    std::vector<std::string> rows;  // the table's first rows: values of the columns after id, as SQL
    NewItem outlookOnly;            // in the folder before the first run
    const wchar_t* editFilter;      // the item edited in Outlook
    Puts edit;
    NewItem added;                  // added in Outlook
    std::string rowEdit;            // SET clause of the row edited in the database ...
    int rowEditId;                  // ... and its key
    std::string rowAdded;           // values of the row added in the database
    // What the table must hold after the changes came across (each matches one row).
    std::vector<std::string> expected;
};

_variant_t Date(int y, int m, int d, int h = 0, int min = 0) { return _variant_t(OleDate(y, m, d, h, min), VT_DATE); }

std::vector<Sample> MakeSamples() {
    std::vector<Sample> samples;
    samples.push_back(Sample{
        "contacts", ol::olFolderContacts, ol::olContactItem, "contacts",
        {{L"First Name", L"FirstName", "first_name", Kind::Text},
         {L"Last Name", L"LastName", "last_name", Kind::Text},
         {L"Company (Name)", L"CompanyName", "company", Kind::Text},
         {L"Email", L"Email1Address", "email", Kind::Text},
         {L"Business Phone", L"BusinessTelephoneNumber", "phone", Kind::Text}},
        {"'Ada', 'Lovelace', 'Analytical Engines', 'ada@example.org', '+44 20 7946 0001'",
         "'Carl', 'Gauss', 'Observatory', 'carl@example.org', '+49 551 39 0'"},
        {{{L"FirstName", L"Edith"}, {L"LastName", L"Clarke"}, {L"CompanyName", L"General Electric"},
          {L"Email1Address", L"edith@example.org"}, {L"BusinessTelephoneNumber", L"+1 518 555 0100"}},
         {}},
        L"[LastName] = 'Gauss'",
        {{L"BusinessTelephoneNumber", L"+49 551 39 4000"}},
        {{{L"FirstName", L"Grace"}, {L"LastName", L"Hopper"}, {L"CompanyName", L"Navy"},
          {L"Email1Address", L"grace@example.org"}, {L"BusinessTelephoneNumber", L"+1 202 555 0142"}},
         {}},
        "company = 'Difference Engines Ltd'", 1,
        "'Alan', 'Turing', 'Bletchley Park', 'alan@example.org', '+44 1908 640404'",
        {"last_name = 'Gauss' AND phone = '+49 551 39 4000'", "last_name = 'Lovelace' AND company = 'Difference Engines Ltd'",
         "last_name = 'Hopper'", "last_name = 'Turing'"}});

    samples.push_back(Sample{
        "calendar", ol::olFolderCalendar, ol::olAppointmentItem, "appointments",
        {{L"Subject", L"Subject", "subject", Kind::Text},
         {L"Location", L"Location", "location", Kind::Text},
         {L"Start", L"Start", "starts", Kind::DateTime},
         {L"End", L"End", "ends", Kind::DateTime},
         {L"RecurrencePattern", L"IsRecurring", "recurrence", Kind::Recurrence}},
        {// every Monday, Wednesday and Friday, without end
         "'Team standup', 'Room 4', '2026-01-05 09:00:00', '2026-01-05 09:15:00', '1,20260105,09:00:00,1,1,,15,,,,,,,42'",
         "'Budget review', 'Board room', '2026-01-07 14:00:00', '2026-01-07 15:00:00', ''"},
        {{{L"Subject", L"Dentist"}, {L"Location", L"Main Street 5"}, {L"Start", Date(2026, 1, 9, 8, 30)},
          {L"End", Date(2026, 1, 9, 9, 0)}},
         {}},
        L"[Subject] = 'Team standup'",
        {{L"Location", L"Room 7"}},
        // every Tuesday, eight times
        {{{L"Subject", L"Yoga"}, {L"Location", L"Gym"}, {L"Start", Date(2026, 1, 6, 18, 0)},
          {L"End", Date(2026, 1, 6, 19, 0)}},
         {{L"RecurrenceType", 1L}, {L"DayOfWeekMask", 4L}, {L"NoEndDate", false}, {L"Occurrences", 8L}}},
        // the review becomes a series: every Wednesday, without end
        "recurrence = '1,20260107,14:00:00,1,1,,60,,,,,,,8'", 2,
        // every second Monday, without end
        "'Sprint planning', 'Room 2', '2026-01-12 10:00:00', '2026-01-12 11:00:00', '1,20260112,10:00:00,2,1,,60,,,,,,,2'",
        {"subject = 'Team standup' AND location = 'Room 7'", "subject = 'Budget review' AND recurrence LIKE '1,%'",
         "subject = 'Yoga' AND recurrence LIKE '1,20260106,%'", "subject = 'Sprint planning'"}});

    samples.push_back(Sample{
        "tasks", ol::olFolderTasks, ol::olTaskItem, "tasks",
        {{L"Subject", L"Subject", "title", Kind::Text},
         {L"Body", L"Body", "notes", Kind::Text},
         {L"Owner", L"Owner", "owner", Kind::Text},
         {L"DueDate", L"DueDate", "due", Kind::DateTime},
         {L"Status", L"Status", "status", Kind::Number}},
        {"'Order paper', 'two boxes of A4', 'Ada', '2026-01-09 00:00:00', 0",
         "'Pay the rent', 'before the 5th', 'Carl', '2026-01-05 00:00:00', 1"},
        {{{L"Subject", L"Renew the licence"}, {L"Body", L"online form"}, {L"Owner", L"Edith"},
          {L"DueDate", Date(2026, 2, 1)}},
         {}},
        L"[Subject] = 'Pay the rent'",
        {{L"Owner", L"Dora"}, {L"Status", 2L}},
        {{{L"Subject", L"Water the plants"}, {L"Body", L"every Friday"}, {L"Owner", L"Greta"},
          {L"DueDate", Date(2026, 1, 16)}},
         {}},
        "notes = 'three boxes of A4, one of A3'", 1,
        "'Book the venue', 'for the spring meeting', 'Hans', '2026-03-01 00:00:00', 0",
        {"title = 'Pay the rent' AND owner = 'Dora' AND status = 2", "title = 'Order paper' AND notes LIKE 'three%'",
         "title = 'Water the plants'", "title = 'Book the venue'"}});
    return samples;
}

// ---- the database --------------------------------------------------------------------------------

struct Target {
    orvtest::Backend backend = orvtest::Backend::Sqlite;
    std::string label;  // as the output names it
    std::string dsn, user, password;
};

const char* ColumnType(orvtest::Backend backend, Kind kind) {
    switch (kind) {
        case Kind::Text: return "VARCHAR(80)";
        case Kind::Number: return "INTEGER";
        case Kind::Recurrence: return "VARCHAR(200)";
        case Kind::DateTime:
            return backend == orvtest::Backend::Sqlite ? "TIMESTAMP"
                   : backend == orvtest::Backend::Pg   ? "timestamp"
                                                       : "datetime";
    }
    return "";
}

// The link's description of a column: SQL type and size.
std::pair<int, int> SqlTypeOf(Kind kind) {
    switch (kind) {
        case Kind::Text: return {12, 80};
        case Kind::Number: return {4, 10};
        case Kind::Recurrence: return {12, 200};
        case Kind::DateTime: return {93, 19};
    }
    return {12, 80};
}

std::string ColumnList(const Sample& s) {
    std::string list;
    for (const Column& c : s.columns) list += std::string(list.empty() ? "" : ", ") + c.name;
    return list;
}

void CreateTable(orvdemo::Database& db, const Target& target, const Sample& s) {
    std::string ddl = std::string("CREATE TABLE ") + s.table + " (id INTEGER NOT NULL PRIMARY KEY";
    for (const Column& c : s.columns) ddl += std::string(", ") + c.name + " " + ColumnType(target.backend, c.kind);
    db.Exec(ddl + ")");
    int id = 0;
    for (const std::string& values : s.rows)
        db.Exec(std::string("INSERT INTO ") + s.table + " (id, " + ColumnList(s) + ") VALUES (" +
                std::to_string(++id) + ", " + values + ")");
}

// The link as the configuration pages store it: data source and table, the key column with the
// statement of its new values, one description per linked field.
void WriteFolderLink(const std::wstring& entryId, const Target& target, const Sample& s) {
    orvtest::FolderLinkWriter link(entryId.c_str());
    const std::wstring table = orv::Utf8ToWide(s.table);
    link.Link(orv::Utf8ToWide(target.dsn).c_str(), table.c_str());
    link.Text(L"Login", orv::Utf8ToWide(target.user).c_str());
    if (!target.password.empty() &&
        WriteEncryptedPassword(link.Section(), orv::Utf8ToWide(target.password).c_str()) != S_OK)
        Fail("storing the link's password");
    link.KeyColumn(L"id", 4, 10, 1, 1, (L"SELECT COALESCE(MAX(id), 0) + 1 FROM " + table).c_str());
    for (const Column& c : s.columns) {
        const auto [type, size] = SqlTypeOf(c.kind);
        link.Field(c.field, orv::Utf8ToWide(c.name).c_str(), type, size);
    }
}

// ---- the two sides as records ------------------------------------------------------------------

// The parts of a recurrence text in order; each part's name as the pattern object knows it.
constexpr const wchar_t* kPatternParts[] = {
    L"RecurrenceType", L"PatternStartDate", L"StartTime", L"Interval", L"NoEndDate", L"Occurrences", L"Duration",
    L"Instance",       L"PatternEndDate",   L"EndTime",   L"DayOfMonth", L"MonthOfYear", L"Regenerate", L"DayOfWeekMask"};
constexpr int kPartCount = int(sizeof kPatternParts / sizeof kPatternParts[0]);
// The parts every series text must name: type, first day, "no end".
constexpr int kRequiredParts[] = {0, 1, 4};

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator) parts.emplace_back();
        else parts.back() += c;
    }
    return parts;
}

// An item's pattern part by part, in the text's own forms (days YYYYMMDD, times HH:MM:SS).
std::vector<std::string> ItemPattern(const Obj& item) {
    std::vector<std::string> parts(kPartCount);
    const Obj pattern = item.Object(L"GetRecurrencePattern");
    for (int i = 0; i < kPartCount; ++i) {
        if (std::wcscmp(kPatternParts[i], L"Regenerate") == 0) continue;  // tasks only
        const _variant_t v = pattern.Get(kPatternParts[i]);
        if (v.vt == VT_DATE) {
            const std::string text = orvdemo::OleDateText(v.date);
            if (text.empty()) continue;  // no day
            if (std::wcsstr(kPatternParts[i], L"Time")) parts[i] = text.substr(11);
            else parts[i] = text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
        } else if (v.vt == VT_BOOL) {
            parts[i] = v.boolVal != VARIANT_FALSE ? "1" : "0";
        } else if (v.vt == VT_I4) {
            parts[i] = std::to_string(v.lVal);
        }
    }
    return parts;
}

const char* const kDays[] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};

// A series as the user reads it.
std::string DescribePattern(const std::vector<std::string>& p) {
    std::string text;
    const std::string type = p[0];
    text = type == "0" ? "daily" : type == "1" ? "weekly" : type == "2" || type == "3" ? "monthly" : "yearly";
    if (!p[3].empty() && p[3] != "1") text += " every " + p[3];
    if (type == "1" && !p[13].empty()) {
        const int mask = std::atoi(p[13].c_str());
        text += " on";
        for (int d = 0; d < 7; ++d)
            if (mask & (1 << d)) text += std::string(" ") + kDays[d];
    }
    text += " from " + p[1];
    if (p[4] == "1") text += ", no end";
    else if (!p[5].empty() && p[5] != "0") text += ", " + p[5] + " times";
    else text += " to " + p[8];
    return text;
}

// One value of a record: what is shown, and for a series its parts.
struct Value {
    std::string shown;
    std::vector<std::string> pattern;  // empty: no series
};
using Record = std::vector<Value>;

std::vector<Record> TableRecords(orvdemo::Database& db, const Sample& s) {
    std::vector<Record> records;
    for (const auto& row : db.Rows("SELECT " + ColumnList(s) + " FROM " + s.table + " ORDER BY id")) {
        Record record;
        for (std::size_t i = 0; i < s.columns.size() && i < row.size(); ++i) {
            Value v{row[i], {}};
            if (s.columns[i].kind == Kind::DateTime) v.shown = v.shown.substr(0, 19);
            if (s.columns[i].kind == Kind::Recurrence && !v.shown.empty()) v.pattern = Split(v.shown, ',');
            record.push_back(v);
        }
        records.push_back(record);
    }
    return records;
}

std::vector<Record> FolderRecords(const Obj& folder, const Sample& s) {
    std::vector<Record> records;
    const Obj items = folder.Object(L"Items");
    const long count = items.Get(L"Count").lVal;
    for (long n = 1; n <= count; ++n) {
        const Obj item = items.Object(L"Item", {_variant_t(n)});
        Record record;
        for (const Column& c : s.columns) {
            Value v;
            switch (c.kind) {
                case Kind::Text: v.shown = orv::WideToUtf8(item.Text(c.property)); break;
                case Kind::Number: v.shown = std::to_string(item.Get(c.property).lVal); break;
                case Kind::DateTime: {
                    const _variant_t date = item.Get(c.property);
                    v.shown = date.vt == VT_DATE ? orvdemo::OleDateText(date.date) : "";
                    break;
                }
                case Kind::Recurrence:
                    if (item.Get(c.property).boolVal != VARIANT_FALSE) {
                        v.pattern = ItemPattern(item);
                        v.shown = DescribePattern(v.pattern);
                    }
                    break;
            }
            record.push_back(v);
        }
        records.push_back(record);
    }
    return records;
}

// Records in the order of their shown values (the first columns name them).
void SortRecords(std::vector<Record>& records) {
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (a[i].shown != b[i].shown) return a[i].shown < b[i].shown;
        return false;
    });
}

// Whether a row's series text and an item's series agree: the row names type, first day and
// end; every part the row names is the item's.
bool SameSeries(const Value& row, const Value& item, std::string* why) {
    if (row.pattern.empty() != item.pattern.empty()) {
        *why = row.pattern.empty() ? "the item is a series, the row is not" : "the row is a series, the item is not";
        return false;
    }
    if (row.pattern.empty()) return true;
    if (int(row.pattern.size()) != kPartCount) {
        *why = "the row's series text has " + std::to_string(row.pattern.size()) + " parts";
        return false;
    }
    for (int i : kRequiredParts)
        if (row.pattern[i].empty()) {
            *why = "the row's series text lacks " + orv::WideToUtf8(kPatternParts[i]);
            return false;
        }
    for (int i = 0; i < kPartCount; ++i)
        if (!row.pattern[i].empty() && row.pattern[i] != item.pattern[i]) {
            *why = orv::WideToUtf8(kPatternParts[i]) + " " + row.pattern[i] + " in the row, " + item.pattern[i] +
                   " in the item";
            return false;
        }
    return true;
}

// The first difference of a row and an item ("" when they agree).
std::string RecordDifference(const Sample& s, const Record& row, const Record& item) {
    for (std::size_t i = 0; i < s.columns.size(); ++i) {
        std::string why;
        if (s.columns[i].kind == Kind::Recurrence ? !SameSeries(row[i], item[i], &why) : row[i].shown != item[i].shown) {
            if (why.empty()) why = "'" + row[i].shown + "' in the row, '" + item[i].shown + "' in the item";
            return std::string(s.columns[i].name) + " of \"" + row[0].shown + "\": " + why;
        }
    }
    return "";
}

// The first difference of the two sides ("" when they agree).
std::string Difference(const Sample& s, std::vector<Record> table, std::vector<Record> folder) {
    if (table.size() != folder.size())
        return std::to_string(table.size()) + " rows, " + std::to_string(folder.size()) + " items";
    SortRecords(table);
    SortRecords(folder);
    for (std::size_t r = 0; r < table.size(); ++r) {
        const std::string difference = RecordDifference(s, table[r], folder[r]);
        if (!difference.empty()) return difference;
    }
    return "";
}

// The first row that has no item of the same values ("" when every row has one).
std::string RowWithoutItem(const Sample& s, const std::vector<Record>& table, const std::vector<Record>& folder) {
    for (const Record& row : table) {
        const bool found = std::any_of(folder.begin(), folder.end(),
                                       [&](const Record& item) { return RecordDifference(s, row, item).empty(); });
        if (!found) return "no item of the row \"" + row[0].shown + "\"";
    }
    return "";
}

void Show(const char* title, const Sample& s, std::vector<Record> records) {
    SortRecords(records);
    std::printf("  %s:\n", title);
    for (const Record& r : records) {
        std::string line = "   ";
        for (std::size_t i = 0; i < r.size(); ++i) {
            char cell[96];
            const int width = s.columns[i].kind == Kind::DateTime ? 19 : s.columns[i].kind == Kind::Number ? 2 : 18;
            std::snprintf(cell, sizeof cell, " %-*s", width, r[i].shown.c_str());
            line += cell;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::printf("%s\n", line.c_str());
    }
}

// ---- the folders and the runs --------------------------------------------------------------------

struct Link {
    const Sample* sample = nullptr;
    Obj folder;
    std::wstring entryId;
};

Obj AddItem(const Link& link, const NewItem& made) {
    const Obj item = link.folder.Object(L"Items").Object(L"Add", {_variant_t(link.sample->itemType)});
    for (const auto& [name, value] : made.fields) item.Put(name, value);
    if (!made.pattern.empty()) {
        const Obj pattern = item.Object(L"GetRecurrencePattern");
        for (const auto& [name, value] : made.pattern) pattern.Put(name, value);
    }
    item.Call(L"Save");
    return item;
}

// The items named by entry id stored (none deleted), through either object.
template <class Object>
HRESULT SavePerItemOf(Object* object, const Link& link, _variant_t entryIds) {
    _variant_t deleted;
    return object->SavePerItem(link.folder.get(), &entryIds, &deleted);
}
// The rows named by key ("id") loaded (none deleted), through either object.
template <class Object>
HRESULT LoadDBChangesOf(Object* object, const Link& link, _variant_t keys) {
    BSTR keyFormat = SysAllocString(L"id");
    _variant_t deleted;
    const HRESULT hr = object->LoadDBChanges(link.folder.get(), &keyFormat, &keys, &deleted);
    SysFreeString(keyFormat);
    return hr;
}

class ItemholdRunner {
public:
    ItemholdRunner(IItemhold* itemhold, const Target& target) : m_itemhold(itemhold), m_target(target) {
        m_sink.m_yesNoAnswer = 7;  // a question answered "No": the demo deletes nothing
        m_cookie = orvtest::AdviseSink(m_itemhold, m_sink);
        if (!m_cookie) Fail("advising the event sink");
    }
    ~ItemholdRunner() {
        if (m_cookie) AtlUnadvise(m_itemhold, DIID__IItemholdEvents, m_cookie);
    }

    // Connect, the work, Disconnect; the messages of the run printed. FALSE when a call failed
    // or the run reported an error.
    template <typename Work>
    bool Run(const Link& link, const char* what, Work work) {
        const std::size_t before = m_sink.calls.size();
        BSTR id = SysAllocString(link.entryId.c_str());
        BSTR source = SysAllocString(orv::Utf8ToWide(m_target.dsn).c_str());
        BSTR table = SysAllocString(orv::Utf8ToWide(link.sample->table).c_str());
        BSTR login = SysAllocString(orv::Utf8ToWide(m_target.user).c_str());
        BSTR password = SysAllocString(orv::Utf8ToWide(m_target.password).c_str());
        bool ok = true;
        HRESULT hr = m_itemhold->Connect(link.folder.get(), &id, &source, &table, &login, &password, 0);
        for (BSTR b : {id, source, table, login, password}) SysFreeString(b);
        if (FAILED(hr)) {
            ok = false;
        } else {
            hr = work();
            if (FAILED(hr)) ok = false;
            if (FAILED(m_itemhold->Disconnect())) ok = false;
        }
        const int errors = PrintEvents(before);
        if (!ok || errors) Fail(std::string(link.sample->title) + ": " + what);
        return ok && !errors;
    }

    HRESULT LoadAll(const Link& link) { return m_itemhold->Load(link.folder.get(), VARIANT_FALSE, VARIANT_FALSE); }
    HRESULT StoreAll(const Link& link) { return m_itemhold->Save(link.folder.get(), VARIANT_FALSE); }
    HRESULT SavePerItem(const Link& link, _variant_t entryIds) { return SavePerItemOf(m_itemhold, link, entryIds); }
    HRESULT LoadDBChanges(const Link& link, _variant_t keys) { return LoadDBChangesOf(m_itemhold, link, keys); }

    // The summaries ("Successfully ...") the last runs printed.
    std::vector<std::string> TakeSummaries() { return std::move(m_summaries); }

private:
    // Prints the messages since `from`; the number of errors among them.
    int PrintEvents(std::size_t from) {
        int errors = 0;
        for (std::size_t i = from; i < m_sink.calls.size(); ++i) {
            const orvtest::SinkCall& call = m_sink.calls[i];
            const char* prefix = "";
            if (call.id == DISPID_EVENT_SETMESSAGE) {
                // (arguments in reverse: status, text)
                const LONG status = call.args.empty() ? 0 : call.args[0].number;
                if (status == 2) {
                    prefix = "error: ";
                    ++errors;
                } else if (status == 1) {
                    prefix = "warning: ";
                }
            } else if (call.id == DISPID_EVENT_YESNODLG) {
                prefix = "question (answered No): ";
            } else if (call.id != DISPID_EVENT_SETSTATUSMESSAGE) {
                continue;
            }
            for (const orvtest::SinkArg& arg : call.args) {
                if (arg.text.empty()) continue;
                const std::string text = orv::WideToUtf8(arg.text);
                std::printf("    | %s%s\n", prefix, text.c_str());
                if (text.find("Successfully") != std::string::npos) m_summaries.push_back(text);
            }
        }
        return errors;
    }

    IItemhold* m_itemhold;
    const Target& m_target;
    orvtest::RecordingSink m_sink;
    DWORD m_cookie = 0;
    std::vector<std::string> m_summaries;
};

// The same runs through the database interface object, as the connection module makes them:
// SetOutlookUser, Connect, the run method, Disconnect. The run's messages are the lines the
// object wrote to its run log meanwhile (the log directory "logs" of the demo's folder), and
// the registered messages its progress window's thread received are counted.
class DBInterfaceRunner {
public:
    DBInterfaceRunner(IDBInterface* dbi, fs::path logDirectory) : m_dbi(dbi), m_logs(std::move(logDirectory)) {}

    template <typename Work>
    bool Run(const Link& link, const char* what, Work work) {
        const std::string before = LogText();
        BSTR user = SysAllocString(L"Demo User");
        BSTR email = SysAllocString(L"demo@example.com");
        m_dbi->SetOutlookUser(&user, &email);
        SysFreeString(user);
        SysFreeString(email);
        bool ok = m_dbi->Connect(link.folder.get()) == S_OK;
        if (ok) {
            if (FAILED(work())) ok = false;
            if (FAILED(m_dbi->Disconnect())) ok = false;
        }
        const int errors = PrintLog(LogText().substr(before.size()));
        if (!ok || errors) Fail(std::string(link.sample->title) + ": " + what);
        return ok && !errors;
    }

    HRESULT LoadAll(const Link& link) { return m_dbi->Load(link.folder.get(), VARIANT_FALSE, VARIANT_FALSE, nullptr); }
    HRESULT StoreAll(const Link& link) { return m_dbi->Save(link.folder.get(), VARIANT_FALSE); }
    HRESULT SavePerItem(const Link& link, _variant_t entryIds) { return SavePerItemOf(m_dbi, link, entryIds); }
    HRESULT LoadDBChanges(const Link& link, _variant_t keys) { return LoadDBChangesOf(m_dbi, link, keys); }
    std::vector<std::string> TakeSummaries() { return std::move(m_summaries); }

private:
    // The run logs of the directory, in the order of their names.
    std::string LogText() const {
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(m_logs, ec)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        std::string all;
        for (const auto& file : files) {
            std::FILE* in = std::fopen(file.c_str(), "rb");
            if (!in) continue;
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) all.append(buffer, n);
            std::fclose(in);
        }
        return all;
    }
    // Prints the log lines of a run; the number of errors among them.
    int PrintLog(const std::string& lines) {
        int errors = 0;
        std::size_t start = 0;
        while (start < lines.size()) {
            std::size_t end = lines.find('\n', start);
            if (end == std::string::npos) end = lines.size();
            const std::string line = lines.substr(start, end - start);
            start = end + 1;
            if (line.empty()) continue;
            if (line.rfind("ERROR:", 0) == 0) ++errors;
            std::printf("    | %s\n", line.c_str());
            if (line.find("Successfully") != std::string::npos) m_summaries.push_back(line);
        }
        return errors;
    }

    IDBInterface* m_dbi;
    fs::path m_logs;
    std::vector<std::string> m_summaries;
};

// A VARIANT holding the texts as a one-dimensional array of BSTR.
_variant_t TextArray(const std::vector<std::wstring>& texts) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, ULONG(texts.size()));
    for (LONG i = 0; i < LONG(texts.size()); ++i) {
        BSTR text = SysAllocString(texts[i].c_str());
        SafeArrayPutElement(array, &i, text);
        SysFreeString(text);
    }
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = array;
    _variant_t owned;
    owned.Attach(v);
    return owned;
}

// Prints both sides and fails when they differ (with `rowsOnly`: when a row has no item).
void Compare(orvdemo::Database& db, const Link& link, const std::string& step, bool rowsOnly = false) {
    const Sample& s = *link.sample;
    const auto table = TableRecords(db, s), folder = FolderRecords(link.folder, s);
    Show((std::string("table ") + s.table).c_str(), s, table);
    Show((std::string(s.title) + " folder").c_str(), s, folder);
    const std::string difference = rowsOnly ? RowWithoutItem(s, table, folder) : Difference(s, table, folder);
    if (!difference.empty()) Fail(std::string(s.title) + ", " + step + ": the table and the folder differ: " + difference);
}

int CountRows(orvdemo::Database& db, const Sample& s, const std::string& where) {
    const auto rows = db.Rows(std::string("SELECT COUNT(*) FROM ") + s.table + (where.empty() ? "" : " WHERE " + where));
    return rows.empty() || rows[0].empty() ? -1 : std::atoi(rows[0][0].c_str());
}

// The user's changes on both sides, then the one run that brings them across.
template <class Runner>
void ChangeBothSides(orvdemo::Database& db, Runner& runner, const Link& link) {
    const Sample& s = *link.sample;
    std::vector<std::wstring> entryIds;
    const Obj edited = link.folder.Object(L"Items").Object(L"Find", {_variant_t(s.editFilter)});
    if (!edited) {
        Fail(std::string(s.title) + ": no item " + orv::WideToUtf8(s.editFilter));
        return;
    }
    for (const auto& [name, value] : s.edit) edited.Put(name, value);
    edited.Call(L"Save");
    entryIds.push_back(edited.Text(L"EntryID"));
    entryIds.push_back(AddItem(link, s.added).Text(L"EntryID"));

    db.Exec(std::string("UPDATE ") + s.table + " SET " + s.rowEdit + " WHERE id = " + std::to_string(s.rowEditId));
    const auto next = db.Rows(std::string("SELECT MAX(id) + 1 FROM ") + s.table);
    const std::string newId = next.empty() || next[0].empty() ? "100" : next[0][0];
    db.Exec(std::string("INSERT INTO ") + s.table + " (id, " + ColumnList(s) + ") VALUES (" + newId + ", " +
            s.rowAdded + ")");
    std::printf("  (in Outlook: one item edited, one added; in the database: row %d edited, row %s added)\n",
                s.rowEditId, newId.c_str());

    runner.Run(link, "storing the changed items and loading the changed rows", [&]() -> HRESULT {
        const HRESULT hr = runner.SavePerItem(link, TextArray(entryIds));
        if (FAILED(hr)) return hr;
        return runner.LoadDBChanges(link, TextArray({std::to_wstring(s.rowEditId), orv::Utf8ToWide(newId)}));
    });
}

}  // namespace

namespace {

// Prints the steps of one folder; every check that fails is counted.
template <class Runner>
void SynchroniseFolder(orvdemo::Database& db, Runner& runner, const Link& link) {
    const Sample& s = *link.sample;
    std::printf("\n==== %s: folder \"%s\" <-> table %s\n", s.title, orv::WideToUtf8(link.folder.Text(L"Name")).c_str(),
                s.table);

    std::printf("\n1. Load all: the table's rows into the folder\n");
    runner.Run(link, "load all", [&] { return runner.LoadAll(link); });
    Compare(db, link, "load all", true);

    std::printf("\n2. Store all: the folder's own item into the table\n");
    runner.Run(link, "store all", [&] { return runner.StoreAll(link); });
    Compare(db, link, "store all");

    std::printf("\n3. A change on each side, brought across by one run\n");
    ChangeBothSides(db, runner, link);
    Compare(db, link, "changes");
    for (const std::string& where : s.expected)
        if (CountRows(db, s, where) != 1) Fail(std::string(s.title) + ": no single row where " + where);

    std::printf("\n4. Load all and store all again: nothing changes, nothing is duplicated\n");
    const auto tableBefore = TableRecords(db, s), folderBefore = FolderRecords(link.folder, s);
    runner.TakeSummaries();
    runner.Run(link, "repeated load all", [&] { return runner.LoadAll(link); });
    runner.Run(link, "repeated store all", [&] { return runner.StoreAll(link); });
    Compare(db, link, "repeated runs");
    const std::vector<std::string> summaries = runner.TakeSummaries();
    if (summaries.size() != 2) Fail(std::string(s.title) + ": the repeated runs gave no summary");
    for (const std::string& summary : summaries)
        if (summary.find("(0 updated, 0 inserted") == std::string::npos)
            Fail(std::string(s.title) + ": a repeated run changed something: " + summary);
    if (Difference(s, tableBefore, TableRecords(db, s)) != "" || Difference(s, folderBefore, FolderRecords(link.folder, s)) != "")
        Fail(std::string(s.title) + ": the repeated runs changed the table or the folder");
    const std::size_t expected = s.rows.size() + 3;  // the folder's own item, one added on each side
    const int rows = CountRows(db, s, "");
    if (rows != int(expected) || FolderRecords(link.folder, s).size() != expected)
        Fail(std::string(s.title) + ": " + std::to_string(expected) + " rows and items expected, the table holds " +
             std::to_string(rows));
}

// The database of --db; nullopt when its server is not running.
std::optional<Target> OpenTarget(const std::string& kind, std::optional<orvtest::TestDatabase>* server) {
    Target target;
    if (kind == "sqlite") {
        target.label = "SQLite3";
        target.dsn = "OrvantisDemo";
        const std::string file = orvtest::AddSqliteDsn(target.dsn);
        std::printf("  database: SQLite3 file %s (data source %s)\n", file.c_str(), target.dsn.c_str());
        return target;
    }
    target.backend = kind == "pg" ? orvtest::Backend::Pg : orvtest::Backend::MariaDb;
    target.label = kind == "pg" ? "PostgreSQL" : "MariaDB";
    *server = orvtest::OpenTestDatabase(target.backend);
    if (!*server) return std::nullopt;
    target.dsn = (*server)->dsn;
    target.user = (*server)->user;
    target.password = (*server)->password;
    std::printf("  database: %s %s \"%s\" on the test server (data source %s, user %s)\n", target.label.c_str(),
                kind == "pg" ? "schema" : "database", (*server)->name.c_str(), target.dsn.c_str(),
                target.user.c_str());
    return target;
}

// ---- the whole path: a ribbon click in the host program -----------------------------------------

// What the host program needs to run the add-in: the connection module, the add-in (with its
// add-in key), the relay program and the host itself as the application's local server.
void RegisterWholePath() {
    orvtest::WholePathFiles files;
    files.hookwell = HOOKWELL_MODULE_PATH;
    files.addin = ORVANTISSYNC_MODULE_PATH;
    files.relay = PIVOTRELAY_PROGRAM;
    files.host = OUTLOOK_HOST_PROGRAM;
    for (const std::string& step : orvtest::RegisterWholePath(files)) Fail(step);
}

// One session of the host program: the script's steps run on the profile, the folder shown,
// each button clicked once the add-in is idle and followed until its run log line came and the
// add-in is idle again; then the host quits. The run's lines go to a log directory of its own.
void RunHostSession(DemoConfigApp& config, const fs::path& logs, const char* title,
                    const std::vector<std::pair<const char*, const char*>>& clicks) {
    fs::create_directories(logs);
    config.WriteProfileString(L"Settings", L"LogDirectory", logs.wstring().c_str());
    // A click while the connection module is busy is dropped: each waits until it is idle.
    std::string script = "start Default 16.0.0.0\nfolder Contacts\n";
    for (const auto& [button, logLine] : clicks)
        script += std::string("wait idle OrvantisSync.Connect 60000\nclick OrvantisSync.Connect ") + button +
                  "\nwait log \"" + logs.string() + "\" \"" + logLine + "\" 60000\n";
    script += "wait idle OrvantisSync.Connect 60000\n";
    script += "quit\n";
    const fs::path file = logs / "script.txt";
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) {
        Fail(std::string("writing the script ") + file.string());
        return;
    }
    std::fputs(script.c_str(), out);
    std::fclose(out);
    std::printf("\n%s (host program OUTLOOK.EXE, script %s)\n", title, file.c_str());
    std::fflush(stdout);
    const int code = orvtest::RunToEnd(OUTLOOK_HOST_PROGRAM, {"--script=" + file.string()}, 300000);
    if (code != 0) Fail(std::string(title) + ": the host program ended with " + std::to_string(code));
}

// The lines of the run logs of a directory, printed; the number of errors among them.
int PrintRunLogs(const fs::path& logs, std::vector<std::string>& summaries) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(logs, ec))
        if (entry.path().extension() == ".log") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    int errors = 0;
    for (const auto& file : files) {
        std::FILE* in = std::fopen(file.c_str(), "rb");
        if (!in) continue;
        char line[4096];
        while (std::fgets(line, sizeof line, in)) {
            std::string text = line;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            if (text.empty()) continue;
            if (text.rfind("ERROR:", 0) == 0) ++errors;
            if (text.find("Successfully") != std::string::npos) summaries.push_back(text);
            std::printf("    | %s\n", text.c_str());
        }
        std::fclose(in);
    }
    return errors;
}

// The contacts folder synchronised from ribbon clicks: Load all; then an edit in Outlook and a
// row added in the database; Store all and Load all. The folder and its table must agree, each
// item and row once.
void SynchroniseFromRibbon(DemoConfigApp& config, orvdemo::Database& db, const Sample& s, const fs::path& logs) {
    std::printf("\n==== %s: every run from a ribbon click in the host program\n", s.title);
    RegisterWholePath();
    // The sample's folder, on an application of this program's own (the host's has quit).
    const auto openFolder = [&]() -> Obj {
        IDispatch* application = nullptr;
        if (ol::CreateApplication("Default", &application) != S_OK) {
            Fail("the Outlook application");
            return Obj();
        }
        const Obj app(application);
        return app.Object(L"GetNamespace", {_variant_t(L"MAPI")}).Object(L"GetDefaultFolder", {_variant_t(s.defaultFolder)});
    };
    const auto compare = [&](const char* step, bool rowsOnly) { Compare(db, Link{&s, openFolder(), L""}, step, rowsOnly); };
    const auto runLogs = [&](const fs::path& dir, std::size_t expected) {
        std::vector<std::string> summaries;
        if (PrintRunLogs(dir, summaries)) Fail(std::string(s.title) + ": the run log holds errors");
        if (summaries.size() != expected)
            Fail(std::string(s.title) + ": " + std::to_string(expected) + " summaries expected in " + dir.string());
        std::printf("  summaries:\n");
        for (const std::string& summary : summaries) std::printf("    %s\n", summary.c_str());
    };

    RunHostSession(config, logs / "1-load-all", "1. Load all from the ribbon", {{"ID33014", "Successfully loaded"}});
    runLogs(logs / "1-load-all", 1);
    compare("load all", true);

    {
        const Obj folder = openFolder();
        if (!folder) return;
        const Obj edited = folder.Object(L"Items").Object(L"Find", {_variant_t(s.editFilter)});
        if (!edited) {
            Fail(std::string(s.title) + ": no item " + orv::WideToUtf8(s.editFilter));
            return;
        }
        for (const auto& [name, value] : s.edit) edited.Put(name, value);
        edited.Call(L"Save");
    }
    const auto next = db.Rows(std::string("SELECT MAX(id) + 1 FROM ") + s.table);
    const std::string newId = next.empty() || next[0].empty() ? "100" : next[0][0];
    db.Exec(std::string("INSERT INTO ") + s.table + " (id, " + ColumnList(s) + ") VALUES (" + newId + ", " +
            s.rowAdded + ")");
    std::printf("\n  (in Outlook: one contact edited; in the database: row %s added)\n", newId.c_str());

    RunHostSession(config, logs / "2-store-and-load", "2. Store all, then Load all, from the ribbon",
                   {{"ID33019", "Successfully saved"}, {"ID33014", "Successfully loaded"}});
    runLogs(logs / "2-store-and-load", 2);
    compare("store all and load all", false);
    for (const char* where : {"last_name = 'Gauss' AND phone = '+49 551 39 4000'", "last_name = 'Clarke'",
                              "last_name = 'Turing'", "last_name = 'Lovelace'"})
        if (CountRows(db, s, where) != 1) Fail(std::string(s.title) + ": no single row where " + where);
    if (CountRows(db, s, "") != int(s.rows.size()) + 2)
        Fail(std::string(s.title) + ": " + std::to_string(s.rows.size() + 2) + " rows expected");
}

int Usage() {
    std::fprintf(stderr, "usage: sync_demo [--db=sqlite|pg|mariadb] [--direct|--ribbon] [directory]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string kind = "sqlite", directory = "demo-run";
    bool direct = false, ribbon = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--db=", 0) == 0) kind = arg.substr(5);
        else if (arg == "--direct") direct = true;
        else if (arg == "--ribbon") ribbon = true;
        else if (arg.rfind("--", 0) == 0) return Usage();
        else directory = arg;
    }
    if ((kind != "sqlite" && kind != "pg" && kind != "mariadb") || (direct && ribbon)) return Usage();

    const fs::path dir = fs::absolute(directory);
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    // The session's registry, store and data sources below a fresh directory of its own.
    setenv("TMPDIR", dir.c_str(), 1);
    orvtest::InitTestRoot();
    orvdemo::SetFailureReporter(Fail);
    std::printf("Orvantis: contacts, calendar and tasks synchronised with a database in %s\n",
                orvtest::TestRoot().c_str());

    orvtest::UsePrivateOdbcIni();
    std::optional<orvtest::TestDatabase> server;
    const std::optional<Target> target = OpenTarget(kind, &server);
    if (!target) {
        std::printf("no %s test server: start it with scripts/%s-test-server.sh (or run scripts/run-main.sh --db=%s)\n",
                    kind.c_str(), kind.c_str(), kind.c_str());
        if (orvtest::RunningUnderCi()) return 1;
        return 77;
    }

    DemoConfigApp config;
    config.InitInstance();
    const fs::path logs = dir / "logs";
    fs::create_directories(logs);
    config.WriteProfileString(L"Settings", L"LogDirectory", logs.wstring().c_str());
    const std::vector<Sample> samples = MakeSamples();
    {
        orvdemo::Database db(target->dsn, target->user, target->password, Fail);

        // The module stays mapped after COM lets it go, so that a report about it can name its code.
        dlopen(ITEMHOLD_MODULE_PATH, RTLD_NOW | RTLD_NODELETE);
        dlopen(LEDGERLANE_MODULE_PATH, RTLD_NOW | RTLD_NODELETE);
        CoInitialize(nullptr);
        // What a host of the modules registers at its start: the crypto and event-log classes.
        RegisterCryptoClass();
        RegisterEventLogClass();
        if (orvtest::CallModuleEntry(ITEMHOLD_MODULE_PATH, "DllRegisterServer") != S_OK)
            Fail("registering the item module");
        if (orvtest::CallModuleEntry(LEDGERLANE_MODULE_PATH, "DllRegisterServer") != S_OK)
            Fail("registering Ledgerlane");
        MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_NO_COINIT};
        MAPIInitialize(&init);
        orv::mapi::test::CreateFileProfile("Default");
        {
            IDispatch* application = nullptr;
            if (ol::CreateApplication("Default", &application) != S_OK) Fail("the Outlook application");
            const Obj app(application);
            ol::test::SetVersion(application, L"16.0.0.0");
            const Obj ns = app.Object(L"GetNamespace", {_variant_t(L"MAPI")});
            std::printf("  Outlook profile \"Default\": contacts, calendar and tasks linked\n");

            std::vector<Link> links;
            for (const Sample& s : samples) {
                if (ribbon && s.defaultFolder != ol::olFolderContacts) continue;
                Link link{&s, ns.Object(L"GetDefaultFolder", {_variant_t(s.defaultFolder)}), L""};
                link.entryId = link.folder.Text(L"EntryID");
                CreateTable(db, *target, s);
                WriteFolderLink(link.entryId, *target, s);
                AddItem(link, s.outlookOnly);
                links.push_back(link);
            }

            if (ribbon) {
                // The host program runs the runs; this program only prepared the profile.
            } else if (direct) {
                // Created by its class id, as the database interface object creates it.
                IItemhold* itemhold = nullptr;
                if (CoCreateInstance(CLSID_Itemhold, nullptr, CLSCTX_INPROC_SERVER, IID_IItemhold,
                                     reinterpret_cast<void**>(&itemhold)) != S_OK) {
                    Fail("creating the Itemhold object");
                } else {
                    {
                        ItemholdRunner runner(itemhold, *target);
                        for (const Link& link : links) SynchroniseFolder(db, runner, link);
                    }
                    itemhold->Release();
                }
            } else {
                // The database interface object, created by its ProgID as the connection module
                // creates it; it creates the item module's object for every connection.
                CLSID clsid{};
                IDBInterface* dbi = nullptr;
                if (CLSIDFromProgID(L"Ledgerlane.DBInterface", &clsid) != S_OK ||
                    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDBInterface,
                                     reinterpret_cast<void**>(&dbi)) != S_OK) {
                    Fail("creating the DBInterface object");
                } else {
                    dbi->SetRunOutside(VARIANT_TRUE, VARIANT_FALSE);
                    {
                        DBInterfaceRunner runner(dbi, logs);
                        for (const Link& link : links) SynchroniseFolder(db, runner, link);
                    }
                    dbi->Release();
                    std::printf("\n  run log: %s\n", logs.c_str());
                }
            }
        }
        if (ribbon) SynchroniseFromRibbon(config, db, samples.front(), logs);
        MAPIUninitialize();
        // The classes registered above are taken back, as a host does when it stops.
        RevokeEventLogClass();
        RevokeCryptoClass();
        CoUninitialize();
    }
    if (server) orvtest::DropTestDatabase(*server);
    config.ExitInstance();
    std::printf("\n%s\n", g_failures ? "Synchronisation FAILED"
                                     : "Synchronisation done: every folder and its table agree");
    return g_failures ? 1 : 0;
}
