// The registry store: hives in SQLite databases, handles in a process-wide table.
//
// Schema of a hive file:
//   keys(id, parent, name, fold, class, mtime)  one row per key; id 1 is the hive's root;
//                                               ids are never reused (AUTOINCREMENT), so a
//                                               handle of a deleted key stays recognisable
//   vals(key, seq, name, fold, type, data)      one row per value; seq orders enumeration
//   meta(k, v)                                  ("format", kFormat) marks our files
// Names are stored as UTF-8 with their spelling; `fold` is the upper-case folded name that
// lookups and the subkey order use. Data are BLOBs of the caller's bytes.
#include "registry/winreg.h"

#include <fcntl.h>
#include <locale.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/sqlitedb.h"
#include "base/textconv.h"
#include "process/process.h"
#include "process/userenv.h"
#include "registry/regdata.h"

namespace {

constexpr const char* kFormat = "orvantis-registry-1";
constexpr std::int64_t kRootId = 1;
constexpr std::size_t kMaxKeyNameChars = 255;
constexpr std::size_t kMaxValueNameChars = 16383;
constexpr int kBusyTimeoutMs = 30000;
constexpr REGSAM kMaximumAllowed = 0x02000000u;  // MAXIMUM_ALLOWED: every right the caller may have

// ---------------------------------------------------------------------------------------
// Names

locale_t FoldLocale() {
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

bool ValidChar(wchar_t c) {
    auto u = static_cast<std::uint32_t>(c);
    return u != 0 && u <= 0x10FFFF && !(u >= 0xD800 && u <= 0xDFFF);
}

bool ValidName(std::wstring_view s, std::size_t maxChars) {
    if (s.size() > maxChars) return false;
    for (wchar_t c : s)
        if (!ValidChar(c)) return false;
    return true;
}

std::string Fold(std::wstring_view s) {
    std::string ascii;
    ascii.reserve(s.size());
    for (wchar_t c : s) {
        if (c <= 0 || c >= 0x80) break;
        ascii.push_back(static_cast<char>(c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c));
    }
    if (ascii.size() == s.size()) return ascii;  // the common case: ASCII names
    std::wstring up(s);
    locale_t loc = FoldLocale();
    for (auto& c : up) {
        if (loc) c = static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), loc));
        else if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return orv::WideToUtf8(up);
}

// Splits a key path into its parts. Empty parts (doubled or trailing backslashes) are skipped.
LONG SplitPath(LPCWSTR path, std::vector<std::wstring>& parts) {
    parts.clear();
    if (!path) return ERROR_SUCCESS;
    std::wstring_view p(path);
    if (!p.empty() && p.front() == L'\\') return ERROR_BAD_PATHNAME;
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find(L'\\', start);
        if (end == std::wstring_view::npos) end = p.size();
        std::wstring_view part = p.substr(start, end - start);
        if (!part.empty()) {
            if (!ValidName(part, kMaxKeyNameChars)) return ERROR_INVALID_PARAMETER;
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    return ERROR_SUCCESS;
}

std::int64_t NowFileTime() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return static_cast<std::int64_t>(orv::FileTimeToU64(now));
}

void PutFileTime(FILETIME* ft, std::int64_t value) {
    if (ft) *ft = orv::U64ToFileTime(static_cast<ULONGLONG>(value));
}

// ---------------------------------------------------------------------------------------
// SQLite access

LONG MapSqlite(int rc) {
    switch (rc & 0xFF) {
        case SQLITE_OK:
        case SQLITE_DONE:
        case SQLITE_ROW: return ERROR_SUCCESS;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return ERROR_LOCK_VIOLATION;
        case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case SQLITE_TOOBIG: return ERROR_NOT_ENOUGH_MEMORY;
        case SQLITE_FULL: return ERROR_DISK_FULL;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: return ERROR_REGISTRY_CORRUPT;
        default: return ERROR_REGISTRY_IO_FAILED;
    }
}

struct WideHash {
    using is_transparent = void;
    std::size_t operator()(std::wstring_view s) const { return std::hash<std::wstring_view>()(s); }
};

// What a hive connection keeps between calls.
// - Its prepared statements, for the connection's life: a call prepares none of them again.
// - What it has read of the hive's keys (key paths looked up, keys seen alive), valid only
//   while nobody changes the hive: every transaction reads PRAGMA data_version first and
//   drops all of it when another connection (another process) has committed since, and each
//   change made through this connection drops it too. So a call never answers from what an
//   earlier call saw when the hive has changed in between.
struct ConnCache {
    orv::sqlite::StatementCache statements;

    static constexpr std::size_t kMaxPaths = 4096;
    std::int64_t dataVersion = -1;
    bool known = false;  // the transaction in progress has checked the data version
    std::unordered_set<std::int64_t> alive;
    // start key -> sub key path as the caller spelt it -> key id (0: no such key)
    std::unordered_map<std::int64_t, std::unordered_map<std::wstring, std::int64_t, WideHash, std::equal_to<>>> paths;
    std::size_t pathCount = 0;
    void Forget() {
        alive.clear();
        paths.clear();
        pathCount = 0;
    }
};

// A connection as the store operations use it: hive connections carry their statement
// cache, a saved-hive file opened for one call does not.
struct Db {
    Db(sqlite3* raw = nullptr, ConnCache* cache = nullptr) : raw(raw), cache(cache) {}
    operator sqlite3*() const { return raw; }
    orv::sqlite::StatementCache* statements() const { return cache ? &cache->statements : nullptr; }
    sqlite3* raw;
    ConnCache* cache;
};

// A statement of a connection: on a hive connection, the one its cache keeps for the text
// (`sql` is a string literal).
class Stmt : public orv::sqlite::Statement {
public:
    Stmt(Db db, const char* sql) : Statement(db, db.statements(), sql) {}
};

using orv::sqlite::Exec;

// One transaction; rolled back unless committed. On a hive connection it first brings what
// the connection knows of the hive up to date (ConnCache); a reading one there is the read
// transaction of its PRAGMA data_version statement, held open (not reset) until the end, so
// every statement of the transaction reads the same state without a BEGIN and ROLLBACK.
class Txn {
public:
    Txn(Db db, bool write) : m_db(db), m_write(write), m_txn(db, db.statements()) {
        if (db.cache && !write) {
            m_rc = Check();
            return;
        }
        m_rc = m_txn.Begin(write);
        if (m_txn.open() && db.cache) {
            m_rc = Check();
            m_version.reset();  // the transaction holds the state itself
        }
    }
    ~Txn() {
        m_txn.Rollback();
        End();
    }
    Txn(const Txn&) = delete;
    Txn& operator=(const Txn&) = delete;
    LONG status() const { return MapSqlite(m_rc); }
    LONG Commit() {
        int rc = m_txn.Commit();
        if (rc != SQLITE_OK) return MapSqlite(rc);  // the destructor rolls back
        End();
        return ERROR_SUCCESS;
    }

private:
    int Check() {
        ConnCache& c = *m_db.cache;
        m_version.emplace(m_db, "PRAGMA data_version");
        int rc = m_version->Step();
        bool read = rc == SQLITE_ROW;
        std::int64_t now = read ? m_version->Int(0) : -1;
        if (!read || now != c.dataVersion) c.Forget();
        c.dataVersion = now;
        c.known = read;
        return read ? SQLITE_OK : rc;
    }
    // A change of this connection's own does not move its data version: what it knew goes.
    void End() {
        m_version.reset();
        if (!m_db.cache) return;
        if (m_write) m_db.cache->Forget();
        m_db.cache->known = false;
    }
    Db m_db;
    bool m_write;
    orv::sqlite::Transaction m_txn;
    int m_rc = SQLITE_OK;
    std::optional<Stmt> m_version;
};

