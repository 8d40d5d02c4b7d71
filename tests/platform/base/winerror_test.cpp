#include <gtest/gtest.h>

#include <thread>

#include "base/winerror.h"
#include "com/unknwn.h"

TEST(LastError, IsPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD other = 12345;
    std::thread([&] { other = GetLastError(); SetLastError(ERROR_MORE_DATA); }).join();
    EXPECT_EQ(other, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(Guid, ParsedFromTextAtCompileTime) {
    constexpr GUID g = orv::GuidFromText("4C357B17-B317-4644-B7CD-B213372F06B5");
    static_assert(g.Data1 == 0x4C357B17u && g.Data2 == 0xB317 && g.Data3 == 0x4644);
    EXPECT_EQ(g.Data4[0], 0xB7);
    EXPECT_EQ(g.Data4[7], 0xB5);
    EXPECT_EQ(__uuidof(IUnknown).Data4[0], 0xC0);
}
