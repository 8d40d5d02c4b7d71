// *Internal* (the platform's stores: the registry's hives, the message store's profiles): their
// SQLite plumbing, written once.
//
// - Results are SQLite's codes (SQLITE_OK, SQLITE_ROW, SQLITE_DONE or an error): each store
//   answers them with its own errors.
// - A Statement is one prepared statement for one use: of its own (finalized at the end), or the
//   one a StatementCache keeps for its SQL text (reset and free again at the end; when it is in
//   use already, a statement of the same text that is still open, the new one is of its own).
//   Binds and steps after a failure do nothing and give the first failure again.
// - A Transaction rolls back at its end unless it was committed.
// - A connection, its statements and its transactions belong to one thread at a time.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/wintypes.h"

namespace orv::sqlite {

// Makes the database file at `path` when it is missing, readable and writable by its owner only
// (the journal files SQLite makes beside it take that mode). False, with errno, when it cannot.
bool MakeOwnerFile(const std::string& path);

// Opens the database at `path` with `flags` (SQLITE_OPEN_...) and the busy wait `busyMs`: a
// statement that finds the file locked by another connection waits up to that long. On failure
// *out is null and `message`, when given, has SQLite's text.
int Open(const std::string& path, int flags, int busyMs, sqlite3** out, std::string* message = nullptr);

// Switches the connection to the write-ahead log and sets its `synchronous` level ("FULL",
// "NORMAL"). Switching a new file upgrades a read lock to a write lock, which SQLite refuses
// at once rather than wait when another connection does the same at the same moment (two
// programs opening a fresh file): the switch is tried again until `busyMs` have passed.
int UseWal(sqlite3* db, const char* synchronous, int busyMs);

// Runs SQL text (one or more statements, no results).
int Exec(sqlite3* db, const char* sql);

// The statements a connection keeps for its life, by the address of their SQL text (string
// literals only). Finalized by FinalizeAll or at the end, before the connection closes.
class StatementCache {
public:
    StatementCache() = default;
    ~StatementCache() { FinalizeAll(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    void FinalizeAll();

private:
    friend class Statement;
    struct Entry {
        sqlite3_stmt* st = nullptr;
        bool busy = false;  // in use by a Statement now
    };
    std::unordered_map<const char*, Entry> m_entries;
};

class Statement {
public:
    // A statement of its own.
    Statement(sqlite3* db, const char* sql);
    // The statement `cache` keeps for `sql` (a string literal); with no cache, one of its own.
    Statement(sqlite3* db, StatementCache* cache, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_rc == SQLITE_OK; }
    // SQLITE_OK or the first failure (of preparing, binding or stepping).
    int rc() const { return m_rc; }
    sqlite3_stmt* handle() const { return m_st; }

    Statement& Bind(int i, std::int64_t value);
    Statement& Bind(int i, std::string_view text);
    Statement& Bind(int i, const std::vector<BYTE>& blob) { return BindBlob(i, blob.data(), blob.size()); }
    // No bytes bind an empty blob, not NULL.
    Statement& BindBlob(int i, const void* data, std::size_t size);

    // SQLITE_ROW, SQLITE_DONE or the failure.
    int Step();

    std::int64_t Int(int c) const { return sqlite3_column_int64(m_st, c); }
    bool IsNull(int c) const { return sqlite3_column_type(m_st, c) == SQLITE_NULL; }
    // The text with all its bytes (a NUL inside included).
    std::string Text(int c) const;
    std::vector<BYTE> Blob(int c) const;
    // Null for NULL; else the bytes (valid until the next step) and their number in `size`.
    const BYTE* BlobPtr(int c, std::size_t& size) const;

private:
    void Note(int rc) {
        if (m_rc == SQLITE_OK && rc != SQLITE_OK) m_rc = rc;
    }
    sqlite3_stmt* m_st = nullptr;
    StatementCache::Entry* m_entry = nullptr;
    int m_rc = SQLITE_OK;
};

// Runs one statement without results; with a cache, the statement is kept there.
int Run(sqlite3* db, StatementCache* cache, const char* sql);

// One transaction of a connection (its BEGIN, COMMIT and ROLLBACK kept in `cache` when given).
class Transaction {
public:
    explicit Transaction(sqlite3* db, StatementCache* cache = nullptr) : m_db(db), m_cache(cache) {}
    ~Transaction() { Rollback(); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // BEGIN IMMEDIATE (`write`: the write lock taken now) or BEGIN.
    int Begin(bool write);
    // On failure the transaction stays open: Rollback or the end undoes it.
    int Commit();
    void Rollback();
    bool open() const { return m_open; }

private:
    sqlite3* m_db;
    StatementCache* m_cache;
    bool m_open = false;
};

}  // namespace orv::sqlite
