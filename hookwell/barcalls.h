// Late-bound calls by name on Outlook's explorer and toolbar objects (GetIDsOfNames, then
// Invoke) that raise: a failing call throws a COM error with the error information the object
// left (_com_error). Objects come with one reference for the caller (null when none).
#pragma once

#include <initializer_list>

#include "base/cstring.h"
#include "com/comerror.h"
#include "com/comvariant.h"
#include "hookwell/olcalls.h"

namespace hookwell::bar {

// An argument left out.
_variant_t Missing();
_variant_t Get(IDispatch* object, LPCWSTR name, std::initializer_list<_variant_t> args = {});
IDispatch* Object(IDispatch* object, LPCWSTR name, std::initializer_list<_variant_t> args = {});
long Long(IDispatch* object, LPCWSTR name);
BOOL Bool(IDispatch* object, LPCWSTR name);
CString Text(IDispatch* object, LPCWSTR name);
void Put(IDispatch* object, LPCWSTR name, const _variant_t& value);

// One reference held for a scope.
using Ref = ol::Held;

}  // namespace hookwell::bar
