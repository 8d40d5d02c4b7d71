// Late-bound calls on Outlook objects by member name, for the few places of the module that
// reach the object model without typed interfaces.
//
// - CallDispatch(object, name, flags, args, result): the member by name (GetIDsOfNames), the
//   arguments given first to last; `result` starts empty. E_POINTER for no object; otherwise
//   the failure of the lookup or of the call as it came.
// - GetDispatchProperty: a property get without arguments.
// - GetDispatchObject: a property that holds an object; S_FALSE (null) when it holds none.
// - GetDispatchText: a property as text (BSTR); an empty text for another type.
// - GetFolderItem(folder, entryId, item): the item of that entry id in the folder's store (the
//   folder's Session, GetItemFromID with the folder's StoreID); S_FALSE (null) when none comes.
// - ComErrorOf(hr): the failure with the calling thread's error information.
#pragma once

#include <initializer_list>

#include "base/cstring.h"
#include "com/automation.h"
#include "com/comerror.h"

HRESULT CallDispatch(IDispatch* object, LPCWSTR name, WORD flags, std::initializer_list<VARIANT> args, VARIANT* result);
HRESULT GetDispatchProperty(IDispatch* object, LPCWSTR name, VARIANT* value);
HRESULT GetDispatchObject(IDispatch* object, LPCWSTR name, IDispatch** value);
HRESULT GetDispatchText(IDispatch* object, LPCWSTR name, CString& text);
HRESULT GetFolderItem(IDispatch* folder, const CString& entryId, IDispatch** item);
_com_error ComErrorOf(HRESULT hr);
