// The registry: Win32 registry functions over a persistent store shared by all processes.
//
// Store
// - One SQLite database per hive in the directory named by ORVANTIS_HOME (default
//   $XDG_CONFIG_HOME/orvantis, else ~/.config/orvantis; a missing directory is created with
//   mode 0700): hkcu.db (HKEY_CURRENT_USER), hklm.db (HKEY_LOCAL_MACHINE), hkcr.db
//   (HKEY_CLASSES_ROOT, the class registrations that COM activation reads; not a merged view),
//   hku.db (HKEY_USERS), hkcc.db (HKEY_CURRENT_CONFIG). HKEY_PERFORMANCE_DATA is refused
//   with ERROR_INVALID_HANDLE. ORVANTIS_HOME is read at every call, so a test may point it
//   elsewhere; handles opened before keep using the hive they were opened in.
// - Every change is one transaction (write-ahead log, synchronous=FULL): when a function
//   has returned ERROR_SUCCESS the change is on disk, and a process killed at any moment
//   leaves either all of a change or none of it. Several processes and threads may use the
//   same hives at once; a writer waits for another (up to 30 seconds, then
//   ERROR_LOCK_VIOLATION). Store failures give ERROR_REGISTRY_IO_FAILED, ERROR_DISK_FULL,
//   ERROR_REGISTRY_CORRUPT or ERROR_ACCESS_DENIED, never a crash.
//
// Names
// - "\\" separates the parts of a key path; a trailing backslash and empty parts are
//   ignored, a path that begins with a backslash gives ERROR_BAD_PATHNAME.
// - Key and value names compare without regard to case (upper-case folding by Unicode
//   character, independent of the process locale) and keep the spelling they were created
//   with. A key name part may have 255 characters, a value name 16383; longer names, and
//   names holding characters that are not Unicode scalar values, give
//   ERROR_INVALID_PARAMETER. A NULL or empty value name is the key's unnamed value.
//
// Enumeration order (fixed): subkeys in ascending order of their case-folded names
// (Unicode code point order), values in the order they were first created (setting an
// existing value keeps its place; a deleted and re-created value goes to the end).
//
// Data
// - Data are the bytes the caller gave, returned unchanged. Text is wide (wchar_t, 4 bytes
//   here): the byte counts of REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ data are
//   characters * sizeof(wchar_t), terminators included, so `sizeof(buffer)` of a wchar_t
//   array is the right count. RegQueryValueExW returns text as stored (terminated only
//   when the writer included the terminator); RegGetValueW and the CRegKey string
//   functions always terminate.
// - REG_DWORD data must be exactly 4 bytes and REG_QWORD data 8 (else
//   ERROR_INVALID_PARAMETER): a 64-bit `long` written as REG_DWORD is refused rather than
//   stored with the wrong size.
// - Readers that interpret data (RegGetValueW, the CRegKey and profile readers) check it
//   again, since a restored or damaged hive file can hold anything: text whose bytes end
//   inside a character, and REG_DWORD / REG_QWORD data of another size, give
//   ERROR_INVALID_DATA (registry/regdata.h). RegQueryValueExW and RegEnumValueW return the
//   stored bytes as they are.
//
// Handles
// - Handles are process-local and never reused; a closed or unknown handle gives
//   ERROR_INVALID_HANDLE. The predefined keys need no opening and closing them does
//   nothing. A handle whose key was deleted (by this or another process) gives
//   ERROR_KEY_DELETED, even when a key of the same name has been created since.
// - Access rights are checked as Win32 does for the rights that matter here:
//   KEY_QUERY_VALUE (query values, RegQueryInfoKeyW, RegEnumValueW), KEY_SET_VALUE (set and
//   delete values), KEY_ENUMERATE_SUB_KEYS (RegEnumKeyExW), KEY_CREATE_SUB_KEY (creating a
//   new key below the handle). KEY_WOW64_* flags are accepted and ignored (one view).
// - REG_OPTION_VOLATILE keys are stored like any other key.
#pragma once

#include <string>

#include "base/winerror.h"
#include "base/wintypes.h"
#include "time/systime.h"

struct SECURITY_ATTRIBUTES;  // accepted and ignored

