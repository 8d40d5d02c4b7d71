// Global memory blocks.
#include "process/globalmem.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <cstdint>
#include <unordered_map>

namespace {
struct Block {
    unsigned char* bytes = nullptr;
    SIZE_T size = 0;
    UINT locks = 0;
};

std::mutex& Lock() {
    static auto* m = new std::mutex;
    return *m;
}
// Live blocks by handle. A handle is a number that is never given out twice, so a handle
// kept after GlobalFree can never name a later block.
std::unordered_map<std::uintptr_t, Block*>& Live() {
    static auto* m = new std::unordered_map<std::uintptr_t, Block*>;
    return *m;
}
std::uintptr_t g_lastHandle = 0x10000;

// The live block of a handle, or null (the caller holds Lock()).
Block* Find(HGLOBAL h) {
    auto it = Live().find(reinterpret_cast<std::uintptr_t>(h));
    return it == Live().end() ? nullptr : it->second;
}
}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    auto* b = new Block;
    // At least one byte, so that a block of size 0 still has an address of its own.
    b->bytes = static_cast<unsigned char*>((uFlags & GMEM_ZEROINIT) ? std::calloc(dwBytes ? dwBytes : 1, 1)
                                                                    : std::malloc(dwBytes ? dwBytes : 1));
    if (!b->bytes) {
        delete b;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    b->size = dwBytes;
    std::lock_guard<std::mutex> g(Lock());
    g_lastHandle += 0x10;
    Live()[g_lastHandle] = b;
    return reinterpret_cast<HGLOBAL>(g_lastHandle);
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
    std::lock_guard<std::mutex> g(Lock());
    Block* b = Find(hMem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (b->locks && !(uFlags & GMEM_MOVEABLE) && dwBytes > b->size) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* bytes = static_cast<unsigned char*>(std::realloc(b->bytes, dwBytes ? dwBytes : 1));
    if (!bytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if ((uFlags & GMEM_ZEROINIT) && dwBytes > b->size) std::memset(bytes + b->size, 0, dwBytes - b->size);
    b->bytes = bytes;
    b->size = dwBytes;
    return hMem;
}

LPVOID GlobalLock(HGLOBAL hMem) {
    std::lock_guard<std::mutex> g(Lock());
    Block* b = Find(hMem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++b->locks;
    return b->bytes;
}

BOOL GlobalUnlock(HGLOBAL hMem) {
    std::lock_guard<std::mutex> g(Lock());
    Block* b = Find(hMem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (b->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--b->locks) return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
}

SIZE_T GlobalSize(HGLOBAL hMem) {
    std::lock_guard<std::mutex> g(Lock());
    Block* b = Find(hMem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return b->size;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
    if (!hMem) return nullptr;
    Block* b;
    {
        std::lock_guard<std::mutex> g(Lock());
        b = Find(hMem);
        if (!b) {
            SetLastError(ERROR_INVALID_HANDLE);
            return hMem;
        }
        Live().erase(reinterpret_cast<std::uintptr_t>(hMem));
    }
    std::free(b->bytes);
    delete b;
    return nullptr;
}
