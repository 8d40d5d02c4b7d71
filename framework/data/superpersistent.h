// The persistent object (one table row as an object) as far as the application object's
// prototype registry uses it: the record definition it belongs to, its table and
// connection names, and the release of its SQL object.
//
// - GetDefinitionId: the record definition id (0 until SetDefinitionId).
// - GetRawTableName: the table name as given (empty until set).
// - GetConnectionName: the named connection the object works on ("D_CONNECT" by default).
// - ReleaseSQLObject: gives up the object's own SQL object (a copy of its connection); TRUE.
#pragma once

#include "base/cstring.h"
#include "base/object.h"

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
    virtual BOOL ReleaseSQLObject();

protected:
    WORD m_definitionId = 0;
    CString m_tableName;
    CString m_connectionName;
};
