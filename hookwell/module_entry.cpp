// The module's load-time objects and its COM entry points (the only symbols it exports).
//
// Built in this order when the module loads: the COM module object, the application object,
// then the start of the module (the application's InitInstance); at unload the reverse: the
// application's ExitInstance, the application object, the COM module object.
#include "hookwell/commodule.h"
#include "hookwell/hookwellapp.h"
#include "hookwell/modulestate.h"
#include "hookwell/registration.h"

namespace {

CComModule& g_comModule = hookwell::HookwellModule();
hookwell::CHookwellApp theApp;

struct ModuleAttachment {
    ModuleAttachment() {
        hookwell::ExecDBChangesEvent();
        theApp.InitInstance();
    }
    ~ModuleAttachment() { theApp.ExitInstance(); }
} g_attachment;

// Nothing of the window framework keeps this module loaded.
BOOL FrameworkAllowsUnload() { return TRUE; }

}  // namespace

#define ORV_COM_EXPORT extern "C" __attribute__((visibility("default")))

ORV_COM_EXPORT HRESULT DllCanUnloadNow() {
    return FrameworkAllowsUnload() && g_comModule.GetLockCount() == 0 ? S_OK : S_FALSE;
}

ORV_COM_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return g_comModule.GetClassObject(rclsid, riid, ppv);
}

ORV_COM_EXPORT HRESULT DllRegisterServer() { return hookwell::RegisterModule(); }

ORV_COM_EXPORT HRESULT DllUnregisterServer() { return hookwell::UnregisterModule(); }
