#include "ledgerlane/latebound.h"

#include <algorithm>
#include <vector>

HRESULT CallDispatch(IDispatch* object, LPCWSTR name, WORD flags, std::initializer_list<VARIANT> args, VARIANT* result) {
    VariantInit(result);
    if (!object) return E_POINTER;
    DISPID dispid = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &dispid);
    if (FAILED(hr)) return hr;
    std::vector<VARIANT> reversed(args.begin(), args.end());
    std::reverse(reversed.begin(), reversed.end());
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    return object->Invoke(dispid, IID_NULL, 0, flags, &params, result, nullptr, nullptr);
}

HRESULT GetDispatchProperty(IDispatch* object, LPCWSTR name, VARIANT* value) {
    return CallDispatch(object, name, DISPATCH_PROPERTYGET, {}, value);
}

HRESULT GetDispatchObject(IDispatch* object, LPCWSTR name, IDispatch** value) {
    *value = nullptr;
    VARIANT result;
    const HRESULT hr = GetDispatchProperty(object, name, &result);
    if (FAILED(hr)) return hr;
    if (result.vt == VT_DISPATCH && result.pdispVal) {
        *value = result.pdispVal;
        (*value)->AddRef();
    }
    VariantClear(&result);
    return *value ? S_OK : S_FALSE;
}

HRESULT GetDispatchText(IDispatch* object, LPCWSTR name, CString& text) {
    text.Empty();
    VARIANT result;
    const HRESULT hr = GetDispatchProperty(object, name, &result);
    if (SUCCEEDED(hr) && result.vt == VT_BSTR && result.bstrVal) text = result.bstrVal;
    VariantClear(&result);
    return hr;
}

HRESULT GetFolderItem(IDispatch* folder, const CString& entryId, IDispatch** item) {
    *item = nullptr;
    CString storeId;
    GetDispatchText(folder, L"StoreID", storeId);
    IDispatch* session = nullptr;
    HRESULT hr = GetDispatchObject(folder, L"Session", &session);
    if (hr != S_OK) return FAILED(hr) ? hr : E_POINTER;
    VARIANT entryArg, storeArg, found;
    entryArg.vt = VT_BSTR;
    entryArg.bstrVal = SysAllocString(entryId);
    storeArg.vt = VT_BSTR;
    storeArg.bstrVal = SysAllocString(storeId);
    hr = CallDispatch(session, L"GetItemFromID", DISPATCH_METHOD, {entryArg, storeArg}, &found);
    VariantClear(&entryArg);
    VariantClear(&storeArg);
    session->Release();
    if (FAILED(hr)) return hr;
    if (found.vt == VT_DISPATCH && found.pdispVal) {
        *item = found.pdispVal;
        return S_OK;
    }
    VariantClear(&found);
    return S_FALSE;
}

_com_error ComErrorOf(HRESULT hr) {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK) info = nullptr;
    return _com_error(hr, info);
}
