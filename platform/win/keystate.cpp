#include "win/keystate.h"

#include <array>
#include <atomic>

namespace {

// Bit 0: down, bit 1: toggled.
std::array<std::atomic<unsigned char>, 256> g_keys{};

bool Valid(int vk) { return vk >= 0 && vk < 256; }

bool Down(int vk) { return Valid(vk) && (g_keys[static_cast<std::size_t>(vk)].load() & 1) != 0; }

bool DownWithSides(int vk) {
    switch (vk) {
    case VK_SHIFT: return Down(VK_SHIFT) || Down(VK_LSHIFT) || Down(VK_RSHIFT);
    case VK_CONTROL: return Down(VK_CONTROL) || Down(VK_LCONTROL) || Down(VK_RCONTROL);
    case VK_MENU: return Down(VK_MENU) || Down(VK_LMENU) || Down(VK_RMENU);
    default: return Down(vk);
    }
}

}  // namespace

SHORT GetKeyState(int virtualKey) {
    if (!Valid(virtualKey)) return 0;
    unsigned state = 0;
    if (DownWithSides(virtualKey)) state |= 0x8000u;
    if (g_keys[static_cast<std::size_t>(virtualKey)].load() & 2) state |= 1u;
    return static_cast<SHORT>(state);
}

SHORT GetAsyncKeyState(int virtualKey) {
    if (!Valid(virtualKey)) return 0;
    return static_cast<SHORT>(DownWithSides(virtualKey) ? 0x8000u : 0u);
}

namespace orv {

void SetKeyStateForTest(int virtualKey, bool down, bool toggled) {
    if (!Valid(virtualKey)) return;
    g_keys[static_cast<std::size_t>(virtualKey)].store(static_cast<unsigned char>((down ? 1 : 0) | (toggled ? 2 : 0)));
}

void ResetKeyStateForTest() {
    for (auto& k : g_keys) k.store(0);
}

}  // namespace orv
