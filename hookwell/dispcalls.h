// Late-bound calls by name on Outlook's objects (GetIDsOfNames, then Invoke), for the few
// members the connection module reads: a failing call answers its HRESULT and leaves the
// result empty or null.
#pragma once

#include "base/cstring.h"
#include "com/automation.h"

namespace hookwell {

HRESULT GetDispProperty(IDispatch* object, LPCWSTR name, VARIANT* result);
// A property that is an object: one reference for the caller, null when it is none.
HRESULT GetDispObject(IDispatch* object, LPCWSTR name, IDispatch** result);
HRESULT GetDispText(IDispatch* object, LPCWSTR name, CString& result);

}  // namespace hookwell
