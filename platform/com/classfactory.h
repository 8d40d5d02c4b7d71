// IClassFactory: the class object through which a server makes instances of one class.
//
// CreateInstance(outer, iid, out): a null out pointer is E_POINTER; an outer unknown asks
// for an aggregated object and is allowed only with IID_IUnknown (else
// CLASS_E_NOAGGREGATION). LockServer(TRUE/FALSE) raises and lowers the server's lock count,
// which keeps an in-process server loaded while it is above zero.
#pragma once

#include "com/guid.h"

struct IClassFactory : IUnknown {
    STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) PURE;
    STDMETHOD(LockServer)(BOOL fLock) PURE;
};
ORV_DECLARE_IID(IClassFactory, "00000001-0000-0000-C000-000000000046");
typedef IClassFactory* LPCLASSFACTORY;
