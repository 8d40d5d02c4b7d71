// CBlob::Attach: a blob takes over a global memory block without copying it (a null handle
// or a size past the block is refused, the block held before is unlocked and freed once,
// attaching the held handle again only changes the size), and every operation then works on
// that block.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/winerror.h"
#include "framework/data/blob.h"
#include "process/globalmem.h"

namespace {

// A global block holding the text's bytes.
HGLOBAL Block(const std::string& text, SIZE_T size = 0) {
    HGLOBAL handle = ::GlobalAlloc(GMEM_ZEROINIT, size ? size : text.size());
    void* data = ::GlobalLock(handle);
    std::memcpy(data, text.data(), text.size());
    ::GlobalUnlock(handle);
    return handle;
}

bool IsLive(HGLOBAL handle) {
    ::SetLastError(0);
    return ::GlobalSize(handle) != 0 || ::GetLastError() != ERROR_INVALID_HANDLE;
}

std::string Text(const CBlob& blob) {
    const void* data = blob.GetData();
    return data ? std::string(static_cast<const char*>(data), blob.GetSize()) : std::string();
}

TEST(BlobAttach, NullHandleOrOversizeChangesNothing) {
    CBlob blob;
    void* locked = blob.Alloc(10);
    ASSERT_NE(locked, nullptr);
    std::memcpy(locked, "0123456789", 10);
    EXPECT_FALSE(blob.Attach(nullptr, 5));
    HGLOBAL small = Block("abc");
    EXPECT_FALSE(blob.Attach(small, 4));  // past the block's end
    EXPECT_EQ(blob.GetLockedPointer(), locked);
    EXPECT_EQ(blob.GetSize(), 10u);
    EXPECT_EQ(Text(blob), "0123456789");
    EXPECT_TRUE(IsLive(small));  // not taken over
    ::GlobalFree(small);
}

TEST(BlobAttach, TakesTheBlockUnlockedAndFreesItOnce) {
    HGLOBAL handle = Block("hello world");
    void* address = ::GlobalLock(handle);
    ::GlobalUnlock(handle);
    {
        CBlob blob;
        ASSERT_TRUE(blob.Attach(handle, 11));
        EXPECT_EQ(blob.GetGlobalHandle(), handle);
        EXPECT_EQ(blob.GetLockedPointer(), nullptr);
        EXPECT_EQ(blob.GetSize(), 11u);
        EXPECT_EQ(blob.GetData(), address);  // the same bytes, not a copy
        EXPECT_EQ(Text(blob), "hello world");
        EXPECT_EQ(blob.Lock(), address);
        EXPECT_EQ(blob.GetLockedPointer(), address);
        std::unique_ptr<CBlob> copy(blob.Clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(Text(*copy), "hello world");
        EXPECT_NE(copy->GetData(), address);
    }
    EXPECT_FALSE(IsLive(handle));  // freed by the blob, locked or not
}

TEST(BlobAttach, BlockHeldBeforeIsUnlockedAndFreedFirst) {
    CBlob blob;
    HGLOBAL first = Block("first");
    ASSERT_TRUE(blob.Attach(first, 0));
    ASSERT_NE(blob.Lock(), nullptr);
    HGLOBAL second = Block("second block", 40);
    ASSERT_TRUE(blob.Attach(second, 0));
    EXPECT_FALSE(IsLive(first));
    EXPECT_EQ(blob.GetLockedPointer(), nullptr);
    EXPECT_EQ(blob.GetSize(), 40u);  // size 0: the size of the block
    // A value held in memory of its own goes the same way.
    CBlob owned;
    ASSERT_NE(owned.Alloc(3), nullptr);
    HGLOBAL third = Block("0123456789");
    ASSERT_TRUE(owned.Attach(third, 4));
    EXPECT_EQ(owned.GetLockedPointer(), nullptr);
    EXPECT_EQ(Text(owned), "0123");  // a smaller size is the value's size
}

TEST(BlobAttach, AttachingTheHeldHandleOnlyChangesTheSize) {
    CBlob blob;
    HGLOBAL handle = Block("abcdefgh");
    ASSERT_TRUE(blob.Attach(handle, 8));
    ASSERT_NE(blob.Lock(), nullptr);
    ASSERT_TRUE(blob.Attach(handle, 3));
    EXPECT_TRUE(IsLive(handle));
    EXPECT_EQ(blob.GetGlobalHandle(), handle);
    EXPECT_EQ(Text(blob), "abc");
    ASSERT_TRUE(blob.Attach(handle, 0));
    EXPECT_EQ(Text(blob), "abcdefgh");
    blob.Free();
    EXPECT_FALSE(IsLive(handle));
    EXPECT_FALSE(blob.HasBlock());
}

}  // namespace
