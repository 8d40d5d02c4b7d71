// The cost of keeping a key change in the key file's journal as a run makes it, at a small
// and a large run: each size appends its number of new entries to a fresh key file's journal
// (as a run of that many items does) and times the last 1,000 appends. Each round runs both
// sizes (the order swapped every round); the cost per append at the large size may be at
// most 1.5 times the cost at the small one (the median of the rounds' ratios; min, median
// and max are shown) (--small=N --large=N --rounds=R, 5 rounds unless given); the write that
// folds the journal at the end of the run is shown per entry. Exits with 1 when the limit is
// missed.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/textconv.h"
#include "framework/outlook/keycache.h"
#include "rounds.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTimed = 1000;

struct Result {
    double appendMicros;  // per append, over the last kTimed
    double foldMicros;    // per entry, the write that folds the journal
};

Result Run(const fs::path& dir, int entries, int round) {
    const fs::path file = dir / ("Keys" + std::to_string(entries) + "." + std::to_string(round) + ".ov");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write("\0\0", 2);
    }
    CMapEntry2KeyCache cache;
    cache.SetKeyFileName(CString(file.wstring().c_str()));
    if (!cache.Read(FALSE)) {
        std::fprintf(stderr, "read failed: %s\n", CStringA(cache.GetErrorText()).GetString());
        std::exit(2);
    }
    Clock::time_point start;
    for (int i = 0; i < entries; ++i) {
        if (i == entries - kTimed) start = Clock::now();
        const CString id = (L"00000000A1B2C3D4E5F6" + std::to_wstring(i)).c_str();
        if (!cache.SetEntry(id, CPrimKeyCache(L"ID", std::to_wstring(i).c_str(), L"An item's subject"))) {
            std::fprintf(stderr, "append failed: %s\n", CStringA(cache.GetErrorText()).GetString());
            std::exit(2);
        }
    }
    const double appends = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kTimed;
    const Clock::time_point foldStart = Clock::now();
    if (!cache.Close()) std::exit(2);
    const double fold = std::chrono::duration<double, std::micro>(Clock::now() - foldStart).count() / entries;
    return Result{appends, fold};
}

}  // namespace

int main(int argc, char** argv) {
    int small = 2000, large = 30000, rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--small=", 8) == 0) small = std::atoi(argv[i] + 8);
        if (std::strncmp(argv[i], "--large=", 8) == 0) large = std::atoi(argv[i] + 8);
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    }
    if (small < kTimed || large < small) {
        std::fprintf(stderr, "sizes: --small at least %d, --large at least --small\n", kTimed);
        return 2;
    }
    std::string pattern = (fs::temp_directory_path() / "keyjournal_bench.XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 2;
    const fs::path dir = pattern;
    setenv("ORVANTIS_HOME", dir.c_str(), 0);
    orvbench::Rounds appendSmall, appendLarge, foldSmall, foldLarge, ratio;
    for (int round = 0; round < rounds; ++round) {
        Result a, b;
        if (round % 2 == 0) {
            a = Run(dir, small, round);
            b = Run(dir, large, round);
        } else {
            b = Run(dir, large, round);
            a = Run(dir, small, round);
        }
        appendSmall.Add(a.appendMicros);
        appendLarge.Add(b.appendMicros);
        foldSmall.Add(a.foldMicros);
        foldLarge.Add(b.foldMicros);
        ratio.Add(b.appendMicros / a.appendMicros);
    }
    fs::remove_all(dir);
    std::printf("  append per change (us, rounds): %d entries %s, %d entries %s\n", small, appendSmall.Text().c_str(),
                large, appendLarge.Text().c_str());
    std::printf("  fold at the end of the run, per entry (us, rounds): %d entries %s, %d entries %s\n", small,
                foldSmall.Text().c_str(), large, foldLarge.Text().c_str());
    orvbench::Checks checks;
    checks.Limit("append per change, " + std::to_string(large) + " vs " + std::to_string(small) + " entries", ratio,
                 1.5);
    return checks.Finish();
}