const char* kSchema =
    "CREATE TABLE IF NOT EXISTS meta(k TEXT PRIMARY KEY, v TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER,"
    " name TEXT NOT NULL, fold TEXT NOT NULL, class TEXT NOT NULL DEFAULT '',"
    " mtime INTEGER NOT NULL DEFAULT 0);"
    "CREATE UNIQUE INDEX IF NOT EXISTS keys_child ON keys(parent, fold);"
    "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, seq INTEGER NOT NULL, name TEXT NOT NULL,"
    " fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, fold)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS vals_order ON vals(key, seq);"
    "INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES(1, NULL, '', '');";

enum class OpenMode { Hive, NewFile, ReadSaved };

// Opens a hive file (created when missing) or a new saved-hive file with the store's settings
// and schema, or an existing saved-hive file read-only (checked to be one of ours).
LONG OpenDb(const std::string& path, OpenMode mode, sqlite3** out) {
    *out = nullptr;
    if (mode == OpenMode::Hive && !orv::sqlite::MakeOwnerFile(path))
        return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_REGISTRY_IO_FAILED;
    sqlite3* db = nullptr;
    int flags = mode == OpenMode::ReadSaved ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    int rc = orv::sqlite::Open(path, flags, kBusyTimeoutMs, &db);
    if (rc != SQLITE_OK) return rc == SQLITE_CANTOPEN ? ERROR_FILE_NOT_FOUND : MapSqlite(rc);
    auto fail = [&](LONG err) {
        sqlite3_close(db);
        return err;
    };
    if (mode != OpenMode::ReadSaved) {
        rc = orv::sqlite::UseWal(db, "FULL", kBusyTimeoutMs);
        if (rc != SQLITE_OK) return fail(MapSqlite(rc));
    }
    bool ready = false;
    {
        Stmt check(db, "SELECT v FROM meta WHERE k='format'");
        if (!check.ok() && (check.rc() & 0xFF) == SQLITE_NOTADB) return fail(ERROR_REGISTRY_CORRUPT);
        ready = check.ok() && check.Step() == SQLITE_ROW && check.Text(0) == kFormat;
    }
    if (ready) {
        *out = db;
        return ERROR_SUCCESS;
    }
    if (mode == OpenMode::ReadSaved) return fail(ERROR_REGISTRY_CORRUPT);
    LONG err = ERROR_SUCCESS;
    {
        Txn txn(db, true);
        err = txn.status();
        if (err == ERROR_SUCCESS) {
            rc = Exec(db, kSchema);
            if (rc == SQLITE_OK) {
                Stmt mark(db, "INSERT OR REPLACE INTO meta(k, v) VALUES('format', ?)");
                mark.Bind(1, kFormat);
                rc = mark.Step() == SQLITE_DONE ? SQLITE_OK : mark.rc();
            }
            err = rc == SQLITE_OK ? txn.Commit() : MapSqlite(rc);
        }
    }
    if (err != ERROR_SUCCESS) return fail(err);
    *out = db;
    return ERROR_SUCCESS;
}

// ---------------------------------------------------------------------------------------
// Process-wide state

// Made on first use and never destroyed: usable from any static constructor, static
// destructor or exit handler of the process.
std::mutex& Mutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}
struct Conn {
    sqlite3* db;
    ConnCache* cache;
    dev_t dev;
    ino_t ino;
};
// hive file -> connection of this process
std::map<std::string, Conn>& Dbs() {
    static auto* dbs = new std::map<std::string, Conn>;
    return *dbs;
}

// At exit the connections of this process are closed (a later use opens them again).
void Close(Conn& c) {
    delete c.cache;  // its statements first
    sqlite3_close_v2(c.db);
}

void CloseConnections() {
    std::lock_guard<std::mutex> lock(Mutex());
    for (auto& entry : Dbs()) Close(entry.second);
    Dbs().clear();
}

// In a child made by fork() the parent's connections (copies) are left alone, neither used
// nor closed: the child opens its own.
void ForgetConnections() {
    static auto* abandoned = new std::vector<Conn>;
    for (auto& entry : Dbs()) abandoned->push_back(entry.second);
    Dbs().clear();
}

// Hive file paths, each held once for the process's life (handles and targets point at them).
const std::string* Intern(std::string path) {
    static auto* paths = new std::unordered_set<std::string>;
    return &*paths->insert(std::move(path)).first;
}

struct OpenKey {
    const std::string* file;
    std::int64_t id;
    REGSAM access;
};
std::unordered_map<std::uintptr_t, OpenKey>& Handles() {
    static auto* handles = new std::unordered_map<std::uintptr_t, OpenKey>;
    return *handles;
}
std::uintptr_t g_nextHandle = 0x1000;

const char* HiveFile(HKEY key) {
    if (key == HKEY_CURRENT_USER) return "hkcu.db";
    if (key == HKEY_LOCAL_MACHINE) return "hklm.db";
    if (key == HKEY_CLASSES_ROOT) return "hkcr.db";
    if (key == HKEY_USERS) return "hku.db";
    if (key == HKEY_CURRENT_CONFIG) return "hkcc.db";
    return nullptr;
}

bool IsPredefined(HKEY key) {
    auto v = reinterpret_cast<std::uintptr_t>(key);
    return v >= reinterpret_cast<std::uintptr_t>(HKEY_CLASSES_ROOT) &&
           v <= reinterpret_cast<std::uintptr_t>(HKEY_CURRENT_CONFIG);
}

// The connection to a hive file; caller holds Mutex(). `makeHome`: the file is a predefined
// key's hive in the current home, whose directory is made again when it has gone. `verify`:
// the file is looked at again (one stat), to notice a hive removed or replaced since.
LONG Connection(const std::string& file, bool makeHome, bool verify, Db& out) {
    static const bool hooked = [] {
        std::atexit(CloseConnections);
        // fork() while another thread is inside the registry must not hand the child a
        // locked mutex: the registry lock is taken around fork.
        pthread_atfork([] { Mutex().lock(); }, [] { Mutex().unlock(); },
                       [] {
                           ForgetConnections();
                           Mutex().unlock();
                       });
        return true;
    }();
    (void)hooked;
    struct stat sb;
    auto it = Dbs().find(file);
    if (it != Dbs().end()) {
        // The file may have been removed or replaced (a home deleted and made anew): then the
        // connection is to a file nobody else sees any more, and the hive is opened again.
        if (!verify ||
            (::stat(file.c_str(), &sb) == 0 && sb.st_dev == it->second.dev && sb.st_ino == it->second.ino)) {
            out = Db(it->second.db, it->second.cache);
            return ERROR_SUCCESS;
        }
        Close(it->second);
        Dbs().erase(it);
    }
    if (makeHome && orv::OrvantisHome().empty()) return ERROR_PATH_NOT_FOUND;
    sqlite3* db = nullptr;
    LONG err = OpenDb(file, OpenMode::Hive, &db);
    if (err != ERROR_SUCCESS) return err;
    if (::stat(file.c_str(), &sb) != 0) {
        sqlite3_close_v2(db);
        return ERROR_REGISTRY_IO_FAILED;
    }
    Conn c{db, new ConnCache, sb.st_dev, sb.st_ino};
    Dbs()[file] = c;
    out = Db(c.db, c.cache);
    return ERROR_SUCCESS;
}

