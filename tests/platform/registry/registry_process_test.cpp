// The registry shared by processes: programs starting together on a fresh home, concurrent
// writers, a writer killed mid-run, a key deleted by another process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "reg_fixture.h"
#include "registry/profile.h"
#include "registry/regkey.h"
#include "registry/regdata.h"
#include "registry/winreg.h"
#include "support/child_process.h"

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

TEST_F(RegistryProcessTest, ValuesWrittenTogetherSurviveAKillAllOrNone) {
    constexpr std::uint32_t kValues = 60;
    int report[2];
    ASSERT_EQ(0, ::pipe(report));
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(report[0]);
        for (std::uint32_t round = 1;; ++round) {
            std::vector<orv::RegValueWrite> writes;
            for (std::uint32_t n = 0; n < kValues; ++n) {
                orv::RegValueWrite w;
                w.subKey = n % 2 ? L"Together\\Sub" : L"Together";
                w.name = L"v" + std::to_wstring(n);
                w.type = REG_DWORD;
                w.data.assign(reinterpret_cast<const BYTE*>(&round), reinterpret_cast<const BYTE*>(&round) + 4);
                writes.push_back(std::move(w));
            }
            if (orv::RegWriteValues(HKEY_CURRENT_USER, writes) != ERROR_SUCCESS) ::_exit(1);
            if (::write(report[1], &round, sizeof(round)) != sizeof(round)) ::_exit(1);
        }
    }
    ::close(report[1]);
    std::uint32_t last = 0, round = 0;
    while (last < 5 && ::read(report[0], &round, sizeof(round)) == sizeof(round)) last = round;
    ::kill(pid, SIGKILL);
    while (::read(report[0], &round, sizeof(round)) == sizeof(round)) last = round;
    ::close(report[0]);
    EXPECT_EQ(128 + SIGKILL, WaitExit(pid));
    // One round whole: the last one acknowledged or the one after it, never a mix.
    std::set<DWORD> rounds;
    for (std::uint32_t n = 0; n < kValues; ++n) {
        DWORD v = 0, cb = sizeof(v);
        ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, n % 2 ? L"Together\\Sub" : L"Together",
                                              (L"v" + std::to_wstring(n)).c_str(), RRF_RT_REG_DWORD, nullptr, &v, &cb))
            << n;
        rounds.insert(v);
    }
    ASSERT_EQ(1u, rounds.size());
    EXPECT_TRUE(*rounds.begin() == last || *rounds.begin() == last + 1) << *rounds.begin() << " " << last;
    // A list with one value the registry refuses writes none of them.
    std::vector<orv::RegValueWrite> writes(2);
    writes[0].subKey = L"Refused";
    writes[0].name = L"a";
    writes[0].type = REG_SZ;
    writes[0].data.assign(sizeof(wchar_t), 0);
    writes[1] = writes[0];
    writes[1].type = REG_DWORD;  // of three bytes
    writes[1].data.assign(3, 0);
    EXPECT_EQ(ERROR_INVALID_PARAMETER, orv::RegWriteValues(HKEY_CURRENT_USER, writes));
    EXPECT_EQ(0u, ValueCount(HKEY_CURRENT_USER, L"Refused"));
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

// Programs that start at the same moment on a fresh home (the add-in and the relay at first
// start) all get their first registry calls answered: none is told "busy" while another sets
// the hive files up, so no setting is lost or read as its default. Many rounds, two to four
// processes each, every round on a home of its own.
TEST_F(RegistryProcessTest, ProcessesStartingTogetherOnAFreshHomeAllSucceed) {
    constexpr int kRounds = 30;
    for (int round = 0; round < kRounds; ++round) {
        const int processes = 2 + round % 3;
        std::string home = Home() + "/round" + std::to_string(round);
        ::setenv("ORVANTIS_HOME", home.c_str(), 1);
        // the helpers wait for the end of this pipe, so they start their calls together
        int go[2];
        ASSERT_EQ(0, ::pipe(go));
        ASSERT_EQ(0, ::fcntl(go[1], F_SETFD, FD_CLOEXEC));
        std::vector<std::unique_ptr<orvtest::ChildProcess>> helpers;
        for (int p = 0; p < processes; ++p)
            helpers.push_back(std::make_unique<orvtest::ChildProcess>(
                "orv_registry_helper", std::vector<std::string>{"first-start", std::to_string(go[0]),
                                                                "p" + std::to_string(p),
                                                                std::to_string(round * 10 + p)}));
        ::close(go[0]);
        ::close(go[1]);
        for (auto& h : helpers) {
            ASSERT_TRUE(h->Started());
            EXPECT_EQ(0, h->Wait(60000)) << "round " << round;
        }
        // and this process reads every helper's write at once
        for (int p = 0; p < processes; ++p) {
            DWORD v = 0, cb = sizeof(v);
            std::wstring name = L"p" + std::to_wstring(p);
            EXPECT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, L"Software\\Orvantis\\Shared\\Settings",
                                                  name.c_str(), RRF_RT_REG_DWORD, nullptr, &v, &cb))
                << "round " << round;
            EXPECT_EQ(static_cast<DWORD>(round * 10 + p), v);
        }
        if (HasFailure()) break;
    }
}

