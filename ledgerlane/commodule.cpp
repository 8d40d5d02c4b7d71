#include "ledgerlane/commodule.h"

#include "ledgerlane/dbinterface.h"

namespace {
BEGIN_OBJECT_MAP(ObjectMap)
    OBJECT_ENTRY(CLSID_DBInterface, CDBInterface)
END_OBJECT_MAP()
}  // namespace

CComModule& LedgerlaneModule() {
    static CComModule module;
    return module;
}

orv::com::ObjectMapEntry* LedgerlaneObjectMap() { return ObjectMap; }
