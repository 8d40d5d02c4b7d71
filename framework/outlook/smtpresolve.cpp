// SMTP resolution and the address-book picker (see smtpresolve.h).
#include "framework/outlook/smtpresolve.h"

#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/exceptions.h"
#include "com/comerror.h"
#include "framework/core/errortexts.h"
#include "framework/core/strhelpers.h"
#include "framework/outlook/dispatcher.h"
#include "framework/outlook/mapierrors.h"
#include "framework/outlook/mapivalue.h"
#include "mapi/mapicode.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"

namespace {

// Object-model members reached late-bound.
constexpr DISPID kCreateRecipient = 0x210A;  // _NameSpace.CreateRecipient
constexpr DISPID kResolve = 0x71;            // Recipient.Resolve
constexpr DISPID kAddressEntry = 0x79;       // Recipient.AddressEntry
constexpr DISPID kMapiObject = 0xF100;       // AddressEntry.MAPIOBJECT

// The SMTP address of one Exchange entry (empty when its address entry has none); FALSE when
// Outlook does not resolve the entry.
BOOL ResolveOne(IDispatch* nameSpace, const CString& entry, CString& smtp) {
    smtp.Empty();
    COleDispatcher ns(nameSpace, FALSE);
    IDispatch* recipientDisp = nullptr;
    ns.Invoke(kCreateRecipient, DISPATCH_METHOD, VT_DISPATCH, &recipientDisp, VTS_BSTR, static_cast<LPCTSTR>(entry));
    if (!recipientDisp) return FALSE;
    COleDispatcher recipient(recipientDisp);
    SHORT resolved = 0;
    recipient.Invoke(kResolve, DISPATCH_METHOD, VT_I2, &resolved, VTS_NONE);
    if (resolved != VARIANT_TRUE) return FALSE;
    IDispatch* entryDisp = nullptr;
    recipient.Invoke(kAddressEntry, DISPATCH_PROPERTYGET, VT_DISPATCH, &entryDisp, VTS_NONE);
    if (!entryDisp) return TRUE;
    COleDispatcher addressEntry(entryDisp);
    IUnknown* mapiObject = nullptr;
    addressEntry.Invoke(kMapiObject, DISPATCH_PROPERTYGET, VT_UNKNOWN, &mapiObject, VTS_NONE);
    IMAPIProp* prop = QueryMAPIProp(mapiObject);
    if (mapiObject) mapiObject->Release();
    if (!prop) return TRUE;
    CMapiValue value(prop);
    if (!value.GetPropText(PR_SMTP_ADDRESS_W, smtp)) smtp.Empty();
    prop->Release();
    return TRUE;
}

void AddWarning(CStringArray* warnings, const CString& addresses, const CString* error) {
    if (!warnings) return;
    CString text;
    if (error) text.Format(L"Can't resolve to SMTP from: %s [Error: %s]", addresses.GetString(), error->GetString());
    else text.Format(L"Can't resolve to SMTP from: %s", addresses.GetString());
    warnings->Add(text);
}

}  // namespace

IMAPIProp* QueryMAPIProp(IUnknown* mapiObject) {
    if (!mapiObject) return nullptr;
    IMAPIProp* prop = nullptr;
    if (FAILED(mapiObject->QueryInterface(IID_IMAPIProp, reinterpret_cast<void**>(&prop)))) return nullptr;
    return prop;
}

CString ResolveAddressesToSmtp(IDispatch* nameSpace, const CString& addresses, CStringArray* warnings) {
    if (addresses.IsEmpty() || addresses.Find(L'/') < 0) return addresses;
    CStringArray entries;
    SplitString(addresses, entries, L";");
    for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
        const CString entry = entries[i];
        if (entry.Find(L'/') < 0) continue;
        CString error;
        try {
            if (!nameSpace) _com_issue_error(E_POINTER);
            CString smtp;
            if (!ResolveOne(nameSpace, entry, smtp)) {
                AddWarning(warnings, addresses, nullptr);
                continue;
            }
            // An entry without an SMTP address keeps its own text rather than vanishing.
            if (!smtp.IsEmpty()) entries[i] = smtp;
            continue;
        } catch (CException* e) {
            GetExceptionText(error, e, nullptr, TRUE);
        } catch (const _com_error& e) {
            GetComErrorText(error, e);
        }
        AddWarning(warnings, addresses, &error);
    }
    CString result;
    JoinStringsByChar(result, entries, L';');
    return result;
}

IAddrBook* OpenSessionAddressBook(IMAPISession* session) {
    if (!session) return nullptr;
    IAddrBook* book = nullptr;
    if (FAILED(session->OpenAddressBook(0, nullptr, AB_NO_DIALOG, &book))) book = nullptr;
    session->Release();
    return book;
}

BOOL SelectAddressBookUser(IMAPISession* session, HWND parent, LPCTSTR caption, LPCTSTR wellTitle,
                           CMapStringToString& selected, CString& error) {
    IAddrBook* book = OpenSessionAddressBook(session);
    if (!book) {
        error = L"Can't get IAddrBook interface";
        return FALSE;
    }
    // Without MAPI_UNICODE the dialog reads its texts as narrow ones.
    std::string narrowCaption = orv::WideToCodePage(caption ? caption : L"", CP_ACP);
    std::string narrowTitle = orv::WideToCodePage(wellTitle ? wellTitle : L"", CP_ACP);
    LPTSTR titles[1] = {reinterpret_cast<LPTSTR>(narrowTitle.data())};
    ADRPARM parm{};
    parm.ulFlags = DIALOG_MODAL | AB_SELECTONLY | AB_RESOLVE;
    parm.lpszCaption = reinterpret_cast<LPTSTR>(narrowCaption.data());
    parm.cDestFields = 1;
    parm.lppszDestTitles = titles;
    ULONG_PTR window = reinterpret_cast<ULONG_PTR>(parent);
    LPADRLIST list = nullptr;
    const HRESULT hr = book->Address(&window, &parm, &list);
    if (FAILED(hr)) {
        if (hr != MAPI_E_USER_CANCEL) GetMapiErrorText(book, hr, error);
        if (list) FreePadrlist(list);
        book->Release();
        return FALSE;
    }
    auto textOf = [](const SPropValue& v) -> CString {
        if (PROP_TYPE(v.ulPropTag) == PT_UNICODE) return CString(v.Value.lpszW ? v.Value.lpszW : L"");
        return CString(orv::CodePageToWide(v.Value.lpszA ? v.Value.lpszA : "", CP_ACP).c_str());
    };
    for (ULONG i = 0; list && i < list->cEntries; ++i) {
        const ADRENTRY& entry = list->aEntries[i];
        CString name, address;
        for (ULONG p = 0; p < entry.cValues; ++p) {
            const SPropValue& v = entry.rgPropVals[p];
            const ULONG type = PROP_TYPE(v.ulPropTag);
            if (type != PT_UNICODE && type != PT_STRING8) continue;
            if (PROP_ID(v.ulPropTag) == PROP_ID(PR_DISPLAY_NAME_W)) {
                name = textOf(v);
            } else if (PROP_ID(v.ulPropTag) == PROP_ID(PR_EMAIL_ADDRESS_W)) {
                const CString next = textOf(v);
                // A second, different address: the earlier one is kept as an entry of its own.
                if (!address.IsEmpty() && address != next) selected.SetAt(address, name.IsEmpty() ? address : name);
                address = next;
            }
        }
        const CString key = address.IsEmpty() ? name : address;
        if (!key.IsEmpty()) selected.SetAt(key, name);
    }
    if (list) FreePadrlist(list);
    book->Release();
    return TRUE;
}
