// The per-module part of the platform layer.
//
// This part is linked statically into every module (each shared library and program) with
// hidden visibility, so that each module answers for itself: its own handle, its resource
// handle and string table, and (with the application framework) its application object.
//
// - orv::ThisModuleHandle(): the HINSTANCE of the module this code is linked into (its load
//   address, see base/resources.h).
// - AfxGetResourceHandle(): the module whose resources this module loads; its own handle
//   unless AfxSetResourceHandle gave another one. AfxSetResourceHandle(nullptr) goes back
//   to the module's own handle. The value is per module and shared by its threads. The
//   application framework ties it to the module's application object.
// - CString::LoadString(id) loads from AfxGetResourceHandle()'s string table;
//   CString::LoadString(module, id) from the given module's. Both return FALSE and leave
//   the string unchanged when the id has no text; CStringA receives the text as UTF-8.
//   They are defined here (base/cstring.h includes this header) and compiled into each
//   module (hidden), so that the table used is always the caller's.
#pragma once

#include "base/cstring.h"
#include "base/resources.h"
#include "base/wintypes.h"

#define ORV_MODULE_LOCAL __attribute__((visibility("hidden")))

namespace orv {
ORV_MODULE_LOCAL HINSTANCE ThisModuleHandle();
}

ORV_MODULE_LOCAL HINSTANCE AfxGetResourceHandle();
ORV_MODULE_LOCAL void AfxSetResourceHandle(HINSTANCE resourceHandle);

template <typename T>
inline BOOL CStringT<T>::LoadString(HINSTANCE instance, UINT id) {
    const std::wstring* text = orv::FindModuleString(instance, id);
    if (!text) return FALSE;
    *this = CStringT<wchar_t>(std::wstring_view(*text));
    return TRUE;
}

template <typename T>
inline BOOL CStringT<T>::LoadString(UINT id) {
    return LoadString(AfxGetResourceHandle(), id);
}
