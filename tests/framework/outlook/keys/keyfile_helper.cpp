// Helper process of the key file tests. Usage:
//   orv_keyfile_helper loop <key file> <entries> <ready-event>
//       writes the key file again and again, each time with every entry ("E<n>", n below
//       <entries>) and every last-modification text set to the write's number (1, 2, ...);
//       sets <ready-event> after the first write; runs until killed.
//   orv_keyfile_helper add <key file> <prefix> <count> <go-event>
//       waits for <go-event>, reads the key file and then, <count> times, adds the entry
//       "<prefix><n>" (and its text) and writes the file.
//   orv_keyfile_helper journal <key file> <prefix> <count> <fold every> <go-event>
//       waits for <go-event>, reads the key file and then, <count> times, sets the entry
//       "<prefix><n>" and its text through the journal, writing the file after every
//       <fold every> changes (0: never); then ends without writing, as a killed process.
//   orv_keyfile_helper hold <key file> <prefix> <count> <ready-event>
//       reads the key file, sets <count> entries and texts through the journal, removes the
//       entry and text "abc", sets <ready-event> and waits until killed.
// Exit 0 on success, 1 when a read, write or append fails, 2 on bad use.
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
    if ((cmd == "journal" && argc == 7) || (cmd == "hold" && argc == 6)) {
        const bool hold = cmd == "hold";
        const std::wstring prefix = W(argv[3]);
        const int count = std::atoi(argv[4]);
        const int foldEvery = hold ? 0 : std::atoi(argv[5]);
        HANDLE event = OpenEventW(hold ? EVENT_MODIFY_STATE : SYNCHRONIZE, FALSE, W(argv[hold ? 5 : 6]).c_str());
        if (event == nullptr) return 2;
        if (!hold && WaitForSingleObject(event, 20000) != WAIT_OBJECT_0) return 2;
        CMapEntry2KeyCache cache;
        cache.SetKeyFileName(file.c_str());
        if (!cache.Read(FALSE)) return 1;
        for (int i = 0; i < count; ++i) {
            const CString id = (prefix + std::to_wstring(i)).c_str();
            if (!cache.SetEntry(id, CPrimKeyCache(L"ID", id, L"s")) || !cache.SetText(id, id + L",t")) return 1;
            if (foldEvery > 0 && (i + 1) % foldEvery == 0 && !cache.Write()) return 1;
        }
        if (hold) {
            if (!cache.RemoveEntry(L"abc") || !cache.RemoveText(L"abc")) return 1;
            SetEvent(event);
            HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            WaitForSingleObject(never, INFINITE);
            return 2;
        }
        std::_Exit(0);
    }
    return 2;
}
