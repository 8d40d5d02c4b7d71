// Field link values written into items and read from them (see fieldlink.h).
#include <cstring>
#include <cwchar>
#include <string>

#include "base/codepage.h"
#include "base/exceptions.h"
#include "com/comvariant.h"
#include "com/safearray.h"
#include "framework/core/strhelpers.h"
#include "framework/core/utilities.h"
#include "itemhold/fieldcatalogue.h"
#include "itemhold/fieldlink.h"
#include "itemhold/itemhelpers.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/standardfields.h"
#include "mapi/mapitags.h"

namespace itemhold {
namespace {

constexpr LPCTSTR kHtmlWrapperMissing = L"Can't set HTMLBody value. Wrapper allocation failed";
constexpr LPCTSTR kListSeparator = L",";
constexpr int kComparisonTextLength = 150;
constexpr DISPID kBodyId = 0x9100;
constexpr DISPID kCountId = 0x50;
constexpr int kSqlDate = 91, kSqlTime = 92, kOwnType = -1;

// OlUserPropertyType
enum : int {
    olOutlookInternal = 0, olText = 1, olNumber = 3, olDateTime = 5, olYesNo = 6, olDuration = 7, olKeywords = 11,
    olPercent = 12, olCurrency = 14, olFormula = 18, olCombination = 19, olInteger = 20,
};

// Home pages: equal when the item holds the database text behind a scheme.
bool IsHomePageField(int fieldId) { return fieldId == 61531 || fieldId == 61609; }

// Phone numbers: texts of different lengths are equal without their blanks.
bool IsPhoneField(int fieldId) {
    static constexpr int kPhones[] = {61518, 61519, 61522, 61530, 61532, 61533, 61534, 61538, 61555,
                                      61563, 61564, 61568, 61576, 61590, 61591, 61593, 61601, 61611, 61612};
    for (int id : kPhones)
        if (id == fieldId) return true;
    return false;
}

bool g_comparisonTrace = false;

// The number a text begins with (0 for none); `found` tells whether it begins with one.
double LeadingNumber(const CString& text, bool* found = nullptr) {
    wchar_t* end = nullptr;
    const double number = std::wcstod(text.GetString(), &end);
    if (found) *found = end != text.GetString();
    return number;
}

// The user property name of a field name ("Rank(User Defined Type)3" -> "Rank"); FALSE
// when the marker is missing or starts the name.
BOOL UserPropertyNameOf(const CString& fieldName, CString& name) {
    const int marker = fieldName.Find(kUserDefinedTypeMarker);
    if (marker <= 0) return FALSE;
    name = fieldName.Left(marker);
    return TRUE;
}

// The item property of the name (with its reference), null when there is none.
IDispatch* ItemPropertyOf(COutlookItemWrapper* item, const CString& name) {
    orv::late::ItemProperties* properties = item->GetItemProperties();
    if (!properties) return nullptr;
    const _variant_t index(name.GetString());
    return properties->Item(index);
}

void PutText(COutlookItemWrapper* item, DISPID id, const CString& text) {
    item->InvokeHelper(id, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_BSTR),
                       text.GetString());
}

// The text property `id` into `text` (its room serves again); `text` as it was when the read fails.
void ReadText(COutlookItemWrapper* item, DISPID id, CString& text) {
    item->InvokeHelper(id, DISPATCH_PROPERTYGET, VT_BSTR, &text, nullptr);
}

CString CountOfAttachments(COutlookItemWrapper* item, DISPID attachmentsId) {
    IDispatch* attachments = nullptr;
    item->InvokeHelper(attachmentsId, DISPATCH_PROPERTYGET, VT_DISPATCH, &attachments, nullptr);
    if (!attachments) return L"0";
    COleDispatcher collection(attachments);
    LONG count = 0;
    collection.InvokeHelper(kCountId, DISPATCH_PROPERTYGET, VT_I4, &count, nullptr);
    CString text;
    text.Format(L"%ld", static_cast<long>(count));
    return text;
}

// The bytes of the text in the thread's ANSI code page as VT_ARRAY | VT_UI1.
void AnsiBytesToVariant(const CString& text, VARIANT& out) {
    const std::string bytes = orv::WideToCodePage(text.GetString(), CP_THREAD_ACP);
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (!array) AfxThrowMemoryException();
    if (!bytes.empty()) {
        void* data = nullptr;
        if (FAILED(SafeArrayAccessData(array, &data))) {
            SafeArrayDestroy(array);
            AfxThrowMemoryException();
        }
        std::memcpy(data, bytes.data(), bytes.size());
        SafeArrayUnaccessData(array);
    }
    out.vt = VT_ARRAY | VT_UI1;
    out.parray = array;
}

}  // namespace

