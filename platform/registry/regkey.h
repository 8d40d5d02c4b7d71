// CRegKey: one open registry key, closed when the object goes away.
//
// A thin owner of an HKEY over the functions of registry/winreg.h; every operation returns
// the Win32 error code of the call it makes.
// - Create opens the key when it exists and creates it (with missing intermediate keys)
//   otherwise; Open fails with ERROR_FILE_NOT_FOUND when it does not exist. Both close the
//   key held before only when they succeed. Default access: KEY_READ | KEY_WRITE.
// - String queries take the buffer size in characters (terminator included) in *pnChars and
//   give back the characters written including the terminator; a value of another type, or
//   whose bytes end inside a character, gives ERROR_INVALID_DATA, a buffer too small
//   ERROR_MORE_DATA with the characters needed. The text returned is always terminated.
// - QueryDWORDValue / QueryQWORDValue need a value of exactly that type and size, 4 or 8
//   bytes (ERROR_INVALID_DATA otherwise); QueryBinaryValue a REG_BINARY value.
// - RecurseDeleteKey deletes a sub key with everything below it.
#pragma once

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "registry/regdata.h"
#include "registry/winreg.h"

class CRegKey {
public:
    CRegKey() noexcept = default;
    explicit CRegKey(HKEY key) noexcept : m_hKey(key) {}
    CRegKey(CRegKey&& other) noexcept : m_hKey(other.Detach()) {}
    CRegKey& operator=(CRegKey&& other) noexcept {
        if (this != &other) {
            Close();
            m_hKey = other.Detach();
        }
        return *this;
    }
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;
    ~CRegKey() { Close(); }

    operator HKEY() const noexcept { return m_hKey; }

    LONG Create(HKEY parent, LPCWSTR keyName, LPWSTR cls = nullptr, DWORD options = REG_OPTION_NON_VOLATILE,
                REGSAM access = KEY_READ | KEY_WRITE, const SECURITY_ATTRIBUTES* sa = nullptr,
                LPDWORD disposition = nullptr) noexcept {
        HKEY key = nullptr;
        LONG err = RegCreateKeyExW(parent, keyName, 0, cls, options, access, sa, &key, disposition);
        if (err == ERROR_SUCCESS) {
            Close();
            m_hKey = key;
        }
        return err;
    }

    LONG Open(HKEY parent, LPCWSTR keyName, REGSAM access = KEY_READ | KEY_WRITE) noexcept {
        HKEY key = nullptr;
        LONG err = RegOpenKeyExW(parent, keyName, 0, access, &key);
        if (err == ERROR_SUCCESS) {
            Close();
            m_hKey = key;
        }
        return err;
    }

    LONG Close() noexcept {
        LONG err = ERROR_SUCCESS;
        if (m_hKey) {
            err = RegCloseKey(m_hKey);
            m_hKey = nullptr;
        }
        return err;
    }

    void Attach(HKEY key) noexcept {
        Close();
        m_hKey = key;
    }
    HKEY Detach() noexcept {
        HKEY key = m_hKey;
        m_hKey = nullptr;
        return key;
    }

    LONG QueryValue(LPCWSTR name, DWORD* type, void* data, ULONG* bytes) const noexcept {
        DWORD cb = bytes ? *bytes : 0;
        LONG err = RegQueryValueExW(m_hKey, name, nullptr, type, static_cast<LPBYTE>(data), bytes ? &cb : nullptr);
        if (bytes) *bytes = cb;
        return err;
    }

    LONG SetValue(LPCWSTR name, DWORD type, const void* data, ULONG bytes) noexcept {
        return RegSetValueExW(m_hKey, name, 0, type, static_cast<const BYTE*>(data), bytes);
    }

    // The text of a REG_SZ or REG_EXPAND_SZ value (not expanded), up to its first terminator.
    // A value whose bytes end inside a character gives ERROR_INVALID_DATA (registry/regdata.h).
    LONG QueryStringValue(LPCWSTR name, LPWSTR value, ULONG* pnChars) const noexcept {
        if (!pnChars) return ERROR_INVALID_PARAMETER;
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
        LONG err = orv::RegReadValue(m_hKey, nullptr, name, type, data);
        if (err != ERROR_SUCCESS) return err;
        std::wstring text;
        err = orv::RegDataText(type, data.data(), data.size(), text);
        if (err != ERROR_SUCCESS) return err;
        const std::size_t need = text.size() + 1;
        if (!value || *pnChars < need) {
            *pnChars = static_cast<ULONG>(need);
            return value ? ERROR_MORE_DATA : ERROR_SUCCESS;
        }
        std::wmemcpy(value, text.c_str(), need);
        *pnChars = static_cast<ULONG>(need);
        return ERROR_SUCCESS;
    }

