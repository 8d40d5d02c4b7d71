#include "itemhold/commodule.h"

#include "itemhold/itemholdobj.h"

namespace itemhold {

namespace {
BEGIN_OBJECT_MAP(ObjectMap)
    OBJECT_ENTRY(CLSID_Itemhold, CItemhold)
END_OBJECT_MAP()
}  // namespace

CComModule& ItemholdModule() {
    static CComModule module;
    return module;
}

orv::com::ObjectMapEntry* ItemholdObjectMap() { return ObjectMap; }

}  // namespace itemhold
