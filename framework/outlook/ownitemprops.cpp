#include "framework/outlook/ownitemprops.h"

#include <vector>

#include "base/codepage.h"
#include "base/exceptions.h"
#include "com/comvariant.h"
#include "framework/core/loadconsts.h"
#include "framework/outlook/dispatcher.h"
#include "framework/outlook/mapierrors.h"
#include "framework/outlook/mapiinit.h"
#include "mapi/mapiguid.h"

namespace {

const wchar_t kPrimNames[] = L"HWPRIMNAMES";
const wchar_t kPrimValues[] = L"HWPRIMVALUES";
const wchar_t kLastModification[] = L"HWLASTMODIFICATION";

// Object-model members called here.
constexpr DISPID kDispUserDefinedProperties = 0xF816;  // MAPIFolder.UserDefinedProperties
constexpr DISPID kDispAdd = 0x66;                      // UserProperties.Add, UserDefinedProperties.Add
constexpr DISPID kDispFind = 0x67;                     // UserDefinedProperties.Find
constexpr DISPID kDispValue = 0;                       // UserProperty.Value
constexpr LONG kOlText = 1;

// One named property of PS_PUBLIC_STRINGS resolved to its tag. Without create, a name the
// store does not know does not resolve.
HRESULT ResolveOne(IMAPIProp* object, LPCWSTR name, BOOL create, ULONG& tag) {
    GUID set = PS_PUBLIC_STRINGS;
    MAPINAMEID id{};
    id.lpguid = &set;
    id.ulKind = MNID_STRING;
    id.Kind.lpwstrName = const_cast<LPWSTR>(name);
    LPMAPINAMEID ids[1] = {&id};
    CMAPIPtr<SPropTagArray> tags;
    HRESULT hr = object->GetIDsFromNames(1, ids, create ? MAPI_CREATE : 0, tags.Put());
    if (FAILED(hr)) return hr;
    if (!tags.Get() || tags->cValues < 1) return MAPI_E_CALL_FAILED;
    ULONG found = tags->aulPropTag[0];
    if (create && hr == MAPI_W_ERRORS_RETURNED) found = CHANGE_PROP_TYPE(found, PT_UNICODE);
    if (!create && (PROP_TYPE(found) == PT_ERROR || PROP_ID(found) == 0)) return MAPI_E_NOT_FOUND;
    tag = found;
    return S_OK;
}

BOOL IsText(const SPropValue& value) {
    ULONG type = PROP_TYPE(value.ulPropTag);
    return type == PT_STRING8 || type == PT_UNICODE;
}

CString TextOf(const SPropValue& value) {
    if (PROP_TYPE(value.ulPropTag) == PT_UNICODE) return CString(value.Value.lpszW ? value.Value.lpszW : L"");
    return CString(value.Value.lpszA ? orv::CodePageToWide(value.Value.lpszA, CP_ACP).c_str() : L"");
}

// The values of the tags as texts; FALSE unless every value is a string.
BOOL ReadTexts(IMAPIProp* object, const std::vector<ULONG>& tags, std::vector<CString>& texts) {
    std::vector<BYTE> buffer(CbNewSPropTagArray(tags.size()));
    auto* array = reinterpret_cast<LPSPropTagArray>(buffer.data());
    array->cValues = static_cast<ULONG>(tags.size());
    for (size_t i = 0; i < tags.size(); ++i) array->aulPropTag[i] = tags[i];
    ULONG count = 0;
    CMAPIPtr<SPropValue> values;
    HRESULT hr = object->GetProps(array, MAPI_UNICODE, &count, values.Put());
    if (FAILED(hr) || !values.Get() || count != tags.size()) return FALSE;
    texts.clear();
    for (ULONG i = 0; i < count; ++i) {
        if (!IsText(values.Get()[i])) return FALSE;
        texts.push_back(TextOf(values.Get()[i]));
    }
    return TRUE;
}

HRESULT WriteTexts(IMAPIProp* object, const std::vector<ULONG>& tags, const std::vector<LPCWSTR>& texts) {
    std::vector<SPropValue> values(tags.size());
    for (size_t i = 0; i < tags.size(); ++i) {
        values[i].ulPropTag = CHANGE_PROP_TYPE(tags[i], PT_UNICODE);
        values[i].Value.lpszW = const_cast<LPWSTR>(texts[i] ? texts[i] : L"");
    }
    CMAPIPtr<SPropProblemArray> problems;
    HRESULT hr = object->SetProps(static_cast<ULONG>(values.size()), values.data(), problems.Put());
    if (SUCCEEDED(hr) && problems.Get() && problems->cProblem > 0) hr = problems->aProblem[0].scode;
    return hr;
}

}  // namespace