typedef LONG LSTATUS;
typedef DWORD REGSAM;
typedef DWORD ACCESS_MASK;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))
#define HKEY_PERFORMANCE_DATA ((HKEY)(ULONG_PTR)((LONG)0x80000004))
#define HKEY_CURRENT_CONFIG ((HKEY)(ULONG_PTR)((LONG)0x80000005))

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_LITTLE_ENDIAN 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u
#define REG_QWORD_LITTLE_ENDIAN 11u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_RES 0x0300u
// Standard rights (READ_CONTROL, DELETE, ...) are folded in as numbers: this header defines
// no generic access-right names.
#define KEY_READ 0x00020019u
#define KEY_WRITE 0x00020006u
#define KEY_EXECUTE 0x00020019u
#define KEY_ALL_ACCESS 0x000F003Fu

#define REG_OPTION_RESERVED 0x00000000u
#define REG_OPTION_NON_VOLATILE 0x00000000u
#define REG_OPTION_VOLATILE 0x00000001u
#define REG_OPTION_CREATE_LINK 0x00000002u
#define REG_OPTION_BACKUP_RESTORE 0x00000004u
#define REG_OPTION_OPEN_LINK 0x00000008u

#define REG_CREATED_NEW_KEY 0x00000001u
#define REG_OPENED_EXISTING_KEY 0x00000002u

// RegGetValueW flags.
#define RRF_RT_REG_NONE 0x00000001u
#define RRF_RT_REG_SZ 0x00000002u
#define RRF_RT_REG_EXPAND_SZ 0x00000004u
#define RRF_RT_REG_BINARY 0x00000008u
#define RRF_RT_REG_DWORD 0x00000010u
#define RRF_RT_REG_MULTI_SZ 0x00000020u
#define RRF_RT_REG_QWORD 0x00000040u
#define RRF_RT_DWORD (RRF_RT_REG_BINARY | RRF_RT_REG_DWORD)
#define RRF_RT_QWORD (RRF_RT_REG_BINARY | RRF_RT_REG_QWORD)
#define RRF_RT_ANY 0x0000ffffu
#define RRF_NOEXPAND 0x10000000u
#define RRF_ZEROONFAILURE 0x20000000u

#ifndef ERROR_UNSUPPORTED_TYPE
#define ERROR_UNSUPPORTED_TYPE 1630L
#endif
#ifndef ERROR_BADKEY
#define ERROR_BADKEY 1010L
#endif
#ifndef ERROR_PRIVILEGE_NOT_HELD
#define ERROR_PRIVILEGE_NOT_HELD 1314L
#endif

#define REG_FORCE_RESTORE 0x00000008u

ORV_PLATFORM_API LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                       PHKEY phkResult);
// Opens with full access (the old form).
ORV_PLATFORM_API LSTATUS RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
ORV_PLATFORM_API LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass,
                                         DWORD dwOptions, REGSAM samDesired,
                                         const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                                         LPDWORD lpdwDisposition);
ORV_PLATFORM_API LSTATUS RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
ORV_PLATFORM_API LSTATUS RegCloseKey(HKEY hKey);
ORV_PLATFORM_API LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                          LPBYTE lpData, LPDWORD lpcbData);
ORV_PLATFORM_API LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                                        const BYTE* lpData, DWORD cbData);
ORV_PLATFORM_API LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
// Deletes a key without subkeys (ERROR_ACCESS_DENIED when it has some) and its values.
// An empty sub key deletes the key of the handle itself; predefined keys cannot be deleted.
ORV_PLATFORM_API LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
ORV_PLATFORM_API LSTATUS RegDeleteKeyExW(HKEY hKey, LPCWSTR lpSubKey, REGSAM samDesired, DWORD Reserved);
// NULL sub key: deletes every value and subkey of the key, the key stays. Otherwise deletes
// the sub key with everything below it. One transaction.
ORV_PLATFORM_API LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey);
// *lpcchName: characters of the buffer in, characters written (no terminator) out. When the
// name does not fit: ERROR_MORE_DATA and *lpcchName = characters needed with the terminator.
ORV_PLATFORM_API LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName,
                                       LPDWORD lpReserved, LPWSTR lpClass, LPDWORD lpcchClass,
                                       FILETIME* lpftLastWriteTime);
