// The profile database: stores, objects, named properties, the change journal and the
// notification hub.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "base/sqlitedb.h"
#include "base/textconv.h"
#include "com/guid.h"
#include "mapi/core.h"
#include "mapi/objects.h"
#include "mapi/mapitags.h"
#include "process/process.h"
#include "registry/winreg.h"

namespace orv::mapi::core {
namespace {

// Provider uid that marks the entry ids of this store system.
constexpr BYTE kProviderUid[16] = {0x4F, 0x52, 0x56, 0x53, 0x54, 0x4F, 0x52, 0x45,
                                   0x9A, 0x31, 0x5C, 0x02, 0x7E, 0x44, 0xB1, 0x08};
constexpr size_t kEntryIdSize = 4 + 16 + 16 + 1 + 8;
constexpr int kJournalKeep = 20000;
constexpr int kBusyTimeoutMs = 15000;
constexpr const char* kObjectsTable =
    "CREATE TABLE IF NOT EXISTS objects(id INTEGER PRIMARY KEY, store INTEGER NOT NULL, parent INTEGER NOT NULL, "
    "kind INTEGER NOT NULL, assoc INTEGER NOT NULL DEFAULT 0, version INTEGER NOT NULL, role INTEGER NOT NULL DEFAULT 0, "
    "head BLOB, data BLOB NOT NULL)";
constexpr const char* kChangesTable =
    "CREATE TABLE IF NOT EXISTS changes(seq INTEGER PRIMARY KEY, store INTEGER, obj INTEGER, parent INTEGER, "
    "kind INTEGER, assoc INTEGER, event INTEGER, old_parent INTEGER)";

// `code`: SQLite's answer when the caller has it, else the connection's last error.
[[noreturn]] void Fail(sqlite3* db, const char* what, int code = -1) {
    if (code < 0) code = db ? sqlite3_errcode(db) : SQLITE_ERROR;
    HRESULT hr = MAPI_E_CALL_FAILED;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) hr = MAPI_E_BUSY;
    else if (code == SQLITE_FULL) hr = MAPI_E_NOT_ENOUGH_DISK;
    else if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) hr = MAPI_E_CORRUPT_STORE;
    else if (code == SQLITE_NOMEM) hr = MAPI_E_NOT_ENOUGH_MEMORY;
    else if (code == SQLITE_CANTOPEN || code == SQLITE_PERM || code == SQLITE_READONLY) hr = MAPI_E_NO_ACCESS;
    throw StoreError{hr, std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database")};
}

// A statement of the profile's database that throws StoreError when it fails: one of its own,
// or the profile's kept statement of the text.
class Stmt : public sqlite::Statement {
public:
    Stmt(sqlite3* db, const char* sql) : Statement(db, sql) {
        if (!ok()) Fail(db, sql);
    }
    Stmt(sqlite3* db, sqlite::StatementCache& kept, const char* sql) : Statement(db, &kept, sql) {
        if (!ok()) Fail(db, sql);
    }
    Stmt& Bind(int i, std::int64_t v) {
        Statement::Bind(i, v);
        return *this;
    }
    Stmt& Bind(int i, std::string_view v) {
        Statement::Bind(i, v);
        return *this;
    }
    Stmt& Bind(int i, const std::vector<BYTE>& v) {
        Statement::Bind(i, v);
        return *this;
    }
    // True for a row, false when done.
    bool Step() {
        const int rc = Statement::Step();
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Fail(sqlite3_db_handle(handle()), sqlite3_sql(handle()), rc);
    }
};
// A kept statement of the profile `p` (a member function of it: `p` is `this`).
#define KEPT(sql) m_db, m_stmts, sql

std::vector<BYTE> GuidBytes(const GUID& g) {
    const BYTE* p = reinterpret_cast<const BYTE*>(&g);
    return std::vector<BYTE>(p, p + 16);
}
GUID BytesGuid(const std::vector<BYTE>& b) {
    GUID g{};
    if (b.size() == 16) std::memcpy(&g, b.data(), 16);
    return g;
}

// A journal entry from the columns seq, store, obj, parent, kind, assoc, event, old_parent.
Change ReadChange(Stmt& s) {
    Change c;
    c.seq = s.Int(0);
    c.store = s.Int(1);
    c.obj = s.Int(2);
    c.parent = s.Int(3);
    c.kind = static_cast<int>(s.Int(4));
    c.assoc = s.Int(5) != 0;
    c.event = static_cast<int>(s.Int(6));
    c.oldParent = s.Int(7);
    return c;
}

ObjectRow ReadRow(Stmt& s) {
    ObjectRow r;
    r.id = s.Int(0);
    r.store = s.Int(1);
    r.parent = s.Int(2);
    r.kind = static_cast<int>(s.Int(3));
    r.assoc = s.Int(4) != 0;
    r.version = s.Int(5);
    r.data = s.Blob(6);
    return r;
}

std::mutex& RegistryLock() {
    static std::mutex* m = new std::mutex;
    return *m;
}
std::map<std::string, std::weak_ptr<Profile>>& OpenProfiles() {
    static auto* m = new std::map<std::string, std::weak_ptr<Profile>>;
    return *m;
}
std::map<std::string, std::shared_ptr<Profile>>& MemoryProfiles() {
    static auto* m = new std::map<std::string, std::shared_ptr<Profile>>;
    return *m;
}
}  // namespace

ULONGLONG NowFileTime() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return FileTimeToU64(ft);
}

