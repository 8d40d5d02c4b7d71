// The rich error description a COM object set last on the calling thread, for tests that check
// what a failing call said.
#pragma once

#include <string>

#include "com/bstr.h"
#include "com/errorinfo.h"

namespace orvtest {

// The description ("" when none was set); the thread's error information is taken.
inline std::wstring ErrorDescription() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return L"";
    BSTR text = nullptr;
    info->GetDescription(&text);
    std::wstring description = text ? text : L"";
    SysFreeString(text);
    info->Release();
    return description;
}

}  // namespace orvtest
