#include "framework/data/superpersistent.h"

#include "framework/core/objectfactory.h"
#include "framework/core/superapp.h"
#include "framework/data/sqlobject.h"

IMPLEMENT_DYNAMIC(CSuperPersistentObject, CObject)

namespace {

CObjectFactory* Factory() {
    CSuperApp* app = GetSuperApp();
    return app ? app->GetObjectFactory() : nullptr;
}

}  // namespace

CSuperPersistentObject::CSuperPersistentObject() : m_connectionName(L"D_CONNECT") {}

CSuperPersistentObject::~CSuperPersistentObject() { delete m_sqlObject; }

BOOL CSuperPersistentObject::SetConnectionName(const CString& name) {
    if (name == m_connectionName) return TRUE;
    if (!ReleaseSQLObject()) return FALSE;
    m_connectionName = name;
    return TRUE;
}

CSQLObject* CSuperPersistentObject::GetSQLObject() {
    if (!m_sqlObject) {
        if (CObjectFactory* factory = Factory()) m_sqlObject = factory->CreateSQLObject(m_connectionName);
    }
    return m_sqlObject;
}

BOOL CSuperPersistentObject::ReleaseSQLObject() {
    delete m_sqlObject;
    m_sqlObject = nullptr;
    return TRUE;
}

BOOL CSuperPersistentObject::HasSQLError() {
    if (!m_sqlObject) return TRUE;
    int status = m_sqlObject->GetStatus();
    return status != 0 && status != 1;
}

BOOL CSuperPersistentObject::CloseQuery() { return m_sqlObject ? m_sqlObject->CloseStatement() : FALSE; }

CSuperPersistentObject* CSuperPersistentObject::CloneRecord() {
    CObjectFactory* factory = Factory();
    if (!factory) return nullptr;
    CSuperPersistentObject* copy = factory->CreateSuperPersistentObject(m_definitionId);
    if (copy) copy->CopyFrom(*this);
    return copy;
}

CSuperPersistentObject* CSuperPersistentObject::CopyFrom(const CSuperPersistentObject& source) {
    if (&source == this) return this;
    SetConnectionName(source.GetConnectionName());
    SetDefinitionId(source.GetDefinitionId());
    SetRawTableName(source.GetRawTableName());
    return this;
}

BOOL CSuperPersistentObject::GetTableName(CString& name) const {
    name = GetRawTableName();
    if (m_quoteIdentifiers) {
        name = m_quoteString + name + m_quoteString;
        name.Replace(L".", m_quoteString + L"." + m_quoteString);
    }
    return TRUE;
}

BOOL CSuperPersistentObject::CallSQLObjectHook() {
    CSQLObject* sql = GetSQLObject();
    return sql ? sql->ReservedStatementHook() : FALSE;
}
