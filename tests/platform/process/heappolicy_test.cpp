#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = true;  // the sanitizer's allocator ignores the C library's options
#else
constexpr bool kOwnAllocator = false;
#endif

// The C library's description of its heaps: one <heap> element per arena.
int ArenaCount() {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = ::open_memstream(&text, &size);
    if (!out) return -1;
    ::malloc_info(0, out);
    std::fclose(out);
    std::string info(text, size);
    std::free(text);
    int count = 0;
    for (auto at = info.find("<heap nr="); at != std::string::npos; at = info.find("<heap nr=", at + 1)) ++count;
    return count;
}

// Memory that other threads take comes from the one arena of the process, so a result
// built on a statement worker and freed by its owner stays in one heap.
TEST(HeapPolicyTest, ThreadsShareOneArena) {
    if (kOwnAllocator) GTEST_SKIP() << "sanitizer allocator";
    void* blocks[3] = {};
    for (void*& block : blocks) {
        std::thread([&block] { block = std::malloc(64 * 1024); }).join();
        ASSERT_NE(block, nullptr);
    }
    EXPECT_EQ(ArenaCount(), 1);
    for (void* block : blocks) std::free(block);
}

}  // namespace
