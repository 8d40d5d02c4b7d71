// Global memory blocks: sizes, locks, growth that keeps the handle, and refused handles.
#include <gtest/gtest.h>

#include <cstring>

#include "process/globalmem.h"

namespace {

TEST(GlobalMemory, ZeroFilledBlockGrowsUnderTheSameHandle) {
    HGLOBAL h = GlobalAlloc(GHND, 16);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(16u, GlobalSize(h));
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(nullptr, p);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(0, p[i]);
    std::memcpy(p, "0123456789abcdef", 16);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(DWORD(NO_ERROR), GetLastError());

    EXPECT_EQ(h, GlobalReAlloc(h, 4000, GMEM_MOVEABLE | GMEM_ZEROINIT));
    EXPECT_EQ(4000u, GlobalSize(h));
    p = static_cast<unsigned char*>(GlobalLock(h));
    EXPECT_EQ(0, std::memcmp(p, "0123456789abcdef", 16));
    EXPECT_EQ(0, p[3999]);
    EXPECT_NE(nullptr, GlobalLock(h));  // locks are counted
    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(DWORD(ERROR_NOT_LOCKED), GetLastError());
    EXPECT_EQ(nullptr, GlobalFree(h));
}

TEST(GlobalMemory, FreedAndForeignHandlesAreRefused) {
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, 0);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(0u, GlobalSize(h));
    EXPECT_NE(nullptr, GlobalLock(h));  // an empty block still has an address
    GlobalUnlock(h);
    EXPECT_EQ(nullptr, GlobalFree(h));

    int local = 0;
    for (HGLOBAL bad : {h, static_cast<HGLOBAL>(&local)}) {
        EXPECT_EQ(0u, GlobalSize(bad));
        EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
        EXPECT_EQ(nullptr, GlobalLock(bad));
        EXPECT_FALSE(GlobalUnlock(bad));
        EXPECT_EQ(nullptr, GlobalReAlloc(bad, 10, GMEM_MOVEABLE));
        EXPECT_EQ(bad, GlobalFree(bad));
    }
    EXPECT_EQ(nullptr, GlobalFree(nullptr));
}

TEST(GlobalMemory, ALockedFixedBlockDoesNotGrowUnlessItMayMove) {
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, 8);
    ASSERT_NE(nullptr, GlobalLock(h));
    EXPECT_EQ(nullptr, GlobalReAlloc(h, 64, 0));
    EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
    EXPECT_EQ(8u, GlobalSize(h));
    EXPECT_EQ(h, GlobalReAlloc(h, 64, GMEM_MOVEABLE));
    GlobalUnlock(h);
    GlobalFree(h);
}

}  // namespace
