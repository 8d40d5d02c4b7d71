// The registry shared by processes: concurrent writers, a writer killed mid-run, a key
// deleted by another process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "reg_fixture.h"
#include "registry/winreg.h"

namespace {

using RegistryProcessTest = FreshRegistry;

LONG SetDword(HKEY key, const std::wstring& name, DWORD v) {
    return RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
}

DWORD ValueCount(HKEY parent, const wchar_t* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    DWORD values = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                              nullptr, nullptr, nullptr, nullptr));
    RegCloseKey(key);
    return values;
}

int WaitExit(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

TEST_F(RegistryProcessTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kWrites = 100;
    // touch the hive first, so that the children inherit a parent that already has a connection
    HKEY shared = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &shared, nullptr));
    int go[2];
    ASSERT_EQ(0, ::pipe(go));
    std::vector<pid_t> children;
    for (int c = 0; c < 2; ++c) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(go[1]);
            char b;
            if (::read(go[0], &b, 1) != 1) ::_exit(3);  // start together
            int failures = 0;
            for (int i = 0; i < kWrites; ++i) {
                HKEY key = nullptr;
                // each write opens the key anew (creating it), the worst case for races
                if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Shared\\Key", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                    nullptr) != ERROR_SUCCESS) {
                    ++failures;
                    continue;
                }
                std::wstring name = L"p" + std::to_wstring(c) + L"_" + std::to_wstring(i);
                if (SetDword(key, name, static_cast<DWORD>(i)) != ERROR_SUCCESS) ++failures;
                RegCloseKey(key);
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(go[0]);
    ASSERT_EQ(2, ::write(go[1], "gg", 2));
    ::close(go[1]);
    for (pid_t pid : children) EXPECT_EQ(0, WaitExit(pid));
    EXPECT_EQ(static_cast<DWORD>(2 * kWrites), ValueCount(HKEY_CURRENT_USER, L"Shared\\Key"));

    // the parent's own connection sees the children's work too
    DWORD v = 0, cb = sizeof(v);
    EXPECT_EQ(ERROR_SUCCESS,
              RegGetValueW(shared, L"key", L"P1_99", RRF_RT_REG_DWORD, nullptr, &v, &cb));
    EXPECT_EQ(99u, v);
    RegCloseKey(shared);
}

TEST_F(RegistryProcessTest, WritesSurviveAWriterKilledRightAfter) {
    int report[2];
    ASSERT_EQ(0, ::pipe(report));
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(report[0]);
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Durable", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            ::_exit(2);
        for (std::uint32_t i = 0;; ++i) {
            if (SetDword(key, L"v" + std::to_wstring(i), i) != ERROR_SUCCESS) ::_exit(1);
            if (::write(report[1], &i, sizeof(i)) != sizeof(i)) ::_exit(1);  // "returned"
        }
    }
    ::close(report[1]);
    std::set<std::uint32_t> acknowledged;
    std::uint32_t i = 0;
    while (acknowledged.size() < 40 && ::read(report[0], &i, sizeof(i)) == sizeof(i)) acknowledged.insert(i);
    ::kill(pid, SIGKILL);  // at once, in the middle of further writes
    // drain what was reported before the kill landed
    while (::read(report[0], &i, sizeof(i)) == sizeof(i)) acknowledged.insert(i);
    ::close(report[0]);
    EXPECT_EQ(128 + SIGKILL, WaitExit(pid));
    ASSERT_GE(acknowledged.size(), 40u);

    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Durable", 0, KEY_READ, &key));
    for (std::uint32_t n : acknowledged) {
        DWORD v = 0, cb = sizeof(v);
        ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, (L"v" + std::to_wstring(n)).c_str(), nullptr, nullptr,
                                                  reinterpret_cast<BYTE*>(&v), &cb))
            << n;
        EXPECT_EQ(n, v);
    }
    // and the store is still writable afterwards
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Durable", 0, KEY_ALL_ACCESS, &key));
    EXPECT_EQ(ERROR_SUCCESS, SetDword(key, L"after", 1));
    RegCloseKey(key);
}

TEST_F(RegistryProcessTest, KeyDeletedByAnotherProcessGivesKeyDeleted) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Gone\\Soon", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, SetDword(key, L"x", 1));
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        LONG err = RegDeleteTreeW(HKEY_CURRENT_USER, L"Gone");
        HKEY again = nullptr;
        if (err == ERROR_SUCCESS)
            err = RegCreateKeyExW(HKEY_CURRENT_USER, L"Gone\\Soon", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &again,
                                  nullptr);
        ::_exit(err == ERROR_SUCCESS ? 0 : 1);
    }
    ASSERT_EQ(0, WaitExit(pid));
    DWORD cb = 4;
    EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExW(key, L"x", nullptr, nullptr, nullptr, &cb));
    EXPECT_EQ(ERROR_KEY_DELETED, SetDword(key, L"x", 2));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
    EXPECT_EQ(0u, ValueCount(HKEY_CURRENT_USER, L"Gone\\Soon"));  // the new key is empty
}

}  // namespace
