// MAPI linked allocations.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "mapi/mapialloc.h"
#include "mapi/mapicode.h"
#include "mapi/mapitest.h"

namespace {
constexpr ULONG kMagicRoot = 0x4D415049;  // "MAPI"
constexpr ULONG kMagicMore = 0x4D4F5245;  // "MORE"

// Header in front of every block, padded to 16 bytes so the block is aligned for any value.
// A linked block goes to the front of its root's chain with a compare-and-swap, and the
// root's free takes the whole chain in one exchange: linking needs no lock.
struct alignas(16) Header {
    ULONG magic;
    bool counted;                    // allocated while blocks were counted (test support)
    Header* root;                    // the root of a linked block; null for a root
    std::atomic<Header*> next;       // chain of linked blocks (on the root: the first linked block)
};

// Test support: the blocks allocated since counting started and not freed yet.
std::atomic<bool> g_counting{false};
std::atomic<long> g_live{0};

void Release(Header* h) {
    if (h->counted) g_live.fetch_sub(1, std::memory_order_relaxed);
    h->magic = 0;
    std::free(h);
}
static_assert(sizeof(Header) % 16 == 0);

Header* HeaderOf(LPVOID p) { return reinterpret_cast<Header*>(p) - 1; }

void* NewBlock(ULONG cb, ULONG magic) {
    // malloc's blocks are aligned for any fundamental type, which covers the header's 16 bytes
    // where max_align_t does; elsewhere the alignment is asked for.
    const std::size_t size = ((sizeof(Header) + cb + 15) / 16) * 16;
    void* raw = alignof(std::max_align_t) >= alignof(Header) ? std::malloc(size) : std::aligned_alloc(16, size);
    if (!raw) return nullptr;
    const bool counted = g_counting.load(std::memory_order_relaxed);
    if (counted) g_live.fetch_add(1, std::memory_order_relaxed);
    Header* h = new (raw) Header{magic, counted, nullptr, nullptr};
    return h + 1;
}
}  // namespace

SCODE MAPIAllocateBuffer(ULONG cbSize, LPVOID* lppBuffer) {
    if (!lppBuffer) return MAPI_E_INVALID_PARAMETER;
    *lppBuffer = NewBlock(cbSize, kMagicRoot);
    return *lppBuffer ? S_OK : MAPI_E_NOT_ENOUGH_MEMORY;
}

SCODE MAPIAllocateMore(ULONG cbSize, LPVOID lpObject, LPVOID* lppBuffer) {
    if (!lppBuffer) return MAPI_E_INVALID_PARAMETER;
    *lppBuffer = nullptr;
    if (!lpObject) return MAPI_E_INVALID_PARAMETER;
    Header* parent = HeaderOf(lpObject);
    if (parent->magic != kMagicRoot && parent->magic != kMagicMore) return MAPI_E_INVALID_PARAMETER;
    Header* root = parent->magic == kMagicRoot ? parent : parent->root;
    void* p = NewBlock(cbSize, kMagicMore);
    if (!p) return MAPI_E_NOT_ENOUGH_MEMORY;
    Header* h = HeaderOf(p);
    h->root = root;
    Header* first = root->next.load(std::memory_order_relaxed);
    do {
        h->next.store(first, std::memory_order_relaxed);
    } while (!root->next.compare_exchange_weak(first, h, std::memory_order_release, std::memory_order_relaxed));
    *lppBuffer = p;
    return S_OK;
}

ULONG MAPIFreeBuffer(LPVOID lpBuffer) {
    if (!lpBuffer) return 0;
    Header* h = HeaderOf(lpBuffer);
    if (h->magic != kMagicRoot) return 0;  // linked blocks go with their root
    // Blocks link to a root only while its owner still holds it, so a root with no chain at its
    // free gains none: the exchange (a locked instruction) is needed only when there is one.
    Header* chain = h->next.load(std::memory_order_acquire);
    if (chain) chain = h->next.exchange(nullptr, std::memory_order_acquire);
    while (chain) {
        Header* next = chain->next.load(std::memory_order_relaxed);
        Release(chain);
        chain = next;
    }
    Release(h);
    return 0;
}

namespace orv::mapi::test {
void StartBufferCount() {
    g_live.store(0, std::memory_order_relaxed);
    g_counting.store(true, std::memory_order_relaxed);
}
long LiveBufferCount() { return g_live.load(std::memory_order_relaxed); }
void StopBufferCount() { g_counting.store(false, std::memory_order_relaxed); }
}  // namespace orv::mapi::test
