#include "itemhold/fieldlink.h"

#include <cerrno>

#include <algorithm>
#include <cwchar>
#include <set>

#include "afx/winapp.h"
#include "base/exceptions.h"
#include "com/comerror.h"
#include "com/safearray.h"
#include "framework/core/adminoptions.h"
#include "framework/core/datetime.h"
#include "framework/core/errortexts.h"
#include "framework/core/strhelpers.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/sqlobject.h"
#include "itemhold/dbdatetime.h"
#include "itemhold/itemhelpers.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/standardfields.h"

namespace itemhold {

IMPLEMENT_DYNAMIC(CDB_FieldLink, CObject)

namespace {

constexpr UINT IDS_FIELDLINK_CONVERSION_ERROR = 61626;  // "Conversion error, Invalid value:%s"
constexpr WORD kConversionErrorCode = 11000;
constexpr UINT IDS_FIELDLINK_TRUNCATED = 61632;   // "Field:%s. Outlook value length %d, ..."
constexpr LPCTSTR kUtcMarker = L"[UTC_DB_VALUES]";
constexpr LPCTSTR kSmtpConversion = L"SMTP";
constexpr LPCTSTR kListSeparator = L",";
constexpr LPCTSTR kMaxTimeDifference = L"MaxTimeDifferenceSeconds";
constexpr int kHtmlBodyFieldId = 1120;

bool IsCharacterType(int t) { return t == 1 || t == 12 || t == -1 || t == -8 || t == -9 || t == -10; }
bool IsDecimalType(int t) { return t == 2 || t == 3 || t == 6 || t == 7 || t == 8; }
bool IsIntegerType(int t) { return t == 4 || t == 5 || t == -6 || t == -5; }
bool IsDateTimeType(int t) { return t == 9 || t == 11 || t == 93; }
bool IsTemporalType(int t) { return IsDateTimeType(t) || t == 91 || t == 92; }

bool IsAllDigitText(const CString& text) {
    if (text.IsEmpty()) return false;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] < L'0' || text[i] > L'9') return false;
    return true;
}

// The value kind of a temporal column: date and time, time alone, date alone.
int KindOf(int sqlType) { return sqlType == 92 ? kTimeOnly : sqlType == 91 ? kDateOnly : kDateAndTime; }

// The framework field information that formats and reads the texts of a temporal column.
class CTemporalField {
public:
    explicit CTemporalField(int sqlType) : m_sqlType(sqlType) {
        m_field.SetType(sqlType == 92 ? DBFT_TIME : sqlType == 91 ? DBFT_DATE : DBFT_DATETIME);
    }

    // FALSE for a value that is no date (the time class would refuse its parts).
    BOOL Text(double date, CString& text) {
        const COleDateTime value(date);
        if (value.GetStatus() != COleDateTime::valid) return FALSE;
        text = Text(value);
        return TRUE;
    }
    CString Text(double date) {
        const COleDateTime value(date);
        if (value.GetStatus() != COleDateTime::valid) return CString();
        return Text(value);
    }

private:
    CString Text(const COleDateTime& value) {
        const CDate day(value.GetYear(), value.GetMonth(), value.GetDay());
        const CTime time(1980, 1, 1, value.GetHour(), value.GetMinute(), value.GetSecond());
        if (m_sqlType == 92)
            m_field.SetTimeValue(time);
        else if (m_sqlType == 91)
            m_field.SetDateValue(day);
        else
            m_field.SetDateTimeValue(day, time);
        return m_field.GetValueText();
    }

public:
    // The OLE date of a column text (a time lies on 1899-12-30, a date at midnight).
    BOOL Read(const CString& text, double& date) {
        CDate day(1899, 12, 30);
        CTime time(1980, 1, 1, 0, 0, 0);
        BOOL ok = FALSE;
        m_field.SetValue(text);
        try {
            if (m_sqlType == 92) {
                ok = m_field.GetTimeValue(time);
            } else if (m_sqlType == 91) {
                ok = m_field.GetDateValue(day);
            } else {
                CDateTime value;
                ok = m_field.GetDateTimeValue(value);
                if (ok) {
                    day = value.GetDate();
                    time = value.GetTimeOfDay();
                }
            }
        } catch (const CAtlException&) {
            ok = FALSE;  // a part out of range ("24:59") does not parse
        }
        if (!ok) return FALSE;
        COleDateTime value(day.GetYear(), day.GetMonth(), day.GetDay(), time.GetHour(), time.GetMinute(),
                           time.GetSecond());
        if (value.GetStatus() != COleDateTime::valid) return FALSE;
        date = value.m_dt;
        return TRUE;
    }

private:
    int m_sqlType;
    CFieldInformation m_field;
};

