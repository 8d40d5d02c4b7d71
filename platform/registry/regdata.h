// Readers of registry value data: what the registry functions make of a value's stored bytes,
// callable on any byte buffer (a hive file may come from elsewhere, so the bytes are outside
// input). None reads past `size` bytes; data they cannot read give ERROR_INVALID_DATA.
//
// - Text (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) is wide: its byte count must be a whole number
//   of characters (a multiple of sizeof(wchar_t)). A value holding part of a character (one
//   byte; "ABC" stored as six bytes of UTF-16) is refused with ERROR_INVALID_DATA, never
//   padded or cut to whole characters.
// - REG_DWORD data must be exactly 4 bytes and REG_QWORD data 8, as they must be when written;
//   other sizes give ERROR_INVALID_DATA.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/winerror.h"
#include "base/wintypes.h"

namespace orv {

// The text of REG_SZ or REG_EXPAND_SZ data (not expanded): the characters up to the first
// terminator, or all of them when the writer left the terminator out. ERROR_INVALID_DATA for
// another type or a partial character.
ORV_PLATFORM_API LONG RegDataText(DWORD type, const BYTE* data, std::size_t size, std::wstring& text);

// What RegGetValueW gives for data of `type` read with `flags` (RRF_RT_*, RRF_NOEXPAND): the
// bytes for the caller's buffer. Text comes back terminated (REG_MULTI_SZ with the list's
// second terminator), REG_EXPAND_SZ expanded unless RRF_NOEXPAND. ERROR_UNSUPPORTED_TYPE
// when the type is not among the RRF_RT_* asked for; ERROR_INVALID_DATA for a partial
// character or a REG_DWORD / REG_QWORD (or REG_BINARY read as RRF_RT_DWORD / RRF_RT_QWORD)
// of the wrong size.
ORV_PLATFORM_API LONG RegGetValueData(DWORD type, const BYTE* data, std::size_t size, DWORD flags,
                                      std::vector<BYTE>& out);

// A value of a key: its name, type and stored bytes.
struct RegValue {
    std::wstring name;
    DWORD type = 0;  // REG_NONE
    std::vector<BYTE> data;
};

// Every value of `key` (a handle with KEY_QUERY_VALUE), in the order RegEnumValueW gives
// them, read in one call and one transaction. On an error `values` is left as it was.
ORV_PLATFORM_API LONG RegReadValues(HKEY key, std::vector<RegValue>& values);

// A value's type and stored bytes, of `key` or of its sub key `subKey` (NULL or empty: the key
// itself; a sub key needs no rights of the handle, as with RegGetValueW), read in one call and
// one transaction: a value changed by another process between a size query and the read
// cannot mix two versions, and the profile readers pay for one look-up.
ORV_PLATFORM_API LONG RegReadValue(HKEY key, LPCWSTR subKey, LPCWSTR name, DWORD& type, std::vector<BYTE>& data);

// One value to write below a key: the sub key path (empty: the key itself), the value's name
// (empty: the unnamed value), its type and bytes.
struct RegValueWrite {
    std::wstring subKey;
    std::wstring name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

// Writes every value of `writes` below `key` (a handle with KEY_SET_VALUE and
// KEY_CREATE_SUB_KEY, or a predefined key), creating missing keys on the way, in list order and
// in one transaction: when it answers ERROR_SUCCESS all were written, otherwise none (a
// process killed in between leaves none). Every entry is checked first as RegCreateKeyExW and
// RegSetValueExW check it (names, REG_DWORD of 4 bytes, REG_QWORD of 8).
ORV_PLATFORM_API LONG RegWriteValues(HKEY key, const std::vector<RegValueWrite>& writes);

// A key whose deletion is denied to this process, as a key's security can deny it: deleting
// the key, or a key above it with its whole tree, gives ERROR_ACCESS_DENIED and deletes
// nothing; its values can still be written. `key` is an open handle; `deny` false lifts it.
// Kept per process, not in the hives; tests use it to reach the paths taken when a delete fails.
ORV_PLATFORM_API LONG RegDenyKeyDeletion(HKEY key, bool deny);

}  // namespace orv