// A new hive file whose first write another connection holds (another process setting it up
// at this moment): the first call of this process waits for it instead of being refused.
TEST_F(RegistryProcessTest, FirstCallWaitsForAnotherSettingUpTheHive) {
    sqlite3* other = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open_v2((Home() + "/hkcu.db").c_str(), &other,
                                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    auto first = std::async(std::launch::async, [] {
        HKEY key = nullptr;
        LONG err = RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &key);
        if (key) RegCloseKey(key);
        return err;
    });
    // Refused at once, the answer is there within moments; a call that waits is still waiting.
    LONG err = ERROR_SUCCESS;
    bool answered = first.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
    if (answered) err = first.get();
    EXPECT_FALSE(answered) << "answered " << err << " while the other held the hive";
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr));
    sqlite3_close(other);
    if (!answered) err = first.get();
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, err);
}

// This process keeps what it has read of a hive between calls; another process's change is
// still read at once: a value changed, a key deleted and made anew (a new key of the same
// path), a key that was missing when last looked for.
TEST_F(RegistryProcessTest, ChangesOfAnotherProcessAreReadAtOnce) {
    const wchar_t* section = L"Software\\Velmora\\Orvantis\\Settings";
    orv::AppProfile profile(L"Velmora", L"Orvantis");
    auto regKeyRead = [&](const wchar_t* path, DWORD& v) {
        CRegKey key;
        LONG err = key.Open(HKEY_CURRENT_USER, path, KEY_READ);
        return err == ERROR_SUCCESS ? key.QueryDWORDValue(L"Count", v) : err;
    };
    // runs `change` in a child process and waits for it
    auto inChild = [](auto change) {
        pid_t pid = ::fork();
        if (pid == 0) ::_exit(change() ? 0 : 1);
        return pid > 0 && WaitExit(pid) == 0;
    };
    ASSERT_TRUE(profile.WriteProfileInt(L"Settings", L"Count", 1));
    for (DWORD round = 2; round < 8; ++round) {
        // read here first, by both paths, so that this process knows the keys
        DWORD v = 0;
        ASSERT_EQ(ERROR_SUCCESS, regKeyRead(section, v));
        ASSERT_EQ(round - 1, profile.GetProfileInt(L"Settings", L"Count", -1));
        HKEY missing = nullptr;
        std::wstring later = L"Software\\Later" + std::to_wstring(round);
        ASSERT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, later.c_str(), 0, KEY_READ, &missing));

        bool remake = round % 2 == 0;
        ASSERT_TRUE(inChild([&] {
            orv::AppProfile other(L"Velmora", L"Orvantis");
            if (remake && RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Velmora") != ERROR_SUCCESS) return false;
            CRegKey made;
            return other.WriteProfileInt(L"Settings", L"Count", static_cast<int>(round)) &&
                   made.Create(HKEY_CURRENT_USER, later.c_str()) == ERROR_SUCCESS &&
                   made.SetDWORDValue(L"Count", round) == ERROR_SUCCESS;
        }));

        EXPECT_EQ(round, profile.GetProfileInt(L"Settings", L"Count", -1)) << round;
        v = 0;
        EXPECT_EQ(ERROR_SUCCESS, regKeyRead(section, v));
        EXPECT_EQ(round, v);
        v = 0;
        EXPECT_EQ(ERROR_SUCCESS, regKeyRead(later.c_str(), v));
        EXPECT_EQ(round, v);
    }
}

}  // namespace
