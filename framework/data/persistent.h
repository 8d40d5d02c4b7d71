// CPersistentObject: one row of one table held as an object. It knows the named connection
// it reaches its data through, its table, the current user's rights on that table (the
// CDBPermissionsObject mask) and the state of the row, and it loads, saves, deletes and
// counts rows, walks list results page by page and guards an UPDATE against changes made
// by another user. The shape of the row (statement texts, reading the columns, the field
// bookkeeping) is left to the derived class (CSuperPersistentObject).
//
// Record states (PORECORD_*): 1 shown only, 2 existing row open for change (no delete
// right), 3 new row (the next save is an INSERT), 4 existing row that may be changed and
// deleted, 7 nothing loaded or made yet (the constructor's state; SaveRecord refuses it).
// A read-only object reports 1 for 2, 3 and 4 and never saves. Callers set 2 after a found
// row, 3 when LoadRecord found none, 1 for a row only shown; SaveRecord moves 3 and 4 on by
// the rights: 1 when read-only or without the update right, 4 with update and delete, else 2.
//
// The SQL object: made on first need by the object factory's connection creator for the
// connection name (a clone sharing the named connection's handles), owned until
// ReleaseSQLObject, a change of connection name or the destructor. Without one, OpenQuery
// and OpenList give null, the row operations FALSE, the counts and ExecuteStatement -1,
// HasSQLError TRUE and the transaction forwarders do nothing.
//
// Rows affected: SaveRecord reports -2 when nothing had to be saved, -1 when a concurrent
// change was found and the user chose not to overwrite it.
//
// Lock modes: 0 no guard; 1 optimistic: BeginEdit reads the row version into the version
// map (GetVersionValues), and an UPDATE then carries " AND col = 0x..." (or " AND col IS
// NULL " for an empty version); when it hits no row, message 3015 asks whether to
// overwrite; 2 a lock through the SQL object's LockRowHook/UnlockRowHook (never held by the
// SQL objects of this system).
// When the user declines to overwrite, nothing was stored: the fields keep their unsaved
// values as changes (the next save tries again) and the state stays as it was.
//
// Table alias: a given text, else the oldest alias a destroyed object gave back, else "T"
// followed by a process-wide counter (T0, T1, ...). The pool and counter are used by the one
// thread that makes and destroys persistent objects.
//
// Table name for SQL (GetTableName): GetRawTableName, and with quoted identifiers on each
// part of a schema-qualified name enclosed in the quote string ("owner"."orders").
//
// Paging (GoToRecord(index)): the index counts from 0 over the whole list result, -1 is the
// last row; a page is one rowset (the page size). The page of the row is fetched as needed
// (the next one by a next fetch, any other by its absolute position, since a driver's prior or
// last rowset need not start on a page boundary) and the cursor moved within the rowset; the
// result is ReadValuesFromQuery, 0 when the row does not exist. Before any page is fetched the
// first page is fetched and then the asked row is positioned like any other. The last row is
// found by the driver's row number, or, where the driver cannot number rows, by walking the
// pages. Before each fetch the cursor moves to the last fetched row, so the fetch reads a new
// rowset (the SQL object walks a rowset row by row in memory).
//
// Counts read their one-row result to the end before closing the statement (see CountRows).
//
// Rights from the catalogue (ReadTablePrivileges): the mask is rebuilt from the driver's
// table-privilege rows of the grantee (the database user by default) for this table, its
// name matched ignoring case; "_" and "%" in the name are escaped in the catalogue pattern.
//
// Statements run through ExecuteStatement: with long-data parameters waiting
// (HasStatementParameters) it prepares, binds (BindStatementParameters) and executes with
// the data callback; otherwise it executes directly.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "base/textorid.h"
#include "base/wintypes.h"
#include "framework/data/dbpermissions.h"
#include "framework/data/sqlobject.h"

class CMapWordToString;

enum : int {
    PORECORD_SHOWN = 1,
    PORECORD_EDIT = 2,
    PORECORD_NEW = 3,
    PORECORD_EDIT_DELETE = 4,
    PORECORD_LIST = 5,  // the object of a list
    PORECORD_NONE = 7,
};

