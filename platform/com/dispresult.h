// Results of late-bound calls answered by the platform's own automation objects: each helper
// fills the caller's result VARIANT when the caller asked for one (a null pointer is taken as
// "no result wanted") and answers S_OK. PutString copies the text, embedded NULs included;
// when the copy cannot be made it leaves the result VT_EMPTY and answers E_OUTOFMEMORY.
#pragma once

#include <string_view>

#include "com/automation.h"

namespace orv::com {

inline HRESULT PutString(VARIANT* result, std::wstring_view s) {
    if (!result) return S_OK;
    result->vt = VT_BSTR;
    result->bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
    if (!result->bstrVal) {
        result->vt = VT_EMPTY;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

inline HRESULT PutLong(VARIANT* result, LONG v) {
    if (result) {
        result->vt = VT_I4;
        result->lVal = v;
    }
    return S_OK;
}

inline HRESULT PutBool(VARIANT* result, bool v) {
    if (result) {
        result->vt = VT_BOOL;
        result->boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    }
    return S_OK;
}

}  // namespace orv::com
