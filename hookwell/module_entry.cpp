// The module's load-time objects and its COM entry points (the only symbols it exports).
//
// Built in this order when the module loads: the COM module object, the application object,
// then the start of the module (the application's InitInstance); at unload the reverse: the
// application's ExitInstance, the application object, the COM module object.
#include "hookwell/commodule.h"
#include "hookwell/hookwellapp.h"
#include "hookwell/modulestate.h"
#include "hookwell/registration.h"
#include "module/comexports.h"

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

// Nothing of the window framework keeps this module loaded; its registration is its own.
struct Exports : orv::ComExportHooks {
    static HRESULT Register(CComModule&) { return hookwell::RegisterModule(); }
    static HRESULT Unregister(CComModule&) { return hookwell::UnregisterModule(); }
};

}  // namespace

ORV_COM_MODULE_EXPORTS_WITH(g_comModule, Exports)