enum : int {
    POLOCK_NONE = 0,
    POLOCK_OPTIMISTIC = 1,
    POLOCK_SQLOBJECT = 2,
};

// Message asked when an UPDATE finds the row changed by another user.
enum : UINT { IDS_CONCURRENT_CHANGE = 3015 };

class CPersistentObject : public CDBPermissionsObject {
    DECLARE_DYNAMIC(CPersistentObject)

public:
    CPersistentObject();
    ~CPersistentObject() override;
    CPersistentObject(const CPersistentObject&) = delete;
    CPersistentObject& operator=(const CPersistentObject&) = delete;

    // ---- connection and SQL object ------------------------------------------------------
    virtual CSQLObject* GetSQLObject();
    virtual CSQLObject* OpenQuery(LPCTSTR sql, BOOL bindColumns, BOOL scrollable, int rowsetSize, int cursorKind);
    virtual BOOL ReleaseSQLObject();
    virtual BOOL HasSQLError();
    virtual BOOL SetLockMode(int mode);
    virtual int GetLockMode() const { return m_lockMode; }
    virtual BOOL ReadTablePrivileges(CSQLObject* sqlObject, LPCTSTR grantee);
    virtual BOOL CheckLinkedObjectRights() = 0;
    virtual BOOL ReservedRecordHook() { return TRUE; }
    virtual BOOL CallSQLObjectHook();

    // ---- row operations -----------------------------------------------------------------
    virtual BOOL LoadRecord(CMapWordToString* key);
    // After LoadRecord: TRUE only when its query ran and the driver answered that no row
    // matched; FALSE after a row was read and after any failure (a failed fetch included).
    BOOL LoadFoundNoRow() const { return m_loadFoundNoRow; }
    virtual BOOL BeginTransaction();
    virtual BOOL CommitTransaction();
    virtual BOOL RollbackTransaction();
    virtual BOOL SaveRecord(CMapWordToString* key, long long* rowsAffected);
    virtual BOOL CheckConcurrentChange(const orv::TextOrId& updateStatement, long long* rowsAffected);
    virtual BOOL DeleteRecord(CMapWordToString* key, long long* rowsAffected);
    virtual long long CountRows(const orv::TextOrId& condition);
    virtual long long CountByKey(CMapWordToString* key);
    virtual BOOL FetchNextRecord();
    virtual BOOL FetchPriorRecord();
    virtual BOOL CloseQuery();
    // The current row as a list shows it: its list columns' texts joined by the field
    // separator (a tab), and its values into `record` by field id. FALSE when the row cannot
    // be read; the derived class knows the row's shape (FALSE here).
    virtual BOOL GetRowText(CString& /*text*/, CMapWordToString& /*record*/) { return FALSE; }
    virtual int GetCursorSupport();
    virtual BOOL IsQueryScrollable();
    virtual BOOL GoToRecord(long long index);
    virtual BOOL SetMaxRows(long long rows);
    // List queries (criteria): the field-list class gives them their bodies.
    virtual BOOL RestoreSortCriteria(const CPtrArray* /*saved*/) { return FALSE; }
    virtual BOOL RestoreSearchCriteria(const CPtrArray* /*saved*/) { return FALSE; }
    virtual CSQLObject* OpenList(CMapWordToString* criteria);

    // ---- statements (the derived class builds them) -------------------------------------
    virtual BOOL BuildListQuery(CString& sql, CMapWordToString* criteria) = 0;
    virtual BOOL BuildSelectStatement(CString& sql, CMapWordToString* key) = 0;
    // The text that fixes the columns of the last SELECT by key built (its select list and
    // table), under which LoadRecord lets the SQL object keep that statement's column bindings
    // for the next lookup; empty (the default) when the class does not know it.
    virtual CString GetSelectShape() const { return CString(); }
    virtual BOOL BuildUpdateStatement(CString& sql, CMapWordToString* key) = 0;
    virtual BOOL BuildInsertStatement(CString& sql) = 0;
    virtual BOOL BuildDeleteStatement(CString& sql, CMapWordToString* key) = 0;
    virtual BOOL BuildKeyCountStatement(CString& sql, CMapWordToString* key) = 0;
    virtual BOOL BuildCountStatement(CString& sql, const orv::TextOrId& condition) = 0;

