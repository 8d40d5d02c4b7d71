#include "process/userenv.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "base/winerror.h"
#include "sync/kernelobj.h"

namespace {

// The token of the user running this process.
class TokenObject : public orv::KernelObject {
public:
    explicit TokenObject(DWORD access) : access(access) {}
    const DWORD access;
};

std::atomic<bool> g_failTokens{false};

// The process's privileges: the known names, their LUIDs and states.
struct Privilege {
    const wchar_t* name;
    DWORD luid;
    orv::PrivilegeState state;
};
std::mutex g_privilegeLock;
Privilege g_privileges[] = {{SE_BACKUP_NAME, 17, orv::PrivilegeState::On},
                            {SE_RESTORE_NAME, 18, orv::PrivilegeState::On}};

Privilege* FindPrivilege(LPCWSTR name) {
    if (!name) return nullptr;
    for (Privilege& p : g_privileges)
        if (std::wcscmp(p.name, name) == 0) return &p;
    return nullptr;
}

Privilege* FindPrivilege(const LUID& luid) {
    if (luid.HighPart != 0) return nullptr;
    for (Privilege& p : g_privileges)
        if (p.luid == luid.LowPart) return &p;
    return nullptr;
}

DWORD PrivilegesSize(DWORD count) {
    return static_cast<DWORD>(offsetof(TOKEN_PRIVILEGES, Privileges) + count * sizeof(LUID_AND_ATTRIBUTES));
}

bool IsOwnProcess(HANDLE process) {
    if (process == GetCurrentProcess()) return true;
    auto object = orv::LookupHandle(process);
    return object && object == orv::LookupHandle(GetCurrentProcess());
}

std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384u);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

}  // namespace

BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token) {
    if (!token) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *token = nullptr;
    if (!IsOwnProcess(process)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (g_failTokens.load()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    HANDLE handle = orv::AllocHandle(std::make_shared<TokenObject>(desiredAccess));
    if (!handle) return FALSE;
    *token = handle;
    return TRUE;
}

BOOL GetUserProfileDirectoryW(HANDLE token, LPWSTR profileDir, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!orv::LookupHandleAs<TokenObject>(token)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const std::wstring home = orv::Utf8ToWide(HomeDirectory());
    if (home.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    const DWORD needed = static_cast<DWORD>(home.size() + 1);
    if (!profileDir || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::wmemcpy(profileDir, home.c_str(), needed);
    *size = needed;
    return TRUE;
}

BOOL LookupPrivilegeValueW(LPCWSTR systemName, LPCWSTR name, PLUID luid) {
    if ((systemName && *systemName) || !name || !luid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(g_privilegeLock);
    const Privilege* p = FindPrivilege(name);
    if (!p) {
        SetLastError(ERROR_NO_SUCH_PRIVILEGE);
        return FALSE;
    }
    luid->LowPart = p->luid;
    luid->HighPart = 0;
    return TRUE;
}

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info, DWORD infoLength,
                         LPDWORD returnLength) {
    if (!orv::LookupHandleAs<TokenObject>(token)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (infoClass != TokenPrivileges || !returnLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(g_privilegeLock);
    DWORD held = 0;
    for (const Privilege& p : g_privileges)
        if (p.state != orv::PrivilegeState::NotHeld) ++held;
    *returnLength = PrivilegesSize(held);
    if (!info || infoLength < *returnLength) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* out = static_cast<TOKEN_PRIVILEGES*>(info);
    out->PrivilegeCount = held;
    DWORD i = 0;
    for (const Privilege& p : g_privileges) {
        if (p.state == orv::PrivilegeState::NotHeld) continue;
        out->Privileges[i].Luid = LUID{p.luid, 0};
        out->Privileges[i].Attributes = p.state == orv::PrivilegeState::On ? SE_PRIVILEGE_ENABLED : 0;
        ++i;
    }
    return TRUE;
}

BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES newState, DWORD bufferLength,
                           PTOKEN_PRIVILEGES previousState, LPDWORD returnLength) {
    auto object = orv::LookupHandleAs<TokenObject>(token);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(object->access & TOKEN_ADJUST_PRIVILEGES)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (disableAll || !newState || (previousState && !returnLength)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(g_privilegeLock);
    // What changes, checked whole before anything is changed.
    struct Change {
        Privilege* privilege;
        orv::PrivilegeState to;
    };
    std::vector<Change> changes;
    bool notAll = false;
    for (DWORD i = 0; i < newState->PrivilegeCount; ++i) {
        Privilege* p = FindPrivilege(newState->Privileges[i].Luid);
        if (!p || p->state == orv::PrivilegeState::NotHeld) {
            notAll = true;
            continue;
        }
        const auto to = (newState->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED) ? orv::PrivilegeState::On
                                                                                    : orv::PrivilegeState::HeldOff;
        if (to != p->state) changes.push_back({p, to});
    }
    if (previousState) {
        *returnLength = PrivilegesSize(static_cast<DWORD>(changes.size()));
        if (bufferLength < *returnLength) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        previousState->PrivilegeCount = static_cast<DWORD>(changes.size());
        for (std::size_t i = 0; i < changes.size(); ++i) {
            previousState->Privileges[i].Luid = LUID{changes[i].privilege->luid, 0};
            previousState->Privileges[i].Attributes =
                changes[i].privilege->state == orv::PrivilegeState::On ? SE_PRIVILEGE_ENABLED : 0;
        }
    }
    for (const Change& c : changes) c.privilege->state = c.to;
    SetLastError(notAll ? ERROR_NOT_ALL_ASSIGNED : ERROR_SUCCESS);
    return TRUE;
}

namespace orv {
void SetTokenFailureForTest(bool fail) { g_failTokens.store(fail); }

BOOL SetPrivilegeStateForTest(LPCWSTR name, PrivilegeState state) {
    std::lock_guard<std::mutex> lock(g_privilegeLock);
    Privilege* p = FindPrivilege(name);
    if (!p) return FALSE;
    p->state = state;
    return TRUE;
}

PrivilegeState GetPrivilegeState(LPCWSTR name) {
    std::lock_guard<std::mutex> lock(g_privilegeLock);
    const Privilege* p = FindPrivilege(name);
    return p ? p->state : PrivilegeState::NotHeld;
}
}  // namespace orv
