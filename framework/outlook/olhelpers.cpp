// Outlook object helpers (see olhelpers.h).
#include "framework/outlook/olhelpers.h"

#include "base/exceptions.h"
#include "com/bstr.h"
#include "com/comstr.h"
#include "com/comerror.h"
#include "com/errorinfo.h"
#include "framework/core/errortexts.h"
#include "framework/outlook/dispatcher.h"
#include "framework/outlook/smtpresolve.h"

namespace {

constexpr DISPID kCreateRecipient = 0x210A;        // _NameSpace.CreateRecipient
constexpr DISPID kResolve = 0x71;                   // Recipient.Resolve
constexpr DISPID kGetSharedDefaultFolder = 0x210C;  // _NameSpace.GetSharedDefaultFolder
constexpr DISPID kAddress = 0x3003;                 // AddressEntry.Address
constexpr DISPID kSession = 0xF00B;                 // AddressEntry.Session
constexpr DISPID kPropertyAccessor = 0xFAFD;        // AddressEntry.PropertyAccessor

// PR_SMTP_ADDRESS (8-bit form) in the property accessor's proptag namespace.
const wchar_t kSmtpSchemaName[] = L"http://schemas.microsoft.com/mapi/proptag/0x39FE001E";

template <class I>
I* QueryTyped(IDispatch* object) {
    if (!object) return nullptr;
    I* typed = nullptr;
    if (FAILED(object->QueryInterface(orv::IidTraits<I>::iid, reinterpret_cast<void**>(&typed)))) typed = nullptr;
    return typed;
}

// PR_SMTP_ADDRESS through the entry's property accessor; empty on every failure.
CString SmtpFromAccessor(IDispatch* addressEntry) {
    CString text;
    try {
        COleDispatcher entry(addressEntry, FALSE);
        IDispatch* accessorDisp = nullptr;
        entry.Invoke(kPropertyAccessor, DISPATCH_PROPERTYGET, VT_DISPATCH, &accessorDisp, VTS_NONE);
        PropertyAccessor* accessor = QueryTyped<PropertyAccessor>(accessorDisp);
        if (accessorDisp) accessorDisp->Release();
        if (!accessor) return text;
        VARIANT value;
        VariantInit(&value);
        // (a text of the call's own: a module's static one would be lost when the module unloads)
        const CComBSTR schemaName(kSmtpSchemaName);
        if (SUCCEEDED(accessor->GetProperty(schemaName, &value)) &&
            SUCCEEDED(VariantChangeType(&value, &value, 0, VT_BSTR)) && value.bstrVal)
            text = value.bstrVal;
        VariantClear(&value);
        accessor->Release();
    } catch (CException* e) {
        e->Delete();
    } catch (const _com_error&) {
    }
    return text;
}

}  // namespace

[[noreturn]] void RaiseAsComError(CException* e) {
    CString text;
    HRESULT hr = E_FAIL;
    GetExceptionText(text, e, &hr, TRUE);
    ICreateErrorInfo* create = nullptr;
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
        BSTR description = SysAllocString(text);
        create->SetDescription(description);
        SysFreeString(description);
        create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
        create->Release();
    }
    _com_raise_error(hr, info);
}

Recipient* CreateResolvedRecipient(IDispatch* nameSpace, LPCTSTR name) {
    if (!nameSpace) return nullptr;
    try {
        COleDispatcher ns(nameSpace, FALSE);
        IDispatch* created = nullptr;
        ns.Invoke(kCreateRecipient, DISPATCH_METHOD, VT_DISPATCH, &created, VTS_BSTR, name ? name : L"");
        Recipient* recipient = QueryTyped<Recipient>(created);
        if (created) created->Release();
        if (!recipient) return nullptr;
        SHORT resolved = VARIANT_FALSE;
        try {
            COleDispatcher late(recipient, FALSE);
            late.Invoke(kResolve, DISPATCH_METHOD, VT_I2, &resolved, VTS_NONE);
        } catch (...) {
            recipient->Release();
            throw;
        }
        if (resolved == VARIANT_TRUE) return recipient;
        recipient->Release();
    } catch (CException* e) {
        e->Delete();
    } catch (const _com_error&) {
    }
    return nullptr;
}

MAPIFolder* OpenSharedDefaultFolder(IDispatch* nameSpace, Recipient* recipient, LONG folderType) {
    if (!nameSpace) return nullptr;
    try {
        COleDispatcher ns(nameSpace, FALSE);
        IDispatch* folder = nullptr;
        ns.Invoke(kGetSharedDefaultFolder, DISPATCH_METHOD, VT_DISPATCH, &folder, VTS_DISPATCH VTS_I4,
                  static_cast<IDispatch*>(recipient), folderType);
        MAPIFolder* typed = QueryTyped<MAPIFolder>(folder);
        if (folder) folder->Release();
        return typed;
    } catch (CException* e) {
        e->Delete();
    } catch (const _com_error&) {
    }
    return nullptr;
}

CString GetAddressEntrySmtpAddress(IDispatch* addressEntry) {
    CString text;
    if (addressEntry) text = SmtpFromAccessor(addressEntry);
    if (text.Find(L'@') >= 0) return text;
    if (!addressEntry) _com_issue_error(E_POINTER);
    try {
        COleDispatcher entry(addressEntry, FALSE);
        entry.Invoke(kAddress, DISPATCH_PROPERTYGET, VT_BSTR, &text, VTS_NONE);
        if (text.IsEmpty() || text.Find(L'@') >= 0) return text;
        IDispatch* session = nullptr;
        entry.Invoke(kSession, DISPATCH_PROPERTYGET, VT_DISPATCH, &session, VTS_NONE);
        COleDispatcher ns(session);
        return ResolveAddressesToSmtp(session, text);
    } catch (CException* e) {
        RaiseAsComError(e);
    }
}
