// CDBTransaction: scope of a manual-commit transaction on an SQL object's connection.
//
// Construct it with the SQL object, set `open` to the result of BeginTransaction, do the
// work, then call Commit. The destructor rolls back a transaction still open (a scope left
// early by a failure or an exception). A commit the driver refuses is rolled back by the
// SQL object itself and autocommit is switched on again, so no transaction stays open.
#pragma once

#include "base/cstring.h"
#include "framework/data/sqlobject.h"

class CDBTransaction {
public:
    explicit CDBTransaction(CSQLObject* sqlObject) : m_sqlObject(sqlObject) {}
    virtual ~CDBTransaction() {
        if (m_open && m_sqlObject) m_sqlObject->RollbackTransaction(m_name);
    }
    CDBTransaction(const CDBTransaction&) = delete;
    CDBTransaction& operator=(const CDBTransaction&) = delete;

    BOOL Begin() { return m_open = m_sqlObject->BeginTransaction(m_name); }
    BOOL Commit() {
        m_open = FALSE;
        return m_sqlObject->CommitTransaction(m_name);
    }

    CString m_name;
    CSQLObject* m_sqlObject;
    BOOL m_open = FALSE;
};