// ---- key properties ------------------------------------------------------------------------

BOOL ResolvePrimKeyTags(IMAPIProp* object, ULONG& namesTag, ULONG& valuesTag, BOOL create, CString& error) {
    if (!object) return FALSE;
    ULONG names = 0, values = 0;
    HRESULT hr = ResolveOne(object, kPrimNames, create, names);
    if (SUCCEEDED(hr)) hr = ResolveOne(object, kPrimValues, create, values);
    if (FAILED(hr)) {
        if (create) GetMapiErrorText(object, hr, error);
        return FALSE;
    }
    namesTag = names;
    valuesTag = values;
    return TRUE;
}

BOOL ReadPrimKeyProps(IMAPIProp* object, CString& names, CString& values, ULONG& namesTag, ULONG& valuesTag) {
    if (!object) return FALSE;
    ULONG namesT = namesTag, valuesT = valuesTag;
    CString ignored;
    if ((!namesT || !valuesT) && !ResolvePrimKeyTags(object, namesT, valuesT, FALSE, ignored)) return FALSE;
    std::vector<CString> texts;
    if (!ReadTexts(object, {namesT, valuesT}, texts)) return FALSE;
    names = texts[0];
    values = texts[1];
    namesTag = namesT;
    valuesTag = valuesT;
    return TRUE;
}

BOOL WritePrimKeyProps(IMAPIProp* object, LPCTSTR names, LPCTSTR values, BOOL& written, ULONG& namesTag,
                       ULONG& valuesTag, CString& error) {
    if (!object) return FALSE;
    written = FALSE;
    ULONG namesT = namesTag, valuesT = valuesTag;
    if ((!namesT || !valuesT) && !ResolvePrimKeyTags(object, namesT, valuesT, TRUE, error)) return FALSE;
    const CString newNames(names), newValues(values);
    std::vector<CString> texts;
    if (ReadTexts(object, {namesT, valuesT}, texts) && texts[0] == newNames && texts[1] == newValues) {
        namesTag = namesT;
        valuesTag = valuesT;
        return TRUE;
    }
    HRESULT hr = WriteTexts(object, {namesT, valuesT}, {newNames.GetString(), newValues.GetString()});
    if (FAILED(hr)) {
        GetMapiErrorText(object, hr, error);
        return FALSE;
    }
    written = TRUE;
    namesTag = namesT;
    valuesTag = valuesT;
    return TRUE;
}

BOOL DeletePrimKeyProps(IMAPIProp* object, ULONG& namesTag, ULONG& valuesTag) {
    if (!object) return FALSE;
    CString ignored;
    if ((!namesTag || !valuesTag) && !ResolvePrimKeyTags(object, namesTag, valuesTag, FALSE, ignored)) return FALSE;
    SizedSPropTagArray(2, tags) = {2, {namesTag, valuesTag}};
    CMAPIPtr<SPropProblemArray> problems;
    if (FAILED(object->DeleteProps(LPSPropTagArrayOf(tags), problems.Put()))) return FALSE;
    return SUCCEEDED(object->SaveChanges(FORCE_SAVE));
}

// ---- last-modification property ------------------------------------------------------------

