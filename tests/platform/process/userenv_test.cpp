// The user's token and profile directory: the home directory, the buffer protocol and the
// failures of a wrong handle or a refused token.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/textconv.h"
#include "base/winerror.h"
#include "process/userenv.h"
#include "sync/kernelobj.h"
#include "sync/syncapi.h"

namespace {

TEST(UserProfileTest, HomeDirectoryWithTheBufferProtocol) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    ASSERT_NE(nullptr, token);
    const std::wstring home = orv::Utf8ToWide(std::getenv("HOME") ? std::getenv("HOME") : "");

    DWORD size = 0;
    EXPECT_FALSE(GetUserProfileDirectoryW(token, nullptr, &size));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    ASSERT_GT(size, 1u);

    WCHAR small[2] = {};
    DWORD smallSize = 2;
    EXPECT_FALSE(GetUserProfileDirectoryW(token, small, &smallSize));
    EXPECT_EQ(size, smallSize);

    WCHAR buffer[260] = {};
    DWORD bufferSize = 260;
    ASSERT_TRUE(GetUserProfileDirectoryW(token, buffer, &bufferSize));
    EXPECT_EQ(size, bufferSize);
    EXPECT_EQ(L'/', buffer[0]);
    if (!home.empty() && home[0] == L'/') { EXPECT_EQ(home, buffer); }
    EXPECT_TRUE(CloseHandle(token));
}

TEST(UserProfileTest, OnlyTheOwnProcessHasATokenAndOnlyATokenHasAProfile) {
    HANDLE token = reinterpret_cast<HANDLE>(1);
    EXPECT_FALSE(OpenProcessToken(reinterpret_cast<HANDLE>(0x1234), TOKEN_QUERY, &token));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    EXPECT_EQ(nullptr, token);

    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    WCHAR buffer[260];
    DWORD size = 260;
    EXPECT_FALSE(GetUserProfileDirectoryW(event, buffer, &size));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    CloseHandle(event);

    orv::SetTokenFailureForTest(true);
    EXPECT_FALSE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    orv::SetTokenFailureForTest(false);
}

}  // namespace
