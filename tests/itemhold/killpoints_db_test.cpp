// Runs are safe to repeat: a Load all, Store all, LoadDBChanges or SavePerItem killed (SIGKILL)
// at a named run point and run again leaves every row and every item present once, each item's
// stored key naming its row and no value lost; a Load all after a killed Store all deletes no
// item whose row was never written; two runs of one link started together write once. The run
// goes on in a child process (orv_killpoint_child) on a file profile and a folder link that this
// test writes; the child kills itself on the N-th pass of the point (or waits there).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app_fixture.h"
#include "base/textconv.h"
#include "support/folderlink_writer.h"
#include "framework/data/odbcobject.h"
#include "framework/outlook/keycache.h"
#include "framework/outlook/mapiinit.h"
#include "framework/outlook/olversion.h"
#include "framework/outlook/ownitemprops.h"
#include "mapi/mapitest.h"
#include "mapi/mapix.h"
#include "platform/outlook/outlook_fixture.h"
#include "sql_probe.h"
#include "support/child_process.h"
#include "support/db_backend_test.h"
#include "support/test_env.h"
#include "ui/msgbox.h"

namespace {

namespace ol = orv::outlook;
using oltest::Obj;
using orvtest::FolderLinkWriter;

// Exit codes of the child (see runchild/killpoint_child.cpp).
constexpr int kChildDone = 0;
constexpr int kChildNotReached = 3;
constexpr int kChildNotBuilt = 4;

// LoadDeleting: a Load all that deletes, unasked, the items whose row is gone; DbChanges:
// LoadDBChanges of the rows 1, 2 and 3; SavePerItem: SavePerItem of every item.
enum class Direction { Load, Store, LoadDeleting, DbChanges, SavePerItem };
const char* RunName(Direction direction) {
    switch (direction) {
    case Direction::Load: return "Load all";
    case Direction::Store: return "Store all";
    case Direction::LoadDeleting: return "Load all deleting";
    case Direction::DbChanges: return "LoadDBChanges";
    case Direction::SavePerItem: return "SavePerItem";
    }
    return "";
}
const char* ModeName(Direction direction) {
    switch (direction) {
    case Direction::Load: return "load";
    case Direction::Store: return "save";
    case Direction::LoadDeleting: return "load-deleting";
    case Direction::DbChanges: return "dbchanges:1,2,3";
    case Direction::SavePerItem: return "saveperitem";
    }
    return "";
}
bool Loads(Direction direction) { return direction != Direction::Store && direction != Direction::SavePerItem; }

// The mark a key carries on its item while its row is not confirmed (itemhold/runpoints.h).
bool NotStoredYet(const std::wstring& names) { return names.rfind(L"\x01?", 0) == 0; }

// The values both sides hold after a run (see KillPoints::Prepare).
const std::set<std::wstring> kTitles = {L"alpha", L"beta", L"gamma"};

// A run point and the pass of it at which the child is killed (1 = the first).
struct KillCase {
    const char* point;
    int pass;
};

// A case of a table: a run of that direction over a link keeping its keys on the items or in
// a key file; with a point (not null), killed at its pass (and run again).
struct KillRunCase {
    Direction direction;
    bool keyFile;
    KillCase kill;
    std::string Name() const;
};

// A Store all killed while a new item's key waited for its row, its key given to a row of
// someone else, then a load of that direction (see the test below).
struct StaleKeyCase {
    bool assignedKeys;  // keys the database assigns
    KillCase kill;      // where the store is killed
    bool keyFile;
    Direction load;
    std::string Name() const;
};

// A Store all killed before the rows of its new items were confirmed; keyWithoutRow: the kill
// falls on a new item whose key was written and whose row was not.
struct UnconfirmedStoreCase {
    bool keyFile;
    KillCase kill;
    bool keyWithoutRow;
    std::string Name() const;
};

// One row of the table or one item of the folder as the checks see it.
struct Entry {
    std::wstring key;    // the row's id; the item's stored key value ("" when it has none)
    std::wstring title;  // the row's title; the item's subject
    std::wstring keyNames;  // the item's stored key names
};

class KillPoints : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        OpenDatabase(Driver());
        if (IsSkipped() || HasFatalFailure()) return;
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_app = std::make_unique<orvtest::CTestItemholdApp>();
        ASSERT_TRUE(m_app->InitInstance());
        MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
        ASSERT_EQ(S_OK, MAPIInitialize(&init));
        m_mapiUp = true;
        // Numbered, not named after the test: the names of a table's cases are longer than a
        // profile's name may be.
        static int profiles = 0;
        m_profile = "killpoints_" + std::to_string(++profiles);
        ASSERT_EQ(S_OK, orv::mapi::test::CreateFileProfile(m_profile));
        ASSERT_EQ(S_OK, orv::mapi::test::Logon(m_profile, &m_session));
        orv::outlook::detail::ResetOutlookVersion();
        SetOutlookVersion(L"16.0.0.0");
        IDispatch* application = nullptr;
        ASSERT_EQ(S_OK, ol::CreateApplication(m_profile, &application));
        m_outlook = Obj(application);
        m_ns = m_outlook.obj(L"GetNamespace", {L"MAPI"});
        ASSERT_NO_FATAL_FAILURE(Connect(m_db));
        orvtest::RunSql(&m_db, L"CREATE TABLE tasks (id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50))");
    }
    // A new linked task folder and an empty table (each case of a table starts so); with
    // keyFile the link keeps its keys in a key file of its own.
    // With m_assignedKeys the table is made anew with a key column the database fills itself,
    // which an "[AUTO INCREMENT]" statement reads back after the insert.
    void Fresh(bool keyFile = false) {
        if (m_assignedKeys) {
            orvtest::RunSql(&m_db, L"DROP TABLE tasks");
            switch (backend()) {
            case orvtest::Backend::Sqlite:  // the highest key plus one: a rolled-back key is given again
                orvtest::RunSql(&m_db, L"CREATE TABLE tasks (id INTEGER PRIMARY KEY, title VARCHAR(50))");
                break;
            case orvtest::Backend::Pg:
                orvtest::RunSql(&m_db, L"CREATE TABLE tasks (id SERIAL PRIMARY KEY, title VARCHAR(50))");
                break;
            case orvtest::Backend::MariaDb:
                orvtest::RunSql(&m_db, L"CREATE TABLE tasks (id INTEGER AUTO_INCREMENT PRIMARY KEY, title VARCHAR(50))");
                break;
            }
        }
        orvtest::RunSql(&m_db, L"DELETE FROM tasks");
        IDispatch* folder = nullptr;
        ASSERT_EQ(S_OK, ol::test::AddFolder(m_ns.obj(L"GetDefaultFolder", {LONG(ol::olFolderInbox)}).get(),
                                            (L"Linked " + std::to_wstring(++m_folders)).c_str(), ol::olTaskItem,
                                            &folder));
        m_folder = Obj(folder);
        m_entryId = m_folder.text(L"EntryID");
        FolderLinkWriter link(m_entryId.c_str());
        link.Link(Dsn(), L"tasks");
        link.Field(L"Subject", L"title", 12, 50);
        link.KeyColumn(L"id", 4, 4, 1, 1, m_assignedKeys ? AssignedKeyStatement() : L"SELECT COALESCE(MAX(id),0)+1 FROM tasks");
        m_keyFile.clear();
        if (keyFile) {
            m_keyFile = (orvtest::TestRoot() / ("keys_" + m_profile + "_" + std::to_string(m_folders) + ".ov")).wstring();
            link.Number(L"PrimKeyStoreType", 1);
            link.Text(L"PrimKeyFile", m_keyFile.c_str());
        }
    }
    void TearDown() override {
        m_folder = Obj();
        m_ns = Obj();
        m_outlook = Obj();
        m_db.Disconnect();
        orv::outlook::detail::ResetOutlookVersion();
        if (m_session) {
            m_session->Logoff(0, 0, 0);
            m_session->Release();
        }
        if (m_mapiUp) MAPIUninitialize();
        if (m_app) m_app->ExitInstance();
        m_app.reset();
        orv::MessageBoxSink::Reset();
        DbBackendTest::TearDown();
    }

    // Runs the child over the link; with a point, killed at its pass. The exit code, or -1 when
    // it was killed.
    int RunChild(Direction direction, const std::string& point = "", int pass = 0) {
        orvtest::ChildProcess child("orv_killpoint_child", ChildArgs(direction, point, std::to_string(pass)));
        return WaitChild(child);
    }
    std::vector<std::string> ChildArgs(Direction direction, const std::string& point, const std::string& pass) {
        const char* home = std::getenv("ORVANTIS_HOME");
        const std::string mode =
            direction == Direction::DbChanges && !m_changedKeys.empty() ? "dbchanges:" + m_changedKeys : ModeName(direction);
        std::vector<std::string> args = {home ? home : "", m_profile, orv::WideToUtf8(m_entryId), db().dsn,
                                         db().user, db().password, "tasks", mode};
        if (!point.empty()) {
            args.push_back(point);
            args.push_back(pass);
        }
        return args;
    }
    static int WaitChild(orvtest::ChildProcess& child) {
        EXPECT_TRUE(child.Started());
        const int code = child.Wait(120000);
        EXPECT_FALSE(child.Running()) << "the child did not end in time";
        return code;
    }

    const wchar_t* AssignedKeyStatement() const {
        switch (backend()) {
        case orvtest::Backend::Sqlite: return L"SELECT last_insert_rowid() [AUTO INCREMENT]";
        case orvtest::Backend::Pg: return L"SELECT lastval() [AUTO INCREMENT]";
        case orvtest::Backend::MariaDb: return L"SELECT LAST_INSERT_ID() [AUTO INCREMENT]";
        }
        return L"";
    }
    // A row of that id; with keys the database assigns, the row it makes next (of that id in
    // a new table).
    void InsertRow(int id, const wchar_t* title) {
        CString sql;
        if (m_assignedKeys)
            sql.Format(L"INSERT INTO tasks (title) VALUES ('%s')", title);
        else
            sql.Format(L"INSERT INTO tasks (id, title) VALUES (%d, '%s')", id, title);
        orvtest::RunSql(&m_db, sql);
    }
    // A saved task of the folder; with a key, its stored key names the row of that id.
    void AddItem(const wchar_t* subject, const wchar_t* key = nullptr) {
        Obj item = m_folder.obj(L"Items").obj(L"Add", {LONG(ol::olTaskItem)});
        ASSERT_EQ(S_OK, item.put(L"Subject", subject));
        ASSERT_EQ(S_OK, item.call(L"Save"));
        if (!key) return;
        if (!m_keyFile.empty()) {
            CMapEntry2KeyCache keys;
            BOOL opened = FALSE;
            CString error;
            ASSERT_TRUE(keys.OpenKeyFileByName(m_keyFile.c_str(), FALSE, opened, error, TRUE))
                << orv::WideToUtf8(error.GetString());
            CPrimKeyCache entry(L"id", key, subject);
            keys.SetAt(item.text(L"EntryID").c_str(), entry);
            EXPECT_TRUE(keys.Close()) << orv::WideToUtf8(keys.GetErrorText().GetString());
            return;
        }
        IMessage* message = OpenMessage(item.text(L"EntryID"));
        ASSERT_NE(message, nullptr);
        BOOL written = FALSE;
        ULONG namesTag = 0, valuesTag = 0;
        CString error;
        EXPECT_TRUE(WritePrimKeyProps(message, L"id", key, written, namesTag, valuesTag, error))
            << orv::WideToUtf8(error.GetString());
        EXPECT_EQ(S_OK, message->SaveChanges(KEEP_OPEN_READWRITE));
        message->Release();
    }
    IMessage* OpenMessage(const std::wstring& entryId) {
        ULONG size = 0;
        CMAPIPtr<ENTRYID> bytes;
        if (!HexToEntryID(entryId.c_str(), size, bytes)) return nullptr;
        ULONG type = 0;
        IMessage* message = nullptr;
        if (m_session->OpenEntry(size, bytes, nullptr, MAPI_BEST_ACCESS | MAPI_MODIFY, &type,
                                 reinterpret_cast<LPUNKNOWN*>(&message)) != S_OK)
            return nullptr;
        return message;
    }

    std::vector<Entry> Rows() {
        std::vector<Entry> rows;
        EXPECT_TRUE(m_db.ExecDirect(L"SELECT id, title FROM tasks ORDER BY id"));
        while (m_db.FetchNext()) {
            CString id, title;
            m_db.GetColumnText(1, id, DBFT_VARCHAR);
            m_db.GetColumnText(2, title, DBFT_VARCHAR);
            rows.push_back({id.GetString(), title.GetString(), L""});
        }
        m_db.CloseStatement();
        return rows;
    }
    std::vector<Entry> Items() {
        std::vector<Entry> items;
        CMapEntry2KeyCache keys;
        if (!m_keyFile.empty()) {
            BOOL opened = FALSE;
            CString error;
            EXPECT_TRUE(keys.OpenKeyFileByName(m_keyFile.c_str(), TRUE, opened, error, FALSE))
                << orv::WideToUtf8(error.GetString());
        }
        Obj collection = m_folder.obj(L"Items");
        const LONG count = collection.get(L"Count").value.lVal;
        for (LONG i = 1; i <= count; ++i) {
            Obj item = collection.obj(L"Item", {i});
            Entry entry{L"", item.text(L"Subject"), L""};
            if (!m_keyFile.empty()) {
                CPrimKeyCache key;
                if (keys.Lookup(item.text(L"EntryID").c_str(), key)) {
                    entry.keyNames = key.m_strKeyNames.GetString();
                    entry.key = key.m_strKeyValues.GetString();
                }
            } else if (IMessage* message = OpenMessage(item.text(L"EntryID"))) {
                CString names, values;
                ULONG namesTag = 0, valuesTag = 0;
                if (ReadPrimKeyProps(message, names, values, namesTag, valuesTag)) {
                    entry.keyNames = names.GetString();
                    entry.key = values.GetString();
                }
                message->Release();
            } else {
                ADD_FAILURE() << "item " << i << " cannot be opened";
            }
            items.push_back(entry);
        }
        return items;
    }

    // Every row once, every item once, each item's key naming the row whose title is its
    // subject; `titles` are all the values the two sides must hold, each once.
    // Rows of `otherRows` are there besides, each once, and no item's.
    void ExpectLinkedOnce(const std::set<std::wstring>& titles, const std::set<std::wstring>& otherRows = {}) {
        std::vector<Entry> rows;
        std::multiset<std::wstring> others;
        for (const Entry& row : Rows()) {
            if (otherRows.count(row.title)) {
                others.insert(row.title);
                continue;
            }
            rows.push_back(row);
        }
        EXPECT_EQ(others, std::multiset<std::wstring>(otherRows.begin(), otherRows.end()));
        const std::vector<Entry> items = Items();
        std::map<std::wstring, std::wstring> rowTitleByKey;
        std::multiset<std::wstring> rowTitles, itemTitles;
        for (const Entry& row : rows) {
            rowTitleByKey[row.key] = row.title;
            rowTitles.insert(row.title);
        }
        std::set<std::wstring> itemKeys;
        for (const Entry& item : items) {
            itemTitles.insert(item.title);
            SCOPED_TRACE(orv::WideToUtf8(item.title));
            EXPECT_EQ(item.keyNames, L"id") << "an item without its key";
            EXPECT_TRUE(itemKeys.insert(item.key).second) << "two items name the row " << orv::WideToUtf8(item.key);
            const auto row = rowTitleByKey.find(item.key);
            if (row == rowTitleByKey.end()) {
                ADD_FAILURE() << "the item's key " << orv::WideToUtf8(item.key) << " names no row";
            } else {
                EXPECT_EQ(row->second, item.title);
            }
        }
        EXPECT_EQ(rowTitles, std::multiset<std::wstring>(titles.begin(), titles.end())) << Dump(rows, items);
        EXPECT_EQ(itemTitles, std::multiset<std::wstring>(titles.begin(), titles.end())) << Dump(rows, items);
    }
    static std::string Dump(const std::vector<Entry>& rows, const std::vector<Entry>& items) {
        std::string text = "rows:";
        for (const Entry& r : rows) text += " " + orv::WideToUtf8(r.key) + "=" + orv::WideToUtf8(r.title);
        text += "; items:";
        for (const Entry& i : items) text += " " + orv::WideToUtf8(i.title) + "[" + orv::WideToUtf8(i.key) + "]";
        return text;
    }

    // The starting state of a direction: the linked pair "alpha" (row 1, its item keyed 1, with
    // a stale value on the side the run reads from) and two values only the source side has.
    void Prepare(Direction direction) {
        if (Loads(direction)) {
            InsertRow(1, L"alpha");
            InsertRow(2, L"beta");
            InsertRow(3, L"gamma");
            AddItem(L"alpha (old)", L"1");
        } else {
            InsertRow(1, L"alpha (old)");
            AddItem(L"alpha", L"1");
            AddItem(L"beta");
            AddItem(L"gamma");
        }
    }
    void ExpectRunAndRepeatLinkOnce(Direction direction, bool keyFile = false);
    void ExpectKilledAndRepeatedLinkOnce(Direction direction, const KillCase& kill, bool keyFile);

