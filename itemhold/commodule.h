// The COM module of the item module: the platform's module object with an object map of one
// entry, the Itemhold class. Built on first use (the module's entry file uses it before it
// builds the application object, so it outlives the application object).
#pragma once

#include "com/comtoolkit.h"

namespace itemhold {

CComModule& ItemholdModule();
orv::com::ObjectMapEntry* ItemholdObjectMap();

}  // namespace itemhold
