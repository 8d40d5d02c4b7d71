// The COM module of Ledgerlane: the platform's module object with an object map of one
// entry, the DBInterface class. Built on first use (the module's main source file uses it
// before it builds the application object, so it outlives the application object).
#pragma once

#include "com/comtoolkit.h"

CComModule& LedgerlaneModule();
orv::com::ObjectMapEntry* LedgerlaneObjectMap();
