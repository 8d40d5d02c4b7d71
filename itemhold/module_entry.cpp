// The module's load-time objects and its COM entry points (the only symbols it exports).
//
// Built when the module loads: the application object, then the start of the module (the
// application's InitInstance); at unload the reverse: ExitInstance, then the application
// object.
#include "com/comtypes.h"
#include "itemhold/itemholdapp.h"

namespace {

itemhold::CItemholdApp theApp;

struct ModuleAttachment {
    ModuleAttachment() { theApp.InitInstance(); }
    ~ModuleAttachment() { theApp.ExitInstance(); }
} g_attachment;

}  // namespace

#define ORV_COM_EXPORT extern "C" __attribute__((visibility("default")))

ORV_COM_EXPORT HRESULT DllGetClassObject(REFCLSID, REFIID, void** ppv) {
    if (ppv) *ppv = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

ORV_COM_EXPORT HRESULT DllCanUnloadNow() { return S_OK; }

ORV_COM_EXPORT HRESULT DllRegisterServer() { return S_OK; }

ORV_COM_EXPORT HRESULT DllUnregisterServer() { return S_OK; }