void CDB_FieldLink::SetComparisonTrace(BOOL on) { g_comparisonTrace = on != FALSE; }

BOOL CDB_FieldLink::IsComparisonTraceOn() { return g_comparisonTrace ? TRUE : FALSE; }

BOOL CDB_FieldLink::SetItemValue(const CString& value, COutlookItemWrapper* item, BOOL compareFirst) {
    if (m_trackWrites) m_written = 0;
    if (!item) return FALSE;
    if (compareFirst && IsItemValueEqual(value, item)) return TRUE;

    BOOL result = TRUE;
    if (IsMapiPropertyAccess(item) || m_fieldId > static_cast<int>(kUserDefinedFieldLast)) {
        result = SetPropertyValue(value, item);
    } else if (m_fieldId >= static_cast<int>(kUserDefinedFieldBase)) {
        result = SetUserPropertyValue(value, item);
    } else if (const CStandardField* field = StandardField()) {
        CString text(value);
        switch (field->kind) {
        case EStandardValue::Text:
        case EStandardValue::Body:
        case EStandardValue::ContactNames: PutText(item, field->dispid, DBValueToOutlookText(value)); break;
        case EStandardValue::Date:
            item->InvokeHelper(field->dispid, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr,
                               reinterpret_cast<const BYTE*>(VTS_DATE), DBValueToDate(value, kSqlDate));
            break;
        case EStandardValue::Number:
            item->InvokeHelper(field->dispid, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr,
                               reinterpret_cast<const BYTE*>(VTS_I4), TextToEnum(value));
            break;
        case EStandardValue::YesNo:
            item->InvokeHelper(field->dispid, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr,
                               reinterpret_cast<const BYTE*>(VTS_BOOL), TextToEnum(value) != 0 ? 1 : 0);
            break;
        case EStandardValue::Recipients: AccessRecipients(text, item, 1, field->recipientType); break;
        case EStandardValue::Recurrence: AccessRecurrence(text, item, 1); break;
        case EStandardValue::ReplyRecipients: AccessReplyRecipientEmails(text, item, 1); break;
        case EStandardValue::HtmlBody:
            if (COutlookItemSmartWrapper* typed = item->GetSmartWrapper()) {
                result = typed->SetHTMLBody(value);
            } else {
                m_warnings.Add(kHtmlWrapperMissing);
                result = FALSE;
            }
            break;
        case EStandardValue::AttachmentsCount:
        case EStandardValue::SessionValue:
        case EStandardValue::EntryID: break;  // read only
        }
    }
    if (result && m_trackWrites) m_written = 1;
    return result;
}

