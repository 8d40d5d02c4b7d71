// The cost of keeping a key change in the key file's journal as a run makes it, at a small
// and a large run: each size appends its number of new entries to a fresh key file's journal
// (as a run of that many items does) and times the last 1,000 appends. The cost per append at
// the large size may be at most 1.5 times the cost at the small one (--small=N --large=N);
// the write that folds the journal at the end of the run is shown per entry. Exits with 1
// when the limit is missed.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/textconv.h"
#include "framework/outlook/keycache.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTimed = 1000;

struct Result {
    double appendMicros;  // per append, over the last kTimed
    double foldMicros;    // per entry, the write that folds the journal
};

Result Run(const fs::path& dir, int entries) {
    const fs::path file = dir / ("Keys" + std::to_string(entries) + ".ov");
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
    int small = 2000, large = 30000;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--small=", 8) == 0) small = std::atoi(argv[i] + 8);
        if (std::strncmp(argv[i], "--large=", 8) == 0) large = std::atoi(argv[i] + 8);
    }
    if (small < kTimed || large < small) {
        std::fprintf(stderr, "sizes: --small at least %d, --large at least --small\n", kTimed);
        return 2;
    }
    std::string pattern = (fs::temp_directory_path() / "keyjournal_bench.XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 2;
    const fs::path dir = pattern;
    setenv("ORVANTIS_HOME", dir.c_str(), 0);
    const Result a = Run(dir, small);
    const Result b = Run(dir, large);
    fs::remove_all(dir);
    const double ratio = b.appendMicros / a.appendMicros;
    std::printf("append per change: %d entries %.1f us, %d entries %.1f us, ratio %.2f (limit 1.5)\n", small,
                a.appendMicros, large, b.appendMicros, ratio);
    std::printf("fold at the end of the run, per entry: %.2f us / %.2f us\n", a.foldMicros, b.foldMicros);
    return ratio <= 1.5 ? 0 : 1;
}
