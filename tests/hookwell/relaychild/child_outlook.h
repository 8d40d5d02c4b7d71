// What the test children of the connection object share: late-bound calls by name and the
// default tasks folder of an Outlook of a profile.
#pragma once

#include "base/cstring.h"
#include "com/automation.h"
#include "outlook/outlook.h"

namespace childoutlook {

// A late-bound call by name with up to one argument; the result's object or null.
inline IDispatch* Call(IDispatch* object, const wchar_t* name, const VARIANT* argument) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    if (!object || FAILED(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id))) return nullptr;
    VARIANT args[1];
    if (argument) args[0] = *argument;
    DISPPARAMS params{argument ? args : nullptr, nullptr, argument ? 1u : 0u, 0};
    VARIANT result;
    VariantInit(&result);
    if (FAILED(object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, &result, nullptr,
                              nullptr)))
        return nullptr;
    return result.vt == VT_DISPATCH ? result.pdispVal : nullptr;
}

// A text property by name (empty when it fails).
inline CString Text(IDispatch* object, const wchar_t* name) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    if (!object || FAILED(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id))) return CString();
    DISPPARAMS params{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    if (FAILED(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &params, &result, nullptr, nullptr)))
        return CString();
    CString text = result.vt == VT_BSTR && result.bstrVal ? CString(result.bstrVal) : CString();
    VariantClear(&result);
    return text;
}

// The "MAPI" namespace of the application and its default tasks folder (one reference each;
// null when not found).
inline IDispatch* TasksFolder(IDispatch* outlook, IDispatch** nameSpace) {
    VARIANT mapi;
    VariantInit(&mapi);
    mapi.vt = VT_BSTR;
    mapi.bstrVal = SysAllocString(L"MAPI");
    *nameSpace = Call(outlook, L"GetNamespace", &mapi);
    VariantClear(&mapi);
    VARIANT tasks;
    VariantInit(&tasks);
    tasks.vt = VT_I4;
    tasks.lVal = orv::outlook::olFolderTasks;
    return Call(*nameSpace, L"GetDefaultFolder", &tasks);
}

}  // namespace childoutlook
