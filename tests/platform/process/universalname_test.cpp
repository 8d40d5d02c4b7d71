// Universal names: no path here is on a redirected network drive, so every path answers
// "not a network path" and the caller keeps the path it had; bad arguments are told apart.
#include <gtest/gtest.h>

#include "base/winerror.h"
#include "process/netname.h"
#include "process/process.h"

namespace universalname_test {

TEST(WNetGetUniversalName, LocalPathsAreNotNetworkPaths) {
    DWORD size = 0;
    const struct {
        const wchar_t* path;
        DWORD level;
        DWORD* size;
        DWORD error;
    } cases[] = {
        {L"/home/user/keys", UNIVERSAL_NAME_INFO_LEVEL, &size, ERROR_NOT_CONNECTED},
        {L"C:\\Keys", UNIVERSAL_NAME_INFO_LEVEL, &size, ERROR_NOT_CONNECTED},
        {L"/tmp", REMOTE_NAME_INFO_LEVEL, &size, ERROR_NOT_CONNECTED},
        {L"/tmp", 3, &size, ERROR_INVALID_LEVEL},
        {L"", UNIVERSAL_NAME_INFO_LEVEL, &size, ERROR_INVALID_PARAMETER},
        {nullptr, UNIVERSAL_NAME_INFO_LEVEL, &size, ERROR_INVALID_PARAMETER},
        {L"/tmp", UNIVERSAL_NAME_INFO_LEVEL, nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        BYTE buffer[2048];
        buffer[0] = 0x5A;
        size = sizeof buffer;
        SetLastError(0);
        EXPECT_EQ(WNetGetUniversalNameW(c.path, c.level, buffer, c.size), c.error) << (c.path ? "path" : "null");
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(buffer[0], 0x5A) << "the buffer is left alone";
    }
}

// Programs reach the function as the network library's entry point, loaded by name.
TEST(WNetGetUniversalName, NetworkLibraryLoadedByNameAnswersTheSame) {
    HMODULE library = LoadLibraryW(L"MPR.DLL");
    ASSERT_NE(library, nullptr) << GetLastError();
    using GetUniversalName = DWORD (*)(LPCWSTR, DWORD, LPVOID, LPDWORD);
    auto function = reinterpret_cast<GetUniversalName>(
        reinterpret_cast<void*>(GetProcAddress(library, "WNetGetUniversalNameW")));
    ASSERT_NE(function, nullptr);
    BYTE buffer[2048];
    DWORD size = sizeof buffer;
    EXPECT_EQ(function(L"/home/user/keys", UNIVERSAL_NAME_INFO_LEVEL, buffer, &size),
              static_cast<DWORD>(ERROR_NOT_CONNECTED));
    EXPECT_EQ(function(L"/tmp", 7, buffer, &size), static_cast<DWORD>(ERROR_INVALID_LEVEL));
    FreeLibrary(library);
}

}  // namespace universalname_test
