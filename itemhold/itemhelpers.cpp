// Item module helpers (see itemhelpers.h).
#include "itemhold/itemhelpers.h"

#include "base/file.h"
#include "com/bstr.h"
#include "com/oledate.h"
#include "com/safearray.h"
#include "com/variant.h"
#include "framework/core/errortexts.h"
#include "framework/core/strhelpers.h"
#include "framework/core/utilities.h"
#include "framework/outlook/dispatcher.h"
#include "framework/outlook/olhelpers.h"
#include "framework/outlook/olversion.h"
#include "framework/outlook/smtpresolve.h"
#include "afx/winapp.h"
#include "ui/msgbox.h"

namespace itemhold {
namespace {

constexpr DISPID kSession = 0xF00B;  // Recipient.Session
constexpr int kOutlook2003Level = 2;

// The text of a caught COM error or framework exception (the exception is deleted).
CString ErrorText(const _com_error& e) {
    CString text;
    return GetComErrorText(text, e);
}
CString ErrorText(CException* e) {
    CString text;
    return GetExceptionText(text, e, nullptr, TRUE);
}

void AddWarning(CStringArray& warnings, LPCTSTR format, const CString& what) {
    CString text;
    text.Format(format, what.GetString());
    warnings.Add(text);
}
void AddError(CStringArray& warnings, const CString& what, const CString& error) {
    CString text;
    text.Format(L"Can't resolve Recepient: %s [Error: %s]", what.GetString(), error.GetString());
    warnings.Add(text);
}

// A typed recipient member's text; a failure raises the error the recipient left.
template <class M>
CString RecipientText(Recipient* recipient, M member) {
    if (!recipient) _com_issue_error(E_POINTER);
    BSTR value = nullptr;
    HRESULT hr = (recipient->*member)(&value);
    if (FAILED(hr)) _com_issue_errorex(hr, recipient, IID_Recipient);
    CString text(value ? value : L"");
    SysFreeString(value);
    return text;
}

// The recipient's Name, empty when it cannot be read (for the warning texts).
CString NameOrEmpty(Recipient* recipient) {
    try {
        return RecipientText(recipient, &Recipient::get_Name);
    } catch (const _com_error&) {
        return CString();
    }
}

// The one-dimensional BSTR array a VARIANT holds, else null.
SAFEARRAY* StringVector(const VARIANT* variant) {
    if (!variant || variant->vt != (VT_ARRAY | VT_BSTR) || !variant->parray) return nullptr;
    return SafeArrayGetDim(variant->parray) == 1 ? variant->parray : nullptr;
}

}  // namespace

CString ResolveRecipientsToSmtp(IDispatch* nameSpace, const CString& text, CStringArray& warnings) {
    if (text.Find(L';') < 0) return ResolveNameToSmtp(nameSpace, text, warnings);
    CStringArray parts;
    SplitString(text, parts, L";");
    for (INT_PTR i = 0; i < parts.GetSize(); ++i) parts[i] = ResolveNameToSmtp(nameSpace, parts[i], warnings);
    CString joined;
    JoinStringsByChar(joined, parts, L';');
    return joined;
}

CString ResolveNameToSmtp(IDispatch* nameSpace, const CString& name, CStringArray& warnings) {
    if (name.IsEmpty() || name.Find(L'@') >= 0) return name;
    try {
        Recipient* recipient = CreateResolvedRecipient(nameSpace, name);
        if (!recipient) {
            AddWarning(warnings, L"Can't resolve Recepient: %s", name);
            return name;
        }
        CString address;
        try {
            GetRecipientSmtpAddress(recipient, address, warnings);
        } catch (...) {
            recipient->Release();
            throw;
        }
        recipient->Release();
        return address;
    } catch (const _com_error& e) {
        AddError(warnings, name, ErrorText(e));
    } catch (CException* e) {
        AddError(warnings, name, ErrorText(e));
    }
    return name;
}

void GetRecipientSmtpAddress(Recipient* recipient, CString& address, CStringArray& warnings) {
    try {
        EnsureRecipientResolved(recipient, warnings);
        address = RecipientText(recipient, &Recipient::get_Address);
        if (address.Find(L'@') >= 0) return;
        if (GetOutlookVersionLevel() > kOutlook2003Level) {
            IDispatch* entry = nullptr;
            HRESULT hr = recipient->get_AddressEntry(&entry);
            if (FAILED(hr)) _com_issue_errorex(hr, recipient, IID_Recipient);
            CString smtp;
            try {
                smtp = GetAddressEntrySmtpAddress(entry);
            } catch (...) {
                if (entry) entry->Release();
                throw;
            }
            if (entry) entry->Release();
            if (!smtp.IsEmpty()) address = smtp;
        } else {
            COleDispatcher late(recipient, FALSE);
            IDispatch* session = nullptr;
            late.Invoke(kSession, DISPATCH_PROPERTYGET, VT_DISPATCH, &session, VTS_NONE);
            address = ResolveAddressesToSmtp(session, address, &warnings);
            if (session) session->Release();
        }
    } catch (const _com_error& e) {
        AddError(warnings, address, ErrorText(e));
    } catch (CException* e) {
        AddError(warnings, address, ErrorText(e));
    }
}

BOOL EnsureRecipientResolved(Recipient* recipient, CStringArray& warnings) {
    try {
        if (!recipient) _com_issue_error(E_POINTER);
        VARIANT_BOOL resolved = VARIANT_FALSE;
        HRESULT hr = recipient->get_Resolved(&resolved);
        if (FAILED(hr)) _com_issue_errorex(hr, recipient, IID_Recipient);
        if (resolved != VARIANT_FALSE) return TRUE;
        hr = recipient->Resolve(&resolved);
        if (FAILED(hr)) _com_issue_errorex(hr, recipient, IID_Recipient);
        if (resolved != VARIANT_FALSE) return TRUE;
        AddWarning(warnings, L"Can't resolve to SMTP from: %s", RecipientText(recipient, &Recipient::get_Name));
    } catch (const _com_error& e) {
        AddError(warnings, NameOrEmpty(recipient), ErrorText(e));
    }
    return FALSE;
}

BOOL ReadStringArray(VARIANT* variant, CStringArray& items, BOOL release) {
    if (!StringVector(variant)) return FALSE;
    VARIANT taken = *variant;  // the array is ours now; the caller's VARIANT is empty
    VariantInit(variant);
    const BOOL read = VariantToStringArray(&taken, items);
    if (release) VariantClear(&taken);
    else *variant = taken;
    return read;
}

HRESULT AppendToStringVariant(LPCTSTR text, VARIANT* variant) {
    if (!variant) return E_INVALIDARG;
    BSTR value = SysAllocString(text ? text : L"");
    if (!value) return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    if (SAFEARRAY* array = StringVector(variant)) {
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(array, 1, &lower);
        SafeArrayGetUBound(array, 1, &upper);
        SAFEARRAYBOUND bound{static_cast<ULONG>(upper - lower + 2), lower};
        hr = SafeArrayRedim(array, &bound);
        LONG index = upper + 1;
        if (SUCCEEDED(hr)) hr = SafeArrayPutElement(array, &index, value);
    } else {
        VariantClear(variant);
        SAFEARRAY* created = SafeArrayCreateVector(VT_BSTR, 0, 1);
        LONG index = 0;
        if (!created) hr = E_OUTOFMEMORY;
        else if (FAILED(hr = SafeArrayPutElement(created, &index, value))) SafeArrayDestroy(created);
        else {
            variant->vt = VT_ARRAY | VT_BSTR;
            variant->parray = created;
        }
    }
    SysFreeString(value);
    return hr;
}

BOOL IsBlankText(LPCTSTR text) {
    for (const wchar_t* p = text ? text : L""; *p; ++p)
        if (*p != L' ' && *p != L'\t' && *p != L'\r' && *p != L'\n') return FALSE;
    return TRUE;
}

CString FormatOutlookDate(DATE date, LPCTSTR format) {
    if (date == kNoDate) return CString();
    return COleDateTime(date).Format(format);
}

DATE ParseOutlookDate(LPCTSTR text, DWORD flags) {
    if (!text || !*text) return kNoDate;
    COleDateTime value;
    if (!value.ParseDateTime(text, flags, LOCALE_USER_DEFAULT) || value.GetStatus() != COleDateTime::valid)
        return kNoDate;
    return value.m_dt;
}

// ---- objects of the object model ----------------------------------------------------------

namespace {
constexpr DISPID kDispCount = 0x50;     // Count of a collection
constexpr DISPID kDispItem = 0x51;      // Item of a collection
constexpr DISPID kDispRemove = 0x54;    // Items.Remove
constexpr DISPID kDispAdd = 0x5F;       // Items.Add
constexpr DISPID kDispRestrict = 0x64;  // Items.Restrict
}  // namespace

IDispatch* FolderItems(MAPIFolder* folder, BOOL raise) {
    IDispatch* items = nullptr;
    const HRESULT hr = folder->get_Items(&items);
    if (FAILED(hr)) {
        if (raise) _com_issue_errorex(hr, folder, IID_MAPIFolder);
        return nullptr;
    }
    return items;
}

LONG CollectionCount(COleDispatcher& collection) {
    LONG count = 0;
    collection.InvokeHelper(kDispCount, DISPATCH_PROPERTYGET, VT_I4, &count, nullptr);
    return count;
}

IDispatch* CollectionItem(COleDispatcher& collection, LONG position) {
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = position;
    IDispatch* item = nullptr;
    collection.InvokeHelper(kDispItem, DISPATCH_METHOD | DISPATCH_PROPERTYGET, VT_DISPATCH, &item,
                            reinterpret_cast<const BYTE*>(VTS_VARIANT), &index);
    return item;
}

IDispatch* AddCollectionItem(COleDispatcher& items, const VARIANT* kind) {
    IDispatch* item = nullptr;
    if (kind)
        items.InvokeHelper(kDispAdd, DISPATCH_METHOD, VT_DISPATCH, &item, reinterpret_cast<const BYTE*>(VTS_VARIANT),
                           kind);
    else
        items.InvokeHelper(kDispAdd, DISPATCH_METHOD, VT_DISPATCH, &item, nullptr);
    return item;
}

void RemoveCollectionItem(COleDispatcher& items, LONG position) {
    items.InvokeHelper(kDispRemove, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_I4), position);
}

