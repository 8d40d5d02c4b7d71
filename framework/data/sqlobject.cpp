#include "framework/data/sqlobject.h"

#include "framework/core/strhelpers.h"
#include "framework/data/dbseams.h"
#include "framework/data/hndusers.h"
#include "framework/data/odbcapi.h"
#include "process/process.h"

using namespace orv::dbseam;

IMPLEMENT_DYNAMIC(CSQLObject, CObject)

namespace {

struct FieldTypeRow {
    LPCWSTR name;
    short cType;
    short paramType;
};

// Indexed by the framework field type code.
constexpr FieldTypeRow kFieldTypes[] = {
    {L"DBFT_UNKNOWN", 0, SQL_WVARCHAR},
    {L"DBFT_INT", SQL_C_SLONG, SQL_INTEGER},
    {L"DBFT_SMALLINT", SQL_C_SSHORT, SQL_SMALLINT},
    {L"DBFT_DOUBLE", SQL_C_DOUBLE, SQL_DOUBLE},
    {L"DBFT_FLOAT", SQL_C_FLOAT, SQL_FLOAT},
    {L"DBFT_CHAR", SQL_C_WCHAR, SQL_WCHAR},
    {L"DBFT_VARCHAR", SQL_C_WCHAR, SQL_WVARCHAR},
    {L"DBFT_BLOBVARCHAR", SQL_C_WCHAR, SQL_WLONGVARCHAR},
    {L"DBFT_BLOBBINARY", SQL_C_BINARY, SQL_LONGVARBINARY},
    {L"DBFT_DATE", SQL_C_DATE, SQL_DATE},
    {L"DBFT_TIME", SQL_C_TIME, SQL_TIME},
    {L"DBFT_SMALLTIME", 0, SQL_WVARCHAR},
    {L"DBFT_DATETIME", SQL_C_TIMESTAMP, SQL_TIMESTAMP},
    {L"DBFT_SMALLDATETIME", 0, SQL_WVARCHAR},
    {L"DBFT_TIMESTAMP", 0, SQL_WVARCHAR},
};

bool ValidFieldType(int fieldType) {
    return fieldType >= 0 && fieldType < static_cast<int>(sizeof(kFieldTypes) / sizeof(kFieldTypes[0]));
}

}  // namespace

LPCWSTR GetFieldTypeName(int fieldType) { return ValidFieldType(fieldType) ? kFieldTypes[fieldType].name : L"?"; }

short SqlCTypeOfFieldType(int fieldType) { return ValidFieldType(fieldType) ? kFieldTypes[fieldType].cType : 0; }

short SqlParamTypeOfFieldType(int fieldType) {
    return ValidFieldType(fieldType) ? kFieldTypes[fieldType].paramType : static_cast<short>(SQL_WVARCHAR);
}

int FieldTypeOfSqlType(int sqlType, long displaySize) {
    switch (sqlType) {
    case SQL_INTEGER:
    case -16:
        return DBFT_INT;
    case SQL_SMALLINT:
    case -15:
        return DBFT_SMALLINT;
    case SQL_NUMERIC:
    case SQL_DOUBLE:
        return DBFT_DOUBLE;
    case SQL_FLOAT:
    case SQL_REAL:
        return DBFT_FLOAT;
    case SQL_CHAR:
    case SQL_WCHAR:
    case SQL_BIT:
        return DBFT_CHAR;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
        return DBFT_BLOBVARCHAR;
    case SQL_LONGVARBINARY:
        return DBFT_BLOBBINARY;
    case SQL_DATE:
        return DBFT_DATE;
    case SQL_TIME:
        return DBFT_TIME;
    default:
        return displaySize == 0 ? DBFT_BLOBVARCHAR : DBFT_VARCHAR;
    }
}

BOOL GetComputerNameString(CString& name) {
    WCHAR buffer[16] = {};
    DWORD size = 16;
    BOOL ok = GetComputerNameW(buffer, &size);
    name = ok ? buffer : L"";
    return ok;
}

CSQLObject::CSQLObject() = default;

CSQLObject::~CSQLObject() {
    DropKeptColumnBindings();
    m_bindings.RemoveAll();
    m_parameters.RemoveAll();
}

int CSQLObject::GetHandleUserCount() {
    if (!m_connectionUsers) return 0;
    return m_connectionUsers->GetUserCount(GetConnectionHandle());
}

