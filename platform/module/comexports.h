// The four entry points of a COM module (DllGetClassObject, DllCanUnloadNow, DllRegisterServer,
// DllUnregisterServer): the only symbols a module's library exports (cmake/com-module.map keeps
// everything else hidden), written out by one macro for every module.
//
//   ORV_COM_MODULE_EXPORTS(module)
//       over the CComModule `module`: DllCanUnloadNow answers S_OK when the module's lock count is
//       0; DllGetClassObject answers from the module's object map; DllRegisterServer and
//       DllUnregisterServer write and remove the object map's registration.
//   ORV_COM_MODULE_EXPORTS_WITH(module, Hooks)
//       the same with a module's own additions: `Hooks` is a struct deriving from
//       orv::ComExportHooks (the defaults above) that hides what the module does otherwise:
//         static BOOL UnloadAllowed()                  what besides the lock count keeps the
//                                                      module loaded (FALSE: it stays)
//         static void BeforeClassObject()              runs before DllGetClassObject answers
//         static HRESULT Register(CComModule&)         DllRegisterServer
//         static HRESULT Unregister(CComModule&)       DllUnregisterServer
//
// `module` is an expression naming the module object (evaluated at each call).
#pragma once

#include "com/comtoolkit.h"

#define ORV_COM_EXPORT extern "C" __attribute__((visibility("default")))

namespace orv {
struct ComExportHooks {
    static BOOL UnloadAllowed() { return TRUE; }
    static void BeforeClassObject() {}
    static HRESULT Register(CComModule& module) { return module.RegisterServer(TRUE); }
    static HRESULT Unregister(CComModule& module) { return module.UnregisterServer(TRUE); }
};
}  // namespace orv

#define ORV_COM_MODULE_EXPORTS_WITH(module, Hooks)                                              \
    ORV_COM_EXPORT HRESULT DllCanUnloadNow() {                                                  \
        return Hooks::UnloadAllowed() ? (module).DllCanUnloadNow() : S_FALSE;                   \
    }                                                                                           \
    ORV_COM_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {       \
        Hooks::BeforeClassObject();                                                             \
        return (module).GetClassObject(rclsid, riid, ppv);                                      \
    }                                                                                           \
    ORV_COM_EXPORT HRESULT DllRegisterServer() { return Hooks::Register(module); }              \
    ORV_COM_EXPORT HRESULT DllUnregisterServer() { return Hooks::Unregister(module); }

#define ORV_COM_MODULE_EXPORTS(module) ORV_COM_MODULE_EXPORTS_WITH(module, ::orv::ComExportHooks)