public:
    // The bodies of the tables' cases (registered below, each case a test of its own).
    void ExpectRunOrKilledRunAndRepeatLinkOnce(const KillRunCase& c);
    void ExpectAssignedKeyStoreKilledAndRepeatedLinkOnce(const KillRunCase& c);
    void ExpectForeignRowOfAStaleKeyLoadsAsANewItem(const StaleKeyCase& c);
    void ExpectKilledStoreLosesNoItemToALoadThatDeletes(const UnconfirmedStoreCase& c);
    void ExpectTwoRunsStartedTogetherLinkOnce(const KillRunCase& c);

protected:
    // The driver the test runs on: its parameter (a case of a table names its own).
    virtual orvtest::Backend Driver() const { return GetParam(); }

    std::unique_ptr<orvtest::CTestItemholdApp> m_app;
    bool m_mapiUp = false;
    std::string m_profile;
    IMAPISession* m_session = nullptr;
    Obj m_outlook, m_ns, m_folder;
    std::wstring m_entryId;
    std::wstring m_keyFile;  // empty: keys on the items
    bool m_assignedKeys = false;  // keys the database assigns (see Fresh)
    std::string m_changedKeys;    // the rows LoadDBChanges loads ("1,2"); empty: 1, 2 and 3
    int m_folders = 0;
    CODBCObject m_db;
};

