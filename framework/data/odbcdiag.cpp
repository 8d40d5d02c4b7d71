// Result checking, diagnostics and transactions of CODBCObject.
#include <vector>

#include "framework/data/dbseams.h"
#include "framework/data/odbcobject.h"

using orvodbc::SQLErrorW;
using orvodbc::SQLGetDiagRecW;
using orvodbc::SQLGetStmtAttrW;
using orvodbc::SQLINTEGER;
using orvodbc::SQLRETURN;
using orvodbc::SQLSMALLINT;
using orvodbc::SQLUINTEGER;
using orvodbc::SQLULEN;
using orvodbc::SQLUSMALLINT;
using orvodbc::SQLWCHAR;
using namespace orv::dbseam;

BOOL CODBCObject::CheckSqlReturn(SQLRETURN rc, int) {
    switch (static_cast<short>(rc)) {
    case SQL_SUCCESS: SetStatus(DBSTATUS_SUCCESS); return TRUE;
    case SQL_SUCCESS_WITH_INFO:
        SetStatus(DBSTATUS_SUCCESS_WITH_INFO);
        if (DbGetTraceMode() != 0) {
            CString text;
            GetDiagnosticText(text, nullptr, FALSE);
            if (!text.IsEmpty()) DbWriteTrace(text);
        }
        return TRUE;
    case SQL_STILL_EXECUTING: SetStatus(DBSTATUS_STILL_EXECUTING); return FALSE;
    case SQL_NEED_DATA:
    case SQL_ERROR: SetStatus(DBSTATUS_ERROR); return FALSE;
    case SQL_NO_DATA: SetStatus(DBSTATUS_NO_DATA); return FALSE;
    case SQL_INVALID_HANDLE: SetStatus(DBSTATUS_INVALID_HANDLE); return FALSE;
    default: return FALSE;
    }
}

BOOL CODBCObject::SetStatementOption(SQLINTEGER attribute, SQLULEN value) {
    const SQLRETURN rc = OdbcSetStmtAttr(attribute, value);
    if (static_cast<short>(rc) != SQL_SUCCESS_WITH_INFO) return CheckSqlReturn(rc);
    // Only notes that the value was changed: every record of state 01S02.
    bool notesOnly = true;
    SQLSMALLINT record = 1;
    for (;; ++record) {
        SQLWCHAR state[6] = {};
        SQLWCHAR message[kMessageChars] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(SQL_HANDLE_STMT, m_statement, record, state, &native, message,
                                          kMessageChars - 1, &length)))
            break;
        if (orv::FromOdbcText(state, -1, 6) != L"01S02") notesOnly = false;
    }
    if (!notesOnly || record == 1) return CheckSqlReturn(rc);
    SetStatus(DBSTATUS_SUCCESS);
    if (DbGetTraceMode() != 0 && (!m_connectionUsers || m_connectionUsers->TakeOptionNote())) {
        CString text;
        GetDiagnosticText(text, nullptr, FALSE);
        if (!text.IsEmpty()) DbWriteTrace(text);
    }
    return TRUE;
}

SQLRETURN CODBCObject::OdbcError(SQLWCHAR* state, SQLINTEGER* native, SQLWCHAR* message, SQLSMALLINT messageChars,
                                  SQLSMALLINT* length) {
    return SQLErrorW(GetEnvironmentHandle(), m_connection, m_statement, state, native, message, messageChars, length);
}