BOOL ResolveLastModificationTag(IMAPIProp* object, ULONG& tag, BOOL create, CString& error) {
    if (!object) return FALSE;
    ULONG found = 0;
    HRESULT hr = ResolveOne(object, kLastModification, create, found);
    if (FAILED(hr)) {
        if (create) GetMapiErrorText(object, hr, error);
        return FALSE;
    }
    tag = create ? CHANGE_PROP_TYPE(found, PT_UNICODE) : found;
    return TRUE;
}

BOOL ReadLastModificationProp(IMAPIProp* object, CString& first, CString& second, ULONG& tag, BOOL emptySecond) {
    if (!object) return FALSE;
    ULONG t = tag;
    CString ignored;
    if (!t && !ResolveLastModificationTag(object, t, FALSE, ignored)) return FALSE;
    std::vector<CString> texts;
    if (!ReadTexts(object, {t}, texts)) return FALSE;
    const CString& text = texts[0];
    int comma = text.Find(L',');
    if (comma <= 0 || (!emptySecond && comma + 1 >= text.GetLength())) return FALSE;
    first = text.Left(comma);
    second = text.Mid(comma + 1);
    tag = t;
    return TRUE;
}

BOOL WriteLastModificationProp(IMAPIProp* object, LPCTSTR first, LPCTSTR second, BOOL& changed, ULONG& tag,
                               CString& error) {
    if (!object) return FALSE;
    changed = FALSE;
    CString text(first);
    text += L",";
    text += second;
    ULONG t = tag;
    if (!t && !ResolveLastModificationTag(object, t, TRUE, error)) return FALSE;
    std::vector<CString> texts;
    if (ReadTexts(object, {t}, texts) && texts[0] == text) {
        tag = t;
        return TRUE;
    }
    HRESULT hr = WriteTexts(object, {t}, {text.GetString()});
    if (FAILED(hr)) {
        GetMapiErrorText(object, hr, error);
        return FALSE;
    }
    changed = TRUE;
    tag = t;
    return TRUE;
}

// ---- the object model's side -----------------------------------------------------------------

BOOL AddLastModificationUserProperty(IDispatch* userProperties) {
    if (!userProperties) return FALSE;
    COleDispatcher properties(userProperties, FALSE);
    _variant_t property;
    properties.Invoke(kDispAdd, DISPATCH_METHOD, VT_VARIANT, &property.GetVARIANT(), VTS_BSTR VTS_I4 VTS_BOOL VTS_I4,
                      kLastModification, kOlText, TRUE, 1);
    if (property.vt != VT_DISPATCH || !property.pdispVal) return FALSE;
    COleDispatcher value(property.pdispVal, FALSE);
    value.Invoke(kDispValue, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_BSTR, L"?");
    return TRUE;
}

void AddOurUserDefinedProperties(IDispatch* folder) {
    if (!folder) AfxThrowOleException(E_POINTER);
    COleDispatcher folderDisp(folder, FALSE);
    _variant_t fields;
    folderDisp.Invoke(kDispUserDefinedProperties, DISPATCH_PROPERTYGET, VT_VARIANT, &fields.GetVARIANT(), VTS_NONE);
    if (fields.vt != VT_DISPATCH || !fields.pdispVal) AfxThrowOleException(E_POINTER);
    COleDispatcher definitions(fields.pdispVal, FALSE);
    POSITION pos = g_ownPropertyNames.GetStartPosition();
    while (pos) {
        CString name;
        void* present = nullptr;
        g_ownPropertyNames.GetNextAssoc(pos, name, present);
        _variant_t found;
        try {
            definitions.Invoke(kDispFind, DISPATCH_METHOD, VT_VARIANT, &found.GetVARIANT(), VTS_BSTR, name.GetString());
        } catch (CException* e) {
            // A failed look-up counts as not found.
            e->Delete();
            found.Clear();
        }
        if (found.vt == VT_DISPATCH && found.pdispVal) continue;
        _variant_t added;
        definitions.Invoke(kDispAdd, DISPATCH_METHOD, VT_VARIANT, &added.GetVARIANT(), VTS_BSTR VTS_I4,
                           name.GetString(), kOlText);
    }
}
