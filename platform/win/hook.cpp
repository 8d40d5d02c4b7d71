#include "win/hook.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/winerror.h"
#include "win/keystate.h"
#include "win/window.h"
#include "win/winimpl.h"

struct OrvHook {
    DWORD threadId = 0;
    HOOKPROC proc = nullptr;
};

namespace {

std::mutex g_lock;
// Hooks of each thread, the newest first.
std::map<DWORD, std::vector<std::shared_ptr<OrvHook>>>& Chains() {
    static auto* chains = new std::map<DWORD, std::vector<std::shared_ptr<OrvHook>>>();
    return *chains;
}

thread_local HWND t_capture = nullptr;

// The hook after `after` in the calling thread's chain (the first when null).
std::shared_ptr<OrvHook> NextHook(DWORD threadId, HHOOK after) {
    std::lock_guard<std::mutex> lk(g_lock);
    auto it = Chains().find(threadId);
    if (it == Chains().end()) return nullptr;
    auto& chain = it->second;
    std::size_t i = 0;
    if (after) {
        auto pos = std::find_if(chain.begin(), chain.end(), [after](const auto& h) { return h.get() == after; });
        if (pos == chain.end()) return nullptr;
        i = static_cast<std::size_t>(pos - chain.begin()) + 1;
    }
    return i < chain.size() ? chain[i] : nullptr;
}

LRESULT CallFrom(DWORD threadId, HHOOK after, int code, WPARAM wParam, LPARAM lParam) {
    auto hook = NextHook(threadId, after);
    return hook ? hook->proc(code, wParam, lParam) : 0;
}

}  // namespace

namespace orv::winimpl {

bool IsKeyMessage(UINT msg) {
    return msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP;
}

bool KeyboardInput(const MSG& msg, bool removed) {
    bool up = msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
    LPARAM flags = static_cast<LPARAM>(static_cast<DWORD>(msg.lParam) | (up ? 0xC0000000u : 0u));
    LRESULT r = CallFrom(orv::WinCurrentThreadId(), nullptr, removed ? HC_ACTION : HC_NOREMOVE, msg.wParam, flags);
    if (removed && r) return true;
    if (removed) {
        int vk = static_cast<int>(msg.wParam);
        bool toggled = (GetKeyState(vk) & 1) != 0;
        orv::SetKeyStateForTest(vk, !up, toggled);
    }
    return false;
}

void DropThreadHooks(DWORD threadId) {
    std::lock_guard<std::mutex> lk(g_lock);
    Chains().erase(threadId);
}

}  // namespace orv::winimpl

HHOOK SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE, DWORD dwThreadId) {
    if (idHook != WH_KEYBOARD || !lpfn || dwThreadId == 0 || !orv::winimpl::FindQueue(dwThreadId)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto hook = std::make_shared<OrvHook>();
    hook->threadId = dwThreadId;
    hook->proc = lpfn;
    std::lock_guard<std::mutex> lk(g_lock);
    auto& chain = Chains()[dwThreadId];
    chain.insert(chain.begin(), hook);
    return hook.get();
}

BOOL UnhookWindowsHookEx(HHOOK hhk) {
    std::lock_guard<std::mutex> lk(g_lock);
    for (auto& [thread, chain] : Chains()) {
        auto pos = std::find_if(chain.begin(), chain.end(), [hhk](const auto& h) { return h.get() == hhk; });
        if (pos != chain.end()) {
            chain.erase(pos);
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
    DWORD thread = hhk ? hhk->threadId : orv::WinCurrentThreadId();
    return CallFrom(thread, hhk, nCode, wParam, lParam);
}

HWND SetCapture(HWND hWnd) {
    HWND old = GetCapture();
    t_capture = hWnd && IsWindow(hWnd) ? hWnd : nullptr;
    return old;
}

HWND GetCapture() { return t_capture && IsWindow(t_capture) ? t_capture : nullptr; }

BOOL ReleaseCapture() {
    t_capture = nullptr;
    return TRUE;
}
