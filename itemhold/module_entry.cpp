// The module's load-time objects and its COM entry points (the only symbols it exports).
//
// Built in this order when the module loads: the COM module object, the application object,
// then the start of the module (the application's InitInstance, which gives the COM module
// its object map and registers the services the module's code calls); at unload the reverse:
// ExitInstance, the application object, the COM module object.
//
// DllGetClassObject registers the COM classes among those services before it answers: a host
// that loaded the module before it started COM gets them registered now that COM runs.
#include "itemhold/commodule.h"
#include "itemhold/itemholdapp.h"
#include "module/comexports.h"

namespace {

CComModule& g_comModule = itemhold::ItemholdModule();
itemhold::CItemholdApp theApp;

struct ModuleAttachment {
    ModuleAttachment() { theApp.InitInstance(); }
    ~ModuleAttachment() { theApp.ExitInstance(); }
} g_attachment;

struct Exports : orv::ComExportHooks {
    static void BeforeClassObject() { itemhold::CItemholdApp::RegisterComClasses(); }
};

}  // namespace

ORV_COM_MODULE_EXPORTS_WITH(g_comModule, Exports)
