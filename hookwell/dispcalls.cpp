#include "hookwell/dispcalls.h"

#include "com/variant.h"

namespace hookwell {

HRESULT GetDispProperty(IDispatch* object, LPCWSTR name, VARIANT* result) {
    VariantInit(result);
    if (!object) return E_POINTER;
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr)) return hr;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    return object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &none, result, nullptr,
                          nullptr);
}

HRESULT GetDispObject(IDispatch* object, LPCWSTR name, IDispatch** result) {
    *result = nullptr;
    VARIANT value;
    HRESULT hr = GetDispProperty(object, name, &value);
    if (FAILED(hr)) return hr;
    if (value.vt == VT_DISPATCH && value.pdispVal) {
        *result = value.pdispVal;
        value.pdispVal->AddRef();
    }
    VariantClear(&value);
    return *result ? S_OK : S_FALSE;
}

HRESULT GetDispText(IDispatch* object, LPCWSTR name, CString& result) {
    result.Empty();
    VARIANT value;
    HRESULT hr = GetDispProperty(object, name, &value);
    if (FAILED(hr)) return hr;
    if (value.vt == VT_BSTR) result = value.bstrVal ? value.bstrVal : L"";
    VariantClear(&value);
    return S_OK;
}

}  // namespace hookwell
