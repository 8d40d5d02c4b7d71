#include "framework/data/superpersistent.h"

IMPLEMENT_DYNAMIC(CSuperPersistentObject, CObject)

CSuperPersistentObject::CSuperPersistentObject() : m_connectionName(L"D_CONNECT") {}

CSuperPersistentObject::~CSuperPersistentObject() = default;

BOOL CSuperPersistentObject::SetConnectionName(const CString& name) {
    if (name == m_connectionName) return TRUE;
    if (!ReleaseSQLObject()) return FALSE;
    m_connectionName = name;
    return TRUE;
}

BOOL CSuperPersistentObject::ReleaseSQLObject() { return TRUE; }