std::shared_ptr<Profile> Profile::Open(const std::string& name, const std::string& path, bool create) {
    std::shared_ptr<Profile> p(new Profile);
    p->m_name = name;
    p->m_path = path;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    if (create) flags |= SQLITE_OPEN_CREATE;
    std::string target = path.empty() ? ":memory:" : path;
    if (!path.empty() && create) {
        // The store holds every item of the profile: its folder and file (and so the journal
        // files SQLite makes beside it, which take the file's mode) are the owner's only.
        const std::filesystem::path dir = std::filesystem::path(path).parent_path();
        std::error_code ec;
        std::filesystem::create_directories(dir.parent_path(), ec);
        ::mkdir(dir.c_str(), 0700);
        if (!sqlite::MakeOwnerFile(path))
            throw StoreError{MAPI_E_NO_ACCESS, std::string("cannot create ") + path + ": " + std::strerror(errno)};
    }
    std::string msg;
    if (sqlite::Open(target, flags, kBusyTimeoutMs, &p->m_db, &msg) != SQLITE_OK)
        throw StoreError{create ? MAPI_E_NO_ACCESS : MAPI_E_LOGON_FAILED, msg};
    if (!path.empty()) {
        const int rc = sqlite::UseWal(p->m_db, "NORMAL", kBusyTimeoutMs);
        if (rc != SQLITE_OK) Fail(p->m_db, "PRAGMA journal_mode=WAL", rc);
    }
    p->Exec("PRAGMA foreign_keys=OFF");
    p->Transaction([&] {
        p->Exec("CREATE TABLE IF NOT EXISTS stores(id INTEGER PRIMARY KEY, guid BLOB NOT NULL UNIQUE, "
                "name TEXT NOT NULL, is_default INTEGER NOT NULL DEFAULT 0, longterm_ids INTEGER NOT NULL DEFAULT 1)");
        // Files made before stores had the long-term column switch get it.
        bool hasLongTerm = false;
        {
            Stmt cols(p->m_db, "PRAGMA table_info(stores)");
            while (cols.Step())
                if (cols.Text(1) == "longterm_ids") hasLongTerm = true;
        }
        if (!hasLongTerm) p->Exec("ALTER TABLE stores ADD COLUMN longterm_ids INTEGER NOT NULL DEFAULT 1");
        // A message's head comes before its tree, so that reading it never walks the pages
        // of the tree. Ids are never given twice: the highest id stays in the table (a
        // deleted object of the highest id leaves a row of kind 0 that nothing reads), so a
        // save writes no id counter.
        p->Exec(kObjectsTable);
        int headAt = -1, dataAt = -1;
        {
            Stmt cols(p->m_db, "PRAGMA table_info(objects)");
            while (cols.Step()) {
                if (cols.Text(1) == "head") headAt = static_cast<int>(cols.Int(0));
                if (cols.Text(1) == "data") dataAt = static_cast<int>(cols.Int(0));
            }
        }
        if (headAt < 0 || headAt > dataAt || p->Counted("objects")) p->ConvertObjects();
        // The children of an object by kind; the heads of a folder's messages are read from
        // this index alone, in the order of their ids, and the children are counted from it.
        // Files of earlier layouts kept a second index to count from: every save wrote a page
        // more for it, so it goes.
        p->Exec("DROP INDEX IF EXISTS objects_parent");
        p->Exec("CREATE INDEX IF NOT EXISTS objects_heads ON objects(parent, kind, assoc, id, version, head)");
        p->Exec("DROP INDEX IF EXISTS objects_children");
        p->Exec("CREATE TABLE IF NOT EXISTS named(store INTEGER NOT NULL, id INTEGER NOT NULL, guid BLOB NOT NULL, "
                "kind INTEGER NOT NULL, num INTEGER NOT NULL, name TEXT NOT NULL, PRIMARY KEY(store, id), "
                "UNIQUE(store, guid, kind, num, name))");
        // The journal's newest entry is never dropped, so its numbers only grow.
        p->Exec(kChangesTable);
        if (p->Counted("changes")) {
            p->Exec("ALTER TABLE changes RENAME TO changes_old");
            p->Exec(kChangesTable);
            p->Exec("INSERT INTO changes SELECT * FROM changes_old");
            p->Exec("DROP TABLE changes_old");
        }
    });
    return p;
}

// Files made before messages kept a head: the objects are copied into the table of today
// (ids and the highest id ever given kept, so that no entry id is given twice), and each
// message that reads gets its head.
void Profile::ConvertObjects() {
    std::int64_t highest = 0;
    {
        Stmt seq(m_db, "SELECT seq FROM sqlite_sequence WHERE name = 'objects'");
        if (seq.Step()) highest = seq.Int(0);
    }
    Exec("DROP INDEX IF EXISTS objects_parent");
    Exec("DROP INDEX IF EXISTS objects_heads");
    Exec("ALTER TABLE objects RENAME TO objects_old");
    Exec(kObjectsTable);
    Exec("INSERT INTO objects(id, store, parent, kind, assoc, version, role, head, data) "
         "SELECT id, store, parent, kind, assoc, version, role, NULL, data FROM objects_old ORDER BY id");
    Exec("DROP TABLE objects_old");
    KeepHighestId(highest);
    std::vector<std::pair<std::int64_t, std::vector<BYTE>>> heads;
    {
        Stmt all(m_db, "SELECT id, data FROM objects WHERE kind = 3");
        while (all.Step()) {
            MessageData m;
            std::vector<BYTE> data = all.Blob(1);
            if (DecodeMessage(data, m)) heads.emplace_back(all.Int(0), EncodeMessageHead(m, data.size()));
        }
    }
    for (auto& [id, head] : heads) {
        Stmt upd(m_db, "UPDATE objects SET head = ? WHERE id = ?");
        upd.Bind(1, head).Bind(2, id).Step();
    }
}

