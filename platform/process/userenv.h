// The user's security token and profile directory, as far as the system asks for them.
//
// - OpenProcessToken(process, access, &token): only the current process (GetCurrentProcess()
//   or a handle of it) has a token here; it answers a new handle (close it with CloseHandle)
//   that stands for the user running the process. Any other handle: ERROR_INVALID_HANDLE.
//   A test can make the next calls fail (orv::SetTokenFailureForTest).
// - GetUserProfileDirectoryW(token, buffer, &size): the user's home directory (HOME when it
//   is an absolute path, else the password database's entry of the user). Sizes count
//   characters including the terminating NUL: too small a buffer (or none) gives
//   ERROR_INSUFFICIENT_BUFFER with *size = the size needed; success TRUE with *size = the
//   size used. A handle that is not a token: ERROR_INVALID_HANDLE.
//
// Privileges: one set per process, shared by every token handle of it. The names known are
// "SeBackupPrivilege" and "SeRestorePrivilege"; each is in one of three states: not held,
// held and off, on. Both start on (a test chooses another state with
// orv::SetPrivilegeStateForTest). The registry's hive restore (RegRestoreKeyW) answers
// ERROR_PRIVILEGE_NOT_HELD while "SeRestorePrivilege" is not on.
// - LookupPrivilegeValueW(system, name, &luid): NULL or empty system only (else
//   ERROR_INVALID_PARAMETER); an unknown name gives ERROR_NO_SUCH_PRIVILEGE.
// - GetTokenInformation(token, TokenPrivileges, buffer, size, &needed): a TOKEN_PRIVILEGES
//   listing every privilege held, SE_PRIVILEGE_ENABLED set for those that are on. Too small a
//   buffer: ERROR_INSUFFICIENT_BUFFER with *needed = the size needed. Other classes:
//   ERROR_INVALID_PARAMETER.
// - AdjustTokenPrivileges(token, disableAll, newState, size, previous, &previousSize): the
//   token needs TOKEN_ADJUST_PRIVILEGES. Each entry of newState is switched on
//   (SE_PRIVILEGE_ENABLED) or off; with `previous` the entries that changed are listed there
//   with their former attributes (ERROR_INSUFFICIENT_BUFFER, nothing changed, when it is too
//   small). A privilege not held is left alone: the call still answers TRUE, with the last
//   error ERROR_NOT_ALL_ASSIGNED (ERROR_SUCCESS otherwise), as the system does.
#pragma once

#include "base/wintypes.h"

#define TOKEN_QUERY 0x0008u
#define TOKEN_ADJUST_PRIVILEGES 0x0020u

#define SE_PRIVILEGE_ENABLED_BY_DEFAULT 0x00000001u
#define SE_PRIVILEGE_ENABLED 0x00000002u
#define SE_BACKUP_NAME L"SeBackupPrivilege"
#define SE_RESTORE_NAME L"SeRestorePrivilege"

#ifndef ERROR_NOT_ALL_ASSIGNED
#define ERROR_NOT_ALL_ASSIGNED 1300L
#endif
#ifndef ERROR_NO_SUCH_PRIVILEGE
#define ERROR_NO_SUCH_PRIVILEGE 1313L
#endif

struct LUID {
    DWORD LowPart;
    LONG HighPart;
};
typedef LUID* PLUID;
struct LUID_AND_ATTRIBUTES {
    LUID Luid;
    DWORD Attributes;
};
struct TOKEN_PRIVILEGES {
    DWORD PrivilegeCount;
    LUID_AND_ATTRIBUTES Privileges[1];
};
typedef TOKEN_PRIVILEGES* PTOKEN_PRIVILEGES;
enum TOKEN_INFORMATION_CLASS { TokenUser = 1, TokenGroups = 2, TokenPrivileges = 3 };

ORV_PLATFORM_API BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token);
ORV_PLATFORM_API BOOL GetUserProfileDirectoryW(HANDLE token, LPWSTR profileDir, LPDWORD size);
#define GetUserProfileDirectory GetUserProfileDirectoryW
ORV_PLATFORM_API BOOL LookupPrivilegeValueW(LPCWSTR systemName, LPCWSTR name, PLUID luid);
ORV_PLATFORM_API BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info,
                                          DWORD infoLength, LPDWORD returnLength);
ORV_PLATFORM_API BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES newState,
                                            DWORD bufferLength, PTOKEN_PRIVILEGES previousState,
                                            LPDWORD returnLength);
#define LookupPrivilegeValue LookupPrivilegeValueW

namespace orv {
// While set, OpenProcessToken fails with ERROR_ACCESS_DENIED (process-wide).
ORV_PLATFORM_API void SetTokenFailureForTest(bool fail);

enum class PrivilegeState { NotHeld, HeldOff, On };
// Sets a privilege's state for the process (FALSE for an unknown name).
ORV_PLATFORM_API BOOL SetPrivilegeStateForTest(LPCWSTR name, PrivilegeState state);
ORV_PLATFORM_API PrivilegeState GetPrivilegeState(LPCWSTR name);
}  // namespace orv
