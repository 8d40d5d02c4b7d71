// A COM class that the platform itself implements, made available to this process: its
// ProgID keys under HKEY_CLASSES_ROOT (ProgID\CLSID and CLSID\{...}\ProgID) and its class
// object registered for the in-process and local-server contexts, so that CoCreateInstance by
// the CLSID and CLSIDFromProgID find it. The calling thread must have initialised COM.
#pragma once

#include "com/classfactory.h"
#include "com/unknwn.h"

namespace orv::com {

// S_FALSE when *cookie is set already (nothing done); E_FAIL when the keys cannot be written;
// else the result of CoRegisterClassObject (the cookie in *cookie, 0 on failure). The factory
// keeps the caller's reference.
ORV_PLATFORM_API HRESULT RegisterProcessClass(const CLSID& clsid, const wchar_t* progId, IClassFactory* factory,
                                              DWORD* cookie);
// Takes the class object back (the keys stay) and clears the cookie.
ORV_PLATFORM_API void RevokeProcessClass(DWORD* cookie);

}  // namespace orv::com