BOOL CDB_FieldLink::IsItemValueEqual(const CString& value, COutlookItemWrapper* item) {
    CString& itemValue = m_itemValueText;
    itemValue.Empty();
    CString error;
    const BOOL read = TryGetItemValue(itemValue, item, &error);
    if (g_comparisonTrace)
        m_comparisonText.Format(L"Outlook Value:\"%s\" DB Value:\"%s\"", itemValue.Left(kComparisonTextLength).GetString(),
                                value.Left(kComparisonTextLength).GetString());
    if (!read) {
        CString format, warning;
        format.LoadString(IDS_FIELDLINK_READ_ERROR);
        warning.Format(format, m_outlookFieldName.GetString(), error.GetString());
        m_warnings.Add(warning);
        return FALSE;
    }
    if (value.IsEmpty()) {
        if (itemValue.IsEmpty()) return TRUE;
        return m_rtfBody && item->GetBody().IsEmpty() ? TRUE : FALSE;
    }
    if (itemValue.IsEmpty()) return FALSE;

    if (IsHomePageField(m_fieldId)) {
        CString rest(itemValue);
        rest.Replace(value, L"");
        if (rest.IsEmpty() || rest == L"http://" || rest == L"https://") return TRUE;
    }
    if (m_fieldId < static_cast<int>(kUserDefinedFieldBase)) {
        const int type = m_outlookFieldType == 4 ? kSqlDate : m_outlookFieldType == 5 ? kSqlTime : kOwnType;
        if (m_outlookFieldType >= 4 && m_outlookFieldType <= 6 &&
            DBValueToDate(value, type) == DBValueToDate(itemValue, type))
            return TRUE;
    } else if (m_propertyType == olNumber || m_propertyType == olPercent || m_propertyType == olCurrency) {
        // Only texts that are numbers compare as numbers: the entries of a value list
        // ("Free", "Busy") all begin with none and would all be equal.
        bool first = false, second = false;
        const double a = LeadingNumber(value, &first), b = LeadingNumber(itemValue, &second);
        if (first && second && a == b) return TRUE;
    } else if (m_propertyType == olDateTime) {
        if (DBValueToDate(value, kOwnType) == DBValueToDate(itemValue, kOwnType)) return TRUE;
    }

    if (value.GetLength() == itemValue.GetLength()) return value == itemValue ? TRUE : FALSE;
    if (!IsPhoneField(m_fieldId)) return FALSE;
    CString a(value), b(itemValue);
    a.Remove(L' ');
    b.Remove(L' ');
    return a == b ? TRUE : FALSE;
}

BOOL CDB_FieldLink::SetUserPropertyValue(const CString& value, COutlookItemWrapper* item) {
    CString name;
    if (!UserPropertyNameOf(m_outlookFieldName, name)) return FALSE;
    orv::late::UserProperties* properties = item->GetUserProperties();
    if (!properties) return FALSE;
    IDispatch* found = properties->Find(name, TRUE);
    if (!found) {
        const _variant_t toFolderFields(false);
        const _variant_t noFormat;
        found = properties->Add(name, m_propertyType, toFolderFields, noFormat);
    }
    if (!found) return FALSE;
    orv::late::UserProperty property(found);
    _variant_t converted;
    if (TextToVariant(converted, value)) property.SetValue(converted);
    return TRUE;
}

BOOL CDB_FieldLink::SetPropertyValue(const CString& value, COutlookItemWrapper* item) {
    if (m_mapiTag == 0) {
        if (m_rtfBody && value.IsEmpty()) {
            PutText(item, kBodyId, value);
            return TRUE;
        }
        IDispatch* found = ItemPropertyOf(item, m_outlookFieldName);
        if (!found) return FALSE;
        orv::late::ItemProperty property(found);
        _variant_t converted;
        if (TextToVariant(converted, value)) property.SetValue(converted);
        return TRUE;
    }
    if (m_mapiTag == kTagRtfCompressed && m_fieldId == IDS_FIELD_HTMLBODY) {
        COutlookItemSmartWrapper* typed = item->GetSmartWrapper();
        if (typed && typed->SupportsHtmlBody() && typed->SetHTMLBody(value)) return TRUE;
    }
    if (m_mapiTag == PR_LAST_MODIFICATION_TIME) {
        CString text(value);
        return AccessLastModification(text, item, 1);
    }
    return item->WriteMapiProperty(m_mapiTag, value, this);
}

BOOL CDB_FieldLink::TextToVariant(VARIANT& out, const CString& value) {
    VariantClear(&out);
    switch (m_propertyType) {
    case olOutlookInternal:
    case olText:
    case olFormula:
    case olCombination:
        if (m_rtfBody) {
            AnsiBytesToVariant(value, out);
        } else {
            const CString text = DBValueToOutlookText(value);
            out.vt = VT_BSTR;
            out.bstrVal = SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
        }
        return TRUE;
    case olNumber:
        // A floating-point value in Outlook: the number as it is, or an entry of the value list.
        if (!m_conversion.IsEmpty()) {
            out.vt = VT_I4;
            out.lVal = TextToEnum(value);
        } else {
            out.vt = VT_R8;
            out.dblVal = LeadingNumber(value);
        }
        return TRUE;
    case olDuration:
    case olInteger:
        out.vt = VT_I4;
        out.lVal = TextToEnum(value);
        return TRUE;
    case olDateTime:
        out.vt = VT_DATE;
        out.date = DBValueToDate(value, kOwnType);
        return TRUE;
    case olYesNo:
        out.vt = VT_BOOL;
        out.boolVal = TextToEnum(value) == 1 ? VARIANT_TRUE : VARIANT_FALSE;
        return TRUE;
    case olKeywords: {
        if (value.IsEmpty()) return TRUE;
        CStringArray parts;
        SplitString(value, parts, m_conversion.IsEmpty() ? kListSeparator : m_conversion.GetString());
        StringArrayToVariant(parts, &out);
        return TRUE;
    }
    case olPercent:
    case olCurrency:
        out.vt = VT_R8;
        out.dblVal = LeadingNumber(value);
        return TRUE;
    default: return FALSE;
    }
}

