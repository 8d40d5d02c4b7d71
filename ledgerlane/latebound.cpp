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
