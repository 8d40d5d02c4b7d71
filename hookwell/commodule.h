// The COM module of Hookwell: the platform's module object with its object map (the Tetherlink
// class). Built on first use (the module's main source file uses it before it builds the
// application object, so it outlives the application object).
#pragma once

#include "com/comtoolkit.h"

namespace hookwell {

CComModule& HookwellModule();
orv::com::ObjectMapEntry* HookwellObjectMap();

}  // namespace hookwell
