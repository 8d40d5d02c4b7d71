#include "registry/profile.h"

#include <cstring>
#include <cwchar>
#include <memory>

#include "registry/regdata.h"
#include "registry/regkey.h"

namespace orv {

namespace {
bool Empty(LPCWSTR s) { return !s || !*s; }
}  // namespace

std::wstring AppProfile::RegistryPath() const {
    if (m_profileName.empty()) return std::wstring();
    if (m_registryKey.empty()) return L"Software\\Orvantis\\Profiles\\" + m_profileName;
    return L"Software\\" + m_registryKey + L"\\" + m_profileName;
}

HKEY AppProfile::OpenAppKey() const {
    std::wstring path = RegistryPath();
    if (path.empty()) return nullptr;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

HKEY AppProfile::OpenSectionKey(LPCWSTR section) const {
    if (Empty(section)) return nullptr;
    CRegKey app(OpenAppKey());
    if (!app) return nullptr;
    HKEY key = nullptr;
    if (RegCreateKeyExW(app, section, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

LONG AppProfile::ReadEntry(LPCWSTR section, LPCWSTR entry, DWORD& type, std::vector<BYTE>& data) const {
    std::wstring path = RegistryPath();
    if (path.empty() || Empty(section)) return ERROR_INVALID_PARAMETER;
    path += L"\\";
    path += section;
    return RegReadValue(HKEY_CURRENT_USER, path.c_str(), entry, type, data);
}

UINT AppProfile::GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue) const {
    DWORD type = REG_NONE, value = 0;
    std::vector<BYTE> data;
    if (ReadEntry(section, entry, type, data) != ERROR_SUCCESS || type != REG_DWORD || data.size() != sizeof(value))
        return static_cast<UINT>(defaultValue);
    std::memcpy(&value, data.data(), sizeof(value));
    return value;
}

CString AppProfile::GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue) const {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    std::wstring text;
    if (ReadEntry(section, entry, type, data) != ERROR_SUCCESS ||
        RegDataText(type, data.data(), data.size(), text) != ERROR_SUCCESS)
        return CString(defaultValue);
    return CString(text.c_str());
}

bool AppProfile::GetProfileBinary(LPCWSTR section, LPCWSTR entry, std::vector<BYTE>& data) const {
    DWORD type = REG_NONE;
    if (ReadEntry(section, entry, type, data) == ERROR_SUCCESS) return true;
    data.clear();
    return false;
}

BOOL AppProfile::GetProfileBinary(LPCWSTR section, LPCWSTR entry, BYTE** ppData, UINT* pBytes) const {
    if (!ppData || !pBytes) return FALSE;
    *ppData = nullptr;
    *pBytes = 0;
    std::vector<BYTE> data;
    if (!GetProfileBinary(section, entry, data)) return FALSE;
    // An empty value still gives a (one-byte) buffer, so that found means non-NULL.
    auto* out = new BYTE[data.empty() ? 1 : data.size()];
    if (!data.empty()) std::memcpy(out, data.data(), data.size());
    *ppData = out;
    *pBytes = static_cast<UINT>(data.size());
    return TRUE;
}

BOOL AppProfile::WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value) const {
    if (Empty(section)) return FALSE;
    CRegKey key(OpenSectionKey(section));
    if (!key) return FALSE;
    return key.SetDWORDValue(entry, static_cast<DWORD>(value)) == ERROR_SUCCESS;
}

BOOL AppProfile::WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value) const {
    if (Empty(section)) return FALSE;
    if (!entry) {
        CRegKey app(OpenAppKey());
        if (!app) return FALSE;
        LONG err = RegDeleteTreeW(app, section);
        return err == ERROR_SUCCESS || err == ERROR_FILE_NOT_FOUND;
    }
    if (!value) {
        std::wstring path = RegistryPath();
        if (path.empty()) return FALSE;
        CRegKey key;
        LONG err = key.Open(HKEY_CURRENT_USER, (path + L"\\" + section).c_str(), KEY_READ | KEY_WRITE);
        if (err == ERROR_SUCCESS) err = key.DeleteValue(entry);
        return err == ERROR_SUCCESS || err == ERROR_FILE_NOT_FOUND;
    }
    CRegKey key(OpenSectionKey(section));
    if (!key) return FALSE;
    return key.SetStringValue(entry, value) == ERROR_SUCCESS;
}

BOOL AppProfile::WriteProfileBinary(LPCWSTR section, LPCWSTR entry, const BYTE* data, UINT bytes) const {
    if (Empty(section) || (!data && bytes)) return FALSE;
    CRegKey key(OpenSectionKey(section));
    if (!key) return FALSE;
    return key.SetBinaryValue(entry, data, bytes) == ERROR_SUCCESS;
}

}  // namespace orv