// Local time to UTC, or UTC to local time; the value unchanged when the conversion fails.
double ShiftZone(double date, int kind, bool toUtc) {
    ::CDBDateTime value(COleDateTime(date), L"");
    const BOOL ok = toUtc ? value.ConvertLocalToUtc(nullptr) : value.UtcToLocal();
    if (!ok || value.m_value.GetStatus() != COleDateTime::valid) return date;
    const COleDateTime& t = value.m_value;
    // (by parts: OLE dates before 1899-12-30 keep a positive time of day after a negative day)
    if (kind == kDateOnly) return COleDateTime(t.GetYear(), t.GetMonth(), t.GetDay(), 0, 0, 0).m_dt;
    if (kind == kTimeOnly) return COleDateTime(1899, 12, 30, t.GetHour(), t.GetMinute(), t.GetSecond()).m_dt;
    return t.m_dt;
}

bool HasSecondsMarker(const CString& format) { return format.Find(L"%TIME") >= 0; }

// Whether an integer column of the type holds the decimal number (other types: TRUE).
bool IntegerColumnHolds(int sqlType, const CString& number) {
    long long low = 0, high = 0;
    switch (sqlType) {
    case -6: low = -128; high = 255; break;  // TINYINT, signed or not
    case 5: low = -32768; high = 32767; break;
    case 4: low = -2147483648LL; high = 2147483647LL; break;
    default: return true;
    }
    errno = 0;
    wchar_t* end = nullptr;
    const long long value = std::wcstoll(number.GetString(), &end, 10);
    if (errno == ERANGE || end == number.GetString()) return false;
    return value >= low && value <= high;
}

// The date as the conversion format writes it (empty without a format); FALSE when the value
// cannot be converted.
BOOL FormatWithConversion(double date, const CString& format, CString& text) {
    text.Empty();
    if (format.IsEmpty() || date == kNoDate) return TRUE;
    try {
        if (::CDBDateTime(COleDateTime(date), format).FormatValue(text, format)) return TRUE;
    } catch (const CAtlException&) {
    }
    text.Empty();
    return FALSE;
}

BOOL ParseWithConversion(const CString& text, const CString& format, int kind, double& date) {
    CDBDateTime value(COleDateTime(), format);
    if (!value.ParseValue(text, kind) || value.m_value.GetStatus() != COleDateTime::valid) return FALSE;
    date = value.m_value.m_dt;
    return TRUE;
}

}  // namespace

BOOL IsReadOnlyMapiTag(ULONG tag) {
    static const std::set<ULONG> tags = {
        0x00360003,  // PR_SENSITIVITY
        0x0040001F,  // PR_RECEIVED_BY_NAME_W
        0x0044001F,  // PR_RCVD_REPRESENTING_NAME_W
        0x0E060040,  // PR_MESSAGE_DELIVERY_TIME
        0x00390040,  // PR_CLIENT_SUBMIT_TIME
        0x0C1A001F,  // PR_SENDER_NAME_W
        0x0C1F001F,  // PR_SENDER_EMAIL_ADDRESS_W
        0x0C1E001F,  // PR_SENDER_ADDRTYPE_W
        0x0050001F,  // PR_REPLY_RECIPIENT_NAMES_W
        0x30070040,  // PR_CREATION_TIME
    };
    return tags.count(tag) ? TRUE : FALSE;
}

CDB_FieldLink::CDB_FieldLink() = default;
CDB_FieldLink::~CDB_FieldLink() = default;

BOOL CDB_FieldLink::TryGetItemValue(CString& value, COutlookItemWrapper* item, CString* error) {
    CString text;
    try {
        return GetItemValue(value, item);
    } catch (const _com_error& e) {
        GetComErrorText(text, e);
    } catch (CException* e) {
        GetExceptionText(text, e, nullptr, TRUE);
    }
    if (error) *error = text;
    return FALSE;
}

void CDB_FieldLink::SetConversion(const CString& text) {
    m_conversion = text;
    m_utcValues = m_conversion.Replace(kUtcMarker, L"") > 0 ? 1 : 0;
}

