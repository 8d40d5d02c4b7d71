#include "module/module.h"

#include <atomic>

namespace {
std::atomic<HINSTANCE> g_resourceHandle{nullptr};
}

HINSTANCE orv::ThisModuleHandle() {
    // Any address inside this module names it; this function's own will do.
    static const HINSTANCE handle = orv::ModuleHandleFromAddress(reinterpret_cast<const void*>(&orv::ThisModuleHandle));
    return handle;
}

HINSTANCE AfxGetResourceHandle() {
    HINSTANCE h = g_resourceHandle.load(std::memory_order_acquire);
    return h ? h : orv::ThisModuleHandle();
}

void AfxSetResourceHandle(HINSTANCE resourceHandle) { g_resourceHandle.store(resourceHandle, std::memory_order_release); }
