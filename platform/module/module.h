// The per-module part of the platform layer.
//
// This part is linked statically into every module (each shared library and program), so
// that each module answers for itself: its resource handle and string table, and (with the
// application framework) its own application object.
#pragma once

#include "base/cstring.h"
#include "base/wintypes.h"

// Resource handle of the module that calls it.
HINSTANCE AfxGetResourceHandle();
