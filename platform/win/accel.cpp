// Accelerator tables (win/accel.h).
#include "win/accel.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/winerror.h"
#include "win/keystate.h"
#include "win/window.h"

namespace {

struct AccelTable {
    std::vector<ACCEL> entries;
};

std::mutex g_accelLock;
std::map<HACCEL, std::unique_ptr<AccelTable>>& Tables() {
    static auto* tables = new std::map<HACCEL, std::unique_ptr<AccelTable>>();
    return *tables;
}

std::vector<ACCEL> EntriesOf(HACCEL table) {
    std::lock_guard<std::mutex> lk(g_accelLock);
    auto it = Tables().find(table);
    return it == Tables().end() ? std::vector<ACCEL>{} : it->second->entries;
}

bool Down(int vk) { return GetKeyState(vk) < 0; }

bool AltOf(const MSG& msg) { return Down(VK_MENU) || (msg.lParam & (LPARAM{1} << 29)) != 0; }

}  // namespace

HACCEL CreateAcceleratorTableW(const ACCEL* entries, int count) {
    if (!entries || count < 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto table = std::make_unique<AccelTable>();
    table->entries.assign(entries, entries + count);
    HACCEL handle = table.get();
    std::lock_guard<std::mutex> lk(g_accelLock);
    Tables().emplace(handle, std::move(table));
    return handle;
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    std::lock_guard<std::mutex> lk(g_accelLock);
    return Tables().erase(table) ? TRUE : FALSE;
}

int CopyAcceleratorTableW(HACCEL table, ACCEL* entries, int count) {
    std::vector<ACCEL> all = EntriesOf(table);
    if (!entries) return static_cast<int>(all.size());
    int copied = 0;
    for (; copied < count && copied < static_cast<int>(all.size()); ++copied) entries[copied] = all[static_cast<std::size_t>(copied)];
    return copied;
}

int TranslateAcceleratorW(HWND hWnd, HACCEL table, MSG* msg) {
    if (!msg || !hWnd || !IsWindow(hWnd)) return 0;
    const bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    const bool character = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!keyDown && !character) return 0;
    const bool alt = AltOf(*msg);
    for (const ACCEL& entry : EntriesOf(table)) {
        const bool virtualKey = (entry.fVirt & FVIRTKEY) != 0;
        if (virtualKey != keyDown || entry.key != static_cast<WORD>(msg->wParam)) continue;
        if (((entry.fVirt & FALT) != 0) != alt) continue;
        if (virtualKey && (((entry.fVirt & FSHIFT) != 0) != Down(VK_SHIFT) ||
                           ((entry.fVirt & FCONTROL) != 0) != Down(VK_CONTROL)))
            continue;
        if (!IsWindowEnabled(hWnd)) return 0;
        SendMessageW(hWnd, WM_COMMAND, static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(entry.cmd, 1))), 0);
        return 1;
    }
    return 0;
}

BOOL TranslateMDISysAccel(HWND hWndClient, MSG* msg) {
    if (!msg || !hWndClient || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    if (!Down(VK_CONTROL) || AltOf(*msg)) return FALSE;
    WPARAM command = 0;
    if (msg->wParam == VK_F4) command = SC_CLOSE;
    else if (msg->wParam == VK_F6) command = Down(VK_SHIFT) ? SC_PREVWINDOW : SC_NEXTWINDOW;
    if (!command) return FALSE;
    HWND active = reinterpret_cast<HWND>(SendMessageW(hWndClient, WM_MDIGETACTIVE, 0, 0));
    if (!active || !IsWindow(active) || !IsWindowEnabled(active)) return FALSE;
    SendMessageW(active, WM_SYSCOMMAND, command, 0);
    return TRUE;
}