    LONG SetStringValue(LPCWSTR name, LPCWSTR value, DWORD type = REG_SZ) noexcept {
        if (!value) return ERROR_INVALID_DATA;
        auto bytes = static_cast<DWORD>((std::wcslen(value) + 1) * sizeof(wchar_t));
        return RegSetValueExW(m_hKey, name, 0, type, reinterpret_cast<const BYTE*>(value), bytes);
    }

    // A list of texts, each terminated, ending with an empty text.
    LONG SetMultiStringValue(LPCWSTR name, LPCWSTR value) noexcept {
        if (!value) return ERROR_INVALID_DATA;
        const wchar_t* p = value;
        while (*p) p += std::wcslen(p) + 1;
        auto bytes = static_cast<DWORD>((p - value + 1) * sizeof(wchar_t));
        return RegSetValueExW(m_hKey, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(value), bytes);
    }

    LONG QueryDWORDValue(LPCWSTR name, DWORD& value) const noexcept { return QueryFixed(name, REG_DWORD, &value, 4); }
    LONG SetDWORDValue(LPCWSTR name, DWORD value) noexcept { return SetValue(name, REG_DWORD, &value, 4); }
    LONG QueryQWORDValue(LPCWSTR name, ULONGLONG& value) const noexcept {
        return QueryFixed(name, REG_QWORD, &value, 8);
    }
    LONG SetQWORDValue(LPCWSTR name, ULONGLONG value) noexcept { return SetValue(name, REG_QWORD, &value, 8); }

    // *pnBytes: buffer size in, bytes of the value out.
    LONG QueryBinaryValue(LPCWSTR name, void* value, ULONG* pnBytes) const noexcept {
        if (!pnBytes) return ERROR_INVALID_PARAMETER;
        DWORD type = REG_NONE, cb = *pnBytes;
        LONG err = RegQueryValueExW(m_hKey, name, nullptr, &type, static_cast<LPBYTE>(value), &cb);
        if (err != ERROR_SUCCESS && err != ERROR_MORE_DATA) return err;
        if (type != REG_BINARY) return ERROR_INVALID_DATA;
        *pnBytes = cb;
        return err;
    }
    LONG SetBinaryValue(LPCWSTR name, const void* value, ULONG bytes) noexcept {
        return SetValue(name, REG_BINARY, value, bytes);
    }

    LONG DeleteValue(LPCWSTR name) noexcept { return RegDeleteValueW(m_hKey, name); }
    LONG DeleteSubKey(LPCWSTR subKey) noexcept { return RegDeleteKeyW(m_hKey, subKey); }
    LONG RecurseDeleteKey(LPCWSTR subKey) noexcept {
        if (!subKey || !*subKey) return ERROR_INVALID_PARAMETER;
        return RegDeleteTreeW(m_hKey, subKey);
    }

    LONG EnumKey(DWORD index, LPWSTR name, LPDWORD pnChars, FILETIME* lastWrite = nullptr) const noexcept {
        return RegEnumKeyExW(m_hKey, index, name, pnChars, nullptr, nullptr, nullptr, lastWrite);
    }

    LONG Flush() noexcept { return RegFlushKey(m_hKey); }

    HKEY m_hKey = nullptr;

private:
    // One read into a buffer one byte larger than the value may be, so that a stored value of
    // another size is seen as such.
    LONG QueryFixed(LPCWSTR name, DWORD wantType, void* out, DWORD size) const noexcept {
        BYTE buf[9];
        DWORD type = REG_NONE, cb = size + 1;
        LONG err = RegQueryValueExW(m_hKey, name, nullptr, &type, buf, &cb);
        if (err != ERROR_SUCCESS && err != ERROR_MORE_DATA) return err;
        if (type != wantType || cb != size) return ERROR_INVALID_DATA;
        std::memcpy(out, buf, size);
        return ERROR_SUCCESS;
    }
};
