#include "hookwell/barcalls.h"

#include <vector>

#include "hookwell/reports.h"

namespace hookwell::bar {

namespace {

_variant_t Invoke(IDispatch* object, LPCWSTR name, WORD flags, std::initializer_list<_variant_t> args) {
    if (!object) throw ComErrorOf(E_POINTER);
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    RaiseIfFailed(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id));
    std::vector<VARIANT> raw;
    for (auto it = std::rbegin(args); it != std::rend(args); ++it) raw.push_back(*it);
    DISPID put = DISPID_PROPERTYPUT;
    const bool isPut = flags == DISPATCH_PROPERTYPUT;
    DISPPARAMS params{raw.empty() ? nullptr : raw.data(), isPut ? &put : nullptr, static_cast<UINT>(raw.size()),
                      isPut ? 1u : 0u};
    VARIANT result;
    VariantInit(&result);
    RaiseIfFailed(object->Invoke(id, IID_NULL, 0, flags, &params, isPut ? nullptr : &result, nullptr, nullptr));
    return _variant_t(result, false);
}

}  // namespace

_variant_t Missing() {
    _variant_t missing;
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    return missing;
}

_variant_t Get(IDispatch* object, LPCWSTR name, std::initializer_list<_variant_t> args) {
    return Invoke(object, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, args);
}

IDispatch* Object(IDispatch* object, LPCWSTR name, std::initializer_list<_variant_t> args) {
    _variant_t value = Get(object, name, args);
    if (value.vt != VT_DISPATCH || !value.pdispVal) return nullptr;
    IDispatch* d = value.pdispVal;
    d->AddRef();
    return d;
}

long Long(IDispatch* object, LPCWSTR name) {
    _variant_t value = Get(object, name);
    value.ChangeType(VT_I4);
    return value.lVal;
}

BOOL Bool(IDispatch* object, LPCWSTR name) {
    _variant_t value = Get(object, name);
    value.ChangeType(VT_BOOL);
    return value.boolVal == VARIANT_TRUE;
}

CString Text(IDispatch* object, LPCWSTR name) {
    _variant_t value = Get(object, name);
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) return CString();
    value.ChangeType(VT_BSTR);
    return CString(value.bstrVal ? value.bstrVal : L"");
}

void Put(IDispatch* object, LPCWSTR name, const _variant_t& value) {
    Invoke(object, name, DISPATCH_PROPERTYPUT, {value});
}

}  // namespace hookwell::bar
