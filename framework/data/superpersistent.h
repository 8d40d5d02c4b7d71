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

protected:
    WORD m_definitionId = 0;
    CString m_tableName;
    CString m_connectionName;
    CSQLObject* m_sqlObject = nullptr;

private:
    CSuperPersistentObject(const CSuperPersistentObject&) = delete;
    CSuperPersistentObject& operator=(const CSuperPersistentObject&) = delete;
};