// A run without a kill point brings both sides together, and a second run changes nothing.
void KillPoints::ExpectRunAndRepeatLinkOnce(Direction direction, bool keyFile) {
    ASSERT_NO_FATAL_FAILURE(Fresh(keyFile));
    ASSERT_NO_FATAL_FAILURE(Prepare(direction));
    const int code = RunChild(direction);
    if (code == kChildNotBuilt) GTEST_SKIP() << RunName(direction) << " is not built yet";
    ASSERT_EQ(code, kChildDone);
    ExpectLinkedOnce(kTitles);
    ASSERT_EQ(RunChild(direction), kChildDone);
    ExpectLinkedOnce(kTitles);
}

// Killed at the pass of the point and run again: nothing lost, nothing twice, all linked.
void KillPoints::ExpectKilledAndRepeatedLinkOnce(Direction direction, const KillCase& kill, bool keyFile) {
    ASSERT_NO_FATAL_FAILURE(Fresh(keyFile));
    ASSERT_NO_FATAL_FAILURE(Prepare(direction));
    const int killed = RunChild(direction, kill.point, kill.pass);
    if (killed == kChildNotBuilt) GTEST_SKIP() << RunName(direction) << " is not built yet";
    ASSERT_NE(killed, kChildNotReached) << "the run never reached the point's pass";
    ASSERT_EQ(killed, -1) << "the run was not killed";
    ASSERT_EQ(RunChild(direction), kChildDone);
    ExpectLinkedOnce(kTitles);
}