// The hive file of a predefined key in the current home (NULL when there is none). The home
// is worked out again only when ORVANTIS_HOME changes (or is not set).
const std::string* HivePath(HKEY key) {
    static auto* lastEnv = new std::string;
    static auto* lastHome = new std::string;
    static const std::string* files[6] = {};
    const char* env = std::getenv("ORVANTIS_HOME");
    if (!(env && *env && !lastHome->empty() && *lastEnv == env)) {
        *lastHome = orv::OrvantisHome();
        lastEnv->assign(env && *env && !lastHome->empty() ? env : "");
        for (auto& f : files) f = nullptr;
        if (lastHome->empty()) return nullptr;
    }
    auto slot = reinterpret_cast<std::uintptr_t>(key) - reinterpret_cast<std::uintptr_t>(HKEY_CLASSES_ROOT);
    if (!files[slot]) files[slot] = Intern(*lastHome + "/" + HiveFile(key));
    return files[slot];
}

// What a handle stands for, resolved under Mutex().
struct Target {
    Db db;
    const std::string* file = nullptr;
    std::int64_t id = 0;
    REGSAM access = 0;
    bool predefined = false;
};

// Calls that start from a predefined key, and every change, look at the hive file again: a
// home removed and made anew is used at once, and no change goes into a file that has been
// removed. A read through an open handle keeps to the hive the handle was opened in.
LONG Resolve(HKEY key, Target& t, bool write = true) {
    if (!key) return ERROR_INVALID_HANDLE;
    if (IsPredefined(key)) {
        if (!HiveFile(key)) return ERROR_INVALID_HANDLE;
        t.file = HivePath(key);
        if (!t.file) return ERROR_PATH_NOT_FOUND;
        t.id = kRootId;
        t.access = KEY_ALL_ACCESS;
        t.predefined = true;
    } else {
        auto it = Handles().find(reinterpret_cast<std::uintptr_t>(key));
        if (it == Handles().end()) return ERROR_INVALID_HANDLE;
        t.file = it->second.file;
        t.id = it->second.id;
        t.access = it->second.access;
    }
    return Connection(*t.file, t.predefined, t.predefined || write, t.db);
}

HKEY NewHandle(const Target& parent, std::int64_t id, REGSAM access) {
    if (access & kMaximumAllowed) access |= KEY_ALL_ACCESS;
    std::uintptr_t h = g_nextHandle;
    g_nextHandle += 4;
    Handles()[h] = OpenKey{parent.file, id, access};
    return reinterpret_cast<HKEY>(h);
}

// ---------------------------------------------------------------------------------------
// Store operations (inside a transaction)

LONG KeyAlive(Db db, std::int64_t id) {
    Stmt st(db, "SELECT 1 FROM keys WHERE id=?");
    st.Bind(1, id);
    int rc = st.Step();
    if (rc == SQLITE_ROW) return ERROR_SUCCESS;
    if (rc == SQLITE_DONE) return ERROR_KEY_DELETED;
    return MapSqlite(rc);
}

// Child id by folded name; 0 when missing, -1 on a store error (err set).
std::int64_t FindChild(Db db, std::int64_t parent, const std::wstring& name, LONG& err) {
    Stmt st(db, "SELECT id FROM keys WHERE parent=? AND fold=?");
    st.Bind(1, parent).Bind(2, Fold(name));
    int rc = st.Step();
    if (rc == SQLITE_ROW) return st.Int(0);
    if (rc == SQLITE_DONE) return 0;
    err = MapSqlite(rc);
    return -1;
}

LONG Touch(Db db, std::int64_t id) {
    Stmt st(db, "UPDATE keys SET mtime=? WHERE id=?");
    st.Bind(1, NowFileTime()).Bind(2, id);
    return MapSqlite(st.Step());
}

LONG CreateChild(Db db, std::int64_t parent, const std::wstring& name, const std::wstring& cls,
                 std::int64_t& id) {
    Stmt st(db, "INSERT INTO keys(parent, name, fold, class, mtime) VALUES(?,?,?,?,?)");
    st.Bind(1, parent).Bind(2, orv::WideToUtf8(name)).Bind(3, Fold(name)).Bind(4, orv::WideToUtf8(cls));
    st.Bind(5, NowFileTime());
    int rc = st.Step();
    if (rc != SQLITE_DONE) return MapSqlite(rc);
    id = sqlite3_last_insert_rowid(db);
    return Touch(db, parent);
}

// Walks the parts below `from`; id 0 when a part is missing.
LONG Walk(Db db, std::int64_t from, const std::vector<std::wstring>& parts, std::int64_t& id) {
    id = from;
    for (const auto& p : parts) {
        LONG err = ERROR_SUCCESS;
        id = FindChild(db, id, p, err);
        if (id < 0) return err;
        if (id == 0) return ERROR_SUCCESS;
    }
    return ERROR_SUCCESS;
}

using Value = orv::RegValue;

// A value's type and data (not its name); ERROR_FILE_NOT_FOUND when the key has no such value.
LONG ReadValue(Db db, std::int64_t key, std::wstring_view name, Value& v) {
    Stmt st(db, "SELECT type, data FROM vals WHERE key=? AND fold=?");
    st.Bind(1, key).Bind(2, Fold(name));
    int rc = st.Step();
    if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
    if (rc != SQLITE_ROW) return MapSqlite(rc);
    v.type = static_cast<DWORD>(st.Int(0));
    v.data = st.Blob(1);
    return ERROR_SUCCESS;
}

LONG WriteValue(Db db, std::int64_t key, std::wstring_view name, DWORD type, const BYTE* data,
                std::size_t size) {
    std::string fold = Fold(name);
    Stmt upd(db, "UPDATE vals SET type=?, data=? WHERE key=? AND fold=?");
    upd.Bind(1, type).BindBlob(2, data, size).Bind(3, key).Bind(4, fold);
    int rc = upd.Step();
    if (rc != SQLITE_DONE) return MapSqlite(rc);
    if (sqlite3_changes(db) == 0) {
        Stmt ins(db,
                 "INSERT INTO vals(key, seq, name, fold, type, data) VALUES(?1,"
                 " (SELECT COALESCE(MAX(seq), 0) + 1 FROM vals WHERE key=?1), ?2, ?3, ?4, ?5)");
        ins.Bind(1, key).Bind(2, orv::WideToUtf8(name)).Bind(3, fold).Bind(4, type).BindBlob(5, data, size);
        rc = ins.Step();
        if (rc != SQLITE_DONE) return MapSqlite(rc);
    }
    return Touch(db, key);
}

bool HasChildren(Db db, std::int64_t id, LONG& err) {
    Stmt st(db, "SELECT 1 FROM keys WHERE parent=? LIMIT 1");
    st.Bind(1, id);
    int rc = st.Step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) err = MapSqlite(rc);
    return rc == SQLITE_ROW;
}