BOOL CODBCObject::GetDiagnosticText(CString& text, int* native, BOOL stripPrefixes) {
    SQLWCHAR state[6] = {};
    SQLWCHAR message[kMessageChars] = {};
    SQLINTEGER nativeError = 0;
    SQLSMALLINT length = 0;
    // The whole buffer, its terminator included: a driver that hands a long message out in
    // records of its own size (PostgreSQL's: 511 characters) must find room for a whole record,
    // or a character is lost at each record's end.
    auto read = [&](SQLINTEGER* nativeOut) {
        state[0] = 0;
        length = 0;
        return OdbcError(state, nativeOut, message, kMessageChars, &length);
    };
    SQLINTEGER firstNative = 0;
    SQLRETURN rc = read(&firstNative);
    if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) return FALSE;
    if (rc == SQL_NO_DATA) {
        text.Empty();
        return FALSE;
    }
    if (rc > 1) return FALSE;
    if (native) *native = static_cast<int>(firstNative);
    std::wstring firstState = orv::FromOdbcText(state, -1, 6);
    bool lost = false;
    for (;;) {
        std::wstring st = orv::FromOdbcText(state, -1, 6);
        if (st == L"08S01") lost = true;
        std::wstring msg = orv::FromOdbcText(message, length, kMessageChars - 1);
        if (!text.IsEmpty()) text += L"\r\n";
        if (stripPrefixes) {
            std::size_t bracket = msg.rfind(L']');
            if (bracket != std::wstring::npos) {
                msg.erase(0, bracket + 1);
                if (!msg.empty() && msg.front() == L' ') msg.erase(0, 1);
            }
            text += msg.c_str();
        } else {
            text += (st + L" " + msg).c_str();
        }
        rc = read(&nativeError);
        if (rc > 1 || rc < 0 || orv::FromOdbcText(state, -1, 6) == L"00000") break;
    }
    if (lost) {
        if (native) *native = DBSTATUS_INVALID_HANDLE;
    } else if (native && *native == 0 && firstState == L"S1000") {
        *native = DBSTATUS_STILL_EXECUTING;
    } else if (text.Find(L"Cursor type changed") >= 0 && m_statement) {
        SQLULEN cursor = 0;
        if (SQL_SUCCEEDED(SQLGetStmtAttrW(m_statement, SQL_ATTR_CURSOR_TYPE, &cursor, SQL_IS_UINTEGER, nullptr))) {
            static const wchar_t* const kNames[] = {L"(to SQL_CURSOR_FORWARD_ONLY)", L"(to SQL_CURSOR_KEYSET_DRIVEN)",
                                                    L"(to SQL_CURSOR_DYNAMIC)", L"(to SQL_CURSOR_STATIC)"};
            if (cursor < 4) text += kNames[cursor];
        }
    }
    return TRUE;
}

int CODBCObject::CheckWarningsOnly() {
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLWCHAR message[kMessageChars] = {};
        SQLINTEGER nativeError = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(SQL_HANDLE_STMT, m_statement, record, state, &nativeError, message,
                                      kMessageChars - 1, &length);
        if (!SQL_SUCCEEDED(rc)) return 1;
        if (orv::FromOdbcText(state, -1, 6).rfind(L"01", 0) != 0 && nativeError != 0) return -1;
    }
}

BOOL CODBCObject::IsInTransaction() {
    SQLUINTEGER autocommit = SQL_AUTOCOMMIT_ON;
    if (!CheckSqlReturn(OdbcGetConnectOption(SQL_AUTOCOMMIT, &autocommit))) return FALSE;
    return autocommit == SQL_AUTOCOMMIT_OFF;
}

BOOL CODBCObject::BeginTransaction(LPCWSTR) {
    DbWriteTrace(L"Begin Transaction");
    if (IsInTransaction()) return FALSE;
    return CheckSqlReturn(OdbcSetConnectAttr(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
}

BOOL CODBCObject::EndTransaction(SQLUSMALLINT type) {
    if (!IsInTransaction()) return FALSE;
    if (!CheckSqlReturn(OdbcTransact(type))) {
        // A refused commit must not leave the connection in an open transaction whose later
        // writes are never committed: roll back, switch autocommit on again, and keep the
        // failure (status and diagnostics of the refused call) for the caller.
        if (type == SQL_COMMIT) {
            int status = GetStatus();
            OdbcTransact(SQL_ROLLBACK);
            OdbcSetConnectAttr(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_ON);
            SetStatus(status);
        }
        return FALSE;
    }
    return CheckSqlReturn(OdbcSetConnectAttr(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_ON));
}

BOOL CODBCObject::CommitTransaction(LPCWSTR) {
    DbWriteTrace(L"Commit ODBC Transaction");
    return EndTransaction(SQL_COMMIT);
}

BOOL CODBCObject::RollbackTransaction(LPCWSTR) {
    DbWriteTrace(L"Rollback ODBC Transaction");
    return EndTransaction(SQL_ROLLBACK);
}