TEST_P(KillPoints, LoadAllLinksEveryRowOnceAndARepeatChangesNothing) {
    ExpectRunAndRepeatLinkOnce(Direction::Load);
}

TEST_P(KillPoints, StoreAllLinksEveryItemOnceAndARepeatChangesNothing) {
    ExpectRunAndRepeatLinkOnce(Direction::Store);
}

// One case of a table (a run and a repeat; with a kill point, killed there and run again).
void KillPoints::ExpectRunOrKilledRunAndRepeatLinkOnce(const KillRunCase& c) {
    if (c.kill.point)
        ExpectKilledAndRepeatedLinkOnce(c.direction, c.kill, c.keyFile);
    else
        ExpectRunAndRepeatLinkOnce(c.direction, c.keyFile);
}

// Keys the database assigns ("[AUTO INCREMENT]", read back after the insert): the insert stays
// uncommitted until its item (or the key file's journal) holds the key, marked "not stored
// yet", so a run killed before that leaves no row, and one killed after the commit leaves a
// marked key that finds its row. Store all and SavePerItem, keys on items and in a key file;
// each kill is checked to have landed in its step. A key whose insert was rolled back may be
// given by the database to another row before the run again: that row is not the item's and
// stays as it is.
void KillPoints::ExpectAssignedKeyStoreKilledAndRepeatedLinkOnce(const KillRunCase& c) {
    m_assignedKeys = true;
    const std::string point = c.kill.point;
    ASSERT_NO_FATAL_FAILURE(Fresh(c.keyFile));
    ASSERT_NO_FATAL_FAILURE(Prepare(c.direction));
    ASSERT_EQ(RunChild(c.direction, point, c.kill.pass), -1) << "the run was not killed";

    // Where the kill landed: the rows of the inserts before it (and of its own once
    // committed), and the one item whose key waits for its row.
    const std::vector<Entry> rows = Rows();
    std::map<std::wstring, std::wstring> rowTitleByKey;
    for (const Entry& row : rows) rowTitleByKey[row.key] = row.title;
    std::vector<Entry> marked;
    for (const Entry& item : Items())
        if (NotStoredYet(item.keyNames)) marked.push_back(item);
    const size_t insertsBefore = static_cast<size_t>(c.kill.pass) - 1;
    if (point == "before-row-write") {
        EXPECT_TRUE(marked.empty()) << Dump(rows, Items());
    } else if (point == "row-inserted") {
        EXPECT_EQ(rows.size(), 1 + insertsBefore) << "the uncommitted insert stayed: " << Dump(rows, Items());
        EXPECT_TRUE(marked.empty()) << Dump(rows, Items());
    } else {
        const bool committed = point == "auto-key-committed";
        EXPECT_EQ(rows.size(), 1 + insertsBefore + (committed ? 1 : 0)) << Dump(rows, Items());
        ASSERT_EQ(marked.size(), 1u) << Dump(rows, Items());
        const auto row = rowTitleByKey.find(marked[0].key);
        if (committed) {
            ASSERT_NE(row, rowTitleByKey.end()) << Dump(rows, Items());
            EXPECT_EQ(row->second, marked[0].title);
        } else {
            EXPECT_EQ(row, rowTitleByKey.end()) << Dump(rows, Items());
        }
    }
    std::set<std::wstring> otherRows;
    if (point == "auto-key-held") {
        // The key of the rolled-back insert given to a row of someone else.
        CString sql;
        sql.Format(L"INSERT INTO tasks (id, title) VALUES (%s, 'foreign')", marked[0].key.c_str());
        orvtest::RunSql(&m_db, sql);
        otherRows.insert(L"foreign");
    }
    ASSERT_EQ(RunChild(c.direction), kChildDone);
    ExpectLinkedOnce(kTitles, otherRows);
}