// Deletes the key `id` with everything below it (keepSelf: only its contents).
LONG DeleteSubtree(Db db, std::int64_t id, bool keepSelf) {
    const char* vals =
        "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN sub ON k.parent=sub.id)"
        " DELETE FROM vals WHERE key IN (SELECT id FROM sub)";
    const char* keys =
        "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN sub ON k.parent=sub.id)"
        " DELETE FROM keys WHERE id IN (SELECT id FROM sub) AND (?2 = 0 OR id <> ?1)";
    Stmt v(db, vals);
    v.Bind(1, id);
    int rc = v.Step();
    if (rc != SQLITE_DONE) return MapSqlite(rc);
    Stmt k(db, keys);
    k.Bind(1, id).Bind(2, keepSelf ? 1 : 0);
    rc = k.Step();
    if (rc != SQLITE_DONE) return MapSqlite(rc);
    return ERROR_SUCCESS;
}

// Every value of a key, in the registry's order.
LONG ReadValues(Db db, std::int64_t id, std::vector<Value>& out) {
    Stmt st(db, "SELECT name, type, data FROM vals WHERE key=? ORDER BY seq");
    st.Bind(1, id);
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW)
        out.push_back(Value{orv::Utf8ToWide(st.Text(0)), static_cast<DWORD>(st.Int(1)), st.Blob(2)});
    return rc == SQLITE_DONE ? LONG(ERROR_SUCCESS) : MapSqlite(rc);
}

// A key's contents held in memory (copy, save, restore).
struct Tree {
    std::wstring name;
    std::wstring cls;
    std::vector<Value> values;
    std::vector<Tree> children;
};

// What a read of a saved hive (a file that may come from anywhere) checks: every key is met
// once (a root with a parent, or a loop, is refused rather than followed), its name and its
// values' names are ones the registry calls could have made, and the names and bytes copied
// stay within the file's size.
struct SavedHiveCheck {
    std::int64_t budget;  // bytes the file can hold
    std::unordered_set<std::int64_t> seen;
    bool Take(std::size_t bytes) {
        budget -= static_cast<std::int64_t>(bytes);
        return budget >= 0;
    }
};

// Value names the registry calls make (data of any size stay: their readers check them).
bool SavedValuesValid(const std::vector<Value>& values) {
    std::unordered_set<std::string> folds;
    for (const auto& v : values)
        if (!ValidName(v.name, kMaxValueNameChars) || !folds.insert(Fold(v.name)).second) return false;
    return true;
}

LONG ReadTree(Db db, std::int64_t id, Tree& t, SavedHiveCheck* check = nullptr, int depth = 0) {
    if (depth > 512) return ERROR_REGISTRY_CORRUPT;
    if (check && !check->seen.insert(id).second) return ERROR_REGISTRY_CORRUPT;
    if (LONG err = ReadValues(db, id, t.values); err != ERROR_SUCCESS) return err;
    if (check) {
        for (const auto& v : t.values)
            if (!check->Take(v.name.size() + v.data.size())) return ERROR_REGISTRY_CORRUPT;
        if (!SavedValuesValid(t.values)) return ERROR_REGISTRY_CORRUPT;
    }
    std::vector<std::int64_t> ids;
    {
        Stmt st(db, "SELECT id, name, class FROM keys WHERE parent=? ORDER BY fold");
        st.Bind(1, id);
        int rc;
        std::unordered_set<std::string> folds;
        while ((rc = st.Step()) == SQLITE_ROW) {
            ids.push_back(st.Int(0));
            Tree child;
            child.name = orv::Utf8ToWide(st.Text(1));
            child.cls = orv::Utf8ToWide(st.Text(2));
            if (check) {
                // A key name the registry calls make: 1 to 255 characters, no backslash, no NUL,
                // unique among its siblings regardless of case.
                if (child.name.empty() || !ValidName(child.name, kMaxKeyNameChars) ||
                    child.name.find(L'\\') != std::wstring::npos || !folds.insert(Fold(child.name)).second ||
                    !check->Take(child.name.size() + child.cls.size()))
                    return ERROR_REGISTRY_CORRUPT;
            }
            t.children.push_back(std::move(child));
        }
        if (rc != SQLITE_DONE) return MapSqlite(rc);
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        LONG err = ReadTree(db, ids[i], t.children[i], check, depth + 1);
        if (err != ERROR_SUCCESS) return err;
    }
    return ERROR_SUCCESS;
}

// The tree of a saved hive from its root, which has no parent.
LONG ReadSavedTree(Db db, std::int64_t fileBytes, Tree& t) {
    Stmt root(db, "SELECT parent IS NULL FROM keys WHERE id=?");
    root.Bind(1, kRootId);
    int rc = root.Step();
    if (rc == SQLITE_DONE) return ERROR_REGISTRY_CORRUPT;
    if (rc != SQLITE_ROW) return MapSqlite(rc);
    if (root.Int(0) != 1) return ERROR_REGISTRY_CORRUPT;
    SavedHiveCheck check{fileBytes, {}};
    return ReadTree(db, kRootId, t, &check);
}

LONG WriteTree(Db db, std::int64_t id, const Tree& t) {
    for (const auto& v : t.values) {
        LONG err = WriteValue(db, id, v.name, v.type, v.data.data(), v.data.size());
        if (err != ERROR_SUCCESS) return err;
    }
    for (const auto& c : t.children) {
        LONG err = ERROR_SUCCESS;
        std::int64_t child = FindChild(db, id, c.name, err);
        if (child < 0) return err;
        if (child == 0) {
            err = CreateChild(db, id, c.name, c.cls, child);
            if (err != ERROR_SUCCESS) return err;
        }
        err = WriteTree(db, child, c);
        if (err != ERROR_SUCCESS) return err;
    }
    return ERROR_SUCCESS;
}

// Resolves a handle plus optional sub key to a live key, inside `txn` (already begun).
LONG LiveKey(const Target& t, LPCWSTR subKey, std::int64_t& id) {
    ConnCache* c = t.db.cache && t.db.cache->known ? t.db.cache : nullptr;
    if (!t.predefined && !(c && c->alive.count(t.id))) {
        LONG err = KeyAlive(t.db, t.id);
        if (err != ERROR_SUCCESS) return err;
        if (c) c->alive.insert(t.id);
    }
    std::wstring_view path = subKey ? std::wstring_view(subKey) : std::wstring_view();
    if (c) {
        auto& known = c->paths[t.id];
        auto it = known.find(path);
        if (it != known.end()) {
            id = it->second;
            return id == 0 ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
        }
    }
    std::vector<std::wstring> parts;
    LONG err = SplitPath(subKey, parts);
    if (err != ERROR_SUCCESS) return err;
    err = Walk(t.db, t.id, parts, id);
    if (err != ERROR_SUCCESS) return err;
    if (c) {
        if (++c->pathCount > ConnCache::kMaxPaths) c->Forget();
        else c->paths[t.id].emplace(path, id);
    }
    return id == 0 ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
}

// Runs body(db, id) on the live key that a handle (plus optional sub key) names, under the
// registry lock and inside a transaction: a writing one, committed when the body succeeds,
// when `write`. The handle must carry every access right in `rights`. What the body read
// is copied out by it, so the caller fills its buffers after the lock is released.
template <class Body>
LONG InKey(HKEY hKey, LPCWSTR subKey, REGSAM rights, bool write, Body&& body) {
    std::lock_guard<std::mutex> lock(Mutex());
    Target t;
    LONG err = Resolve(hKey, t, write);
    if (err != ERROR_SUCCESS) return err;
    if ((t.access & rights) != rights) return ERROR_ACCESS_DENIED;
    Txn txn(t.db, write);
    if (txn.status() != ERROR_SUCCESS) return txn.status();
    std::int64_t id = 0;
    err = LiveKey(t, subKey, id);
    if (err == ERROR_SUCCESS) err = body(t.db, id);
    if (err != ERROR_SUCCESS) return err;
    return write ? txn.Commit() : ERROR_SUCCESS;
}

