// The hook of the named run points (see runpoints.h).
#include "itemhold/runpoints.h"

namespace itemhold {

namespace {
RunPointHook g_hook = nullptr;
}

void SetRunPointHook(RunPointHook hook) { g_hook = hook; }

void RunPoint(const char* point) {
    if (g_hook) g_hook(point);
}

}  // namespace itemhold