// A Store all killed while a new item's key waited for its row ("not stored yet"), and that key
// then given to a row of someone else before a load: the load does not take that row for the
// item's. The row loads as a new item, the item keeps its own values and loses the key, and
// the next Store all stores it as a new row; a load and a store again change nothing. A load
// killed right after it took the key off leaves nothing that the load again does not finish.
// Keys the database assigns (the insert rolled back) and plain keys (the kill before the
// insert), keys on items and in a key file, Load all and LoadDBChanges.
void KillPoints::ExpectForeignRowOfAStaleKeyLoadsAsANewItem(const StaleKeyCase& c) {
    m_assignedKeys = c.assignedKeys;
    const bool keyFile = c.keyFile;
    const Direction load = c.load;
    ASSERT_NO_FATAL_FAILURE(Fresh(keyFile));
    InsertRow(1, L"alpha");
    AddItem(L"alpha", L"1");
    AddItem(L"beta");
    AddItem(L"gamma");
    ASSERT_EQ(RunChild(Direction::Store, c.kill.point, c.kill.pass), -1) << "the run was not killed";

    // The kill landed with one item whose marked key names no row.
    std::set<std::wstring> rowKeys;
    for (const Entry& row : Rows()) rowKeys.insert(row.key);
    std::vector<Entry> marked;
    for (const Entry& item : Items())
        if (NotStoredYet(item.keyNames)) marked.push_back(item);
    ASSERT_EQ(marked.size(), 1u) << Dump(Rows(), Items());
    ASSERT_EQ(rowKeys.count(marked[0].key), 0u) << Dump(Rows(), Items());
    // LoadDBChanges loads the rows there are: those of the store and the new one.
    m_changedKeys.clear();
    for (const std::wstring& key : rowKeys) m_changedKeys += orv::WideToUtf8(key) + ",";
    m_changedKeys += orv::WideToUtf8(marked[0].key);
    CString sql;
    sql.Format(L"INSERT INTO tasks (id, title) VALUES (%s, 'foreign')", marked[0].key.c_str());
    orvtest::RunSql(&m_db, sql);

    // A load killed right after it took the key off the item: the row is not loaded
    // yet and the item keeps its values; the load again finishes the work.
    ASSERT_EQ(RunChild(load, "stale-key-dropped", 1), -1) << "the load was not killed";
    for (const Entry& item : Items()) {
        EXPECT_NE(item.title, L"foreign") << "the row was loaded before the kill: " << Dump(Rows(), Items());
        if (item.title == marked[0].title && !keyFile) {
            EXPECT_TRUE(item.keyNames.empty()) << "the kill landed before the key was taken off: "
                                               << Dump(Rows(), Items());
        }
    }
    EXPECT_EQ(Items().size(), 3u) << Dump(Rows(), Items());

    ASSERT_EQ(RunChild(load), kChildDone);
    bool foreignLoaded = false;
    for (const Entry& item : Items()) {
        if (item.title == marked[0].title) {
            EXPECT_TRUE(item.keyNames.empty()) << "the item kept the row's key: " << Dump(Rows(), Items());
        }
        if (item.title == L"foreign") {
            foreignLoaded = true;
            EXPECT_EQ(item.key, marked[0].key);
            EXPECT_EQ(item.keyNames, L"id");
        }
    }
    EXPECT_TRUE(foreignLoaded) << Dump(Rows(), Items());
    const std::set<std::wstring> all = {L"alpha", L"beta", L"gamma", L"foreign"};
    ASSERT_EQ(RunChild(Direction::Store), kChildDone);
    ExpectLinkedOnce(all);
    ASSERT_EQ(RunChild(load), kChildDone);
    ASSERT_EQ(RunChild(Direction::Store), kChildDone);
    ExpectLinkedOnce(all);
}