// The parent of a key (not the root), read inside a transaction.
LONG ParentOf(Db db, std::int64_t id, std::int64_t& parent) {
    Stmt st(db, "SELECT parent FROM keys WHERE id=?");
    st.Bind(1, id);
    if (st.Step() != SQLITE_ROW) return MapSqlite(st.rc());
    parent = st.Int(0);
    return ERROR_SUCCESS;
}

// Keys whose deletion is denied (RegDenyKeyDeletion): hive file and key id. Read and changed
// under the registry lock.
std::set<std::pair<std::string, std::int64_t>>& DeniedDeletions() {
    static std::set<std::pair<std::string, std::int64_t>> denied;
    return denied;
}

// Whether deleting the tree of `id` (without `id` itself when keepSelf) would delete a key
// whose deletion is denied.
LONG CheckDeletionAllowed(Db db, std::int64_t id, bool keepSelf) {
    const auto& denied = DeniedDeletions();
    if (denied.empty()) return ERROR_SUCCESS;
    const char* file = sqlite3_db_filename(db, "main");
    const std::string hive = file ? file : "";
    for (const auto& [deniedHive, deniedId] : denied) {
        if (deniedHive != hive) continue;
        if (keepSelf && deniedId == id) continue;
        for (std::int64_t walk = deniedId; walk != 0;) {
            if (walk == id) return ERROR_ACCESS_DENIED;
            std::int64_t parent = 0;
            if (walk == kRootId || ParentOf(db, walk, parent) != ERROR_SUCCESS) break;
            walk = parent;
        }
    }
    return ERROR_SUCCESS;
}