void CDB_FieldLink::SetMapiTag(ULONG tag, int readOnly) {
    m_mapiTag = tag;
    m_readOnlyTag = readOnly;
    if (tag != 0 && readOnly == 0) m_readOnlyTag = IsReadOnlyMapiTag(tag) ? 1 : 0;
}

const CStandardField* CDB_FieldLink::StandardField() {
    if (m_standardFieldOf != m_fieldId) {
        m_standardField = FindStandardField(static_cast<UINT>(m_fieldId));
        m_standardFieldOf = m_fieldId;
    }
    return m_standardField;
}

BOOL CDB_FieldLink::IsMapiPropertyAccess(COutlookItemWrapper* item) {
    if (m_mapiTag == 0) return FALSE;
    // The tag of a recipient field is the sender address that a read fell back to: the field
    // is still written as recipients (which writes the sender too), or a changed organizer
    // would only reach the sender address and never the item's organizer.
    if (const CStandardField* field = StandardField())
        if (field->kind == EStandardValue::Recipients) return FALSE;
    if (m_fieldId != kHtmlBodyFieldId || item == nullptr) return TRUE;
    COutlookItemSmartWrapper* typed = item->GetSmartWrapper();
    return typed && typed->SupportsHtmlBody() ? FALSE : TRUE;
}

CString CDB_FieldLink::ConvertToDBValue(const CString& text, COutlookItemWrapper* item) {
    if (text.IsEmpty()) return text;
    return ConvertToDBValue(CString(text), item);
}

CString CDB_FieldLink::ConvertToDBValue(CString&& text, COutlookItemWrapper* item) {
    CString result(std::move(text));
    if (result.IsEmpty()) return result;
    if (IsCharacterType(m_sqlType)) {
        if (m_conversion == kSmtpConversion) {
            COutlookItemWrapper* resolver = item ? item : m_pReadingItem;
            if (resolver) return resolver->ResolveToSmtp(result, m_warnings);
            m_warnings.Add(L"Wrong SMTP param");
        }
        if (result[result.GetLength() - 1] == L' ') result.TrimRight();
        if (m_columnSize > 0 && result.GetLength() > m_columnSize) {
            CString format, warning;
            format.LoadString(IDS_FIELDLINK_TRUNCATED);
            warning.Format(format, m_outlookFieldName.GetString(), result.GetLength(), m_columnSize);
            m_warnings.Add(warning);
            result.Truncate(m_columnSize);
        }
        return result;
    }
    if (IsDecimalType(m_sqlType)) {
        result.Replace(L",", L".");
        return result;
    }
    if (!IsTemporalType(m_sqlType)) return result;

    const int kind = KindOf(m_sqlType);
    CTemporalField field(m_sqlType);
    double date = kNoDate;
    if (!m_conversion.IsEmpty()) {
        if (!ParseWithConversion(result, m_conversion, kind, date)) date = kNoDate;
    } else if (!field.Read(result, date)) {
        date = kNoDate;
    }
    if (m_utcValues && date != kNoDate) date = ShiftZone(date, kind, true);
    return field.Text(date);
}

CString CDB_FieldLink::VariantToDBValue(const VARIANT& value, COutlookItemWrapper* item) {
    switch (value.vt) {
    case VT_I2: return EnumToText(value.iVal);
    case VT_I4: return EnumToText(value.lVal);
    case VT_UI4: return EnumToText(static_cast<int>(value.ulVal));
    case VT_I8:
    case VT_UI8: return EnumToText(static_cast<int>(static_cast<ULONG>(value.ullVal & 0xFFFFFFFFu)));
    case VT_UI1: return EnumToText(value.bVal);
    case VT_UI2: return EnumToText(value.uiVal);
    case VT_BOOL: return EnumToText(value.boolVal == VARIANT_TRUE ? 1 : 0);
    case VT_R4: return DoubleToDBValue(value.fltVal);
    case VT_R8: return DoubleToDBValue(value.dblVal);
    case VT_CY: return DoubleToDBValue(static_cast<double>(value.cyVal.int64) / 10000.0);
    case VT_DATE: return DateToDBValue(value.date, -1);
    case VT_BSTR: return ConvertToDBValue(CString(value.bstrVal ? value.bstrVal : L""), item);
    case VT_I1: return ConvertToDBValue(CString(static_cast<wchar_t>(static_cast<unsigned char>(value.cVal)), 1), item);
    default: break;
    }
    if ((value.vt == VT_ARRAY || value.vt == (VT_ARRAY | VT_BSTR)) && value.parray) {
        CString joined;
        if (SafeArrayGetDim(value.parray) != 1) return joined;
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(value.parray, 1, &lower);
        SafeArrayGetUBound(value.parray, 1, &upper);
        const CString separator = m_conversion.IsEmpty() ? CString(kListSeparator) : m_conversion;
        for (LONG i = lower; i <= upper; ++i) {
            BSTR element = nullptr;
            if (FAILED(SafeArrayGetElement(value.parray, &i, &element))) continue;
            if (!joined.IsEmpty()) joined += separator;
            joined += element ? element : L"";
            SysFreeString(element);
        }
        return joined;
    }
    if (value.vt == (VT_ARRAY | VT_UI1) && value.parray) {
        void* data = nullptr;
        CString text;
        if (FAILED(SafeArrayAccessData(value.parray, &data))) return text;
        const ULONG count = value.parray->rgsabound[0].cElements;
        const char* bytes = static_cast<const char*>(data);
        const ULONG length = static_cast<ULONG>(std::find(bytes, bytes + count, '\0') - bytes);
        text = CString(CStringA(bytes, static_cast<int>(length)));
        SafeArrayUnaccessData(value.parray);
        return text;
    }
    return CString();
}

