// Reading a profile setting through the registry against a SELECT of the same value on an
// SQLite connection that is already open (the floor any store of this kind has to pay).
//
//   build/bench/registry_bench [--rounds=N] [--calls=N]
//
// The value is a REG_DWORD in HKEY_CURRENT_USER\Software\Velmora\Orvantis\Settings of a fresh
// home made for the run. Measured, interleaved round by round in one process so that the
// machine's noise falls on all of them alike:
//   select      the value's row read by a prepared statement (bind, step, reset) on a
//               connection of its own to the hive file
//   profile     AppProfile::GetProfileInt of the setting
//   regkey      CRegKey Open + QueryDWORDValue + Close of the section key
//   winini      ::GetProfileIntW of an [intl] entry that is stored
// Prints each path's time per call and its ratio to the select (min, median and max of the
// rounds' ratios); exits with 1 when a profile read (profile, winini) is above 3 times the
// select (the median of the rounds).
// The regkey path is shown beside them: it is two calls, each its own read transaction (two
// lock calls on the hive's shared memory, as the select pays once) and the open looks at the
// hive file again, so it sits near 3 where system calls are dear.
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "registry/profile.h"
#include "registry/regkey.h"
#include "registry/winini.h"
#include "rounds.h"

namespace {

constexpr double kLimit = 3.0;
volatile unsigned g_sink = 0;

long Arg(int argc, char** argv, const char* name, long dflt) {
    std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) return std::atol(argv[i] + prefix.size());
    return dflt;
}

template <class F>
double NanosPerCall(long calls, F&& f) {
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i) f();
    std::chrono::duration<double, std::nano> d = std::chrono::steady_clock::now() - start;
    return d.count() / static_cast<double>(calls);
}

struct Path {
    const char* name;
    bool checked;
    std::vector<double> nanos, ratios;
};

}  // namespace

int main(int argc, char** argv) {
    const long rounds = std::max(1L, Arg(argc, argv, "rounds", 30));
    const long calls = std::max(1L, Arg(argc, argv, "calls", 2000));
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvregbench.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!::mkdtemp(name.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::string home = name.data();
    ::setenv("ORVANTIS_HOME", home.c_str(), 1);

    orv::AppProfile profile(L"Velmora", L"Orvantis");
    if (!profile.WriteProfileInt(L"Settings", L"Count", 42) || !orv::SetRegionalSetting(L"iDigits", L"3")) {
        std::fprintf(stderr, "could not write the settings\n");
        return 2;
    }
    const wchar_t* section = L"Software\\Velmora\\Orvantis\\Settings";

    // The baseline: the value's row by the key's id and the value's folded name.
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_int64 keyId = 0;
    if (sqlite3_open_v2((home + "/hkcu.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 2;
    {
        sqlite3_stmt* find = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT k4.id FROM keys k1 JOIN keys k2 ON k2.parent=k1.id JOIN keys k3 ON k3.parent=k2.id"
                           " JOIN keys k4 ON k4.parent=k3.id WHERE k1.parent=1 AND k1.fold='SOFTWARE'"
                           " AND k2.fold='VELMORA' AND k3.fold='ORVANTIS' AND k4.fold='SETTINGS'",
                           -1, &find, nullptr);
        if (find && sqlite3_step(find) == SQLITE_ROW) keyId = sqlite3_column_int64(find, 0);
        sqlite3_finalize(find);
    }
    if (keyId == 0 ||
        sqlite3_prepare_v2(db, "SELECT type, data FROM vals WHERE key=? AND fold=?", -1, &select, nullptr) !=
            SQLITE_OK) {
        std::fprintf(stderr, "could not find the value in the hive file\n");
        return 2;
    }
    auto selectOnce = [&] {
        sqlite3_bind_int64(select, 1, keyId);
        sqlite3_bind_text(select, 2, "COUNT", 5, SQLITE_STATIC);
        if (sqlite3_step(select) == SQLITE_ROW && sqlite3_column_bytes(select, 1) == 4) {
            DWORD v;
            std::memcpy(&v, sqlite3_column_blob(select, 1), 4);
            g_sink = g_sink + v;
        }
        sqlite3_reset(select);
    };
    auto profileOnce = [&] { g_sink = g_sink + profile.GetProfileInt(L"Settings", L"Count", -1); };
    auto regkeyOnce = [&] {
        CRegKey key;
        DWORD v = 0;
        if (key.Open(HKEY_CURRENT_USER, section, KEY_READ) == ERROR_SUCCESS && key.QueryDWORDValue(L"Count", v) == 0)
            g_sink = g_sink + v;
        key.Close();
    };
    auto wininiOnce = [&] { g_sink = g_sink + ::GetProfileIntW(L"intl", L"iDigits", 0); };

    // every path reads the right value before it is timed
    DWORD check = 0;
    {
        CRegKey key;
        key.Open(HKEY_CURRENT_USER, section, KEY_READ);
        key.QueryDWORDValue(L"Count", check);
    }
    if (profile.GetProfileInt(L"Settings", L"Count", -1) != 42 || check != 42 ||
        ::GetProfileIntW(L"intl", L"iDigits", 0) != 3) {
        std::fprintf(stderr, "the paths read wrong values\n");
        return 2;
    }

    // Each round runs every path in short batches, taking turns, so that a change of the
    // machine's load within a round falls on all of them.
    constexpr long kBatch = 50;
    std::vector<double> base;
    Path paths[] = {{"profile", true, {}, {}}, {"regkey", false, {}, {}}, {"winini", true, {}, {}}};
    for (long r = 0; r < rounds; ++r) {
        double b = 0, t[3] = {0, 0, 0};
        for (long done = 0; done < calls; done += kBatch) {
            b += NanosPerCall(kBatch, selectOnce);
            t[0] += NanosPerCall(kBatch, profileOnce);
            t[1] += NanosPerCall(kBatch, regkeyOnce);
            t[2] += NanosPerCall(kBatch, wininiOnce);
        }
        base.push_back(b);
        for (int i = 0; i < 3; ++i) {
            paths[i].nanos.push_back(t[i]);
            paths[i].ratios.push_back(t[i] / b);
        }
    }
    const double batches = static_cast<double>((calls + kBatch - 1) / kBatch);
    for (auto& v : base) v /= batches;
    for (auto& p : paths)
        for (auto& v : p.nanos) v /= batches;
    sqlite3_finalize(select);
    sqlite3_close(db);
    std::filesystem::remove_all(home);

    orvbench::Checks checks;
    const orvbench::Rounds selects(base);
    std::printf("  %-58s %.2f us per call (rounds %s)\n", "select", selects.Median() / 1000.0,
                selects.Scaled(1e-3).Text().c_str());
    for (const auto& p : paths) {
        char what[96];
        std::snprintf(what, sizeof(what), "%s vs select, %.2f us per call", p.name, orvbench::Rounds(p.nanos).Median() / 1000.0);
        checks.Limit(what, orvbench::Rounds(p.ratios), p.checked ? kLimit : 0);
    }
    return checks.Finish();
}
