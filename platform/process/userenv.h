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
#pragma once

#include "base/wintypes.h"

#define TOKEN_QUERY 0x0008u

ORV_PLATFORM_API BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token);
ORV_PLATFORM_API BOOL GetUserProfileDirectoryW(HANDLE token, LPWSTR profileDir, LPDWORD size);
#define GetUserProfileDirectory GetUserProfileDirectoryW

namespace orv {
// While set, OpenProcessToken fails with ERROR_ACCESS_DENIED (process-wide).
ORV_PLATFORM_API void SetTokenFailureForTest(bool fail);
}  // namespace orv