CString CDB_FieldLink::DoubleToDBValue(double value) {
    CString text;
    text.Format(L"%lf", value);
    return ConvertToDBValue(text, nullptr);
}

CString CDB_FieldLink::DateToDBValue(double date, int sqlType) {
    if (m_utcValues && date != kNoDate) date = ShiftZone(date, kDateAndTime, true);
    return DateToDBText(date, sqlType);
}

CString CDB_FieldLink::DateToDBText(double date, int sqlType) {
    const int type = sqlType == -1 ? m_sqlType : sqlType;
    if (date == kNoDate) return CString();
    CString text;
    if (IsCharacterType(type)) {
        if (!FormatWithConversion(date, m_conversion, text)) ThrowDateConversionError(date);
        if (m_columnSize > 0 && text.GetLength() > m_columnSize) {
            // A count of seconds cut short is another date: the column cannot hold it.
            if (HasSecondsMarker(m_conversion)) ThrowDateConversionError(date);
            text.Truncate(m_columnSize);
        }
        return text;
    }
    if ((type >= 2 && type <= 8) || type == -6 || type == -5 || type == -2) {
        if (!FormatWithConversion(date, m_conversion, text)) ThrowDateConversionError(date);
        if (HasSecondsMarker(m_conversion) && !IntegerColumnHolds(type, text)) ThrowDateConversionError(date);
        return text;
    }
    if (IsTemporalType(type) && !CTemporalField(type).Text(date, text)) ThrowDateConversionError(date);
    return text;
}

void CDB_FieldLink::ThrowDateConversionError(double date) const {
    // The field and the value, so that the item's failure tells which of its dates it was.
    const COleDateTime value(date);
    CString shown;
    if (value.GetStatus() == COleDateTime::valid)
        shown.Format(L"%04d-%02d-%02d %02d:%02d:%02d", value.GetYear(), value.GetMonth(), value.GetDay(),
                     value.GetHour(), value.GetMinute(), value.GetSecond());
    else
        shown.Format(L"%g", date);
    CString format, message;
    format.LoadString(IDS_FIELDLINK_CONVERSION_ERROR);
    message.Format(format, (m_outlookFieldName + L" " + shown + L" (" + m_conversion + L")").GetString());
    throw new CColumnConversionException(message, 0, kConversionErrorCode);
}

double CDB_FieldLink::DBValueToDate(const CString& text, int sqlType) {
    const double date = ParseDBDate(text, sqlType);
    if (!m_utcValues || date == kNoDate) return date;
    return ShiftZone(date, kDateAndTime, false);
}

double CDB_FieldLink::ParseDBDate(const CString& text, int sqlType) {
    const int type = sqlType == -1 ? m_sqlType : sqlType;
    if (text.IsEmpty()) return kNoDate;
    double date = kNoDate;
    if ((type >= 1 && type <= 8) || type == 12 || (type >= -10 && type <= -8) || type == -6 || type == -5 ||
        type == -2 || type == -1) {
        return ParseWithConversion(text, m_conversion, kDateAndTime, date) ? date : kNoDate;
    }
    if (IsTemporalType(type)) {
        if (!CTemporalField(type).Read(text, date)) ThrowConversionError(text);
        return date;
    }
    return kNoDate;
}