ORV_PLATFORM_API LSTATUS RegEnumKeyW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD cchName);
// Name as RegEnumKeyExW; data as RegQueryValueExW.
ORV_PLATFORM_API LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                                       LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
// Lengths of names and class are in characters without the terminator; lpcbMaxValueLen in bytes.
ORV_PLATFORM_API LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                          LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                          LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                                          LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                                          FILETIME* lpftLastWriteTime);
// Reads a value of an optional sub key, checked against the RRF_RT_* types asked for
// (ERROR_UNSUPPORTED_TYPE otherwise). Text comes back terminated; REG_EXPAND_SZ is expanded
// from the environment (%NAME%) unless RRF_NOEXPAND is given. Text of a partial character
// and REG_DWORD / REG_QWORD data of the wrong size give ERROR_INVALID_DATA.
ORV_PLATFORM_API LSTATUS RegGetValueW(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags,
                                      LPDWORD pdwType, PVOID pvData, LPDWORD pcbData);
ORV_PLATFORM_API LSTATUS RegSetKeyValueW(HKEY hKey, LPCWSTR lpSubKey, LPCWSTR lpValueName, DWORD dwType,
                                         LPCVOID lpData, DWORD cbData);
// Every change is durable when it returns; this only checks the handle.
ORV_PLATFORM_API LSTATUS RegFlushKey(HKEY hKey);
// Copies every value and subkey of hKeySrc\lpSubKey (NULL: hKeySrc) into hKeyDest; values
// of the same name are overwritten, other contents of the destination stay.
ORV_PLATFORM_API LSTATUS RegCopyTreeW(HKEY hKeySrc, LPCWSTR lpSubKey, HKEY hKeyDest);

// The shell's registry helpers.
// Deletes the sub key with everything below it.
ORV_PLATFORM_API LSTATUS SHDeleteKeyW(HKEY hKey, LPCWSTR pszSubKey);
// Copies hkeySrc\pszSrcSubKey (NULL: hkeySrc) into hkeyDest as RegCopyTreeW does.
ORV_PLATFORM_API LSTATUS SHCopyKeyW(HKEY hkeySrc, LPCWSTR pszSrcSubKey, HKEY hkeyDest, DWORD fReserved);

// Saved hives: a key and everything below it written to a file of this store's own format
// (a SQLite database), and read back. RegRestoreKeyW replaces the contents of the key
// (REG_FORCE_RESTORE or not); a file that is no saved hive gives ERROR_REGISTRY_CORRUPT.
// RegSaveKeyW refuses to overwrite an existing file (ERROR_ALREADY_EXISTS). RegRestoreKeyW
// needs the process's "SeRestorePrivilege" on (process/userenv.h), else
// ERROR_PRIVILEGE_NOT_HELD and nothing changes.
ORV_PLATFORM_API LSTATUS RegSaveKeyW(HKEY hKey, LPCWSTR lpFile, const SECURITY_ATTRIBUTES* lpSecurityAttributes);
ORV_PLATFORM_API LSTATUS RegRestoreKeyW(HKEY hKey, LPCWSTR lpFile, DWORD dwFlags);

#define RegOpenKeyEx RegOpenKeyExW
#define RegOpenKey RegOpenKeyW
#define RegCreateKeyEx RegCreateKeyExW
#define RegCreateKey RegCreateKeyW
#define RegQueryValueEx RegQueryValueExW
#define RegSetValueEx RegSetValueExW
#define RegDeleteValue RegDeleteValueW
#define RegDeleteKey RegDeleteKeyW
#define RegDeleteKeyEx RegDeleteKeyExW
#define RegDeleteTree RegDeleteTreeW
#define RegEnumKeyEx RegEnumKeyExW
#define RegEnumKey RegEnumKeyW
#define RegEnumValue RegEnumValueW
#define RegQueryInfoKey RegQueryInfoKeyW
#define RegGetValue RegGetValueW
#define RegSetKeyValue RegSetKeyValueW
#define RegCopyTree RegCopyTreeW
#define SHDeleteKey SHDeleteKeyW
#define SHCopyKey SHCopyKeyW
#define RegSaveKey RegSaveKeyW
#define RegRestoreKey RegRestoreKeyW

