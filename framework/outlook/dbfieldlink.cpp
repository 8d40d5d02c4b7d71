#include "framework/outlook/dbfieldlink.h"

#include <cmath>
#include <cwchar>

#include "com/comerror.h"
#include "framework/core/dbdatetime.h"
#include "framework/core/strhelpers.h"
#include "framework/core/superapp.h"
#include "framework/outlook/olfieldlink.h"

namespace {

int NumberOf(LPCTSTR text) {
    return text ? static_cast<int>(std::wcstol(text, nullptr, 10)) : 0;
}

bool IsDigits(const CString& text) {
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] < L'0' || text[i] > L'9') return false;
    return true;
}

bool IsFloatSqlType(int t) { return t == 2 || t == 3 || t == 6 || t == 7 || t == 8; }
bool IsWholeSqlType(int t) { return t == 4 || t == 5 || t == -6 || t == -5; }

// A whole number as the checks accept it: digits after one leading "-" (only removed when
// the value is longer than one character).
bool IsWholeNumberText(CString value) {
    if (value.GetLength() > 1 && value[0] == L'-') value = value.Mid(1);
    return IsDigits(value);
}

bool BeginsWithNumber(const CString& value) {
    float number = 0;
    return std::swscanf(value.GetString(), L"%f", &number) == 1;
}

CString LoadText(UINT id, LPCTSTR fallback) {
    CString text;
    CSuperApp* app = GetSuperApp();
    if (!app || !app->LoadMessageText(text, id)) text = fallback;
    return text;
}

// The test value of the date check as the Outlook field type keeps it.
COleDateTime DateTestValue(int outlookType) {
    if (outlookType == 4) return COleDateTime(2000, 1, 9, 0, 0, 0);
    if (outlookType == 5) return COleDateTime(1899, 12, 30, 23, 29, 0);
    return COleDateTime(2000, 1, 9, 23, 29, 0);
}

}  // namespace

BOOL ParseColumnDescription(LPCTSTR description, CColumnDescription& parts) {
    parts = CColumnDescription();
    CStringArray texts;
    SplitString(description, texts, L"\t");
    if (texts.GetSize() < 5) return FALSE;
    parts.name = texts[0];
    parts.sqlType = NumberOf(texts[1]);
    parts.size = NumberOf(texts[2]);
    parts.mandatory = NumberOf(texts[3]);
    parts.primaryKey = NumberOf(texts[4]);
    parts.hasExtra = texts.GetSize() > 5;
    if (parts.hasExtra) parts.extra = texts[5];
    return TRUE;
}

BOOL IsTextSqlType(int t) { return t == 1 || t == -8 || t == 12 || t == -9 || t == -1 || t == -10; }
BOOL IsDateSqlType(int t) { return t == 9 || t == 11 || t == 91 || t == 92 || t == 93; }
BOOL IsDateValueSqlType(int t) {
    return (t >= 1 && t <= 8) || t == 12 || t == -1 || t == -2 || t == -5 || t == -6 || t == -8 || t == -9 ||
           t == -10;
}

IMPLEMENT_DYNAMIC(CDBFieldLink, CObject)

void CDBFieldLink::SetConversion(const orv::TextOrId& conversion) {
    CString text = conversion.Resolve();
    m_utc = text.Find(kUtcMarker) >= 0 ? 1 : 0;
    // Until none is left: a marker cut out of another would otherwise close up into a new one.
    while (text.Replace(kUtcMarker, L"") > 0) {
    }
    m_conversion = text;
}

CString CDBFieldLink::GetConversion(BOOL withMarker) const {
    if (withMarker && m_utc) return m_conversion + kUtcMarker;
    return m_conversion;
}

CString CDBFieldLink::GetTypeName() const {
    CString size;
    if (m_size == 0)
        size = L"(MAX)";
    else
        size.Format(L"(%d)", m_size);
    switch (m_sqlType) {
        case 0: return L"unknown";
        case 1:
        case -8: return L"char" + size;
        case 12:
        case -9: return L"varchar" + size;
        case 2:
        case 3:
        case 8: return L"double";
        case 4:
        case -5: return L"int";
        case 5:
        case -6: return L"smallint";
        case 6:
        case 7: return L"float";
        case 9:
        case 11:
        case 93: return L"datetime";
        case 91: return L"date";
        case 92: return L"time";
        case -11: return L"guid";
        case -1:
        case -10: return L"blobvarchar";
        case -7: return L"bit";
        case -3:
        case -4: return L"blobbinary";
        case -2: return L"binary";
        default: return L"varchar" + size;
    }
}