BOOL CDB_FieldLink::GetItemValue(CString& value, COutlookItemWrapper* item) {
    value.Empty();
    if (!item) return FALSE;
    if ((m_mapiTag != 0 && !m_readOnlyTag) || m_fieldId > static_cast<int>(kUserDefinedFieldLast))
        return GetPropertyValue(value, item);
    if (m_fieldId >= static_cast<int>(kUserDefinedFieldBase)) return GetUserPropertyValue(value, item);

    const CStandardField* field = StandardField();
    if (!field) return TRUE;
    switch (field->kind) {
    case EStandardValue::Text:
        ReadText(item, field->dispid, value);
        value = ConvertToDBValue(std::move(value), nullptr);
        break;
    case EStandardValue::Body: value = ConvertToDBValue(item->GetBody(), nullptr); break;
    case EStandardValue::ContactNames: value = ConvertToDBValue(item->GetContactNames(), nullptr); break;
    case EStandardValue::Date: {
        DATE date = kNoDate;
        item->InvokeHelper(field->dispid, DISPATCH_PROPERTYGET, VT_DATE, &date, nullptr);
        value = DateToDBValue(date, kOwnType);
        break;
    }
    case EStandardValue::Number: {
        LONG number = 0;
        item->InvokeHelper(field->dispid, DISPATCH_PROPERTYGET, VT_I4, &number, nullptr);
        value = EnumToText(static_cast<int>(number));
        break;
    }
    case EStandardValue::YesNo: {
        BOOL set = FALSE;
        item->InvokeHelper(field->dispid, DISPATCH_PROPERTYGET, VT_BOOL, &set, nullptr);
        value = EnumToText(set ? 1 : 0);
        break;
    }
    case EStandardValue::Recipients: AccessRecipients(value, item, 0, field->recipientType); break;
    case EStandardValue::Recurrence: AccessRecurrence(value, item, 0); break;
    case EStandardValue::ReplyRecipients: AccessReplyRecipientEmails(value, item, 0); break;
    case EStandardValue::HtmlBody: break;  // written only
    case EStandardValue::AttachmentsCount: value = CountOfAttachments(item, field->dispid); break;
    case EStandardValue::SessionValue: GetSessionFieldValue(value, field->fieldId, item->m_pSession); break;
    case EStandardValue::EntryID: value = item->GetEntryID(); break;
    }
    return TRUE;
}

BOOL CDB_FieldLink::GetUserPropertyValue(CString& value, COutlookItemWrapper* item) {
    CString name;
    if (!UserPropertyNameOf(m_outlookFieldName, name)) return FALSE;
    orv::late::UserProperties* properties = item->GetUserProperties();
    if (!properties) return FALSE;
    IDispatch* found = properties->Find(name, TRUE);
    if (!found) return FALSE;
    orv::late::UserProperty property(found);
    _variant_t read;
    VARIANT raw = property.GetValue();
    read.Attach(raw);
    value = VariantToDBValue(read, item);
    return TRUE;
}

BOOL CDB_FieldLink::GetPropertyValue(CString& value, COutlookItemWrapper* item) {
    if (m_mapiTag != 0 && !m_readOnlyTag) return AccessMapiValue(value, item, 0);
    IDispatch* found = ItemPropertyOf(item, m_outlookFieldName);
    if (!found) return FALSE;
    orv::late::ItemProperty property(found);
    _variant_t read;
    VARIANT raw = property.GetValue();
    read.Attach(raw);
    value = VariantToDBValue(read, item);
    return TRUE;
}

}  // namespace itemhold