    // ---- field bookkeeping (the derived class) ------------------------------------------
    virtual BOOL OnRecordDeleted() = 0;
    virtual BOOL OnRecordSaved() = 0;
    virtual BOOL OnRecordLoaded() = 0;
    virtual BOOL IsUnchanged() = 0;

    virtual BOOL NeedsSaving();
    virtual BOOL BeginEdit();
    virtual BOOL EndEdit();
    virtual BOOL IsEditing() const { return m_editLocked; }
    virtual void SetRecordState(int state) { m_recordState = state; }
    virtual void MakeReadOnly() { SetReadOnly(TRUE); }
    virtual void SetReadOnly(BOOL readOnly) { m_readOnly = readOnly; }
    virtual BOOL IsReadOnly() const { return m_readOnly; }
    virtual int GetRecordState() const;
    virtual void SetStoredCondition(LPCTSTR condition) { m_storedCondition = condition; }
    virtual orv::TextOrId GetStoredCondition() const { return orv::TextOrId(m_storedCondition); }
    virtual void SetExtraFromTables(const CStringArray& tables);
    virtual void SetExtraFromText(LPCTSTR text) { m_extraFrom = text; }
    virtual CString GetExtraFromText() const { return m_extraFrom; }
    virtual BOOL GetKeyValues(CMapWordToString& record) = 0;
    virtual BOOL GetKeyTexts(CStringArray& texts, CMapWordToString& record) = 0;
    virtual BOOL GetKeyText(CString& text) = 0;
    virtual BOOL SetTableAlias(LPCTSTR alias);
    virtual BOOL GetTableAlias(CString& alias) const {
        alias = m_tableAlias;
        return TRUE;
    }
    // The table name as given; the field-list class loads a default from the string table.
    virtual CString GetRawTableName() const = 0;
    virtual BOOL GetTableName(CString& name) const;
    virtual BOOL GetVersionValues(CMapStringToString& /*versions*/) { return FALSE; }
    virtual BOOL RefreshVersionValues();
    virtual BOOL SendRecordMail(UINT id);
    virtual BOOL CanSendMail();
    virtual void SetMailAllowed(BOOL allowed) { m_mailAllowed = allowed; }
    virtual BOOL IsMailAllowed() const { return m_mailAllowed; }
    virtual BOOL GetMailFields(UINT id, CString& subject, CString& text, CString& attachmentPath,
                               CString& attachmentName);
    virtual void SetPageSize(short rows) { m_pageSize = rows; }
    virtual BOOL ReadValuesFromQuery() = 0;
    virtual BOOL HasLockMode() const { return m_lockMode != POLOCK_NONE; }
    virtual BOOL SetConnectionName(const CString& name);
    virtual CString GetConnectionName() const { return m_connectionName; }
    virtual CPersistentObject* CopySettingsFrom(const CPersistentObject& other);
    virtual void GetQuoteString(CString& quote) const { quote = m_quoteString; }
    virtual void GetLiteralAffixes(CString& prefix, CString& suffix) const {
        prefix = m_literalPrefix;
        suffix = m_literalSuffix;
    }
    virtual void SetLiteralAffixes(LPCTSTR prefix, LPCTSTR suffix) {
        m_literalPrefix = prefix;
        m_literalSuffix = suffix;
    }
    virtual BOOL CheckAccessHook(DWORD /*bits*/, CMapWordToString* /*record*/) { return TRUE; }
    virtual long long ExecuteStatement(LPCTSTR sql);
    virtual BOOL BindStatementParameters() { return TRUE; }
    virtual BOOL HasStatementParameters() { return FALSE; }
    // The saves of SaveRecord where the SQL object keeps statements prepared (see
    // CSQLObject::ExecuteKept): the INSERT or UPDATE with its values as bound parameters
    // ("?"), so that the next save of the same columns runs the same statement again;
    // bound FALSE when the statement is the literal one (BuildInsertStatement or
    // BuildUpdateStatement, as the derived class builds it by default).
    virtual BOOL BuildBoundInsertStatement(CString& sql, BOOL& bound) {
        bound = FALSE;
        return BuildInsertStatement(sql);
    }
    virtual BOOL BuildBoundUpdateStatement(CString& sql, CMapWordToString* key, BOOL& bound) {
        bound = FALSE;
        return BuildUpdateStatement(sql, key);
    }
    // LoadRecord's SELECT by key where the SQL object keeps statements prepared: the key
    // values as bound parameters, bound FALSE for the literal statement.
    virtual BOOL BuildBoundSelectStatement(CString& sql, CMapWordToString* key, BOOL& bound) {
        bound = FALSE;
        return BuildSelectStatement(sql, key);
    }
    // Runs a query built with bound values as a kept statement (CSQLObject::ExecuteKeptQuery),
    // as OpenQuery runs a text: the SQL object with the result, or null.
    virtual CSQLObject* OpenKeptQuery(LPCTSTR sql);
    // Binds the values of the last statement built with bound values, parameter n for the
    // n-th "?".
    virtual BOOL BindStatementValues() { return TRUE; }
    // Runs a statement built with bound values; the rows affected, -1 on failure.
    long long ExecuteBoundStatement(LPCTSTR sql);

