#include "itemhold/dynrecord.h"

#include "framework/data/odbcobject.h"
#include "framework/data/sqlobject.h"
#include "itemhold/dynfieldinfo.h"
#include "itemhold/fieldlink.h"

namespace itemhold {

// The runtime class by hand: its base has the same name outside the namespace.
CRuntimeClass CDynamicPersistentObject::classCDynamicPersistentObject = {
    "CDynamicPersistentObject", static_cast<int>(sizeof(CDynamicPersistentObject)), 0xFFFFu, nullptr,
    &::CDynamicPersistentObject::classCDynamicPersistentObject, nullptr};
CRuntimeClass* CDynamicPersistentObject::GetRuntimeClass() const { return RUNTIME_CLASS(CDynamicPersistentObject); }

namespace {

constexpr int kSqlBit = -7;

}  // namespace

UINT FieldTypeOfSqlType(int sqlType) {
    switch (sqlType) {
    case 0: return DBFT_UNKNOWN;
    case 1:      // CHAR
    case -8:     // WCHAR
    case kSqlBit:
        return DBFT_CHAR;
    case 2:  // NUMERIC
    case 3:  // DECIMAL
    case 8:  // DOUBLE
        return DBFT_DOUBLE;
    case 4:   // INTEGER
    case -5:  // BIGINT
        return DBFT_INT;
    case 5:   // SMALLINT
    case -6:  // TINYINT
        return DBFT_SMALLINT;
    case 6:  // FLOAT
    case 7:  // REAL
        return DBFT_FLOAT;
    case 9:   // DATE (ODBC 2)
    case 11:  // TIMESTAMP (ODBC 2)
    case 93:  // TYPE_TIMESTAMP
        return DBFT_DATETIME;
    case 91: return DBFT_DATE;
    case 92: return DBFT_TIME;
    case -1:   // LONGVARCHAR
    case -10:  // WLONGVARCHAR
        return DBFT_BLOBVARCHAR;
    case -3:  // VARBINARY
    case -4:  // LONGVARBINARY
        return DBFT_BLOBBINARY;
    case -2:  // BINARY
        return DBFT_TIMESTAMP;
    default: return DBFT_VARCHAR;
    }
}

CDynamicPersistentObject::CDynamicPersistentObject() = default;

CDynamicPersistentObject::~CDynamicPersistentObject() = default;

CDynamicFieldInformation* CDynamicPersistentObject::AddField(LPCTSTR column, int sqlType, UINT size, BOOL mandatory,
                                                             BOOL key) {
    // The number after the highest; once that is used up, the first one free.
    unsigned number = DYNREC_FIRST_FIELD_NUMBER;
    if (!m_fields.empty() && m_fields.rbegin()->first >= number) number = m_fields.rbegin()->first + 1u;
    if (number > 0xFFFF) {
        number = DYNREC_FIRST_FIELD_NUMBER;
        while (number <= 0xFFFF && m_fields.count(static_cast<WORD>(number))) ++number;
        if (number > 0xFFFF) return nullptr;
    }
    bool mysqlBit = false;
    if (sqlType == kSqlBit && size == 1) {
        auto* odbc = dynamic_cast<CODBCObject*>(GetSQLObject());
        mysqlBit = odbc && odbc->IsMySQLFamily();
    }
    CDynamicFieldInformation* field =
        mysqlBit ? new CMySQLBitDynamicFieldInformation(column) : new CDynamicFieldInformation(column);
    const WORD id = static_cast<WORD>(number);
    field->SetAttributes(GetDefinitionId(), id, FieldTypeOfSqlType(sqlType), size, mandatory, key, 0, 0, 0);
    field->SetPermission(DBRIGHT_ALL, TRUE);
    field->SetOwner(this);
    field->SetMapiTag(0);
    m_fields[id] = field;
    FieldSetChanged();
    return field;
}

CDynamicFieldInformation* CDynamicPersistentObject::FindFieldByPropTag(ULONG tag) const {
    for (auto& [id, field] : m_fields) {
        auto* dynamic = dynamic_cast<CDynamicFieldInformation*>(field);
        if (dynamic && dynamic->GetMapiTag() == tag) return dynamic;
    }
    return nullptr;
}

void CDynamicPersistentObject::CollectLinkWarnings(CStringArray& warnings) {
    for (auto& [id, field] : m_fields) {
        auto* dynamic = dynamic_cast<CDynamicFieldInformation*>(field);
        CDB_FieldLink* link = dynamic ? dynamic->GetFieldLink() : nullptr;
        if (!link || link->m_warnings.GetSize() == 0) continue;
        warnings.InsertAt(0, &link->m_warnings);
        link->m_warnings.RemoveAll();
    }
}

BOOL CDynamicPersistentObject::BuildFilteredDeleteStatement(CString& sql) {
    CString table;
    GetTableName(table);
    sql.Empty();
    if (table.IsEmpty()) return FALSE;
    sql = L"DELETE FROM " + table;
    if (m_noFilterOnDelete) return TRUE;
    const CString condition = GetFilterCondition();
    if (!condition.IsEmpty()) sql += L" WHERE " + condition;
    return TRUE;
}

}  // namespace itemhold