IDispatch* RestrictItems(COleDispatcher& items, LPCTSTR filter) {
    IDispatch* restricted = nullptr;
    items.InvokeHelper(kDispRestrict, DISPATCH_METHOD, VT_DISPATCH, &restricted, reinterpret_cast<const BYTE*>(VTS_BSTR),
                       filter);
    return restricted;
}

IDispatch* ObjectProperty(COleDispatcher& object, DISPID member) {
    IDispatch* value = nullptr;
    object.InvokeHelper(member, DISPATCH_PROPERTYGET, VT_DISPATCH, &value, nullptr);
    return value;
}

CString TextProperty(COleDispatcher& object, DISPID member) {
    CString text;
    object.InvokeHelper(member, DISPATCH_PROPERTYGET, VT_BSTR, &text, nullptr);
    return text;
}

LONG LongProperty(COleDispatcher& object, DISPID member) {
    LONG value = 0;
    object.InvokeHelper(member, DISPATCH_PROPERTYGET, VT_I4, &value, nullptr);
    return value;
}

// ---- errors ----------------------------------------------------------------------------------

CString GetFileExceptionText(LPCTSTR path, CFileException& exception) {
    if (exception.m_strFileName.IsEmpty()) exception.m_strFileName = path ? path : L"";
    CString text = exception.GetErrorMessageText();
    if (!text.IsEmpty()) return text;
    UINT prompt = 0;
    switch (exception.m_cause) {
    case CFileException::fileNotFound:
    case CFileException::badPath: prompt = IDS_ITEMHOLD_FILE_NOT_FOUND; break;
    case CFileException::accessDenied: prompt = IDS_ITEMHOLD_FILE_ACCESS_DENIED; break;
    case CFileException::diskFull: prompt = IDS_ITEMHOLD_DISK_FULL; break;
    default: return text;
    }
    CFile named;
    named.SetFilePath(exception.m_strFileName);
    text.LoadString(prompt);
    text.Replace(L"%1", named.GetFileTitle());
    return text;
}

CString ReportReadOnlyFolderError(const _com_error& error, HRESULT* hr) {
    CString reason;
    HRESULT code = S_OK;
    GetComErrorText(reason, error, &code);
    if (hr) *hr = code;
    if (reason.IsEmpty()) reason = L"Unknown Error";
    CString text;
    text.Format(kReadOnlyFolderText, reason.GetString());
    if (code != E_ABORT) AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    return text;
}

}  // namespace itemhold
