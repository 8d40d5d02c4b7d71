#include "alloc_count.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> g_cppBytes{0};
std::atomic<long long> g_cppPeak{0};

void CountAllocation(void* p) {
    if (!p) return;
    long long size = static_cast<long long>(::malloc_usable_size(p));
    long long now = g_cppBytes.fetch_add(size) + size;
    long long peak = g_cppPeak.load();
    while (now > peak && !g_cppPeak.compare_exchange_weak(peak, now)) {
    }
}

}  // namespace

namespace orvbench {
long long CppBytes() { return g_cppBytes.load(); }
long long CppPeak() { return g_cppPeak.load(); }
void ResetCppPeak() { g_cppPeak.store(g_cppBytes.load()); }
}  // namespace orvbench

void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    CountAllocation(p);
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    void* p = std::malloc(size ? size : 1);
    CountAllocation(p);
    return p;
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept {
    if (!p) return;
    g_cppBytes.fetch_sub(static_cast<long long>(::malloc_usable_size(p)));
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
