// Process and environment: the per-user temporary directory, user and computer names,
// environment variables, running processes, and modules (shared libraries).
//
// Buffer protocol (Win32): sizes are in characters. When the buffer is too small the
// functions say how many characters are needed (see each function) and copy nothing
// useful; on success they return the length without the terminating NUL.
//
// - GetTempPathW: a directory private to the user, "$TMPDIR/orvantis-<uid>/" (TMPDIR
//   unset: /tmp), created with mode 0700, always ending in "/". An existing directory of
//   that name that is a symbolic link, not owned by the user, or open to group/others is
//   refused (0, ERROR_ACCESS_DENIED): nothing is written into a directory another user
//   controls. Too small a buffer: returns the size needed including the NUL.
// - GetTempFileNameW(dir, prefix, unique): "<dir>/<first 3 of prefix><hex>.TMP"; with
//   unique 0 a new name is chosen and the empty file created (mode 0600, never an
//   existing file) and the number returned; with unique != 0 that number is used and
//   nothing is created. "\" is accepted as separator in dir.
// - GetUserNameW: the login name; too small: ERROR_INSUFFICIENT_BUFFER, *size = needed
//   including the NUL; success: *size = length including the NUL.
// - GetUserNameExW(NameSamCompatible): "<COMPUTER>\<user>"; too small: ERROR_MORE_DATA,
//   *size = needed including the NUL; success: *size = length without the NUL. Other
//   formats: ERROR_NONE_MAPPED.
// - GetComputerNameW: the host name up to its first dot, upper-case, at most
//   MAX_COMPUTERNAME_LENGTH (15) characters (as a NetBIOS name); too small:
//   ERROR_BUFFER_OVERFLOW, *size = needed including the NUL; success: *size = length.
// - GetEnvironmentVariableW returns the length, or the size needed including the NUL
//   when the buffer is too small, or 0 with ERROR_ENVVAR_NOT_FOUND.
//   SetEnvironmentVariableW with a NULL value removes the variable.
//   ExpandEnvironmentStringsW replaces each %NAME% of a defined variable (others stay
//   as written) and returns the size needed including the NUL.
// - Processes come from /proc: K32EnumProcesses lists the ids of the processes of this home
//   (this process and those whose environment, as they started, names the same home: homes
//   side by side see nothing of each other's processes); OpenProcess gives a
//   handle to a running process (any access asked is granted as query access only; the
//   handle is waitable and signalled when the process ends); a process has one module
//   here, its executable: K32EnumProcessModules gives it, K32GetModuleBaseNameW its file
//   name (e.g. "Pivotrelay") and K32GetModuleFileNameExW its full path. GetCurrentProcess()
//   is accepted as a process handle.
// - GetExitCodeProcess(handle, &code): STILL_ACTIVE (259) while the process runs; once it has
//   ended, its exit code when this process started it (orv::StartProgram; the signal number
//   + 128 for a signal), else 0 (the code of another's child cannot be read here). A handle
//   that is not a process handle fails with ERROR_INVALID_HANDLE.
// - Modules: an HMODULE is either a handle returned by LoadLibraryW/GetModuleHandleW or
//   any address inside a loaded shared library (as a module's own instance handle).
//   GetModuleFileNameW(NULL) is the running program; for a module, that library's path.
//   The name is truncated to the buffer (ERROR_INSUFFICIENT_BUFFER, returns the size).
// - LoadLibraryW: a name ending in ".dll" (any case) stands for "lib<Name>.so" (e.g.
//   "Ledgerlane.dll" -> "libLedgerlane.so"), searched in the running program's
//   directory, the directory of the platform library, each LD_LIBRARY_PATH directory,
//   then the system's library path. A name with a directory part is loaded from there;
//   other names go to the dynamic loader as they are. Failure: ERROR_MOD_NOT_FOUND.
//   GetProcAddress by name (ordinals are not supported: ERROR_PROC_NOT_FOUND).
// - SearchPathW: in the given ';'- or ':'-separated directories, else the program's
//   directory, the current directory and PATH; the extension is appended when the name
//   has none; a ".dll" name is also found as its "lib<Name>.so" in the library
//   directories above.
#pragma once

#include <string>

#include "base/wintypes.h"

