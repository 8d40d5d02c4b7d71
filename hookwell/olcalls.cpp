#include "hookwell/olcalls.h"

#include "framework/outlook/dispatcher.h"
#include "hookwell/reports.h"

namespace hookwell::ol {

namespace {

enum : DISPID {
    kCount = 0x50,
    kItem = 0x51,
    kAdd = 0x5F,
    kName = 0x3001,
    kEntryID = 0xF01E,
    kStoreID = 0x3108,
    kFolderPath = 0xFA78,
    kFolders = 0x2103,
    kParent = 0xF001,
    kGetFolderFromID = 0x2108,
    kGetDefaultFolder = 0x210B,
    kCurrentUser = 0x2101,
    kExchangeConnectionMode = 0xFBC1,
    kRecipientName = 0x3001,
};

CString Text(IDispatch* object, DISPID id) {
    CString text;
    COleDispatcher call(object, FALSE);
    call.InvokeHelper(id, DISPATCH_PROPERTYGET, VT_BSTR, &text, nullptr);
    return text;
}

IDispatch* Object(IDispatch* object, DISPID id) {
    IDispatch* result = nullptr;
    COleDispatcher call(object, FALSE);
    call.InvokeHelper(id, DISPATCH_PROPERTYGET, VT_DISPATCH, &result, nullptr);
    return result;
}

long Long(IDispatch* object, DISPID id) {
    LONG value = 0;
    COleDispatcher call(object, FALSE);
    call.InvokeHelper(id, DISPATCH_PROPERTYGET, VT_I4, &value, nullptr);
    return value;
}

VARIANT LongVariant(long value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

}  // namespace

void ReportOutlookErrors(const std::function<void()>& work, const orv::TextOrId& format) {
    try {
        work();
    } catch (_com_error& e) {
        CString text;
        hookwell::ReportComError(text, e, nullptr, format);
    } catch (CException* e) {
        CString text;
        hookwell::ReportException(text, e, nullptr, format);
    }
}

long FoldersCount(IDispatch* folders) { return Long(folders, kCount); }

IDispatch* FoldersItem(IDispatch* folders, long index) {
    IDispatch* result = nullptr;
    VARIANT which = LongVariant(index);
    COleDispatcher call(folders, FALSE);
    call.Invoke(kItem, DISPATCH_METHOD | DISPATCH_PROPERTYGET, VT_DISPATCH, &result, VTS_VARIANT, &which);
    return result;
}

IDispatch* FoldersAdd(IDispatch* folders, LPCWSTR name, long folderType) {
    IDispatch* result = nullptr;
    VARIANT type = LongVariant(folderType);
    COleDispatcher call(folders, FALSE);
    call.Invoke(kAdd, DISPATCH_METHOD, VT_DISPATCH, &result, VTS_BSTR VTS_VARIANT, name, &type);
    return result;
}

CString FolderName(IDispatch* folder) { return Text(folder, kName); }
CString FolderEntryID(IDispatch* folder) { return Text(folder, kEntryID); }
CString FolderStoreID(IDispatch* folder) { return Text(folder, kStoreID); }
CString FolderPath(IDispatch* folder) { return Text(folder, kFolderPath); }
IDispatch* FolderFolders(IDispatch* folder) { return Object(folder, kFolders); }
IDispatch* FolderParent(IDispatch* folder) { return Object(folder, kParent); }

IDispatch* NamespaceFolders(IDispatch* nameSpace) { return Object(nameSpace, kFolders); }

IDispatch* NamespaceGetFolderFromID(IDispatch* nameSpace, LPCWSTR entryId, LPCWSTR storeId) {
    IDispatch* result = nullptr;
    VARIANT store;
    VariantInit(&store);
    store.vt = VT_BSTR;
    store.bstrVal = SysAllocString(storeId ? storeId : L"");
    COleDispatcher call(nameSpace, FALSE);
    try {
        call.Invoke(kGetFolderFromID, DISPATCH_METHOD, VT_DISPATCH, &result, VTS_BSTR VTS_VARIANT, entryId, &store);
    } catch (...) {
        VariantClear(&store);
        throw;
    }
    VariantClear(&store);
    return result;
}

IDispatch* NamespaceGetDefaultFolder(IDispatch* nameSpace, long folderType) {
    IDispatch* result = nullptr;
    COleDispatcher call(nameSpace, FALSE);
    call.Invoke(kGetDefaultFolder, DISPATCH_METHOD, VT_DISPATCH, &result, VTS_I4, folderType);
    return result;
}

IDispatch* NamespaceCurrentUser(IDispatch* nameSpace) { return Object(nameSpace, kCurrentUser); }
long NamespaceExchangeConnectionMode(IDispatch* nameSpace) { return Long(nameSpace, kExchangeConnectionMode); }

CString RecipientName(IDispatch* recipient) { return Text(recipient, kRecipientName); }

}  // namespace hookwell::ol
