#include "base/sqlitedb.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace orv::sqlite {

bool MakeOwnerFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

int Open(const std::string& path, int flags, int busyMs, sqlite3** out, std::string* message) {
    *out = nullptr;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        if (message) *message = db ? sqlite3_errmsg(db) : "open failed";
        sqlite3_close(db);
        return rc;
    }
    sqlite3_busy_timeout(db, busyMs);
    *out = db;
    return SQLITE_OK;
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

int UseWal(sqlite3* db, const char* synchronous, int busyMs) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(busyMs);
    microseconds pause(200);
    int rc;
    for (;;) {
        rc = Exec(db, "PRAGMA journal_mode=WAL");
        if ((rc & 0xFF) != SQLITE_BUSY || steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, microseconds(20000));
    }
    if (rc != SQLITE_OK) return rc;
    return Exec(db, (std::string("PRAGMA synchronous=") + synchronous).c_str());
}

void StatementCache::FinalizeAll() {
    for (auto& e : m_entries) sqlite3_finalize(e.second.st);
    m_entries.clear();
}

Statement::Statement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr); }

Statement::Statement(sqlite3* db, StatementCache* cache, const char* sql) {
    if (cache) {
        auto& e = cache->m_entries[sql];
        if (!e.busy) {
            if (!e.st) m_rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &e.st, nullptr);
            if (e.st) {
                e.busy = true;
                m_st = e.st;
                m_entry = &e;
            }
            return;
        }
    }
    m_rc = sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr);
}

Statement::~Statement() {
    if (m_entry) {
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
        m_entry->busy = false;
    } else {
        sqlite3_finalize(m_st);
    }
}

Statement& Statement::Bind(int i, std::int64_t value) {
    if (ok()) Note(sqlite3_bind_int64(m_st, i, value));
    return *this;
}

Statement& Statement::Bind(int i, std::string_view text) {
    if (ok()) Note(sqlite3_bind_text64(m_st, i, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::BindBlob(int i, const void* data, std::size_t size) {
    if (!ok()) return *this;
    if (size == 0) Note(sqlite3_bind_zeroblob(m_st, i, 0));
    else Note(sqlite3_bind_blob64(m_st, i, data, size, SQLITE_TRANSIENT));
    return *this;
}

int Statement::Step() {
    if (!ok()) return m_rc;
    const int rc = sqlite3_step(m_st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) m_rc = rc;
    return rc;
}

std::string Statement::Text(int c) const {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(m_st, c));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(m_st, c))) : std::string();
}

std::vector<BYTE> Statement::Blob(int c) const {
    auto p = static_cast<const BYTE*>(sqlite3_column_blob(m_st, c));
    auto n = static_cast<std::size_t>(sqlite3_column_bytes(m_st, c));
    return p ? std::vector<BYTE>(p, p + n) : std::vector<BYTE>();
}

const BYTE* Statement::BlobPtr(int c, std::size_t& size) const {
    size = 0;
    if (IsNull(c)) return nullptr;
    auto p = static_cast<const BYTE*>(sqlite3_column_blob(m_st, c));
    size = static_cast<std::size_t>(sqlite3_column_bytes(m_st, c));
    static const BYTE kEmpty = 0;
    return p ? p : &kEmpty;
}

int Run(sqlite3* db, StatementCache* cache, const char* sql) {
    if (!cache) return Exec(db, sql);
    Statement st(db, cache, sql);
    const int rc = st.Step();
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

int Transaction::Begin(bool write) {
    const int rc = Run(m_db, m_cache, write ? "BEGIN IMMEDIATE" : "BEGIN");
    m_open = rc == SQLITE_OK;
    return rc;
}

int Transaction::Commit() {
    const int rc = Run(m_db, m_cache, "COMMIT");
    if (rc == SQLITE_OK) m_open = false;
    return rc;
}

void Transaction::Rollback() {
    if (!m_open) return;
    m_open = false;
    Run(m_db, m_cache, "ROLLBACK");
}

}  // namespace orv::sqlite