CString CDB_FieldLink::DBValueToOutlookText(const CString& text) {
    CString result(text);
    if (IsTemporalType(m_sqlType) && m_utcValues && !text.IsEmpty()) {
        CTemporalField field(m_sqlType);
        double date = 0;
        if (field.Read(text, date)) {
            ::CDBDateTime value(COleDateTime(date), L"");
            if (value.UtcToLocal()) result = field.Text(value.m_value.m_dt);
        }
    }
    return FormatDBDateForOutlook(result);
}

CString CDB_FieldLink::FormatDBDateForOutlook(const CString& text) {
    if (!IsTemporalType(m_sqlType) || m_conversion.IsEmpty()) return text;
    double date = 0;
    if (!CTemporalField(m_sqlType).Read(text, date)) return text;
    return FormatOutlookDate(date, m_conversion);
}

CString CDB_FieldLink::GetListEntry(int index) const {
    if (index < 0) AfxThrowInvalidArgException();
    CStringArray entries;
    SplitString(m_conversion, entries, kListSeparator);
    return index < entries.GetSize() ? entries[index] : CString();
}

CString CDB_FieldLink::EnumToText(int value) {
    if (m_conversion.IsEmpty()) {
        CString text;
        text.Format(L"%d", value);
        return text;
    }
    return GetListEntry(value);
}

int CDB_FieldLink::TextToEnum(const CString& text) {
    if (m_conversion.IsEmpty()) return static_cast<int>(std::wcstol(text.GetString(), nullptr, 10));
    CStringArray entries;
    SplitString(m_conversion, entries, kListSeparator);
    for (int n = 0; n < entries.GetSize(); ++n)
        if (entries[n].CompareNoCase(text) == 0) return n;
    return 0;
}

BOOL CDB_FieldLink::IsValidKeyValue(const CString& text) const {
    if (text.IsEmpty() || !m_key) return FALSE;
    if (IsDecimalType(m_sqlType)) {
        CString digits(text);
        digits.Remove(L'.');
        digits.Remove(L',');
        return IsAllDigitText(digits) ? TRUE : FALSE;
    }
    // A negative number is a key as well.
    if (IsIntegerType(m_sqlType)) return IsAllDigitText(text[0] == L'-' ? text.Mid(1) : text) ? TRUE : FALSE;
    if (m_sqlType == 9 || m_sqlType == 91 || m_sqlType == 92) {
        if (IsAllDigitText(text)) return TRUE;
        double date = 0;
        return ParseWithConversion(text, m_conversion, KindOf(m_sqlType), date);
    }
    if (m_sqlType == -11) return text.GetLength() >= 31 && text.Find(L'-', 1) > 0 ? TRUE : FALSE;
    if (m_sqlType == -7) return text == L"0" || text == L"1" ? TRUE : FALSE;
    return TRUE;
}

int CDB_FieldLink::GetMaxTimeDifferenceSeconds() {
    if (m_maxTimeDifference >= 0) return m_maxTimeDifference;
    CWinApp* app = AfxGetApp();
    const CString section = GetAdminOptionsSection();
    const int stored = app ? static_cast<int>(app->GetProfileInt(section, kMaxTimeDifference, -1)) : -1;
    if (stored < 0) {
        m_maxTimeDifference = 1;
        if (app) app->WriteProfileInt(section, kMaxTimeDifference, 1);
    } else {
        m_maxTimeDifference = stored;
    }
    return m_maxTimeDifference;
}

BOOL CDB_FieldLink::IsSameDateTime(const CString& first, const CString& second) {
    if (first == second) return TRUE;
    if (first.GetLength() != second.GetLength() || first.GetLength() <= 16) return FALSE;
    CDateTime a, b;
    try {
        a.SetValueString(first);
        b.SetValueString(second);
    } catch (const CAtlException&) {
        return FALSE;  // a time part out of range ("04:305"): not a time to compare
    }
    if (a.GetDate() != b.GetDate()) return FALSE;
    const long long seconds = a.GetTimeOfDay().GetTime() - b.GetTimeOfDay().GetTime();
    return (seconds < 0 ? -seconds : seconds) <= GetMaxTimeDifferenceSeconds() ? TRUE : FALSE;
}

void CDB_FieldLink::ThrowConversionError(const CString& text) {
    CString format, message;
    format.LoadString(IDS_FIELDLINK_CONVERSION_ERROR);
    message.Format(format, text.GetString());
    AfxThrowOleDispatchException(kConversionErrorCode, message);
}

}  // namespace itemhold
