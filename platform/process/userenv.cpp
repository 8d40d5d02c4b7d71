#include "process/userenv.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "base/winerror.h"
#include "sync/kernelobj.h"

namespace {

// The token of the user running this process.
class TokenObject : public orv::KernelObject {};

std::atomic<bool> g_failTokens{false};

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

BOOL OpenProcessToken(HANDLE process, DWORD, HANDLE* token) {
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
    HANDLE handle = orv::AllocHandle(std::make_shared<TokenObject>());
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

namespace orv {
void SetTokenFailureForTest(bool fail) { g_failTokens.store(fail); }
}  // namespace orv
