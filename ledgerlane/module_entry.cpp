// The module's load-time objects and its COM entry points (the only symbols it exports).
//
// Built in this order when the module loads: the COM module object, the application object,
// then the start of the module (the application's InitInstance); at unload the reverse: the
// application's ExitInstance, the application object, the COM module object.
#include "ledgerlane/commodule.h"
#include "ledgerlane/ledgerlaneapp.h"
#include "ledgerlane/runwindows.h"
#include "module/comexports.h"

namespace {

CComModule& g_comModule = LedgerlaneModule();
CLedgerlaneApp theApp;

struct ModuleAttachment {
    ModuleAttachment() { theApp.InitInstance(); }
    ~ModuleAttachment() { theApp.ExitInstance(); }
} g_attachment;

struct Exports : orv::ComExportHooks {
    // The threads of the progress and status windows run the module's code until they end.
    static BOOL UnloadAllowed() { return runwindows::RunningThreads() == 0; }
};

}  // namespace

ORV_COM_MODULE_EXPORTS_WITH(g_comModule, Exports)
