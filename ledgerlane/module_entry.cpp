// The module's load-time objects and its COM entry points (the only symbols it exports).
//
// Built in this order when the module loads: the COM module object, the application object,
// then the start of the module (the application's InitInstance); at unload the reverse: the
// application's ExitInstance, the application object, the COM module object.
#include "ledgerlane/commodule.h"
#include "ledgerlane/ledgerlaneapp.h"
#include "ledgerlane/runwindows.h"

namespace {

CComModule& g_comModule = LedgerlaneModule();
CLedgerlaneApp theApp;

struct ModuleAttachment {
    ModuleAttachment() { theApp.InitInstance(); }
    ~ModuleAttachment() { theApp.ExitInstance(); }
} g_attachment;

// The threads of the progress and status windows run the module's code until they end.
BOOL FrameworkAllowsUnload() { return runwindows::RunningThreads() == 0; }

}  // namespace

#define ORV_COM_EXPORT extern "C" __attribute__((visibility("default")))

ORV_COM_EXPORT HRESULT DllCanUnloadNow() {
    return FrameworkAllowsUnload() && g_comModule.GetLockCount() == 0 ? S_OK : S_FALSE;
}

ORV_COM_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return g_comModule.GetClassObject(rclsid, riid, ppv);
}

ORV_COM_EXPORT HRESULT DllRegisterServer() { return g_comModule.RegisterServer(TRUE); }

ORV_COM_EXPORT HRESULT DllUnregisterServer() { return g_comModule.UnregisterServer(TRUE); }
