#include "hookwell/commodule.h"

#include "hookwell/tetherlink.h"

namespace hookwell {

namespace {
BEGIN_OBJECT_MAP(ObjectMap)
    OBJECT_ENTRY(CLSID_Tetherlink, CTetherlink)
END_OBJECT_MAP()
}  // namespace

CComModule& HookwellModule() {
    static CComModule module;
    return module;
}

orv::com::ObjectMapEntry* HookwellObjectMap() { return ObjectMap; }

}  // namespace hookwell
