// CDynamicPersistentObject: the persistent object of a folder link's table. Its fields are
// added at run time from the link's column list (each field's name member holds the column
// name) and it carries the link's settings that change its SQL:
// - the WHERE filter (may end with an ORDER BY part), appended as " and (" + condition +
//   "\n)" to the SELECT (followed by the ORDER BY part) and the DELETE unless the no-filter
//   flags say otherwise (the brackets keep an OR of the filter from widening the key
//   condition); the ORDER BY part starts at the first "order by" outside quotes and brackets;
// - the user's own INSERT, UPDATE and DELETE commands, in which a field is written as its
//   column name with "@" in front, inside single quotes ('@Name'). Each marker, quotes
//   included, becomes the field's literal (GetSqlValueText: quoted and escaped text, a
//   checked number, NULL, or "?" for a long value bound as a parameter in marker order,
//   once for every "?"). The command is walked once, so a value that looks like another
//   field's marker is not replaced again.
//   A marker present in the command whose field gives no literal (a numeric field holding
//   no number) refuses the statement instead of leaving the marker in it;
// - the LIKE wildcard of SelectByValues ("%" when empty); with "%" a value's own "%", "_" and
//   the escape "!" are escaped and the condition says ESCAPE '!', so they match themselves;
// - ignore rows affected: a save for which the driver reports no row count (-1) counts as
//   one row; read at construction from "IgnoreRowsAffected" in "Settings" (1 sets it, an
//   unset value is written back as 0).
// Its own SaveRecord runs the statement on the record's SQL object (the fast-cursor block
// set meanwhile), adds "Trace: " + statement to the trace-lines array when one is set,
// reports -2 for an unchanged existing row and keeps the record state as it was. Without a
// trace-lines array and without a user command, an INSERT or UPDATE whose values all have a
// bound form runs as a kept prepared statement with bound values (see CSuperPersistentObject),
// so that a run of many rows prepares it once.
// ReadValuesFromQuery goes on past unreadable columns and collects "can't read data for
// column:" + name in the read errors; values ending in a blank lose trailing white space.
// Alias: the base's alias, with "OV" appended when it has fewer than 3 characters (T0OV).
// Child records by id (the item module keeps its attachment record under 61001) are owned;
// CloneRecord clones the child 61001 too, on a statement of the child's own connection.
// SelectByValues makes its criteria for the fields whose name is among the columns (those
// IsShortField accepts) and puts their conditions with the WHERE filter (cut before "order
// by") into the stored condition for one OpenList, which runs the record's list query
// (CSuperPersistentObject::BuildListQuery) on its default list definition:
// CreateDefaultListDefinition makes one of the record's definition id with a column for every
// field IsShortField accepts (caption: the column name), in field id order.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/collections.h"
#include "base/cstring.h"
#include "framework/data/superpersistent.h"

enum : WORD { DYNOBJ_ATTACHMENT_CHILD = 61001 };

// The position of a WHERE filter's ORDER BY part: the first "order by" (any case) outside
// quotes and brackets; -1 when there is none.
int FindFilterOrderBy(const CString& filter);

class CDynamicPersistentObject : public CSuperPersistentObject {
    DECLARE_DYNAMIC(CDynamicPersistentObject)

public:
    CDynamicPersistentObject();
    ~CDynamicPersistentObject() override;

    // ---- overrides ------------------------------------------------------------------------
    CSQLObject* OpenQuery(LPCTSTR sql, BOOL bindColumns, BOOL scrollable, int rowsetSize, int cursorKind) override;
    BOOL SaveRecord(CMapWordToString* key, long long* rowsAffected) override;
    CSQLObject* OpenList(CMapWordToString* criteria) override;
    BOOL BuildSelectStatement(CString& sql, CMapWordToString* key) override;
    // With the WHERE filter as BuildSelectStatement appends it; a filter holding "?" keeps
    // the literal statement (its marks are no parameters of ours).
    BOOL BuildBoundSelectStatement(CString& sql, CMapWordToString* key, BOOL& bound) override;
    // The bound INSERT and UPDATE, but the user's own command where one is set.
    BOOL BuildBoundInsertStatement(CString& sql, BOOL& bound) override;
    BOOL BuildBoundUpdateStatement(CString& sql, CMapWordToString* key, BOOL& bound) override;
    CSQLObject* OpenKeptQuery(LPCTSTR sql) override;
    BOOL BuildUpdateStatement(CString& sql, CMapWordToString* key) override;
    BOOL BuildInsertStatement(CString& sql) override;
    BOOL BuildDeleteStatement(CString& sql, CMapWordToString* key) override;
    BOOL ReadValuesFromQuery() override;
    CSuperPersistentObject* CloneRecord() override;
    BOOL SetValuesFromRecord(const CMapWordToString& record, BOOL stored) override {
        return CSuperPersistentObject::SetValuesFromRecord(record, stored);
    }
    BOOL IsShortField(CFieldInformation* field) override;
    BOOL CreateDefaultListDefinition() override;
    // The record's identifier quote text (empty: identifiers are not quoted).
    virtual void SetQuoteChar(LPCTSTR quote);
    virtual BOOL ReservedDynamicHook1() { return TRUE; }
    virtual BOOL ReservedDynamicHook2() { return TRUE; }