// A Store all killed before the rows of its new items were confirmed, followed by a Load all
// that deletes (unasked) the items whose row is gone: the items whose row was never written
// stay, an item whose row was written takes it, and the next Store all links every item once.
// Each kill is checked to have landed in its step: before the write no marked key names a row,
// after the insert one marked key does; the kills before the writes of the new items' rows fall
// on an item whose key was written and whose row was not.
void KillPoints::ExpectKilledStoreLosesNoItemToALoadThatDeletes(const UnconfirmedStoreCase& c) {
    ASSERT_NO_FATAL_FAILURE(Fresh(c.keyFile));
    InsertRow(1, L"alpha");
    AddItem(L"alpha", L"1");
    AddItem(L"beta");
    AddItem(L"gamma");
    const int killed = RunChild(Direction::Store, c.kill.point, c.kill.pass);
    if (killed == kChildNotBuilt) GTEST_SKIP() << "Store all is not built yet";
    ASSERT_EQ(killed, -1) << "the run was not killed";

    std::set<std::wstring> rowKeys;
    for (const Entry& row : Rows()) rowKeys.insert(row.key);
    int marked = 0, markedWithRow = 0;
    for (const Entry& item : Items()) {
        if (!NotStoredYet(item.keyNames)) continue;
        ++marked;
        if (rowKeys.count(item.key)) ++markedWithRow;
    }
    if (std::string(c.kill.point) == "row-inserted") {
        EXPECT_EQ(markedWithRow, 1) << "the kill did not land between the insert and the key";
    } else {
        EXPECT_EQ(markedWithRow, 0) << "the kill did not land before the row write";
        if (c.keyWithoutRow) { EXPECT_EQ(marked, 1) << "the kill did not fall on a new item's key without its row"; }
    }

    ASSERT_EQ(RunChild(Direction::LoadDeleting), kChildDone);
    std::multiset<std::wstring> titles;
    for (const Entry& item : Items()) titles.insert(item.title);
    EXPECT_EQ(titles, std::multiset<std::wstring>(kTitles.begin(), kTitles.end())) << Dump(Rows(), Items());
    ASSERT_EQ(RunChild(Direction::Store), kChildDone);
    ExpectLinkedOnce(kTitles);
    ASSERT_EQ(RunChild(Direction::LoadDeleting), kChildDone);
    ExpectLinkedOnce(kTitles);
}

// Two runs of one link started together (two processes): one of them holds the link and the
// other ends at once without writing (or runs after it), so every row and every item is there
// once. The first child waits at its first write so that the two overlap.
void KillPoints::ExpectTwoRunsStartedTogetherLinkOnce(const KillRunCase& c) {
    const Direction direction = c.direction;
    ASSERT_NO_FATAL_FAILURE(Fresh(c.keyFile));
    ASSERT_NO_FATAL_FAILURE(Prepare(direction));
    const char* point = direction == Direction::Load ? "item-saved" : "before-row-write";
    orvtest::ChildProcess first("orv_killpoint_child", ChildArgs(direction, point, "pause1500"));
    orvtest::ChildProcess second("orv_killpoint_child", ChildArgs(direction, "", ""));
    const int firstCode = WaitChild(first);
    const int secondCode = WaitChild(second);
    if (firstCode == kChildNotBuilt) GTEST_SKIP() << RunName(direction) << " is not built yet";
    // One ran; the other ran too or ended at once with the lock's message.
    EXPECT_TRUE(firstCode == kChildDone || secondCode == kChildDone) << firstCode << " " << secondCode;
    EXPECT_TRUE(firstCode == kChildDone || firstCode == 1) << firstCode;
    EXPECT_TRUE(secondCode == kChildDone || secondCode == 1) << secondCode;
    ExpectLinkedOnce(kTitles);
    ASSERT_EQ(RunChild(direction), kChildDone);
    ExpectLinkedOnce(kTitles);
}

