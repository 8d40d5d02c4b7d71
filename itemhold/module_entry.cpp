// The module's load-time objects and its COM entry points (the only symbols it exports).
//
// Built in this order when the module loads: the COM module object, the application object,
// then the start of the module (the application's InitInstance, which gives the COM module
// its object map); at unload the reverse: ExitInstance, the application object, the COM
// module object.
#include "itemhold/commodule.h"
#include "itemhold/itemholdapp.h"

namespace {

CComModule& g_comModule = itemhold::ItemholdModule();
itemhold::CItemholdApp theApp;

struct ModuleAttachment {
    ModuleAttachment() { theApp.InitInstance(); }
    ~ModuleAttachment() { theApp.ExitInstance(); }
} g_attachment;

}  // namespace

ORV_COM_MODULE_EXPORTS(g_comModule)
