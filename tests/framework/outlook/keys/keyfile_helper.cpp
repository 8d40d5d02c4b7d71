// Helper process of the key file tests. Usage:
//   orv_keyfile_helper loop <key file> <entries> <ready-event>
//       writes the key file again and again, each time with every entry ("E<n>", n below
//       <entries>) and every last-modification text set to the write's number (1, 2, ...);
//       sets <ready-event> after the first write; runs until killed.
//   orv_keyfile_helper add <key file> <prefix> <count> <go-event>
//       waits for <go-event>, reads the key file and then, <count> times, adds the entry
//       "<prefix><n>" (and its text) and writes the file.
// Exit 0 on success, 1 when a read or write fails, 2 on bad use.
#include <cstdlib>
#include <string>

#include "base/textconv.h"
#include "framework/outlook/keycache.h"
#include "sync/kernelobj.h"
#include "sync/syncapi.h"

namespace {
std::wstring W(const char* s) { return orv::Utf8ToWide(s); }
}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    const std::string cmd = argv[1];
    const std::wstring file = W(argv[2]);
    if (cmd == "loop" && argc == 5) {
        const int entries = std::atoi(argv[3]);
        HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, W(argv[4]).c_str());
        if (ready == nullptr) return 2;
        for (long generation = 1;; ++generation) {
            CMapEntry2KeyCache cache;
            cache.SetKeyFileName(file.c_str());
            const CString value = std::to_wstring(generation).c_str();
            for (int i = 0; i < entries; ++i) {
                const CString id = (L"E" + std::to_wstring(i)).c_str();
                CPrimKeyCache entry(L"ID", value, L"Subject of an item with a longer text");
                cache.SetAt(id, entry);
                cache.m_textMap.SetAt(id, value + L"," + value);
            }
            if (!cache.Write()) return 1;
            cache.SetKeyFileName(L"");
            if (generation == 1) SetEvent(ready);
        }
    }
    if (cmd == "add" && argc == 6) {
        const std::wstring prefix = W(argv[3]);
        const int count = std::atoi(argv[4]);
        HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, W(argv[5]).c_str());
        if (go == nullptr || WaitForSingleObject(go, 20000) != WAIT_OBJECT_0) return 2;
        CMapEntry2KeyCache cache;
        cache.SetKeyFileName(file.c_str());
        if (!cache.Read(FALSE)) return 1;
        for (int i = 0; i < count; ++i) {
            const CString id = (prefix + std::to_wstring(i)).c_str();
            CPrimKeyCache entry(L"ID", id, L"");
            cache.SetAt(id, entry);
            cache.m_textMap.SetAt(id, L"a,b");
            if (!cache.Write()) return 1;
        }
        return cache.Close() ? 0 : 1;
    }
    return 2;
}