ORV_DB_SUITE(KillPoints);

// The tables run case by case: each case a test of its own on every driver, named
// "<driver>/KillPoints.<behaviour>/<case>", so that the cases spread over the shards of a run
// and each shows it passes alone.
template <class Case>
class KillPointCase final : public KillPoints {
public:
    using Body = void (KillPoints::*)(const Case&);
    KillPointCase(orvtest::Backend driver, Case c, Body body) : m_driver(driver), m_case(std::move(c)), m_body(body) {}
    void TestBody() override { (this->*m_body)(m_case); }

private:
    orvtest::Backend Driver() const override { return m_driver; }

    orvtest::Backend m_driver;
    Case m_case;
    Body m_body;
};

template <class Case>
void RegisterKillPointCases(const char* behaviour, int line, const std::vector<Case>& cases,
                            void (KillPoints::*body)(const Case&)) {
    for (orvtest::Backend driver : {orvtest::Backend::Sqlite, orvtest::Backend::Pg, orvtest::Backend::MariaDb}) {
        const std::string suite = std::string(orvtest::BackendName(driver)) + "/KillPoints";
        for (const Case& c : cases) {
            ::testing::RegisterTest(suite.c_str(), (std::string(behaviour) + "/" + c.Name()).c_str(), nullptr,
                                    nullptr, __FILE__, line,
                                    [=]() -> KillPoints* { return new KillPointCase<Case>(driver, c, body); });
        }
    }
}

// "Load all", "row-inserted": "LoadAll", "RowInserted" (parts of a case's name).
std::string KillPointNamePart(const std::string& text) {
    std::string part;
    bool upper = true;
    for (const char ch : text) {
        if (ch == ' ' || ch == '-') {
            upper = true;
            continue;
        }
        part += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
        upper = false;
    }
    return part;
}
std::string KillPointCaseName(Direction direction, bool keyFile, const KillCase& kill) {
    std::string name = KillPointNamePart(RunName(direction)) + (keyFile ? "_KeysInAKeyFile" : "_KeysOnItems");
    if (kill.point) name += "_KilledAt" + KillPointNamePart(kill.point) + "Pass" + std::to_string(kill.pass);
    return name;
}
std::string KillRunCase::Name() const { return KillPointCaseName(direction, keyFile, kill); }
std::string UnconfirmedStoreCase::Name() const { return KillPointCaseName(Direction::Store, keyFile, kill); }
std::string StaleKeyCase::Name() const {
    return std::string(assignedKeys ? "AssignedKeys" : "PlainKeys") + "_StoreAllKilledAt" + KillPointNamePart(kill.point) +
           "Pass" + std::to_string(kill.pass) + (keyFile ? "_KeysInAKeyFile" : "_KeysOnItems") + "_Then" +
           KillPointNamePart(RunName(load));
}

// A run without a kill in a table of cases.
constexpr KillCase kNotKilled = {nullptr, 0};

// Every direction with every key store and every kill, appended to `cases`.
void AddKillRunCases(std::vector<KillRunCase>& cases, std::initializer_list<Direction> directions,
                     std::initializer_list<bool> keyFiles, const std::vector<KillCase>& kills) {
    for (bool keyFile : keyFiles)
        for (Direction direction : directions)
            for (const KillCase& kill : kills) cases.push_back({direction, keyFile, kill});
}

