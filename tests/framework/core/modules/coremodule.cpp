// A stand-in module with its own copy of the framework: reports the ids its load-time
// registration gave, and where its id variables live.
#include "framework/core/regmessages.h"

#include <cwchar>

extern "C" __attribute__((visibility("default"))) UINT OrvTestRegisteredId(const wchar_t* name) {
    for (const auto& m : orv::core::RegisteredMessages())
        if (std::wcscmp(m.name, name) == 0) return *m.id;
    return 0;
}

extern "C" __attribute__((visibility("default"))) const void* OrvTestIdAddress() { return &WM_GRIDSELCHANGE; }