BOOL CSQLObject::SetCurrentCatalog(LPCWSTR) { return FALSE; }
BOOL CSQLObject::GetDatabaseName(CString&) { return FALSE; }

BOOL CSQLObject::GetSearchEscape(CString& escape) {
    escape = L"\\";
    return TRUE;
}

BOOL CSQLObject::GetDiagnosticText(CString&, int*, BOOL) { return TRUE; }

int CSQLObject::GetStatusMessage(CString& message, int* native, BOOL stripPrefixes) {
    int status = GetStatus();
    int result = status;
    int nativeCode = 0;
    switch (status) {
    case DBSTATUS_SUCCESS_WITH_INFO:
    case DBSTATUS_ERROR: {
        CString diag;
        if (!GetDiagnosticText(diag, &nativeCode, stripPrefixes)) {
            DbLoadMessageText(IDS_DB_UNKNOWN_ERROR, message);
        } else if (nativeCode == DBSTATUS_INVALID_HANDLE) {
            DbLoadMessageText(IDS_DB_CONNECTION_ERROR, message);
            message += L" (";
            message += diag;
            message += L")";
            result = DBSTATUS_INVALID_HANDLE;
        } else if (nativeCode == DBSTATUS_STILL_EXECUTING) {
            DbLoadMessageText(IDS_DB_STILL_EXECUTING, message);
            message += diag;
            result = DBSTATUS_STILL_EXECUTING;
        } else if (nativeCode == 2601 || nativeCode == 2627) {
            CString text;
            message += DbLoadMessageText(IDS_DB_ROW_EXISTS, text) ? text : diag;
            result = DBSTATUS_ROW_EXISTS;
        } else {
            CString withNative;
            AppendNativeError(withNative, diag, nativeCode);
            message += withNative;
        }
        break;
    }
    case DBSTATUS_NO_DATA: DbLoadMessageText(IDS_DB_NO_DATA, message); break;
    case DBSTATUS_ROW_IN_USE: DbLoadMessageText(IDS_DB_ROW_IN_USE, message); break;
    case DBSTATUS_CANNOT_UNLOCK: DbLoadMessageText(IDS_DB_CANNOT_UNLOCK, message); break;
    case DBSTATUS_INVALID_HANDLE: DbLoadMessageText(IDS_DB_CONNECTION_ERROR, message); break;
    case DBSTATUS_OUT_OF_MEMORY: DbLoadMessageText(IDS_DB_OUT_OF_MEMORY, message); break;
    case DBSTATUS_STILL_EXECUTING: DbLoadMessageText(IDS_DB_STILL_EXECUTING, message); break;
    case DBSTATUS_ROW_EXISTS: DbLoadMessageText(IDS_DB_ROW_EXISTS, message); break;
    case DBSTATUS_UNKNOWN_ERROR: DbLoadMessageText(IDS_DB_UNKNOWN_ERROR, message); break;
    default: break;
    }
    if (native) *native = nativeCode;
    return result;
}

void CSQLObject::AppendNativeError(CString& out, LPCWSTR text, int native) {
    out = text;
    if (native != 0) out.AppendFormat(L" (Native error=%d)", native);
}

BOOL CSQLObject::BuildSelectStatement(CString& out, const CStringArray& columns, const CStringArray& tables,
                                      const CStringArray& conditions) {
    CString part;
    JoinStringsByChar(part, columns, L',');
    out = L"select " + part;
    JoinStringsByChar(part, tables, L',');
    out += L" from " + part;
    if (conditions.GetSize() > 0) {
        JoinStrings(part, conditions, L" and ");
        out += L" where " + part;
    }
    return TRUE;
}

BOOL CSQLObject::BuildOrderedSelect(CString& out, const CStringArray& columns, const CStringArray& tables,
                                    const CStringArray& conditions, const CStringArray& orderColumns) {
    BOOL ok = BuildSelectStatement(out, columns, tables, conditions);
    if (orderColumns.GetSize() > 0) {
        CString part;
        JoinStringsByChar(part, orderColumns, L',');
        out += L" order by " + part;
    }
    return ok;
}

BOOL CSQLObject::IsBreakRequested() { return DbIsBreakRequested(); }

BOOL CSQLObject::IsBreakPossible() { return DbIsBreakPossible(); }
