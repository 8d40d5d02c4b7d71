// The persistent object (one table row as an object) as far as the application object, its
// prototype registry and the shortcuts of the utilities (CreatePersistentObject,
// ReportErrorAndCloseQuery) use it. These are honest least forms: the full persistent object
// overrides and grows them (fields, statements, rights, linked objects).
//
// - GetDefinitionId: the record definition id (0 until SetDefinitionId).
// - GetRawTableName: the table name as given (empty until set).
// - SetConnectionName / GetConnectionName: the named connection the object works on
//   ("D_CONNECT" by default). Another name first releases the SQL object (only when that
//   succeeds is the name taken), so the next GetSQLObject works on the new connection; the
//   same name (compared exactly) keeps it.
// - GetSQLObject: the object's own SQL object, made on first need by the object factory's
//   connection creator for the connection name (a clone sharing the registered
//   connection's handles); null when no application, factory or connection gives one. The
//   object owns it until ReleaseSQLObject or the destructor.
// - ReleaseSQLObject: deletes the object's SQL object (if any); TRUE.
// - HasSQLError: FALSE when an SQL object exists and its status is 0 or 1 (success, success
//   with information); TRUE otherwise, also when there is no SQL object yet (none is made).
// - CloseQuery: closes the SQL object's statement (CloseStatement); FALSE without one.
// - CloneRecord: a new object of the same definition from the object factory's
//   persistent-object creator, which then copies this one (CopyFrom); null when the factory
//   makes none. The caller owns it.
// - CopyFrom(source): takes over the source's connection name, definition id and table name
//   (not its SQL object: the copy makes its own); returns this object.
// What the row's field information asks of its owner (fieldinfo.h):
// - SetTableAlias(text) / GetTableAlias(out): the table's alias in generated SQL (empty until
//   set); GetTableAlias answers TRUE.
// - GetTableName(out): the table name for SQL: the raw name, and with quoted identifiers on,
//   q + name + q with every "." turned into q + "." + q (each part of a schema-qualified name
//   quoted), q being the quote string.
// - SetQuoteIdentifiers / UsesQuoteIdentifiers: whether identifiers are quoted (off);
//   SetQuoteString / GetQuoteString: the identifier quote (the double-quote character).
// - SetLiteralAffixes / GetLiteralAffixes: texts put before and after character literals
//   (a Unicode literal prefix, for example); empty.
// - CallSQLObjectHook: the SQL object's ReservedStatementHook (the object is made on first
//   need); 0 without one.
#pragma once

#include "base/cstring.h"
#include "base/object.h"

class CSQLObject;

class CSuperPersistentObject : public CObject {
    DECLARE_DYNAMIC(CSuperPersistentObject)
public:
    CSuperPersistentObject();
    ~CSuperPersistentObject() override;

    virtual void SetDefinitionId(WORD id) { m_definitionId = id; }
    virtual WORD GetDefinitionId() const { return m_definitionId; }
    virtual void SetRawTableName(const CString& table) { m_tableName = table; }
    virtual CString GetRawTableName() const { return m_tableName; }
    virtual BOOL SetConnectionName(const CString& name);
    virtual CString GetConnectionName() const { return m_connectionName; }
    virtual CSQLObject* GetSQLObject();
    virtual BOOL ReleaseSQLObject();
    virtual BOOL HasSQLError();
    virtual BOOL CloseQuery();
    virtual CSuperPersistentObject* CloneRecord();
    virtual CSuperPersistentObject* CopyFrom(const CSuperPersistentObject& source);

    virtual BOOL SetTableAlias(LPCTSTR alias) {
        m_tableAlias = alias;
        return TRUE;
    }
    virtual BOOL GetTableAlias(CString& alias) const {
        alias = m_tableAlias;
        return TRUE;
    }
    virtual BOOL GetTableName(CString& name) const;
    virtual void SetQuoteIdentifiers(BOOL on) { m_quoteIdentifiers = on; }
    virtual BOOL UsesQuoteIdentifiers() const { return m_quoteIdentifiers; }
    virtual void SetQuoteString(LPCTSTR quote) { m_quoteString = quote; }
    virtual void GetQuoteString(CString& quote) const { quote = m_quoteString; }
    virtual void GetLiteralAffixes(CString& prefix, CString& suffix) const {
        prefix = m_literalPrefix;
        suffix = m_literalSuffix;
    }
    virtual void SetLiteralAffixes(LPCTSTR prefix, LPCTSTR suffix) {
        m_literalPrefix = prefix;
        m_literalSuffix = suffix;
    }
    virtual BOOL CallSQLObjectHook();

protected:
    WORD m_definitionId = 0;
    CString m_tableName;
    CString m_connectionName;
    CSQLObject* m_sqlObject = nullptr;
    CString m_tableAlias;
    BOOL m_quoteIdentifiers = FALSE;
    CString m_quoteString{L"\""};
    CString m_literalPrefix;
    CString m_literalSuffix;

private:
    CSuperPersistentObject(const CSuperPersistentObject&) = delete;
    CSuperPersistentObject& operator=(const CSuperPersistentObject&) = delete;
};
