// Helper process of the synchronisation tests. Usage:
//   orv_sync_helper wait-event <name> <ready-event> <timeout-ms>
//       creates/opens the named event, sets <ready-event>, waits; exit 0 when signalled,
//       1 on time-out; 10 + n when the event did not already exist.
//   orv_sync_helper set-event <name> <delay-ms>
//   orv_sync_helper hold-mutex <name> <ready-event>
//       takes the named mutex, sets <ready-event>, then sleeps until killed.
//   orv_sync_helper hold-event <name> <ready-event>
//       creates the named event, sets <ready-event>, then sleeps until killed.
// Any failure exits with 2.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/textconv.h"
#include "base/winerror.h"
#include "sync/syncapi.h"
#include "time/systime.h"

namespace {
std::wstring W(const char* s) { return orv::Utf8ToWide(s); }

int Ready(const char* name) {
    HANDLE ready = OpenEventW(EVENT_ALL_ACCESS, FALSE, W(name).c_str());
    if (!ready || !SetEvent(ready)) return 2;
    CloseHandle(ready);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::string cmd = argv[1];
    std::wstring name = W(argv[2]);
    if (cmd == "wait-event" && argc == 5) {
        HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
        if (!ev) return 2;
        bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
        if (Ready(argv[3]) != 0) return 2;
        DWORD r = WaitForSingleObject(ev, static_cast<DWORD>(std::atoi(argv[4])));
        int code = r == WAIT_OBJECT_0 ? 0 : (r == WAIT_TIMEOUT ? 1 : 2);
        return existed ? code : 10 + code;
    }
    if (cmd == "set-event" && argc == 4) {
        Sleep(static_cast<DWORD>(std::atoi(argv[3])));
        HANDLE ev = OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str());
        if (!ev || !SetEvent(ev)) return 2;
        return 0;
    }
    if (cmd == "hold-mutex" && argc == 4) {
        HANDLE m = CreateMutexW(nullptr, FALSE, name.c_str());
        if (!m || WaitForSingleObject(m, 10000) != WAIT_OBJECT_0) return 2;
        if (Ready(argv[3]) != 0) return 2;
        for (;;) pause();
    }
    if (cmd == "hold-event" && argc == 4) {
        HANDLE ev = CreateEventW(nullptr, TRUE, TRUE, name.c_str());
        if (!ev) return 2;
        if (Ready(argv[3]) != 0) return 2;
        for (;;) pause();
    }
    return 2;
}
