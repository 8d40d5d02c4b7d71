// A stand-in module: registers a window message by name through the shared layer and
// reports the id it got, and where its own copy of a static lives (to show that the two
// modules are distinct).
#include "win/message.h"

namespace {
int g_moduleLocal = 0;
}

extern "C" __attribute__((visibility("default"))) UINT OrvTestRegisterMessage(const wchar_t* name) {
    return RegisterWindowMessageW(name);
}

extern "C" __attribute__((visibility("default"))) void* OrvTestModuleLocal() { return &g_moduleLocal; }
