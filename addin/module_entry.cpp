// The add-in module's COM object map and its entry points (the only symbols it exports).
#include "addin/connect.h"
#include "module/comexports.h"

namespace {

BEGIN_OBJECT_MAP(ObjectMap)
    OBJECT_ENTRY(CLSID_Connect, addin::CConnect)
END_OBJECT_MAP()

CComModule& AddinModule() {
    static CComModule module;
    return module;
}

struct ModuleAttachment {
    ModuleAttachment() { AddinModule().Init(ObjectMap, nullptr, &LIBID_OrvantisSyncLib); }
} g_attachment;

}  // namespace

ORV_COM_MODULE_EXPORTS(AddinModule())