// Whether the table counts its ids in sqlite_sequence (files of earlier layouts).
bool Profile::Counted(const char* table) {
    Stmt s(m_db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?");
    s.Bind(1, std::string(table));
    return s.Step() && s.Text(0).find("AUTOINCREMENT") != std::string::npos;
}

// Keeps `id` as the highest id ever given when no object has a higher one.
void Profile::KeepHighestId(std::int64_t id) {
    std::int64_t top = 0;
    {
        Stmt s(KEPT("SELECT coalesce(max(id), 0) FROM objects"));
        if (s.Step()) top = s.Int(0);
    }
    if (id <= top) return;
    Run("DELETE FROM objects WHERE kind = 0");
    Stmt s(KEPT("INSERT INTO objects(id, store, parent, kind, assoc, version, role, data) VALUES(?, 0, 0, 0, 0, 0, 0, x'')"));
    s.Bind(1, id).Step();
}

Profile::~Profile() {
    {
        std::lock_guard<std::mutex> g(m_hub->lock);
        m_hub->stop = true;
    }
    m_hub->wake.notify_all();
    m_hub->deliveredWake.notify_all();
    if (m_hub->thread.joinable()) {
        if (m_hub->thread.get_id() == std::this_thread::get_id()) m_hub->thread.detach();
        else m_hub->thread.join();
    }
    m_stmts.FinalizeAll();
    sqlite3_close_v2(m_db);
}

void Profile::Run(const char* sql) {
    std::lock_guard<std::recursive_mutex> g(m_dbLock);
    Stmt s(KEPT(sql));
    s.Step();
}

void Profile::Exec(const char* sql) {
    std::lock_guard<std::recursive_mutex> g(m_dbLock);
    const int rc = sqlite::Exec(m_db, sql);
    if (rc != SQLITE_OK) Fail(m_db, sql, rc);
}

void Profile::Transaction(const std::function<void()>& fn) {
    std::lock_guard<std::recursive_mutex> g(m_dbLock);
    if (m_txDepth > 0) {
        ++m_txDepth;
        try {
            fn();
        } catch (...) {
            --m_txDepth;
            throw;
        }
        --m_txDepth;
        return;
    }
    sqlite::Transaction txn(m_db, &m_stmts);
    if (const int rc = txn.Begin(true)) Fail(m_db, "BEGIN IMMEDIATE", rc);
    m_txDepth = 1;
    m_wrote = false;
    try {
        fn();
        if (const int rc = txn.Commit()) Fail(m_db, "COMMIT", rc);
    } catch (...) {
        m_txDepth = 0;
        txn.Rollback();
        // Objects saved inside may have taken the rolled-back state as theirs: none is current.
        ++m_counter;
        throw;
    }
    m_txDepth = 0;
    if (m_wrote) {
        ++m_counter;
        WakeHub();
    }
}

void Profile::ReadTransaction(const std::function<void()>& fn) {
    std::lock_guard<std::recursive_mutex> g(m_dbLock);
    if (m_txDepth > 0) {
        fn();
        return;
    }
    sqlite::Transaction txn(m_db, &m_stmts);
    if (const int rc = txn.Begin(false)) Fail(m_db, "BEGIN", rc);
    m_txDepth = 1;
    try {
        fn();
    } catch (...) {
        m_txDepth = 0;
        throw;  // the transaction rolls back
    }
    m_txDepth = 0;
    if (const int rc = txn.Commit()) Fail(m_db, "COMMIT", rc);
}

void Profile::Journal(std::int64_t store, std::int64_t obj, std::int64_t parent, int kind, bool assoc, int event,
                      std::int64_t oldParent) {
    Stmt s(KEPT("INSERT INTO changes(store, obj, parent, kind, assoc, event, old_parent) VALUES(?,?,?,?,?,?,?)"));
    s.Bind(1, store).Bind(2, obj).Bind(3, parent).Bind(4, kind).Bind(5, assoc ? 1 : 0).Bind(6, event).Bind(7, oldParent);
    s.Step();
    std::int64_t seq = sqlite3_last_insert_rowid(m_db);
    if (seq % 1000 == 0) {
        Stmt d(KEPT("DELETE FROM changes WHERE seq < ?"));
        d.Bind(1, seq - kJournalKeep).Step();
    }
    m_wrote = true;
}

// A row of "SELECT id, guid, name, is_default, longterm_ids FROM stores ...".
static StoreInfo StoreOfRow(Stmt& s) {
    return {s.Int(0), BytesGuid(s.Blob(1)), Utf8ToWide(s.Text(2)), s.Int(3) != 0, s.Int(4) != 0};
}
std::vector<StoreInfo> Profile::Stores() {
    std::lock_guard<std::recursive_mutex> g(m_dbLock);
    std::vector<StoreInfo> out;
    Stmt s(KEPT("SELECT id, guid, name, is_default, longterm_ids FROM stores ORDER BY id"));
    while (s.Step()) out.push_back(StoreOfRow(s));
    return out;
}
// One store by its key: every open of an object by entry id asks for its store.
std::optional<StoreInfo> Profile::StoreById(std::int64_t id) {
    std::lock_guard<std::recursive_mutex> g(m_dbLock);
    Stmt s(KEPT("SELECT id, guid, name, is_default, longterm_ids FROM stores WHERE id = ?"));
    s.Bind(1, id);
    if (!s.Step()) return std::nullopt;
    return StoreOfRow(s);
}
std::optional<StoreInfo> Profile::StoreByGuid(const GUID& guid) {
    std::lock_guard<std::recursive_mutex> g(m_dbLock);
    Stmt s(KEPT("SELECT id, guid, name, is_default, longterm_ids FROM stores WHERE guid = ?"));
    s.Bind(1, GuidBytes(guid));
    if (!s.Step()) return std::nullopt;
    StoreInfo info = StoreOfRow(s);
    auto known = std::find_if(m_knownStores.begin(), m_knownStores.end(),
                              [&](const StoreInfo& k) { return k.guid == guid; });
    if (known != m_knownStores.end())
        *known = info;
    else
        m_knownStores.push_back(info);
    return info;
}
std::optional<StoreInfo> Profile::KnownStore(const GUID& guid) {
    std::lock_guard<std::recursive_mutex> g(m_dbLock);
    for (const StoreInfo& k : m_knownStores)
        if (k.guid == guid) return k;
    return std::nullopt;
}

StoreInfo Profile::CreateStore(const std::wstring& name, ULONG supportMask, bool publicStore) {
    StoreInfo info;
    Transaction([&] {
        GUID guid;
        CoCreateGuid(&guid);
        bool first = Stores().empty();
        // The store object itself carries the store's properties.
        PropMap props;
        props[PROP_ID(PR_DISPLAY_NAME_W)] = MakeWString(PR_DISPLAY_NAME_W, name);
        props[PROP_ID(PR_STORE_SUPPORT_MASK)] = MakeLong(PR_STORE_SUPPORT_MASK, static_cast<LONG>(supportMask));
        std::int64_t storeObj = Insert(0, 0, kStore, false, EncodePropMap(props));
        Stmt upd(m_db, "UPDATE objects SET store = id WHERE id = ?");
        upd.Bind(1, storeObj).Step();
        Stmt s(m_db, "INSERT INTO stores(id, guid, name, is_default) VALUES(?,?,?,?)");
        s.Bind(1, storeObj).Bind(2, GuidBytes(guid)).Bind(3, WideToUtf8(name)).Bind(4, first ? 1 : 0).Step();
        auto folder = [&](std::int64_t parent, int role, const wchar_t* fname, const wchar_t* cls) {
            PropMap fp;
            fp[PROP_ID(PR_DISPLAY_NAME_W)] = MakeWString(PR_DISPLAY_NAME_W, fname);
            if (cls) fp[PROP_ID(PR_CONTAINER_CLASS_W)] = MakeWString(PR_CONTAINER_CLASS_W, cls);
            ULONGLONG now = NowFileTime();
            fp[PROP_ID(PR_CREATION_TIME)] = MakeTime(PR_CREATION_TIME, now);
            fp[PROP_ID(PR_LAST_MODIFICATION_TIME)] = MakeTime(PR_LAST_MODIFICATION_TIME, now);
            return Insert(storeObj, parent, kFolder, false, EncodePropMap(fp), role);
        };
        std::int64_t root = folder(storeObj, kRoleRoot, L"", nullptr);
        std::int64_t top = folder(root, kRoleIpmSubtree, publicStore ? L"All Public Folders" : L"Top of Information Store",
                                  nullptr);
        if (!publicStore) {
            folder(top, kRoleInbox, L"Inbox", L"IPF.Note");
            folder(top, kRoleOutbox, L"Outbox", L"IPF.Note");
            folder(top, kRoleSentItems, L"Sent Items", L"IPF.Note");
            folder(top, kRoleDeletedItems, L"Deleted Items", L"IPF.Note");
            folder(top, kRoleCalendar, L"Calendar", L"IPF.Appointment");
            folder(top, kRoleContacts, L"Contacts", L"IPF.Contact");
            folder(top, kRoleTasks, L"Tasks", L"IPF.Task");
            folder(top, kRoleNotes, L"Notes", L"IPF.StickyNote");
            folder(top, kRoleJournal, L"Journal", L"IPF.Journal");
            folder(top, kRoleDrafts, L"Drafts", L"IPF.Note");
        }
        info = StoreInfo{storeObj, guid, name, first};
    });
    return info;
}

bool Profile::SetLongTermIds(std::int64_t store, bool supplied) {
    bool found = false;
    Transaction([&] {
        Stmt s(m_db, "UPDATE stores SET longterm_ids = ? WHERE id = ?");
        s.Bind(1, supplied ? 1 : 0).Bind(2, store).Step();
        found = sqlite3_changes(m_db) > 0;
        m_knownStores.clear();
    });
    return found;
}

std::int64_t Profile::FolderByRole(std::int64_t store, int role) {
    std::lock_guard<std::recursive_mutex> g(m_dbLock);
    Stmt s(KEPT("SELECT id FROM objects WHERE store = ? AND role = ? AND kind = 2 ORDER BY id LIMIT 1"));
    s.Bind(1, store).Bind(2, role);
    return s.Step() ? s.Int(0) : 0;
}

std::optional<ObjectRow> Profile::Load(std::int64_t id) {
    std::lock_guard<std::recursive_mutex> g(m_dbLock);
    Stmt s(KEPT("SELECT id, store, parent, kind, assoc, version, data FROM objects WHERE id = ? AND kind <> 0"));
    s.Bind(1, id);
    if (!s.Step()) return std::nullopt;
    return ReadRow(s);
}

std::vector<ObjectRow> Profile::Children(std::int64_t parent, int kind) {
    std::lock_guard<std::recursive_mutex> g(m_dbLock);
    Stmt s(KEPT("SELECT id, store, parent, kind, assoc, version, data FROM objects WHERE parent = ? AND kind = ? "
                "ORDER BY id"));
    s.Bind(1, parent).Bind(2, kind);
    std::vector<ObjectRow> out;
    while (s.Step()) out.push_back(ReadRow(s));
    return out;
}

std::int64_t Profile::CountChildren(std::int64_t parent, int kind, std::optional<bool> assoc) {
    std::lock_guard<std::recursive_mutex> g(m_dbLock);
    if (assoc) {
        Stmt s(KEPT("SELECT count(*) FROM objects INDEXED BY objects_heads WHERE parent = ? AND kind = ? AND assoc = ?"));
        s.Bind(1, parent).Bind(2, kind).Bind(3, *assoc ? 1 : 0);
        s.Step();
        return s.Int(0);
    }
    Stmt s(KEPT("SELECT count(*) FROM objects INDEXED BY objects_heads WHERE parent = ? AND kind = ?"));
    s.Bind(1, parent).Bind(2, kind);
    s.Step();
    return s.Int(0);
}

std::int64_t Profile::Insert(std::int64_t store, std::int64_t parent, int kind, bool assoc,
                             const std::vector<BYTE>& data, int role) {
    return InsertRow(store, parent, kind, assoc, data, nullptr, role, false);
}

std::int64_t Profile::InsertMessage(std::int64_t store, std::int64_t parent, bool assoc, const MessageData& m) {
    std::lock_guard<std::recursive_mutex> g(m_dbLock);
    const SaveBuffers encoded = EncodeForSave(m);
    return InsertRow(store, parent, kMessage, assoc, m_saveData, &m_saveHead, 0, true);
}

namespace {
// The room the save buffers keep between saves: a message of large values (an attachment of
// megabytes) does not keep its room for the saves of small ones.
constexpr std::size_t kKeptSaveRoom = 256 * 1024;
}  // namespace

Profile::SaveBuffers::~SaveBuffers() {
    for (std::vector<BYTE>* buffer : {&p.m_saveData, &p.m_saveHead})
        if (buffer->capacity() > kKeptSaveRoom) std::vector<BYTE>().swap(*buffer);
}

Profile::SaveBuffers Profile::EncodeForSave(const MessageData& m) {
    EncodeMessageInto(m, m_saveData);
    EncodeMessageHeadInto(m, m_saveData.size(), m_saveHead);
    return SaveBuffers{*this};
}

namespace {
// The head of bytes saved as a message whose head the caller did not give (none when the
// bytes are no message tree).
std::optional<std::vector<BYTE>> HeadOfBytes(const std::vector<BYTE>& data) {
    MessageData m;
    if (!DecodeMessage(data, m)) return std::nullopt;
    return EncodeMessageHead(m, data.size());
}
}  // namespace

std::int64_t Profile::InsertRow(std::int64_t store, std::int64_t parent, int kind, bool assoc,
                                const std::vector<BYTE>& data, const std::vector<BYTE>* head, int role,
                                bool parentMustExist) {
    std::optional<std::vector<BYTE>> derived;
    if (!head && kind == kMessage && (derived = HeadOfBytes(data))) head = &*derived;
    std::int64_t id = 0;
    Transaction([&] {
        if (parentMustExist && !Exists(parent)) throw StoreError{MAPI_E_OBJECT_DELETED, "the parent no longer exists"};
        Stmt s(KEPT("INSERT INTO objects(store, parent, kind, assoc, version, role, data, head) "
                    "VALUES(?,?,?,?,1,?,?,?)"));
        s.Bind(1, store).Bind(2, parent).Bind(3, kind).Bind(4, assoc ? 1 : 0).Bind(5, role).Bind(6, data);
        if (head) s.Bind(7, *head);
        s.Step();
        id = sqlite3_last_insert_rowid(m_db);
        if (kind != kStore) Journal(store, id, parent, kind, assoc, kCreated, 0);
    });
    return id;
}

std::int64_t Profile::Update(std::int64_t id, std::int64_t expected, bool force, const std::vector<BYTE>& data) {
    std::optional<std::vector<BYTE>> head = HeadOfBytes(data);
    return UpdateRow(id, expected, force, data, head ? &*head : nullptr);
}

std::int64_t Profile::UpdateMessage(std::int64_t id, std::int64_t expected, bool force, const MessageData& m) {
    std::lock_guard<std::recursive_mutex> g(m_dbLock);
    const SaveBuffers encoded = EncodeForSave(m);
    return UpdateRow(id, expected, force, m_saveData, &m_saveHead);
}

std::int64_t Profile::UpdateRow(std::int64_t id, std::int64_t expected, bool force, const std::vector<BYTE>& data,
                                const std::vector<BYTE>* head) {
    std::int64_t version = 0;
    Transaction([&] {
        std::int64_t store = 0, parent = 0;
        int kind = 0;
        bool assoc = false;
        {
            // The version checked and the row written in one statement; it tells what the
            // journal needs.
            Stmt s(KEPT("UPDATE objects SET data = ?1, head = ?2, version = version + 1 "
                        "WHERE id = ?3 AND kind <> 0 AND (?4 OR version = ?5) "
                        "RETURNING store, parent, kind, assoc, version"));
            s.Bind(1, data);
            if (head) s.Bind(2, *head);
            s.Bind(3, id).Bind(4, force ? 1 : 0).Bind(5, expected);
            if (!s.Step()) {
                if (!Exists(id)) throw StoreError{MAPI_E_OBJECT_DELETED, "object deleted"};
                throw StoreError{MAPI_E_OBJECT_CHANGED, "object changed"};
            }
            store = s.Int(0);
            parent = s.Int(1);
            kind = static_cast<int>(s.Int(2));
            assoc = s.Int(3) != 0;
            version = s.Int(4);
            while (s.Step()) {
            }
        }
        if (kind != kStore) Journal(store, id, parent, kind, assoc, kModified, 0);
    });
    return version;
}

bool Profile::Exists(std::int64_t id) {
    std::lock_guard<std::recursive_mutex> g(m_dbLock);
    Stmt s(KEPT("SELECT 1 FROM objects WHERE id = ? AND kind <> 0"));
    s.Bind(1, id);
    return s.Step();
}

namespace {
void ReadHeadRow(Stmt& s, HeadRow& h) {
    h.row.id = s.Int(0);
    h.row.store = s.Int(1);
    h.row.parent = s.Int(2);
    h.row.kind = static_cast<int>(s.Int(3));
    h.row.assoc = s.Int(4) != 0;
    h.row.version = s.Int(5);
    h.head = s.BlobPtr(6, h.headSize);
    h.row.data.clear();
    if (!h.head) h.row.data = s.Blob(7);
}
}  // namespace

void Profile::ForEachMessageHead(std::int64_t folder, bool assoc, const std::function<void(const HeadRow&)>& fn,
                                 std::optional<std::size_t> limit, std::int64_t afterId) {
    std::lock_guard<std::recursive_mutex> g(m_dbLock);
    Stmt s(KEPT("SELECT id, version, head FROM objects WHERE parent = ? AND kind = 3 AND assoc = ? AND id > ? "
                "ORDER BY id LIMIT ?"));
    // SQLite reads a negative limit as none.
    s.Bind(1, folder).Bind(2, assoc ? 1 : 0).Bind(3, afterId);
    s.Bind(4, limit ? static_cast<std::int64_t>(*limit) : std::int64_t{-1});
    HeadRow h;
    h.row.parent = folder;
    h.row.kind = kMessage;
    h.row.assoc = assoc;
    while (s.Step()) {
        h.row.id = s.Int(0);
        h.row.version = s.Int(1);
        h.head = s.BlobPtr(2, h.headSize);
        fn(h);
    }
}

bool Profile::LoadMessageHead(std::int64_t id, const std::function<void(const HeadRow&)>& fn) {
    std::lock_guard<std::recursive_mutex> g(m_dbLock);
    Stmt s(KEPT("SELECT id, store, parent, kind, assoc, version, head, CASE WHEN head IS NULL THEN data END "
                "FROM objects WHERE id = ? AND kind <> 0"));
    s.Bind(1, id);
    if (!s.Step()) return false;
    HeadRow h;
    ReadHeadRow(s, h);
    fn(h);
    return true;
}

bool Profile::ChangesSince(std::int64_t store, std::int64_t seq, std::vector<Change>& out) {
    std::lock_guard<std::recursive_mutex> g(m_dbLock);
    {
        Stmt first(KEPT("SELECT min(seq) FROM changes"));
        // Entries follow each other without gaps until old ones are dropped.
        if (first.Step() && !first.IsNull(0) && first.Int(0) > seq + 1)
            return false;
    }
    Stmt s(KEPT("SELECT seq, store, obj, parent, kind, assoc, event, old_parent FROM changes "
                "WHERE seq > ? AND store = ? ORDER BY seq"));
    s.Bind(1, seq).Bind(2, store);
    while (s.Step()) out.push_back(ReadChange(s));
    return true;
}

bool Profile::Delete(std::int64_t id) {
    bool found = false;
    Transaction([&] {
        auto row = Load(id);
        if (!row || row->kind == kStore) return;
        found = true;
        std::vector<std::int64_t> pending{id};
        std::int64_t highest = 0;
        while (!pending.empty()) {
            std::int64_t cur = pending.back();
            pending.pop_back();
            auto r = Load(cur);
            if (!r) continue;
            {
                Stmt c(KEPT("SELECT id FROM objects WHERE parent = ? AND kind <> 1"));
                c.Bind(1, cur);
                while (c.Step()) pending.push_back(c.Int(0));
            }
            Stmt d(KEPT("DELETE FROM objects WHERE id = ?"));
            d.Bind(1, cur).Step();
            Journal(r->store, cur, r->parent, r->kind, r->assoc, kDeleted, 0);
            highest = std::max(highest, cur);
        }
        KeepHighestId(highest);
    });
    return found;
}

bool Profile::Move(std::int64_t id, std::int64_t newParent) {
    bool found = false;
    Transaction([&] {
        auto row = Load(id);
        if (!row) return;
        found = true;
        Stmt s(KEPT("UPDATE objects SET parent = ?, version = version + 1 WHERE id = ?"));
        s.Bind(1, newParent).Bind(2, id).Step();
        Journal(row->store, id, newParent, row->kind, row->assoc, kMoved, row->parent);
    });
    return found;
}

size_t Profile::NamedKeyHash::Hash(const NamedKeyView& k) {
    std::uint64_t g[2];
    std::memcpy(g, k.guid, sizeof g);
    size_t h = std::hash<std::wstring_view>()(k.name);
    for (std::uint64_t part : {static_cast<std::uint64_t>(k.store), g[0], g[1],
                               (std::uint64_t(k.kind) << 32) | static_cast<std::uint32_t>(k.number)})
        h = (h ^ part) * 0x100000001B3ull + (h >> 29);
    return h;
}

bool Profile::NamedKeyEqual::Equal(const NamedKeyView& a, const NamedKeyView& b) {
    return a.store == b.store && std::memcmp(a.guid, b.guid, sizeof(GUID)) == 0 && a.kind == b.kind &&
           a.number == b.number && a.name == b.name;
}

ULONG Profile::IdFromName(std::int64_t store, const GUID& guid, ULONG kind, LONG number, std::wstring_view name,
                          bool create) {
    ULONG id = 0;
    const LONG num = kind == MNID_ID ? number : 0;
    const NamedKeyView key{store, &guid, kind, num, kind == MNID_STRING ? name : std::wstring_view()};
    auto find = [&] {
        Stmt s(KEPT("SELECT id FROM named WHERE store = ? AND guid = ? AND kind = ? AND num = ? AND name = ?"));
        s.Bind(1, store).Bind(2, GuidBytes(guid)).Bind(3, kind).Bind(4, num).Bind(5, WideToUtf8(key.name));
        return s.Step() ? static_cast<ULONG>(s.Int(0)) : 0u;
    };
    // Only what is committed is kept: inside a transaction the name may yet be rolled back.
    auto keep = [&] {
        if (id && m_txDepth == 0) m_namedIds.emplace(NamedKey{store, guid, kind, num, std::wstring(key.name)}, id);
    };
    {
        std::lock_guard<std::recursive_mutex> g(m_dbLock);
        if (auto it = m_namedIds.find(key); it != m_namedIds.end()) return it->second;
        id = find();
        keep();
    }
    if (id || !create) return id;
    std::lock_guard<std::recursive_mutex> g(m_dbLock);
    Transaction([&] {
        id = find();
        if (id) return;
        Stmt m(m_db, "SELECT coalesce(max(id), 32767) FROM named WHERE store = ?");
        m.Bind(1, store);
        m.Step();
        std::int64_t next = m.Int(0) + 1;
        if (next > 0xFFFE) throw StoreError{MAPI_E_TOO_BIG, "no more named property ids"};
        Stmt s(m_db, "INSERT INTO named(store, id, guid, kind, num, name) VALUES(?,?,?,?,?,?)");
        s.Bind(1, store).Bind(2, next).Bind(3, GuidBytes(guid)).Bind(4, kind).Bind(5, num)
            .Bind(6, WideToUtf8(key.name)).Step();
        id = static_cast<ULONG>(next);
    });
    keep();
    return id;
}

bool Profile::NameFromId(std::int64_t store, ULONG id, GUID& guid, ULONG& kind, LONG& number, std::wstring& name) {
    std::lock_guard<std::recursive_mutex> g(m_dbLock);
    if (auto it = m_namedNames.find({store, id}); it != m_namedNames.end()) {
        std::tie(guid, kind, number, name) = it->second;
        return true;
    }
    Stmt s(KEPT("SELECT guid, kind, num, name FROM named WHERE store = ? AND id = ?"));
    s.Bind(1, store).Bind(2, id);
    if (!s.Step()) return false;
    guid = BytesGuid(s.Blob(0));
    kind = static_cast<ULONG>(s.Int(1));
    number = static_cast<LONG>(s.Int(2));
    name = Utf8ToWide(s.Text(3));
    // As with the ids: only what is committed is kept.
    if (m_txDepth == 0) m_namedNames.emplace(std::make_pair(store, id), std::make_tuple(guid, kind, number, name));
    return true;
}

std::vector<ULONG> Profile::NamedIds(std::int64_t store) {
    std::lock_guard<std::recursive_mutex> g(m_dbLock);
    Stmt s(m_db, "SELECT id FROM named WHERE store = ? ORDER BY id");
    s.Bind(1, store);
    std::vector<ULONG> out;
    while (s.Step()) out.push_back(static_cast<ULONG>(s.Int(0)));
    return out;
}

std::vector<BYTE> Profile::EntryId(const GUID& storeGuid, int kind, std::int64_t id) const {
    std::vector<BYTE> out(kEntryIdSize, 0);
    std::memcpy(out.data() + 4, kProviderUid, 16);
    std::memcpy(out.data() + 20, &storeGuid, 16);
    out[36] = static_cast<BYTE>(kind);
    for (int i = 0; i < 8; ++i) out[37 + i] = static_cast<BYTE>(static_cast<std::uint64_t>(id) >> (8 * i));
    return out;
}

HRESULT Profile::ParseEntryId(const BYTE* bytes, ULONG cb, GUID& storeGuid, int& kind, std::int64_t& id) {
    if (!bytes || cb != kEntryIdSize || std::memcmp(bytes + 4, kProviderUid, 16) != 0) return MAPI_E_INVALID_ENTRYID;
    std::memcpy(&storeGuid, bytes + 20, 16);
    kind = bytes[36];
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t(bytes[37 + i]) << (8 * i);
    id = static_cast<std::int64_t>(v);
    if (kind < kStore || kind > kMessage || id <= 0) return MAPI_E_INVALID_ENTRYID;
    return S_OK;
}

// ---- notifications -------------------------------------------------------------------
std::int64_t Profile::LastSeq() {
    std::lock_guard<std::recursive_mutex> g(m_dbLock);
    Stmt s(KEPT("SELECT coalesce(max(seq), 0) FROM changes"));
    s.Step();
    return s.Int(0);
}

std::uint64_t Profile::Subscribe(std::shared_ptr<Subscription> sub) {
    std::int64_t seq = LastSeq();
    std::lock_guard<std::mutex> g(m_hub->lock);
    sub->fromSeq = seq;
    if (m_hub->seq < 0 || m_hub->seq > seq) m_hub->seq = seq;
    std::uint64_t id = m_hub->nextSub++;
    m_hub->subs[id] = std::move(sub);
    if (!m_hub->thread.joinable())
        m_hub->thread = std::thread([hub = m_hub, weak = weak_from_this()] { HubLoop(hub, weak); });
    return id;
}

void Profile::Unsubscribe(std::uint64_t id) {
    std::lock_guard<std::mutex> g(m_hub->lock);
    m_hub->subs.erase(id);
}

void Profile::WakeHub() {
    {
        std::lock_guard<std::mutex> g(m_hub->lock);
        m_hub->kick = true;
    }
    m_hub->wake.notify_all();
}

namespace {
// Set on the threads of the hubs: a subscriber that waits for delivery there would wait for itself.
thread_local bool t_onHubThread = false;
}  // namespace

void Profile::AwaitDelivery() {
    if (t_onHubThread) return;
    const std::int64_t target = LastSeq();
    std::shared_ptr<Hub> hub = m_hub;
    auto reached = [&] { return hub->stop || hub->subs.empty() || hub->delivered >= target; };
    {
        std::lock_guard<std::mutex> g(hub->lock);
        if (reached()) return;
        hub->kick = true;
    }
    hub->wake.notify_all();
    std::unique_lock<std::mutex> g(hub->lock);
    hub->deliveredWake.wait(g, reached);
}

void Profile::HubLoop(std::shared_ptr<Hub> hub, std::weak_ptr<Profile> weak) {
    t_onHubThread = true;
    for (;;) {
        std::int64_t from;
        {
            std::unique_lock<std::mutex> g(hub->lock);
            hub->wake.wait_for(g, std::chrono::milliseconds(40), [&] { return hub->stop || hub->kick; });
            if (hub->stop) return;
            hub->kick = false;
            if (hub->subs.empty()) continue;
            from = hub->seq;
        }
        std::shared_ptr<Profile> self = weak.lock();
        if (!self) return;
        std::vector<Change> changes;
        try {
            std::lock_guard<std::recursive_mutex> g(self->m_dbLock);
            Stmt s(self->m_db, "SELECT seq, store, obj, parent, kind, assoc, event, old_parent FROM changes "
                               "WHERE seq > ? ORDER BY seq");
            s.Bind(1, from);
            while (s.Step()) changes.push_back(ReadChange(s));
        } catch (const StoreError&) {
            continue;  // a busy or failing database: try again on the next round
        }
        std::int64_t handed = from;  // the entries up to `from` went out in earlier rounds
        if (!changes.empty()) {
            std::vector<std::shared_ptr<Subscription>> subs;
            {
                std::lock_guard<std::mutex> g(hub->lock);
                hub->seq = changes.back().seq;
                for (auto& [id, s] : hub->subs) subs.push_back(s);
            }
            self->m_counter += changes.size();
            for (const Change& c : changes)
                for (auto& s : subs)
                    if (c.seq > s->fromSeq && (s->store == 0 || s->store == c.store)) s->callback(c);
            handed = changes.back().seq;
        }
        {
            std::lock_guard<std::mutex> g(hub->lock);
            if (handed > hub->delivered) hub->delivered = handed;
        }
        hub->deliveredWake.notify_all();
        self.reset();  // may destroy the profile (then the hub is told to stop)
    }
}

// ---- the profiles of this process ------------------------------------------------------
bool IsValidProfileName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

std::string ProfilePath(const std::string& name) {
    std::string home = OrvantisHome();
    if (home.empty()) return std::string();
    return (std::filesystem::path(home) / "profiles" / (name + ".store")).string();
}

namespace {
std::string& DefaultOverride() {
    static auto* s = new std::string;
    return *s;
}
}  // namespace

void SetDefaultProfileOverride(const std::string& name) {
    std::lock_guard<std::mutex> g(RegistryLock());
    DefaultOverride() = name;
}

std::string DefaultProfileName() {
    {
        std::lock_guard<std::mutex> g(RegistryLock());
        if (!DefaultOverride().empty()) return DefaultOverride();
    }
    const char* env = std::getenv("ORVANTIS_MAPI_PROFILE");
    return env && *env ? env : "Default";
}

HRESULT OpenProfile(const std::string& name, bool create, std::shared_ptr<Profile>& out) {
    if (!IsValidProfileName(name)) return MAPI_E_LOGON_FAILED;
    std::lock_guard<std::mutex> g(RegistryLock());
    if (auto it = MemoryProfiles().find(name); it != MemoryProfiles().end()) {
        out = it->second;
        return S_OK;
    }
    if (auto it = OpenProfiles().find(name); it != OpenProfiles().end())
        if ((out = it->second.lock())) return S_OK;
    std::string path = ProfilePath(name);
    if (path.empty()) return MAPI_E_LOGON_FAILED;
    std::error_code ec;
    if (!create && !std::filesystem::exists(path, ec)) return MAPI_E_LOGON_FAILED;
    try {
        out = Profile::Open(name, path, create);
        EnsureDefaultStore(*out);
    } catch (const StoreError& e) {
        out.reset();
        return e.hr;
    }
    OpenProfiles()[name] = out;
    return S_OK;
}

std::shared_ptr<Profile> CreateMemoryProfile(const std::string& name) {
    auto p = Profile::Open(name, "", true);
    EnsureDefaultStore(*p);
    std::lock_guard<std::mutex> g(RegistryLock());
    MemoryProfiles()[name] = p;
    return p;
}

void DropMemoryProfile(const std::string& name) {
    std::shared_ptr<Profile> keep;
    std::lock_guard<std::mutex> g(RegistryLock());
    auto it = MemoryProfiles().find(name);
    if (it != MemoryProfiles().end()) {
        keep = it->second;
        MemoryProfiles().erase(it);
    }
}

void AwaitDeliveryOfAllProfiles() {
    std::vector<std::shared_ptr<Profile>> profiles;
    {
        std::lock_guard<std::mutex> g(RegistryLock());
        for (auto& [name, p] : MemoryProfiles()) profiles.push_back(p);
        for (auto& [name, weak] : OpenProfiles())
            if (auto p = weak.lock()) profiles.push_back(std::move(p));
    }
    for (auto& p : profiles) {
        try {
            p->AwaitDelivery();
        } catch (const StoreError&) {
            // the journal cannot be read now: its hub delivers what it reads when it can
        }
    }
}

StoreInfo EnsureDefaultStore(Profile& p) {
    auto stores = p.Stores();
    for (auto& s : stores)
        if (s.isDefault) return s;
    if (!stores.empty()) return stores.front();
    return p.CreateStore(L"Mailbox", STORE_ENTRYID_UNIQUE | STORE_MODIFY_OK | STORE_CREATE_OK | STORE_ATTACH_OK |
                                         STORE_NOTIFY_OK | STORE_MV_PROPS_OK | STORE_RESTRICTION_OK | STORE_SORT_OK |
                                         STORE_UNICODE_OK | STORE_SUBMIT_OK | STORE_HTML_OK,
                         false);
}

}  // namespace orv::mapi::core
