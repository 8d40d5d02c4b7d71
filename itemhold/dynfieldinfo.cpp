#include "itemhold/dynfieldinfo.h"

#include <algorithm>

#include "framework/core/datetime.h"
#include "framework/data/superpersistent.h"
#include "framework/data/sqlobject.h"
#include "itemhold/fieldlink.h"
#include "process/fileapi.h"
#include "process/process.h"

namespace itemhold {

IMPLEMENT_DYNAMIC(CDynamicFieldInformation, CODBCFieldInformation)
IMPLEMENT_DYNAMIC(CMySQLBitDynamicFieldInformation, CDynamicFieldInformation)

namespace {

// Long text up to this length is written into the statement; longer text is bound.
constexpr int kMaxInlineText = 500;
// Attempts at a picture file name that no other file has yet.
constexpr int kPictureNameAttempts = 16;

}  // namespace

CDynamicFieldInformation::CDynamicFieldInformation(LPCTSTR column) {
    if (column) SetName(column);
}

CDynamicFieldInformation::~CDynamicFieldInformation() = default;

BOOL CDynamicFieldInformation::GetColumnName(CString& name, UINT stringId) const {
    if (stringId != 0) return CODBCFieldInformation::GetColumnName(name, stringId);
    name = GetName();
    return TRUE;
}

BOOL CDynamicFieldInformation::NeedsParameter() const {
    if (!IsLongData()) return FALSE;
    if (m_bodyField && m_newValue.GetLength() > 1) return TRUE;
    if (m_type == DBFT_BLOBVARCHAR) return m_newValue.GetLength() > kMaxInlineText;
    return m_blob.GetSize() > 0;
}

BOOL CDynamicFieldInformation::FormatSqlLiteral(CString& literal) {
    if (literal.IsEmpty() || literal[0] != L'\'') return TRUE;
    if (m_type != DBFT_DATETIME && m_type != DBFT_SMALLDATETIME) return CODBCFieldInformation::FormatSqlLiteral(literal);
    CString value = literal;
    value.Remove(L'\'');
    CString text;
    CString form = L"{ts '%VALUE'}";
    if (!GetDateTimeText(value, text)) {
        const int point = value.Find(L'.');
        if (point < 0) return FALSE;
        if (value.GetLength() - point - 1 > 3) form = L"'%VALUE'";
        text = value;
    }
    form.Replace(L"%VALUE", text);
    literal = form;
    return TRUE;
}

BOOL CDynamicFieldInformation::GetDateTimeText(const CString& value, CString& text) const {
    if (m_type != DBFT_DATETIME && m_type != DBFT_SMALLDATETIME) return CODBCFieldInformation::GetDateTimeText(value, text);
    // (A value holding a quote has a literal of its own.)
    if (value.Find(L'\'') >= 0) return FALSE;
    try {
        CDateTime moment;
        moment.SetValueString(value);
        return moment.FormatWithMask(text, CString(L"YYYY-MM-DD HH:NN:SS"), FALSE);
    } catch (...) {
        return FALSE;  // a time part out of range reads as no date-time
    }
}

CFieldInformation* CDynamicFieldInformation::Clone() const {
    CDynamicFieldInformation* copy = MakeEmpty();
    copy->CopyFrom(*this);
    return copy;
}

void CDynamicFieldInformation::CopyFrom(const CFieldInformation& other) {
    if (&other == this) return;
    CODBCFieldInformation::CopyFrom(other);
    const auto* source = dynamic_cast<const CDynamicFieldInformation*>(&other);
    if (!source) return;
    SetNameText(source->GetDisplayName());
    m_mapiTag = source->m_mapiTag;
    m_newValueStatement = source->m_newValueStatement;
    m_outlookFieldId = source->m_outlookFieldId;
    m_presetText = source->m_presetText;
    SetFieldLink(source->m_fieldLink.get());
}

void CDynamicFieldInformation::SetFieldLink(const CDB_FieldLink* link) {
    m_fieldLink.reset();
    if (!link) return;
    auto copy = std::make_unique<CDB_FieldLink>();
    copy->m_outlookFieldType = link->m_outlookFieldType;
    copy->m_columnSize = link->m_columnSize;
    copy->m_sqlType = link->m_sqlType;
    copy->m_mandatory = link->m_mandatory;
    copy->m_key = link->m_key;
    copy->m_fieldId = link->m_fieldId;
    copy->m_newValueStatement = link->m_newValueStatement;
    copy->m_outlookFieldName = link->m_outlookFieldName;
    copy->m_columnName = link->m_columnName;
    copy->SetConversion(link->m_conversion);
    copy->m_utcValues = link->m_utcValues;
    copy->m_outlookFieldText = link->m_outlookFieldText;
    copy->m_propertyType = link->m_propertyType;
    copy->SetMapiTag(link->m_mapiTag, link->m_readOnlyTag);
    copy->m_itemType = link->m_itemType;
    copy->m_trackWrites = link->m_trackWrites;
    m_fieldLink = std::move(copy);
}

BOOL CDynamicFieldInformation::RunNewValueStatement(CString& error) {
    if (!m_owner) return FALSE;
    CSQLObject* connection = m_owner->GetSQLObject();
    if (!connection) return FALSE;
    std::unique_ptr<CSQLObject> statement(connection->Clone());
    if (!statement) return FALSE;
    CString value;
    if (statement->ExecDirect(m_newValueStatement, TRUE, FALSE) && statement->FetchNext() &&
        statement->GetColumnText(1, value, DBFT_VARCHAR)) {
        statement->CloseStatement();
        SetNewValue(value);
        return TRUE;
    }
    int native = 0;
    error.Empty();
    statement->GetDiagnosticText(error, &native, TRUE);
    statement->CloseStatement();
    return FALSE;
}

BOOL WriteContactPictureToTempFile(CDynamicFieldInformation* picture, CString& path) {
    path.Empty();
    if (!picture) return FALSE;
    WCHAR directory[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH, directory);
    if (length == 0 || length > MAX_PATH) return FALSE;
    for (int attempt = 0; attempt < kPictureNameAttempts; ++attempt) {
        WCHAR reserved[MAX_PATH + 16] = {};
        if (GetTempFileNameW(directory, L"OV", 0, reserved) == 0) return FALSE;
        // The reserved name, its file-name part in lower case and ".jpg" for ".tmp".
        CString name(reserved);
        const int slash = std::max(name.ReverseFind(L'/'), name.ReverseFind(L'\\'));
        CString file = name.Mid(slash + 1);
        file.MakeLower();
        if (file.GetLength() >= 4 && file.Right(4) == L".tmp") file = file.Left(file.GetLength() - 4);
        const CString jpg = name.Left(slash + 1) + file + L".jpg";
        // The rename never replaces a file: the name stays this call's own.
        if (!MoveFileExW(reserved, jpg, 0)) {
            DeleteFileW(reserved);
            continue;
        }
        const long long written = picture->GetBlob().SaveToFile(jpg);
        if (written <= 0) {
            DeleteFileW(jpg);
            return FALSE;
        }
        path = jpg;
        return TRUE;
    }
    return FALSE;
}

}  // namespace itemhold