    // Identifier quoting of generated SQL (off; the quote string is the double quote).
    virtual void SetQuoteIdentifiers(BOOL on) { m_quoteIdentifiers = on; }
    virtual BOOL UsesQuoteIdentifiers() const { return m_quoteIdentifiers; }
    virtual void SetQuoteString(LPCTSTR quote) { m_quoteString = quote; }

    // FALSE when a read-only object is asked for a writing right, when a bit is not granted
    // or when CheckAccessHook refuses.
    BOOL IsAccessAllowed(DWORD bits, CMapWordToString* record);
    short GetPageSize() const { return m_pageSize; }
    long long GetCurrentPage() const { return m_currentPage; }
    const CMapStringToString& GetVersionMap() const { return m_versions; }

protected:
    // The first steps of a save: 1 with the INSERT or UPDATE in `sql`; 0 when the save is over
    // without it (an unchanged row: rows -2; or the optimistic check ran), its answer in
    // `answer`; -1 when the state allows no save or the statement cannot be built.
    // With `bound` given, a save the SQL object can keep prepared is built with bound values
    // (*bound TRUE then).
    int PrepareSave(CMapWordToString* key, long long* rowsAffected, CString& sql, BOOL& answer,
                    BOOL* bound = nullptr);

    CSQLObject* m_sqlObject = nullptr;
    int m_recordState = PORECORD_NONE;
    BOOL m_loadFoundNoRow = FALSE;
    // LoadRecord's statement text, built anew by every LoadRecord (no text is reused): kept
    // only so that the next lookup writes into the same buffer. Touched by LoadRecord alone,
    // on the thread that uses the object.
    CString m_loadStatement;
    CString m_connectionName;
    CString m_tableAlias;
    BOOL m_editLocked = FALSE;
    int m_lockMode = POLOCK_NONE;
    CMapStringToString m_versions;
    BOOL m_needsSetup = TRUE;
    PutLongDataCallback m_dataCallback = nullptr;
    void* m_dataContext = nullptr;
    BOOL m_mailAllowed = FALSE;
    short m_pageSize = 50;
    CString m_storedCondition;
    CString m_extraFrom;
    long long m_currentPage = -1;
    BOOL m_readOnly = FALSE;
    BOOL m_quoteIdentifiers = FALSE;
    CString m_quoteString{L"\""};
    CString m_literalPrefix;
    CString m_literalSuffix;

private:
    // The state after a stored row: by read-only flag and the update and delete rights.
    int StateAfterSave();
    BOOL PositionInPage(long long index);
    BOOL FetchPage(long long page);
    void MoveToLastFetchedRow();
    long long FindLastRow();
};