UINT CDBFieldLink::CheckList(LPCTSTR conversion, bool yesNo) const {
    CStringArray values;
    SplitString(conversion, values, L",");
    if (IsTextSqlType(m_sqlType)) {
        if (yesNo && values.GetSize() == 0) return IDS_CONV_NEEDS_TEXT;
        // A size of 0 (or less) is a column without a limit ("(MAX)").
        if (m_size > 0)
            for (INT_PTR i = 0; i < values.GetSize(); ++i)
                if (values[i].GetLength() > m_size) return IDS_CONV_TOO_LONG;
        return 0;
    }
    if (IsFloatSqlType(m_sqlType)) {
        for (INT_PTR i = 0; i < values.GetSize(); ++i)
            if (!BeginsWithNumber(values[i])) return IDS_CONV_NOT_A_NUMBER;
        return 0;
    }
    if (IsWholeSqlType(m_sqlType)) {
        for (INT_PTR i = 0; i < values.GetSize(); ++i)
            if (!IsWholeNumberText(values[i])) return IDS_CONV_DIGITS_ONLY;
        return 0;
    }
    if (yesNo && m_sqlType == -7) {
        for (INT_PTR i = 0; i < values.GetSize(); ++i) {
            const CString& v = values[i];
            if (!IsDigits(v) || v.GetLength() > 1 || (v != L"0" && v != L"1")) return IDS_CONV_NOT_A_BIT;
        }
        return 0;
    }
    return IDS_CONV_NOT_POSSIBLE;
}

UINT CDBFieldLink::CheckLongConversion(LPCTSTR conversion) const { return CheckList(conversion, false); }

UINT CDBFieldLink::CheckBitConversion(LPCTSTR conversion) const { return CheckList(conversion, true); }

BOOL CDBFieldLink::CheckDateConversion(int outlookType) {
    m_warning.Empty();
    if (IsDateSqlType(m_sqlType)) return TRUE;
    if (m_conversion.IsEmpty()) return FALSE;
    const COleDateTime test = DateTestValue(outlookType);
    COleDateTime back;
    if (!RoundTripDateValue(test, m_conversion, back)) return FALSE;
    if (std::fabs(static_cast<double>(static_cast<DATE>(back)) - static_cast<double>(static_cast<DATE>(test))) <
        0.5 / 86400.0)
        return TRUE;
    if (outlookType != 6) return FALSE;
    if (back.GetYear() != test.GetYear() || back.GetMonth() != test.GetMonth() || back.GetDay() != test.GetDay())
        return FALSE;
    if (back.GetHour() != test.GetHour()) {
        const CString pattern =
            LoadText(IDS_CONV_DATE_NO_TIME, L"Datetime column %s will be converted to a Date value without complete Time info!");
        const CString field = m_outlookLink ? m_outlookLink->m_name : CString();
        m_warning.Format(pattern, field.GetString());
    }
    return TRUE;
}

BOOL RoundTripDateValue(const COleDateTime& value, LPCTSTR format, COleDateTime& back, CString* written) {
    CDBDateTime out(value, format);
    CDBDateTime in(COleDateTime(), format);
    CString text;
    try {
        if (!out.FormatValue(text, format)) return FALSE;
        if (written) *written = text;
        if (!in.ParseValue(text)) return FALSE;
    } catch (const _com_error&) {
        return FALSE;
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
    back = in.m_value;
    return back.GetStatus() == COleDateTime::valid;
}

CDBFieldLinkArray::~CDBFieldLinkArray() { DeleteAll(); }

void CDBFieldLinkArray::DeleteAll() {
    for (INT_PTR i = GetSize() - 1; i >= 0; --i) delete GetLink(i);
    RemoveAll();
}

CDBFieldLink* CDBFieldLinkArray::FindLink(LPCTSTR columnName) const {
    if (!columnName) return nullptr;
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        CDBFieldLink* link = GetLink(i);
        if (link && link->m_columnName.CompareNoCase(columnName) == 0) return link;
    }
    return nullptr;
}

CDBFieldLink* CDBFieldLinkArray::AddFromColumnDescription(LPCTSTR description) {
    CColumnDescription parts;
    if (!ParseColumnDescription(description, parts) || parts.name.IsEmpty()) return nullptr;
    CDBFieldLink* link = FindLink(parts.name);
    const bool isNew = link == nullptr;
    if (isNew) link = new CDBFieldLink;
    link->m_columnName = parts.name;
    link->m_sqlType = parts.sqlType;
    link->m_size = parts.size;
    link->m_mandatory = parts.mandatory;
    link->m_primaryKey = parts.primaryKey;
    if (isNew) Add(link);
    return link;
}

CDBFieldLink* CDBFieldLinkArray::SetLink(LPCTSTR columnName, LPCTSTR sqlType, LPCTSTR size,
                                         const orv::TextOrId& conversion, LPCTSTR newStatement) {
    if (!columnName || !*columnName) return nullptr;
    CDBFieldLink* link = FindLink(columnName);
    const bool isNew = link == nullptr;
    if (isNew) link = new CDBFieldLink;
    link->SetConversion(conversion);
    link->m_newStatement = newStatement ? newStatement : L"";
    if (isNew) {
        link->m_columnName = columnName;
        if (sqlType && *sqlType) link->m_sqlType = NumberOf(sqlType);
        if (size && *size) link->m_size = NumberOf(size);
        Add(link);
    }
    return link;
}