    // ---- own operations -----------------------------------------------------------------------
    CFieldInformation* FindFieldByName(LPCTSTR name) const;
    // The column names and stored value texts (key columns alone when asked); a value held in
    // the long-value buffer (long binary data too) as UTF-16 text up to its first NUL.
    BOOL GetFieldNamesAndValues(CStringArray& names, CStringArray& values, BOOL keysOnly) const;
    CSQLObject* SelectByValues(const CStringArray& columns, BOOL useLike);
    // Replaces the field's markers in command; FALSE when a marker is there but the field
    // has no literal. Each "?" it writes is listed in the record's parameter list at the
    // position of its marker among the `positions` recorded so far.
    BOOL ReplaceFieldMarker(CFieldInformation* field, CString& command, std::vector<std::pair<CFieldInformation*, int>>& positions);

    // ---- settings --------------------------------------------------------------------------------
    const CString& GetReadErrors() const { return m_readErrors; }
    void SetBlockFetch(BOOL on) { m_blockFetch = on; }
    BOOL GetBlockFetch() const { return m_blockFetch; }
    void SetWhereFilter(LPCTSTR filter) { m_whereFilter = filter; }
    const CString& GetWhereFilter() const { return m_whereFilter; }
    void SetNoFilterOnSelect(BOOL on) { m_noFilterOnSelect = on; }
    void SetNoFilterOnDelete(BOOL on) { m_noFilterOnDelete = on; }
    void SetLikeWildcard(LPCTSTR wildcard) { m_likeWildcard = wildcard; }
    void SetInsertCommand(LPCTSTR command) { m_insertCommand = command; }
    void SetUpdateCommand(LPCTSTR command) { m_updateCommand = command; }
    void SetDeleteCommand(LPCTSTR command) { m_deleteCommand = command; }
    const CString& GetInsertCommand() const { return m_insertCommand; }
    const CString& GetUpdateCommand() const { return m_updateCommand; }
    const CString& GetDeleteCommand() const { return m_deleteCommand; }
    void SetBinaryInLists(BOOL on) { m_binaryInLists = on; }
    void SetIgnoreRowsAffected(BOOL on) { m_ignoreRowsAffected = on; }
    BOOL GetIgnoreRowsAffected() const { return m_ignoreRowsAffected; }
    // Not owned; set for the time of one save.
    void SetTraceLines(CStringArray* lines) { m_traceLines = lines; }
    // Child records (owned); a new one replaces and deletes the old.
    void SetChildRecord(WORD id, CDynamicPersistentObject* child);
    CDynamicPersistentObject* GetChildRecord(WORD id) const;

    // Texts and settings the item module's build fills.
    CString m_moduleText1;
    CString m_moduleText2;
    BOOL m_moduleFlag = FALSE;
    CString m_moduleSetting;
    long m_moduleNumber1 = 0;
    long m_moduleNumber2 = 0;

protected:
    // A user command with its markers replaced; the record's parameter list in marker order.
    BOOL BuildUserCommand(CString& sql, const CString& command, CMapWordToString* record);
    BOOL ReplaceAllMarkers(CString& sql, const CString& command);
    // One walk over the command: each marker of one of the fields (the longest name that
    // matches) becomes that field's literal; inserted literals are never searched again, so
    // a value that looks like another field's marker stays a value. Every "?" written is
    // listed in `parameters` with its marker's position. FALSE when a field has no literal.
    static BOOL ReplaceMarkers(CString& command, const std::vector<CFieldInformation*>& fields,
                               std::vector<std::pair<CFieldInformation*, int>>& parameters);
    // " and " + the filter's condition in brackets; its ORDER BY part behind it when asked.
    void AppendFilter(CString& sql, BOOL noFilter, BOOL keepOrderBy) const;
    // The WHERE filter's condition in brackets (empty without one); its ORDER BY part, which
    // the condition leaves out, in `orderBy`.
    CString GetFilterCondition(CString* orderBy = nullptr) const;
    // The empty record of CloneRecord (a derived record's own class).
    virtual CDynamicPersistentObject* NewEmptyRecord() const { return new CDynamicPersistentObject(); }

    CString m_readErrors;
    BOOL m_blockFetch = FALSE;
    CString m_whereFilter;
    BOOL m_noFilterOnSelect = FALSE;
    BOOL m_noFilterOnDelete = FALSE;
    CString m_likeWildcard;
    CString m_insertCommand;
    CString m_updateCommand;
    CString m_deleteCommand;
    BOOL m_binaryInLists = FALSE;
    BOOL m_ignoreRowsAffected = FALSE;
    CStringArray* m_traceLines = nullptr;
    std::map<WORD, CDynamicPersistentObject*> m_children;

private:
    // FindFieldByName's index: the fields in id order, each with its name (up to its first
    // NUL) and whether it is the first field of that name, and the position of each first one
    // by name. Built on the first look-up after the field set or any field name changed (the
    // serials it was built at); like the record, used from one thread at a time.
    // Callers name the columns in the same order row after row, so each entry remembers
    // which position was found right after it, and a look-up tries that one before it
    // hashes the name.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::wstring_view name) const noexcept { return std::hash<std::wstring_view>()(name); }
    };
    struct NamedField {
        std::wstring name;
        CFieldInformation* field = nullptr;
        bool first = false;  // no field before it in id order has its name
        std::size_t next = 0;  // the position found right after this one, last time
    };
    struct NameIndex {
        std::vector<NamedField> fields;
        std::unordered_map<std::wstring_view, std::size_t, NameHash, std::equal_to<>> firsts;  // views of fields[].name
        std::size_t last = 0;
        bool built = false;
        unsigned long long fieldSet = 0;
        unsigned long long renames = 0;
    };
    mutable NameIndex m_nameIndex;
};
