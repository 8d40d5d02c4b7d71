// Outlook items and recipients as MAPI objects (see itemobjects.h).
#include "framework/outlook/itemobjects.h"

#include "base/exceptions.h"
#include "com/comerror.h"
#include "framework/outlook/dispatcher.h"
#include "framework/outlook/mapiinit.h"
#include "framework/outlook/smtpresolve.h"
#include "mapi/mapiguid.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"

namespace {

constexpr DISPID kDispMapiObject = 0xF100;  // any item's MAPIOBJECT

using RecipientGetter = HRESULT (STDMETHODCALLTYPE Recipient::*)(BSTR*);

CString RecipientText(Recipient* recipient, RecipientGetter get) {
    if (!recipient) _com_issue_error(E_POINTER);
    BSTR text = nullptr;
    const HRESULT hr = (recipient->*get)(&text);
    if (FAILED(hr)) {
        SysFreeString(text);
        _com_issue_errorex(hr, recipient, IID_Recipient);
    }
    CString result(text ? text : L"");
    SysFreeString(text);
    return result;
}

}  // namespace

IUnknown* GetItemMAPIObject(IDispatch* item) {
    if (!item) return nullptr;
    IUnknown* object = nullptr;
    try {
        COleDispatcher late(item, FALSE);
        late.Invoke(kDispMapiObject, DISPATCH_PROPERTYGET, VT_UNKNOWN, &object, VTS_NONE);
    } catch (CException* e) {
        e->Delete();
        object = nullptr;
    } catch (const _com_error&) {
        object = nullptr;
    }
    return object;
}

IMAPIProp* GetItemMAPIProp(IDispatch* item) {
    IUnknown* object = GetItemMAPIObject(item);
    IMAPIProp* prop = QueryMAPIProp(object);
    if (object) object->Release();
    return prop;
}

IMessage* GetItemMAPIMessage(IDispatch* item) {
    IUnknown* object = GetItemMAPIObject(item);
    IMessage* message = QueryMAPIMessage(object);
    if (object) object->Release();
    return message;
}

IMessage* QueryMAPIMessage(IUnknown* mapiObject) {
    if (!mapiObject) return nullptr;
    IMessage* message = nullptr;
    if (FAILED(mapiObject->QueryInterface(IID_IMessage, reinterpret_cast<void**>(&message)))) return nullptr;
    return message;
}

CString GetRecipientName(Recipient* recipient) { return RecipientText(recipient, &Recipient::get_Name); }

CString GetRecipientAddress(Recipient* recipient) { return RecipientText(recipient, &Recipient::get_Address); }

BOOL GetAttachmentNumbers(IMessage* message, CDWordArray& numbers) {
    numbers.RemoveAll();
    if (!message) return FALSE;
    IMAPITable* table = nullptr;
    if (FAILED(message->GetAttachmentTable(0, &table)) || !table) return FALSE;
    SizedSPropTagArray(1, columns) = {1, {PR_ATTACH_NUM}};
    CMAPIRowSetPtr rows;
    const HRESULT hr = HrQueryAllRows(table, LPSPropTagArrayOf(columns), nullptr, nullptr, 0, rows.Put());
    table->Release();
    if (FAILED(hr)) return FALSE;
    for (ULONG r = 0; r < rows.Count(); ++r) {
        const SRow& row = rows->aRow[r];
        if (row.cValues >= 1 && row.lpProps[0].ulPropTag == PR_ATTACH_NUM) numbers.Add(row.lpProps[0].Value.l);
    }
    return TRUE;
}
