// One Outlook item into its row on every driver: the row found by the item's key (stored, or
// read from its key fields when the stored one is unusable or stale), inserted with generated
// keys or updated, the options that keep a row as it is, the empty insert, the statements
// traced under DEBUG; a store repeated after a run stopped between the row write and the key
// write leaves one row; keys the database assigns itself are read back after the insert; the
// after-save delete and move read what they report before the item goes.
#include <filesystem>
#include <stdexcept>

#include "framework/outlook/keycache.h"
#include "itemhold/runpoints.h"
#include "mapi/mapiguid.h"
#include "run_fixture.h"

namespace {

using oltest::Obj;
using orvtest::FolderLinkWriter;

// A run stopped at a named point (as a crash would stop it): nothing after it happens.
struct StoppedAt : std::runtime_error {
    using std::runtime_error::runtime_error;
};
const char* g_stopAt = nullptr;
void StopHook(const char* point) {
    if (g_stopAt && std::string(point) == g_stopAt) throw StoppedAt(point);
}

// A store's result.
void ExpectStored(HRESULT hr) { EXPECT_EQ(hr, S_OK); }

// The task folder "Linked", linked by each test (to tasks with a sequence table beside it).
class StoreOneItem : public orvtest::RunTest {
protected:
    void LinkFolder() override { NewFolder(orv::outlook::olTaskItem, L"Linked"); }
    void SetUp() override {
        RunTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Exec(L"CREATE TABLE seq (n INTEGER)");
        Exec(L"INSERT INTO seq VALUES (7)");
        Exec(L"CREATE TABLE tasks (id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50), mileage VARCHAR(20))");
        Link(L"tasks").Field(L"Subject", L"title", 12, 50);
    }
    void TearDown() override {
        itemhold::SetRunPointHook(nullptr);
        g_stopAt = nullptr;
        RunTest::TearDown();
    }
    // The key comes from the sequence table's one value.
    void KeyFromSequence() { m_link->KeyColumn(L"id", 4, 4, 1, 1, L"SELECT n FROM seq"); }
    std::vector<std::wstring> TaskRows() { return Rows(L"SELECT id, title FROM tasks ORDER BY id", 2); }
    HRESULT Store(const Obj& item) { return m_object->StoreItem(item.get(), FALSE); }
};

TEST_P(StoreOneItem, ANewItemIsInsertedWithItsGeneratedKeyAndTheKeyLinksItToTheRow) {
    KeyFromSequence();
    ASSERT_EQ(ConnectObject(), S_OK) << Joined(Messages(kError));
    Obj task = NewItem(L"First");

    ExpectStored(Store(task));
    EXPECT_EQ(TaskRows(), (std::vector<std::wstring>{L"7|First"}));
    EXPECT_EQ(StoredKey(task), L"id=7");

    // Stored again unchanged: the row is found by the key, no statement runs, no second row.
    Exec(L"UPDATE seq SET n = 8");
    m_sink.calls.clear();
    EXPECT_EQ(Store(task), S_OK) << Joined(Messages(kError));
    EXPECT_EQ(TaskRows(), (std::vector<std::wstring>{L"7|First"}));
    EXPECT_EQ(Statuses(), (std::vector<std::wstring>{L"Updated: First  (unchanged)"}));

    // A changed subject updates the row.
    ASSERT_EQ(task.put(L"Subject", _variant_t(L"Renamed")), S_OK);
    ASSERT_EQ(task.call(L"Save"), S_OK);
    ExpectStored(Store(task));
    EXPECT_EQ(TaskRows(), (std::vector<std::wstring>{L"7|Renamed"}));
}

TEST_P(StoreOneItem, AStoreStoppedBetweenTheRowWriteAndTheKeyWriteLeavesOneRowWhenRepeated) {
    KeyFromSequence();
    ASSERT_EQ(ConnectObject(), S_OK) << Joined(Messages(kError));
    itemhold::SetRunPointHook(&StopHook);
    for (const char* point : {"row-inserted", "before-row-write"}) {
        SCOPED_TRACE(point);
        Exec(L"DELETE FROM tasks");
        Obj task = NewItem(orv::Utf8ToWide(point).c_str());
        g_stopAt = point;
        EXPECT_THROW(Store(task), StoppedAt);
        g_stopAt = nullptr;
        // The repeated store: the row of the stopped run is found (or made once).
        Exec(L"UPDATE seq SET n = n + 1");
        ExpectStored(Store(task));
        ExpectStored(Store(task));
        const auto rows = TaskRows();
        ASSERT_EQ(rows.size(), 1u);
        const std::wstring id = rows[0].substr(0, rows[0].find(L'|'));
        EXPECT_EQ(StoredKey(task), L"id=" + id);
    }
}

TEST_P(StoreOneItem, ARowThatCouldNotBeInsertedLeavesTheItemWithoutTheKeyItWasGiven) {
    KeyFromSequence();
    Exec(L"INSERT INTO tasks (id, title) VALUES (7, 'taken')");
    ASSERT_EQ(ConnectObject(), S_OK) << Joined(Messages(kError));
    Obj task = NewItem(L"Clash");
    const HRESULT hr = Store(task);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_NE(hr, E_NOTIMPL);
    EXPECT_EQ(TaskRows(), (std::vector<std::wstring>{L"7|taken"}));
    // The driver's text and the item are reported; the item keeps no key to a row it has not.
    const auto errors = Messages(kError);
    ASSERT_GE(errors.size(), 2u) << Joined(errors);
    EXPECT_EQ(errors[0], L"Error Item:Clash");
    EXPECT_EQ(StoredKey(task), L"");
}

TEST_P(StoreOneItem, AStaleStoredKeyLeadsToAnInsertWithAFreshKeyNotTheStaleOne) {
    KeyFromSequence();
    ASSERT_EQ(ConnectObject(), S_OK) << Joined(Messages(kError));
    Obj task = NewItem(L"Again");
    ExpectStored(Store(task));
    Exec(L"DELETE FROM tasks");
    Exec(L"UPDATE seq SET n = 12");
    ExpectStored(Store(task));
    EXPECT_EQ(TaskRows(), (std::vector<std::wstring>{L"12|Again"}));
    EXPECT_EQ(StoredKey(task), L"id=12");
}

TEST_P(StoreOneItem, AnUnusableStoredKeyFallsBackToTheItemsKeyFields) {
    // The key column is also an Outlook field of the item.
    m_link->Field(L"Mileage", L"id", 4, 4, 1, 1);
    m_link->KeyColumn(L"id", 4, 4, 1, 1);
    Exec(L"INSERT INTO tasks (id, title) VALUES (5, 'old')");
    ASSERT_EQ(ConnectObject(), S_OK) << Joined(Messages(kError));
    Obj task = NewItem(L"Fields");
    ASSERT_EQ(task.put(L"Mileage", _variant_t(L"5")), S_OK);
    ASSERT_EQ(task.call(L"Save"), S_OK);
    struct Case {
        const wchar_t* names;
        const wchar_t* values;
    };
    // A column no longer linked is dropped; one invalid value discards the stored key.
    for (const Case& c : {Case{L"id\tgone", L"abc\tx"}, Case{L"gone", L"3"}, Case{L"id", L"abc"}}) {
        SCOPED_TRACE(orv::WideToUtf8(c.values));
        LinkItem(task, c.names, c.values);
        ExpectStored(Store(task));
        EXPECT_EQ(TaskRows(), (std::vector<std::wstring>{L"5|Fields"}));
    }
}

TEST_P(StoreOneItem, KeysTheDatabaseAssignsAreReadBackAfterTheInsert) {
    Exec(L"DROP TABLE tasks");
    switch (backend()) {
        case orvtest::Backend::Sqlite:
            Exec(L"CREATE TABLE tasks (id INTEGER PRIMARY KEY AUTOINCREMENT, title VARCHAR(50), mileage VARCHAR(20))");
            m_link->KeyColumn(L"id", 4, 4, 1, 1, L"SELECT last_insert_rowid() [AUTO INCREMENT]");
            break;
        case orvtest::Backend::Pg:
            Exec(L"CREATE TABLE tasks (id SERIAL PRIMARY KEY, title VARCHAR(50), mileage VARCHAR(20))");
            m_link->KeyColumn(L"id", 4, 4, 1, 1, L"SELECT lastval() [AUTO INCREMENT]");
            break;
        case orvtest::Backend::MariaDb:
            Exec(L"CREATE TABLE tasks (id INTEGER AUTO_INCREMENT PRIMARY KEY, title VARCHAR(50), mileage VARCHAR(20))");
            m_link->KeyColumn(L"id", 4, 4, 1, 1, L"SELECT LAST_INSERT_ID() [AUTO INCREMENT]");
            break;
    }
    ASSERT_EQ(ConnectObject(), S_OK) << Joined(Messages(kError));
    for (const wchar_t* subject : {L"One", L"Two"}) {
        Obj task = NewItem(subject);
        ExpectStored(Store(task));
        // No warning about a missing key: the database gives it.
        EXPECT_TRUE(Messages(kWarning).empty()) << Joined(Messages(kWarning));
        CStringArray names, values;
        m_object->GetConnection().GetPrimaryKeyValues(names, values);
        ASSERT_EQ(names.GetSize(), 1);
        EXPECT_EQ(CString(Scalar(L"SELECT id FROM tasks WHERE title = '" + CString(subject) + L"'")), values[0]);
    }
    EXPECT_EQ(TaskRows().size(), 2u);
}

TEST_P(StoreOneItem, TheOptionsKeepRowsAsTheyAre) {
    KeyFromSequence();
    ASSERT_EQ(ConnectObject(), S_OK) << Joined(Messages(kError));
    Obj stored = NewItem(L"Stored");
    ExpectStored(Store(stored));
    ASSERT_EQ(stored.put(L"Subject", _variant_t(L"Changed")), S_OK);
    ASSERT_EQ(stored.call(L"Save"), S_OK);

    SetOptions({itemhold::kOptNoDbUpdate});
    m_sink.calls.clear();
    EXPECT_EQ(Store(stored), S_OK);
    EXPECT_EQ(Messages(kWarning),
              (std::vector<std::wstring>{L"Item not updated in database (No DB update option ON):Changed"}));

    SetOptions({itemhold::kOptUpdateOnly});
    m_sink.calls.clear();
    Obj fresh = NewItem(L"Fresh");
    Exec(L"UPDATE seq SET n = 8");
    EXPECT_EQ(Store(fresh), S_OK);
    EXPECT_EQ(Messages(kWarning),
              (std::vector<std::wstring>{L"Item not inserted to database (No DB insert option ON):Fresh"}));
    EXPECT_EQ(TaskRows(), (std::vector<std::wstring>{L"7|Stored"}));
    EXPECT_EQ(StoredKey(fresh), L"");

    // A cancel of the warning cancels the store.
    m_sink.Answer({E_ABORT});
    EXPECT_EQ(Store(fresh), E_ABORT);
}

TEST_P(StoreOneItem, AnInsertWithoutAnyValueIsNotRunAndReported) {
    m_link->KeyColumn(L"id", 4, 4, 1, 1);
    ASSERT_EQ(ConnectObject(), S_OK) << Joined(Messages(kError));
    Obj empty = NewItem(L"");
    EXPECT_EQ(Store(empty), S_OK) << Joined(Messages(kError));
    // An item without a subject is named by its entry id.
    const std::wstring name = L"(item " + empty.text(L"EntryID") + L")";
    EXPECT_EQ(Messages(kWarning),
              (std::vector<std::wstring>{L"Item will be inserted without primary key value(s)!:" + name,
                                         L"All Outlook item (" + name +
                                             L") fields are empty, Item ignored! (Check mappings or "
                                             L"Outlook item values)"}));
    EXPECT_TRUE(TaskRows().empty());
}

TEST_P(StoreOneItem, PrivateItemsAndMissingItemsAreNotStored) {
    KeyFromSequence();
    ASSERT_EQ(ConnectObject(), S_OK) << Joined(Messages(kError));
    SetOptions({itemhold::kOptNoPrivate});
    Obj secret = NewItem(L"Secret");
    ASSERT_EQ(secret.put(L"Sensitivity", _variant_t(2L)), S_OK);
    ASSERT_EQ(secret.call(L"Save"), S_OK);
    EXPECT_EQ(Store(secret), S_OK);
    EXPECT_EQ(Messages(kWarning), (std::vector<std::wstring>{L"Item not saved because it is private:Secret"}));
    EXPECT_TRUE(TaskRows().empty());

    EXPECT_EQ(m_object->StoreItem(nullptr, FALSE), E_INVALIDARG);
    EXPECT_EQ(Messages(kError), (std::vector<std::wstring>{L"No handle to the item is available."}));
}

TEST_P(StoreOneItem, UnderDebugTheStatementsOfTheSaveAreReportedWithTheItem) {
    FolderLinkWriter::AdminOption(L"DEBUG", 1);
    KeyFromSequence();
    ASSERT_EQ(ConnectObject(), S_OK) << Joined(Messages(kError));
    Obj task = NewItem(L"Traced");
    ExpectStored(Store(task));
    bool traced = false;
    for (const auto& warning : Messages(kWarning))
        if (warning.rfind(L"Traced:Trace: INSERT INTO ", 0) == 0) traced = true;
    EXPECT_TRUE(traced) << Joined(Messages(kWarning));
}

TEST_P(StoreOneItem, DeleteAfterSaveReadsTheEntryIdFirstAndTakesTheItemOutOfTheKeyFile) {
    const std::wstring keyFile = (std::filesystem::temp_directory_path() / ("orv_store_" + m_profile + ".ov")).wstring();
    m_link->Number(L"PrimKeyStoreType", 1);
    m_link->Text(L"PrimKeyFile", keyFile.c_str());
    m_link->Number(L"DeleteAfterSave", 1);
    KeyFromSequence();
    ASSERT_EQ(ConnectObject(), S_OK) << Joined(Messages(kError));
    Obj task = NewItem(L"Gone");
    const std::wstring entryId = task.text(L"EntryID");
    // The key file holds the item's key (the store's key write, here given by hand).
    LinkItem(task, L"id", L"7");
    Exec(L"INSERT INTO tasks (id, title) VALUES (7, 'Gone')");
    m_sink.calls.clear();

    EXPECT_EQ(Store(task), S_OK) << Joined(Messages(kError));
    EXPECT_EQ(ItemCount(), 0);
    EXPECT_EQ(Statuses(), (std::vector<std::wstring>{L"Updated: Gone  (unchanged)", L"Delete after save: Gone"}));
    CPrimKeyCache entry;
    ASSERT_NE(m_object->GetKeyStorage().GetCache(), nullptr);
    EXPECT_FALSE(m_object->GetKeyStorage().GetCache()->Lookup(entryId.c_str(), entry));
    EXPECT_EQ(TaskRows(), (std::vector<std::wstring>{L"7|Gone"}));
    std::filesystem::remove(keyFile);
    std::filesystem::remove(keyFile + L"T");
}

TEST_P(StoreOneItem, MoveAfterSaveMovesTheItemAndReportsIt) {
    KeyFromSequence();
    ASSERT_EQ(ConnectObject(), S_OK) << Joined(Messages(kError));
    IDispatch* target = nullptr;
    ASSERT_EQ(S_OK, orv::outlook::test::AddFolder(m_inbox.get(), L"Done", orv::outlook::olTaskItem, &target));
    m_object->m_pMoveAfterSaveFolder = target;  // the object releases it at Disconnect
    Obj task = NewItem(L"Moving");
    itemhold::COutlookItemWrapper wrapper(m_object);
    task.get()->AddRef();
    wrapper.AttachDispatch(task.get(), TRUE);
    m_sink.calls.clear();
    EXPECT_EQ(m_object->ApplyAfterSaveAction(wrapper), S_OK) << Joined(Messages(kWarning));
    EXPECT_EQ(wrapper.m_lpDispatch, nullptr);
    EXPECT_EQ(ItemCount(), 0);
    EXPECT_EQ(Obj(target, true).obj(L"Items").get(L"Count").value.lVal, 1);
    EXPECT_EQ(Statuses(), (std::vector<std::wstring>{L"Moved after save: Moving"}));
}

ORV_DB_SUITE(StoreOneItem);

// Recurring appointments: the first occurrence met stands for its master, later ones are skipped.
class StoreRecurrence : public orvtest::RunTest {
protected:
    void LinkFolder() override { NewFolder(orv::outlook::olAppointmentItem, L"Linked"); }
};

TEST_P(StoreRecurrence, TheFirstOccurrenceIsReplacedByItsMasterAndLaterOnesAreSkipped) {
    Exec(L"CREATE TABLE appts (id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50))");
    Link(L"appts").Field(L"Subject", L"title", 12, 50);
    m_link->KeyColumn(L"id", 4, 4, 1, 1, L"SELECT 1");
    ASSERT_EQ(ConnectObject(), S_OK) << Joined(Messages(kError));
    Obj meeting = m_folder.obj(L"Items").obj(L"Add");
    ASSERT_EQ(meeting.put(L"Subject", _variant_t(L"Weekly")), S_OK);
    _variant_t start;
    start.vt = VT_DATE;
    start.date = 46000.375;  // a morning in 2025
    ASSERT_EQ(meeting.put(L"Start", start), S_OK);
    Obj pattern = meeting.obj(L"GetRecurrencePattern");
    ASSERT_EQ(pattern.put(L"RecurrenceType", _variant_t(0L)), S_OK);  // daily
    ASSERT_EQ(meeting.call(L"Save"), S_OK);
    const std::wstring masterId = meeting.text(L"EntryID");

    CMapStringToString seen;
    auto check = [&](const Obj& item, BOOL& skip) {
        itemhold::COutlookItemWrapper wrapper(m_object);
        item.get()->AddRef();
        wrapper.AttachDispatch(item.get(), TRUE);
        return m_object->CheckRecurrence(wrapper, seen, skip);
    };
    _variant_t day1 = start, day2 = start;
    day2.date += 1;
    Obj first = Obj(pattern.get(L"GetOccurrence", {day1}));
    Obj second = Obj(pattern.get(L"GetOccurrence", {day2}));
    ASSERT_TRUE(first && second);
    BOOL skip = TRUE;
    EXPECT_TRUE(check(first, skip));
    EXPECT_FALSE(skip);
    CString value;
    EXPECT_TRUE(seen.Lookup(masterId.c_str(), value));
    EXPECT_TRUE(check(second, skip));
    EXPECT_TRUE(skip);
    EXPECT_EQ(Messages(kWarning),
              (std::vector<std::wstring>{
                  L"Recurring appointment Weekly. Using recurrence master object instead of occurrence.",
                  L"Recurring appointment Weekly. Recurrence master object already processed. Ignoring occurrence."}));

    // The master itself goes into the map; an appointment that does not recur passes.
    seen.RemoveAll();
    EXPECT_TRUE(check(meeting, skip));
    EXPECT_FALSE(skip);
    EXPECT_TRUE(seen.Lookup(masterId.c_str(), value));
    Obj single = NewItem(L"Once");
    seen.RemoveAll();
    EXPECT_TRUE(check(single, skip));
    EXPECT_FALSE(skip);
    EXPECT_TRUE(seen.IsEmpty());

    // A cancel of the warning answers FALSE.
    seen.RemoveAll();
    m_sink.Answer({E_ABORT});
    EXPECT_FALSE(check(first, skip));
}

TEST_P(StoreRecurrence, AReceivedMeetingFindsItsKeyThroughTheRegistryCopy) {
    Exec(L"CREATE TABLE appts (id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50))");
    Link(L"appts").Field(L"Subject", L"title", 12, 50);
    m_link->KeyColumn(L"id", 4, 4, 1, 1);
    ASSERT_EQ(ConnectObject(), S_OK) << Joined(Messages(kError));
    Obj meeting = NewItem(L"Received");
    ASSERT_EQ(meeting.put(L"MeetingStatus", _variant_t(3L)), S_OK);  // a received meeting
    ASSERT_EQ(meeting.call(L"Save"), S_OK);

    itemhold::COutlookItemWrapper wrapper(m_object);
    meeting.get()->AddRef();
    wrapper.AttachDispatch(meeting.get(), TRUE);
    // Without a global object id there is nothing to look up.
    CString names, values;
    BOOL storeCopy = FALSE;
    EXPECT_FALSE(m_object->FindMeetingKeyCopy(names, values, wrapper, storeCopy));
    EXPECT_FALSE(storeCopy);

    {
        IMAPIProp* message = nullptr;
        ASSERT_TRUE(wrapper.OpenMapiObject());
        message = wrapper.GetMapiMessage();
        GUID meetingSet = PSETID_Meeting;
        MAPINAMEID id{&meetingSet, MNID_ID, {}};
        id.Kind.lID = 3;
        LPMAPINAMEID ids[1] = {&id};
        LPSPropTagArray tags = nullptr;
        ASSERT_EQ(S_OK, message->GetIDsFromNames(1, ids, MAPI_CREATE, &tags));
        BYTE goid[] = {4, 0, 0, 0, 0x82, 0, 0xE0, 0, 0x74, 0xC5, 1, 2, 3};
        SPropValue v{};
        v.ulPropTag = CHANGE_PROP_TYPE(tags->aulPropTag[0], PT_BINARY);
        MAPIFreeBuffer(tags);
        v.Value.bin.cb = sizeof(goid);
        v.Value.bin.lpb = goid;
        ASSERT_EQ(S_OK, message->SetProps(1, &v, nullptr));
        wrapper.SetMapiChanged();
        wrapper.CommitMapiObject(TRUE);
    }
    // No copy yet: the key write is asked to make one.
    EXPECT_FALSE(m_object->FindMeetingKeyCopy(names, values, wrapper, storeCopy));
    EXPECT_TRUE(storeCopy);

    const CString section = itemhold::CItemhold::GetAppointmentGlobalIdName(m_entryId.c_str(), L"040000008200E00074C5010203");
    AfxGetApp()->WriteProfileString(section, L"HWPRIMNAMES", L"id\tgone");
    AfxGetApp()->WriteProfileString(section, L"HWPRIMVALUES", L"9\tx");
    storeCopy = FALSE;
    EXPECT_TRUE(m_object->FindMeetingKeyCopy(names, values, wrapper, storeCopy));
    EXPECT_FALSE(storeCopy);
    EXPECT_EQ(names, CString(L"id\tgone"));
    EXPECT_EQ(values, CString(L"9\tx"));

    // The organizer's own meeting keeps its key on the item only.
    ASSERT_EQ(meeting.put(L"MeetingStatus", _variant_t(0L)), S_OK);
    EXPECT_FALSE(m_object->FindMeetingKeyCopy(names, values, wrapper, storeCopy));
}

ORV_DB_SUITE(StoreRecurrence);

}  // namespace