LONG CheckValueName(LPCWSTR name) {
    return name && !ValidName(name, kMaxValueNameChars) ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

std::wstring_view NameOf(LPCWSTR name) { return name ? std::wstring_view(name) : std::wstring_view(); }

// Copies a name into a caller's buffer of *cch characters (terminator included).
LONG PutName(const std::wstring& name, LPWSTR buf, LPDWORD cch) {
    if (static_cast<std::size_t>(*cch) < name.size() + 1) {
        *cch = static_cast<DWORD>(name.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::wmemcpy(buf, name.data(), name.size());
    buf[name.size()] = L'\0';
    *cch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

LONG PutData(const std::vector<BYTE>& data, LPBYTE buf, LPDWORD cb) {
    if (buf) {
        if (static_cast<std::size_t>(*cb) < data.size()) {
            *cb = static_cast<DWORD>(data.size());
            return ERROR_MORE_DATA;
        }
        if (!data.empty()) std::memcpy(buf, data.data(), data.size());
    }
    if (cb) *cb = static_cast<DWORD>(data.size());
    return ERROR_SUCCESS;
}

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

std::wstring ExpandEnvironment(const std::wstring& text) {
    std::wstring out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t open = text.find(L'%', i);
        if (open == std::wstring::npos) break;
        std::size_t close = text.find(L'%', open + 1);
        if (close == std::wstring::npos) break;
        out.append(text, i, open - i);
        std::wstring name = text.substr(open + 1, close - open - 1);
        const char* value = name.empty() ? nullptr : std::getenv(orv::WideToUtf8(name).c_str());
        if (value) {
            out += orv::Utf8ToWide(value);
            i = close + 1;
        } else {
            out.append(text, open, close - open);
            i = close;
        }
    }
    out.append(text, i, std::wstring::npos);
    return out;
}

LONG CopyTreeLocked(HKEY src, LPCWSTR subKey, HKEY dest) {
    Target s, d;
    LONG err = Resolve(src, s, false);
    if (err != ERROR_SUCCESS) return err;
    if (!(s.access & KEY_QUERY_VALUE) || !(s.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    Tree tree;
    {
        Txn txn(s.db, false);
        if (txn.status() != ERROR_SUCCESS) return txn.status();
        std::int64_t id = 0;
        err = LiveKey(s, subKey, id);
        if (err == ERROR_SUCCESS) err = ReadTree(s.db, id, tree);
        if (err != ERROR_SUCCESS) return err;
    }
    err = Resolve(dest, d);
    if (err != ERROR_SUCCESS) return err;
    if (!(d.access & KEY_SET_VALUE) || !(d.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    Txn txn(d.db, true);
    if (txn.status() != ERROR_SUCCESS) return txn.status();
    std::int64_t id = 0;
    err = LiveKey(d, nullptr, id);
    if (err == ERROR_SUCCESS) err = WriteTree(d.db, id, tree);
    if (err != ERROR_SUCCESS) return err;
    return txn.Commit();
}

// A value of a handle's key, or of its sub key (then the handle needs no rights of its own:
// the sub key is opened for reading as RegOpenKeyExW would), in one transaction.
LONG ReadValueOf(HKEY hKey, LPCWSTR subKey, LPCWSTR name, Value& v) {
    LONG err = CheckValueName(name);
    if (err != ERROR_SUCCESS) return err;
    bool sub = subKey && *subKey;
    return InKey(hKey, sub ? subKey : nullptr, sub ? 0 : KEY_QUERY_VALUE, false,
                 [&](Db db, std::int64_t id) { return ReadValue(db, id, NameOf(name), v); });
}

DWORD TypeFlag(DWORD type) {
    switch (type) {
        case REG_NONE: return RRF_RT_REG_NONE;
        case REG_SZ: return RRF_RT_REG_SZ;
        case REG_EXPAND_SZ: return RRF_RT_REG_EXPAND_SZ;
        case REG_BINARY: return RRF_RT_REG_BINARY;
        case REG_DWORD: return RRF_RT_REG_DWORD;
        case REG_MULTI_SZ: return RRF_RT_REG_MULTI_SZ;
        case REG_QWORD: return RRF_RT_REG_QWORD;
        default: return 0;
    }
}

// The characters of text data; false when the bytes end inside a character.
bool WholeChars(const BYTE* data, std::size_t size, std::wstring& text) {
    if (size % sizeof(wchar_t) != 0) return false;
    text.assign(size / sizeof(wchar_t), L'\0');
    if (size) std::memcpy(text.data(), data, size);
    return true;
}

}  // namespace

namespace orv {

LONG RegDenyKeyDeletion(HKEY key, bool deny) {
    return InKey(key, nullptr, 0, false, [&](Db db, std::int64_t id) {
        const char* file = sqlite3_db_filename(db, "main");
        const std::pair<std::string, std::int64_t> entry(file ? file : "", id);
        if (deny) DeniedDeletions().insert(entry);
        else DeniedDeletions().erase(entry);
        return LONG(ERROR_SUCCESS);
    });
}

LONG RegDataText(DWORD type, const BYTE* data, std::size_t size, std::wstring& text) {
    text.clear();
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    if (!WholeChars(data, size, text)) return ERROR_INVALID_DATA;
    std::size_t end = text.find(L'\0');
    if (end != std::wstring::npos) text.resize(end);
    return ERROR_SUCCESS;
}

LONG RegGetValueData(DWORD type, const BYTE* data, std::size_t size, DWORD flags, std::vector<BYTE>& out) {
    out.clear();
    DWORD asked = flags & RRF_RT_ANY;
    if (asked != RRF_RT_ANY && !(asked & TypeFlag(type))) return ERROR_UNSUPPORTED_TYPE;
    if ((type == REG_DWORD && size != 4) || (type == REG_QWORD && size != 8)) return ERROR_INVALID_DATA;
    if (type == REG_BINARY && asked == RRF_RT_DWORD && size != 4) return ERROR_INVALID_DATA;
    if (type == REG_BINARY && asked == RRF_RT_QWORD && size != 8) return ERROR_INVALID_DATA;
    if (!IsText(type)) {
        if (size) out.assign(data, data + size);
        return ERROR_SUCCESS;
    }
    std::wstring text;
    if (!WholeChars(data, size, text)) return ERROR_INVALID_DATA;
    if (type == REG_MULTI_SZ) {
        // a list ends with an empty string: two terminators
        while (text.size() < 2 || text[text.size() - 1] != L'\0' || text[text.size() - 2] != L'\0') {
            if (text.size() == 1 && text[0] == L'\0') break;
            text.push_back(L'\0');
        }
    } else {
        std::size_t end = text.find(L'\0');
        if (end != std::wstring::npos) text.resize(end);
        if (type == REG_EXPAND_SZ && !(flags & RRF_NOEXPAND)) text = ExpandEnvironment(text);
        text.push_back(L'\0');
    }
    out.assign(reinterpret_cast<const BYTE*>(text.data()),
               reinterpret_cast<const BYTE*>(text.data()) + text.size() * sizeof(wchar_t));
    return ERROR_SUCCESS;
}

LONG RegReadValues(HKEY key, std::vector<RegValue>& values) {
    std::vector<RegValue> read;
    LONG err = InKey(key, nullptr, KEY_QUERY_VALUE, false,
                     [&](Db db, std::int64_t id) { return ReadValues(db, id, read); });
    if (err == ERROR_SUCCESS) values = std::move(read);
    return err;
}

LONG RegWriteValues(HKEY key, const std::vector<RegValueWrite>& writes) {
    std::vector<std::vector<std::wstring>> paths(writes.size());
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const RegValueWrite& w = writes[i];
        if ((w.type == REG_DWORD && w.data.size() != 4) || (w.type == REG_QWORD && w.data.size() != 8) ||
            w.data.size() > 0xFFFFFFFFu)
            return ERROR_INVALID_PARAMETER;
        LONG err = CheckValueName(w.name.c_str());
        if (err == ERROR_SUCCESS) err = SplitPath(w.subKey.c_str(), paths[i]);
        if (err != ERROR_SUCCESS) return err;
    }
    std::lock_guard<std::mutex> lock(Mutex());
    Target t;
    LONG err = Resolve(key, t);
    if (err != ERROR_SUCCESS) return err;
    if ((t.access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != (KEY_SET_VALUE | KEY_CREATE_SUB_KEY))
        return ERROR_ACCESS_DENIED;
    Txn txn(t.db, true);
    if (txn.status() != ERROR_SUCCESS) return txn.status();
    if (!t.predefined) {
        err = KeyAlive(t.db, t.id);
        if (err != ERROR_SUCCESS) return err;
    }
    for (std::size_t i = 0; i < writes.size(); ++i) {
        std::int64_t id = t.id;
        for (const std::wstring& part : paths[i]) {
            std::int64_t child = FindChild(t.db, id, part, err);
            if (child < 0) return err;
            if (child == 0) {
                err = CreateChild(t.db, id, part, std::wstring(), child);
                if (err != ERROR_SUCCESS) return err;
            }
            id = child;
        }
        const RegValueWrite& w = writes[i];
        err = WriteValue(t.db, id, w.name, w.type, w.data.data(), w.data.size());
        if (err != ERROR_SUCCESS) return err;
    }
    return txn.Commit();
}

LONG RegReadValue(HKEY key, LPCWSTR subKey, LPCWSTR name, DWORD& type, std::vector<BYTE>& data) {
    Value v;
    LONG err = ReadValueOf(key, subKey, name, v);
    type = err == ERROR_SUCCESS ? v.type : REG_NONE;
    data = std::move(v.data);
    return err;
}

}  // namespace orv

// ---------------------------------------------------------------------------------------
// Win32 functions

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::lock_guard<std::mutex> lock(Mutex());
    Target t;
    LONG err = Resolve(hKey, t, false);
    if (err != ERROR_SUCCESS) return err;
    std::int64_t id = 0;
    {
        Txn txn(t.db, false);
        if (txn.status() != ERROR_SUCCESS) return txn.status();
        err = LiveKey(t, lpSubKey, id);
        if (err != ERROR_SUCCESS) return err;
    }
    *phkResult = NewHandle(t, id, samDesired);
    return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
    return RegOpenKeyExW(hKey, lpSubKey, 0, kMaximumAllowed, phkResult);
}

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR lpClass, DWORD, REGSAM samDesired,
                        const SECURITY_ATTRIBUTES*, PHKEY phkResult, LPDWORD lpdwDisposition) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    std::vector<std::wstring> parts;
    LONG err = SplitPath(lpSubKey, parts);
    if (err != ERROR_SUCCESS) return err;
    std::wstring cls = lpClass ? lpClass : L"";
    std::lock_guard<std::mutex> lock(Mutex());
    Target t;
    err = Resolve(hKey, t);
    if (err != ERROR_SUCCESS) return err;
    {
        // Most calls open an existing key: that needs no write lock.
        Txn txn(t.db, false);
        if (txn.status() != ERROR_SUCCESS) return txn.status();
        std::int64_t id = 0;
        err = LiveKey(t, lpSubKey, id);
        if (err == ERROR_SUCCESS) {
            *phkResult = NewHandle(t, id, samDesired);
            if (lpdwDisposition) *lpdwDisposition = REG_OPENED_EXISTING_KEY;
            return ERROR_SUCCESS;
        }
        if (err != ERROR_FILE_NOT_FOUND) return err;
    }
    Txn txn(t.db, true);
    if (txn.status() != ERROR_SUCCESS) return txn.status();
    if (!t.predefined) {
        err = KeyAlive(t.db, t.id);
        if (err != ERROR_SUCCESS) return err;
    }
    std::int64_t id = t.id;
    bool created = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::int64_t child = FindChild(t.db, id, parts[i], err);
        if (child < 0) return err;
        if (child == 0) {
            if (!(t.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
            err = CreateChild(t.db, id, parts[i], i + 1 == parts.size() ? cls : std::wstring(), child);
            if (err != ERROR_SUCCESS) return err;
            created = true;
        }
        id = child;
    }
    if (created) {
        err = txn.Commit();
        if (err != ERROR_SUCCESS) return err;
    }
    *phkResult = NewHandle(t, id, samDesired);
    if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
    return RegCreateKeyExW(hKey, lpSubKey ? lpSubKey : L"", 0, nullptr, REG_OPTION_NON_VOLATILE, kMaximumAllowed,
                           nullptr, phkResult, nullptr);
}

LSTATUS RegCloseKey(HKEY hKey) {
    if (!hKey) return ERROR_INVALID_HANDLE;
    if (IsPredefined(hKey)) return HiveFile(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(Mutex());
    return Handles().erase(reinterpret_cast<std::uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData) {
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    Value v;
    LONG err = ReadValueOf(hKey, nullptr, lpValueName, v);
    if (err != ERROR_SUCCESS) return err;
    if (lpType) *lpType = v.type;
    return PutData(v.data, lpData, lpcbData);
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    if (!lpData && cbData != 0) return ERROR_NOACCESS;
    if ((dwType == REG_DWORD && cbData != 4) || (dwType == REG_QWORD && cbData != 8)) return ERROR_INVALID_PARAMETER;
    LONG err = CheckValueName(lpValueName);
    if (err != ERROR_SUCCESS) return err;
    return InKey(hKey, nullptr, KEY_SET_VALUE, true, [&](Db db, std::int64_t id) {
        return WriteValue(db, id, NameOf(lpValueName), dwType, lpData, cbData);
    });
}

LSTATUS RegSetKeyValueW(HKEY hKey, LPCWSTR lpSubKey, LPCWSTR lpValueName, DWORD dwType, LPCVOID lpData,
                        DWORD cbData) {
    HKEY key = nullptr;
    LONG err = RegCreateKeyExW(hKey, lpSubKey ? lpSubKey : L"", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                               nullptr);
    if (err != ERROR_SUCCESS) return err;
    err = RegSetValueExW(key, lpValueName, 0, dwType, static_cast<const BYTE*>(lpData), cbData);
    RegCloseKey(key);
    return err;
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    LONG err = CheckValueName(lpValueName);
    if (err != ERROR_SUCCESS) return err;
    return InKey(hKey, nullptr, KEY_SET_VALUE, true, [&](Db db, std::int64_t id) {
        Stmt st(db, "DELETE FROM vals WHERE key=? AND fold=?");
        st.Bind(1, id).Bind(2, Fold(NameOf(lpValueName)));
        int rc = st.Step();
        if (rc != SQLITE_DONE) return MapSqlite(rc);
        if (sqlite3_changes(db) == 0) return LONG(ERROR_FILE_NOT_FOUND);
        return Touch(db, id);
    });
}

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    return InKey(hKey, lpSubKey, 0, true, [&](Db db, std::int64_t id) {
        if (id == kRootId) return LONG(ERROR_ACCESS_DENIED);
        LONG err = ERROR_SUCCESS;
        if (HasChildren(db, id, err)) return LONG(ERROR_ACCESS_DENIED);
        if (err != ERROR_SUCCESS) return err;
        err = CheckDeletionAllowed(db, id, false);
        if (err != ERROR_SUCCESS) return err;
        std::int64_t parent = 0;
        err = ParentOf(db, id, parent);
        if (err == ERROR_SUCCESS) err = DeleteSubtree(db, id, false);
        if (err == ERROR_SUCCESS) err = Touch(db, parent);
        return err;
    });
}

LSTATUS RegDeleteKeyExW(HKEY hKey, LPCWSTR lpSubKey, REGSAM, DWORD) { return RegDeleteKeyW(hKey, lpSubKey); }

LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
    return InKey(hKey, lpSubKey, 0, true, [&](Db db, std::int64_t id) {
        bool keepSelf = !lpSubKey || id == kRootId;
        LONG err = CheckDeletionAllowed(db, id, keepSelf);
        if (err != ERROR_SUCCESS) return err;
        std::int64_t parent = 0;
        err = keepSelf ? LONG(ERROR_SUCCESS) : ParentOf(db, id, parent);
        if (err == ERROR_SUCCESS) err = DeleteSubtree(db, id, keepSelf);
        if (err == ERROR_SUCCESS) err = Touch(db, keepSelf ? id : parent);
        return err;
    });
}

LSTATUS SHDeleteKeyW(HKEY hKey, LPCWSTR pszSubKey) {
    if (!pszSubKey || !*pszSubKey) return ERROR_INVALID_PARAMETER;
    return RegDeleteTreeW(hKey, pszSubKey);
}

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                      LPDWORD lpcchClass, FILETIME* lpftLastWriteTime) {
    if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
    if (lpClass && !lpcchClass) return ERROR_INVALID_PARAMETER;
    std::wstring name, cls;
    std::int64_t mtime = 0;
    LONG err = InKey(hKey, nullptr, KEY_ENUMERATE_SUB_KEYS, false, [&](Db db, std::int64_t id) {
        Stmt st(db, "SELECT name, class, mtime FROM keys WHERE parent=? ORDER BY fold LIMIT 1 OFFSET ?");
        st.Bind(1, id).Bind(2, dwIndex);
        int rc = st.Step();
        if (rc == SQLITE_DONE) return LONG(ERROR_NO_MORE_ITEMS);
        if (rc != SQLITE_ROW) return MapSqlite(rc);
        name = orv::Utf8ToWide(st.Text(0));
        cls = orv::Utf8ToWide(st.Text(1));
        mtime = st.Int(2);
        return LONG(ERROR_SUCCESS);
    });
    if (err != ERROR_SUCCESS) return err;
    err = PutName(name, lpName, lpcchName);
    if (err != ERROR_SUCCESS) return err;
    if (lpClass) {
        err = PutName(cls, lpClass, lpcchClass);
        if (err != ERROR_SUCCESS) return err;
    } else if (lpcchClass) {
        *lpcchClass = static_cast<DWORD>(cls.size());
    }
    PutFileTime(lpftLastWriteTime, mtime);
    return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD cchName) {
    DWORD cch = cchName;
    return RegEnumKeyExW(hKey, dwIndex, lpName, &cch, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                      LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (!lpValueName || !lpcchValueName) return ERROR_INVALID_PARAMETER;
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    Value v;
    LONG err = InKey(hKey, nullptr, KEY_QUERY_VALUE, false, [&](Db db, std::int64_t id) {
        Stmt st(db, "SELECT name, type, data FROM vals WHERE key=? ORDER BY seq LIMIT 1 OFFSET ?");
        st.Bind(1, id).Bind(2, dwIndex);
        int rc = st.Step();
        if (rc == SQLITE_DONE) return LONG(ERROR_NO_MORE_ITEMS);
        if (rc != SQLITE_ROW) return MapSqlite(rc);
        v.name = orv::Utf8ToWide(st.Text(0));
        v.type = static_cast<DWORD>(st.Int(1));
        v.data = st.Blob(2);
        return LONG(ERROR_SUCCESS);
    });
    if (err != ERROR_SUCCESS) return err;
    if (lpType) *lpType = v.type;
    err = PutName(v.name, lpValueName, lpcchValueName);
    if (err != ERROR_SUCCESS) return err;
    return PutData(v.data, lpData, lpcbData);
}

LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                         LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                         LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                         FILETIME* lpftLastWriteTime) {
    if (lpClass && !lpcchClass) return ERROR_INVALID_PARAMETER;
    std::wstring cls;
    std::int64_t mtime = 0, subKeys = 0, maxSub = 0, maxClass = 0, values = 0, maxName = 0, maxData = 0;
    LONG err = InKey(hKey, nullptr, KEY_QUERY_VALUE, false, [&](Db db, std::int64_t id) {
        Stmt self(db, "SELECT class, mtime FROM keys WHERE id=?");
        self.Bind(1, id);
        if (self.Step() != SQLITE_ROW) return MapSqlite(self.rc());
        cls = orv::Utf8ToWide(self.Text(0));
        mtime = self.Int(1);
        Stmt k(db,
               "SELECT COUNT(*), COALESCE(MAX(LENGTH(name)), 0), COALESCE(MAX(LENGTH(class)), 0)"
               " FROM keys WHERE parent=?");
        k.Bind(1, id);
        if (k.Step() != SQLITE_ROW) return MapSqlite(k.rc());
        subKeys = k.Int(0);
        maxSub = k.Int(1);
        maxClass = k.Int(2);
        Stmt v(db,
               "SELECT COUNT(*), COALESCE(MAX(LENGTH(name)), 0), COALESCE(MAX(LENGTH(data)), 0)"
               " FROM vals WHERE key=?");
        v.Bind(1, id);
        if (v.Step() != SQLITE_ROW) return MapSqlite(v.rc());
        values = v.Int(0);
        maxName = v.Int(1);
        maxData = v.Int(2);
        return LONG(ERROR_SUCCESS);
    });
    if (err != ERROR_SUCCESS) return err;
    if (lpClass) {
        err = PutName(cls, lpClass, lpcchClass);
        if (err != ERROR_SUCCESS) return err;
    } else if (lpcchClass) {
        *lpcchClass = static_cast<DWORD>(cls.size());
    }
    if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(subKeys);
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = static_cast<DWORD>(maxSub);
    if (lpcbMaxClassLen) *lpcbMaxClassLen = static_cast<DWORD>(maxClass);
    if (lpcValues) *lpcValues = static_cast<DWORD>(values);
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = static_cast<DWORD>(maxName);
    if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(maxData);
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    PutFileTime(lpftLastWriteTime, mtime);
    return ERROR_SUCCESS;
}

LSTATUS RegGetValueW(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags, LPDWORD pdwType, PVOID pvData,
                     LPDWORD pcbData) {
    if (pvData && !pcbData) return ERROR_INVALID_PARAMETER;
    if ((dwFlags & RRF_RT_ANY) == 0) return ERROR_INVALID_PARAMETER;
    if ((dwFlags & RRF_RT_REG_EXPAND_SZ) && !(dwFlags & RRF_NOEXPAND) && (dwFlags & RRF_RT_ANY) != RRF_RT_ANY)
        return ERROR_INVALID_PARAMETER;
    DWORD capacity = pcbData ? *pcbData : 0;
    auto fail = [&](LONG e) {
        if ((dwFlags & RRF_ZEROONFAILURE) && pvData && capacity) std::memset(pvData, 0, capacity);
        return e;
    };
    Value v;
    LONG err = ReadValueOf(hkey, lpSubKey, lpValue, v);
    if (err != ERROR_SUCCESS) return fail(err);
    std::vector<BYTE> data;
    err = orv::RegGetValueData(v.type, v.data.data(), v.data.size(), dwFlags, data);
    if (err != ERROR_SUCCESS) return fail(err);
    DWORD type = v.type;
    if (pdwType) *pdwType = type;
    if (pcbData) {
        if (pvData && capacity < data.size()) {
            *pcbData = static_cast<DWORD>(data.size());
            return fail(ERROR_MORE_DATA);
        }
        if (pvData && !data.empty()) std::memcpy(pvData, data.data(), data.size());
        *pcbData = static_cast<DWORD>(data.size());
    }
    return ERROR_SUCCESS;
}

LSTATUS RegFlushKey(HKEY hKey) {
    std::lock_guard<std::mutex> lock(Mutex());
    Target t;
    return Resolve(hKey, t);
}

LSTATUS RegCopyTreeW(HKEY hKeySrc, LPCWSTR lpSubKey, HKEY hKeyDest) {
    std::lock_guard<std::mutex> lock(Mutex());
    return CopyTreeLocked(hKeySrc, lpSubKey, hKeyDest);
}

LSTATUS SHCopyKeyW(HKEY hkeySrc, LPCWSTR pszSrcSubKey, HKEY hkeyDest, DWORD) {
    if (!hkeyDest) return ERROR_INVALID_PARAMETER;
    return RegCopyTreeW(hkeySrc, pszSrcSubKey, hkeyDest);
}

LSTATUS RegSaveKeyW(HKEY hKey, LPCWSTR lpFile, const SECURITY_ATTRIBUTES*) {
    if (!lpFile || !*lpFile) return ERROR_INVALID_PARAMETER;
    std::string path = orv::WideToUtf8(lpFile);
    std::lock_guard<std::mutex> lock(Mutex());
    Target t;
    LONG err = Resolve(hKey, t);
    if (err != ERROR_SUCCESS) return err;
    Tree tree;
    {
        Txn txn(t.db, false);
        if (txn.status() != ERROR_SUCCESS) return txn.status();
        std::int64_t id = 0;
        err = LiveKey(t, nullptr, id);
        if (err == ERROR_SUCCESS) err = ReadTree(t.db, id, tree);
        if (err != ERROR_SUCCESS) return err;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST ? ERROR_ALREADY_EXISTS : ERROR_CANTWRITE;
    ::close(fd);
    sqlite3* db = nullptr;
    err = OpenDb(path, OpenMode::NewFile, &db);
    if (err == ERROR_SUCCESS) {
        {
            Txn txn(db, true);
            err = txn.status();
            if (err == ERROR_SUCCESS) err = WriteTree(db, kRootId, tree);
            if (err == ERROR_SUCCESS) err = txn.Commit();
        }
        // A saved hive is one self-contained file.
        if (err == ERROR_SUCCESS && Exec(db, "PRAGMA journal_mode=DELETE") != SQLITE_OK) err = ERROR_CANTWRITE;
        sqlite3_close(db);
    }
    if (err != ERROR_SUCCESS) ::unlink(path.c_str());
    return err;
}

LSTATUS RegRestoreKeyW(HKEY hKey, LPCWSTR lpFile, DWORD) {
    if (!lpFile || !*lpFile) return ERROR_INVALID_PARAMETER;
    if (orv::GetPrivilegeState(SE_RESTORE_NAME) != orv::PrivilegeState::On) return ERROR_PRIVILEGE_NOT_HELD;
    std::string path = orv::WideToUtf8(lpFile);
    Tree tree;
    {
        sqlite3* db = nullptr;
        LONG err = OpenDb(path, OpenMode::ReadSaved, &db);
        if (err != ERROR_SUCCESS) return err;
        {
            Txn txn(db, false);
            err = txn.status();
            struct stat sb;
            if (err == ERROR_SUCCESS) err = ::stat(path.c_str(), &sb) == 0 ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
            if (err == ERROR_SUCCESS) err = ReadSavedTree(db, static_cast<std::int64_t>(sb.st_size), tree);
        }
        sqlite3_close(db);
        if (err != ERROR_SUCCESS) return err;
    }
    std::lock_guard<std::mutex> lock(Mutex());
    Target t;
    LONG err = Resolve(hKey, t);
    if (err != ERROR_SUCCESS) return err;
    Txn txn(t.db, true);
    if (txn.status() != ERROR_SUCCESS) return txn.status();
    std::int64_t id = 0;
    err = LiveKey(t, nullptr, id);
    if (err == ERROR_SUCCESS) err = DeleteSubtree(t.db, id, true);
    if (err == ERROR_SUCCESS) err = WriteTree(t.db, id, tree);
    if (err == ERROR_SUCCESS) err = Touch(t.db, id);
    if (err != ERROR_SUCCESS) return err;
    return txn.Commit();
}