bool RegisterKillPointTables() {
    // The saves of the three items a load makes or updates.
    const std::vector<KillCase> itemSaves = {{"item-saved", 1}, {"item-saved", 2}, {"item-saved", 3}};
    // The keys a load writes into a key file for its two new items.
    const std::vector<KillCase> keyWrites = {{"item-key-written", 1}, {"item-key-written", 2}};
    // The writes of the three rows a store makes or updates, and the inserts of the two new ones.
    const std::vector<KillCase> rowWrites = {{"before-row-write", 1},
                                             {"before-row-write", 2},
                                             {"before-row-write", 3},
                                             {"row-inserted", 1},
                                             {"row-inserted", 2}};

    // The linked item is updated, the two new rows make new items.
    std::vector<KillRunCase> loads;
    AddKillRunCases(loads, {Direction::Load}, {false}, itemSaves);
    RegisterKillPointCases("LoadAllKilledAtAPointAndRunAgainLinksEveryRowOnce", __LINE__, loads,
                           &KillPoints::ExpectRunOrKilledRunAndRepeatLinkOnce);

    // The linked row is updated, the two new items make new rows. The new rows' keys come from
    // a plain new-value statement, so the key can reach the item before its row is written.
    std::vector<KillRunCase> stores;
    AddKillRunCases(stores, {Direction::Store}, {false}, rowWrites);
    RegisterKillPointCases("StoreAllKilledAtAPointAndRunAgainLinksEveryItemOnce", __LINE__, stores,
                           &KillPoints::ExpectRunOrKilledRunAndRepeatLinkOnce);

    std::vector<KillRunCase> assignedKeyStores;
    AddKillRunCases(assignedKeyStores, {Direction::Store, Direction::SavePerItem}, {false, true},
                    {{"before-row-write", 2},
                     {"row-inserted", 1},
                     {"row-inserted", 2},
                     {"auto-key-held", 1},
                     {"auto-key-held", 2},
                     {"auto-key-committed", 1},
                     {"auto-key-committed", 2}});
    RegisterKillPointCases("WithKeysTheDatabaseAssignsAStoreKilledAndRunAgainLinksEveryItemOnce", __LINE__,
                           assignedKeyStores, &KillPoints::ExpectAssignedKeyStoreKilledAndRepeatedLinkOnce);

    std::vector<StaleKeyCase> staleKeys;
    for (const auto& [assignedKeys, kill] :
         {std::pair<bool, KillCase>{true, {"auto-key-held", 1}}, std::pair<bool, KillCase>{false, {"before-row-write", 2}}})
        for (bool keyFile : {false, true})
            for (Direction load : {Direction::Load, Direction::DbChanges})
                staleKeys.push_back({assignedKeys, kill, keyFile, load});
    RegisterKillPointCases("AKeyGivenToAnotherRowBeforeItsItemWasStoredLoadsThatRowAsANewItemAndTheItemKeepsItsValues",
                           __LINE__, staleKeys, &KillPoints::ExpectForeignRowOfAStaleKeyLoadsAsANewItem);

    // The runs over named rows and items are as safe to kill as the runs over all:
    // LoadDBChanges (a new item carries its row's key from its first save on) and SavePerItem
    // (a new row's key is on its item, marked as not stored yet, before the insert), keys on
    // the items and in a key file; each run also without a kill, and repeated.
    std::vector<KillRunCase> namedRuns;
    AddKillRunCases(namedRuns, {Direction::DbChanges}, {false, true}, {kNotKilled});
    AddKillRunCases(namedRuns, {Direction::DbChanges}, {false, true}, itemSaves);
    // (A key on the item is written before the item's first save: no later key write.)
    AddKillRunCases(namedRuns, {Direction::DbChanges}, {true}, keyWrites);
    AddKillRunCases(namedRuns, {Direction::SavePerItem}, {false, true}, {kNotKilled});
    AddKillRunCases(namedRuns, {Direction::SavePerItem}, {false, true}, rowWrites);
    RegisterKillPointCases("TheRunsOverNamedRowsAndItemsKilledAndRunAgainLinkEveryRowAndItemOnce", __LINE__,
                           namedRuns, &KillPoints::ExpectRunOrKilledRunAndRepeatLinkOnce);

    std::vector<KillRunCase> keyFileRunsAndRepeats;
    AddKillRunCases(keyFileRunsAndRepeats, {Direction::Load, Direction::Store}, {true}, {kNotKilled});
    RegisterKillPointCases("WithKeysInAKeyFileARunLinksEveryRowAndItemOnceAndARepeatChangesNothing", __LINE__,
                           keyFileRunsAndRepeats, &KillPoints::ExpectRunOrKilledRunAndRepeatLinkOnce);

    // With the keys in a key file each key is kept (in the file's journal) as the run makes
    // it, so the run again finds the keys of the items and rows the killed run linked. A new
    // item's key needs its EntryID, which only its first save gives: until the file holds the
    // key the item carries it itself, so a run killed between that save and the key
    // ("item-saved" of a new item) leaves an item the run again finds.
    std::vector<KillRunCase> keyFileRuns;
    AddKillRunCases(keyFileRuns, {Direction::Load}, {true}, itemSaves);
    AddKillRunCases(keyFileRuns, {Direction::Load}, {true}, keyWrites);
    AddKillRunCases(keyFileRuns, {Direction::Store}, {true},
                    {{"before-row-write", 1}, {"before-row-write", 3}, {"row-inserted", 1}, {"row-inserted", 2}});
    RegisterKillPointCases("WithKeysInAKeyFileARunKilledAndRunAgainLinksEveryRowAndItemOnce", __LINE__, keyFileRuns,
                           &KillPoints::ExpectRunOrKilledRunAndRepeatLinkOnce);

    std::vector<UnconfirmedStoreCase> storesBeforeConfirmed;
    for (bool keyFile : {false, true}) {
        // The kills at the first two row writes fall on a new item's key written without its row.
        storesBeforeConfirmed.insert(storesBeforeConfirmed.end(), {{keyFile, {"before-row-write", 1}, true},
                                                                   {keyFile, {"before-row-write", 2}, true},
                                                                   {keyFile, {"before-row-write", 3}, false},
                                                                   {keyFile, {"row-inserted", 1}, false},
                                                                   {keyFile, {"row-inserted", 2}, false}});
    }
    RegisterKillPointCases("AStoreAllKilledBeforeItsRowsAreConfirmedLosesNoItemToALoadAllThatDeletes", __LINE__,
                           storesBeforeConfirmed, &KillPoints::ExpectKilledStoreLosesNoItemToALoadThatDeletes);

    std::vector<KillRunCase> runsTogether;
    AddKillRunCases(runsTogether, {Direction::Load, Direction::Store}, {false, true}, {kNotKilled});
    RegisterKillPointCases("TwoRunsOfOneLinkStartedTogetherLeaveEveryRowAndItemOnce", __LINE__, runsTogether,
                           &KillPoints::ExpectTwoRunsStartedTogetherLinkOnce);
    return true;
}
[[maybe_unused]] const bool kKillPointTablesRegistered = RegisterKillPointTables();

}  // namespace