#define MAX_COMPUTERNAME_LENGTH 15
#define PROCESS_TERMINATE 0x0001u
#define PROCESS_VM_READ 0x0010u
#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000u
#define PROCESS_ALL_ACCESS 0x1FFFFFu

enum EXTENDED_NAME_FORMAT {
    NameUnknown = 0,
    NameFullyQualifiedDN = 1,
    NameSamCompatible = 2,
    NameDisplay = 3,
    NameUniqueId = 6,
    NameCanonical = 7,
    NameUserPrincipal = 8,
};

typedef INT_PTR(WINAPI* FARPROC)();

ORV_PLATFORM_API DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer);
ORV_PLATFORM_API UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefix, UINT unique, LPWSTR tempFileName);
ORV_PLATFORM_API BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
ORV_PLATFORM_API BOOL GetUserNameExW(EXTENDED_NAME_FORMAT format, LPWSTR buffer, ULONG* size);
ORV_PLATFORM_API BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);
ORV_PLATFORM_API DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
ORV_PLATFORM_API BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
ORV_PLATFORM_API DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);

ORV_PLATFORM_API BOOL K32EnumProcesses(DWORD* processIds, DWORD bytes, DWORD* bytesReturned);
ORV_PLATFORM_API HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
ORV_PLATFORM_API BOOL K32EnumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, LPDWORD bytesNeeded);
ORV_PLATFORM_API DWORD K32GetModuleBaseNameW(HANDLE process, HMODULE module, LPWSTR baseName, DWORD size);
ORV_PLATFORM_API DWORD K32GetModuleFileNameExW(HANDLE process, HMODULE module, LPWSTR fileName, DWORD size);
ORV_PLATFORM_API BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);

ORV_PLATFORM_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
ORV_PLATFORM_API HMODULE GetModuleHandleW(LPCWSTR moduleName);
ORV_PLATFORM_API HMODULE LoadLibraryW(LPCWSTR fileName);
ORV_PLATFORM_API FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
ORV_PLATFORM_API BOOL FreeLibrary(HMODULE module);
ORV_PLATFORM_API DWORD SearchPathW(LPCWSTR path, LPCWSTR fileName, LPCWSTR extension, DWORD bufferLength,
                                   LPWSTR buffer, LPWSTR* filePart);
ORV_PLATFORM_API DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer);
ORV_PLATFORM_API BOOL SetCurrentDirectoryW(LPCWSTR pathName);

#define GetTempPath GetTempPathW
#define GetTempFileName GetTempFileNameW
#define GetUserName GetUserNameW
#define GetUserNameEx GetUserNameExW
#define GetComputerName GetComputerNameW
#define GetEnvironmentVariable GetEnvironmentVariableW
#define SetEnvironmentVariable SetEnvironmentVariableW
#define ExpandEnvironmentStrings ExpandEnvironmentStringsW
#define GetModuleFileName GetModuleFileNameW
#define GetModuleHandle GetModuleHandleW
#define LoadLibrary LoadLibraryW
#define SearchPath SearchPathW
#define GetCurrentDirectory GetCurrentDirectoryW
#define SetCurrentDirectory SetCurrentDirectoryW

namespace orv {
// The per-user temporary directory (ending in "/"), created and checked as
// GetTempPathW describes; false (with the last error set) when it cannot be used.
ORV_PLATFORM_API bool UserTempDirectory(std::string& path);
// The system's home directory: ORVANTIS_HOME, else $XDG_CONFIG_HOME/orvantis (an absolute
// XDG_CONFIG_HOME only), else ~/.config/orvantis; created (mode 0700) when missing. The
// registry hives, the message-store profiles and the named objects live there. An existing
// home that other users could reach (group or other bits) is closed to them (mode 0700) when
// it is this user's, and not used otherwise; either is said once on standard error. Empty when
// it cannot be determined, is not a directory or is not used. Read at every call.
ORV_PLATFORM_API std::string OrvantisHome();
// For a program that holds secrets (database passwords) in its memory: no core file is
// written when it crashes, nor by the programs it starts (the core size limit, soft and hard,
// set to 0). The process stays dumpable otherwise, so that the processes of its home still
// read its /proc entries. False when the limit cannot be set.
ORV_PLATFORM_API bool KeepSecretsOutOfCoreDumps();
}  // namespace orv
