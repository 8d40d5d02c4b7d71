// Test helpers for COM servers: calling a module's exported entry point the way an
// installer does, and reading what it registered under HKEY_CLASSES_ROOT.
#pragma once

#include <dlfcn.h>

#include <string>

#include "registry/winreg.h"

namespace orvtest {

// Loads the module, calls the named entry point (HRESULT fn()) and unloads it again;
// E_FAIL when the module or the entry point cannot be found.
inline HRESULT CallModuleEntry(const std::string& modulePath, const char* name) {
    void* h = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return E_FAIL;
    auto fn = reinterpret_cast<HRESULT (*)()>(dlsym(h, name));
    HRESULT hr = fn ? fn() : E_FAIL;
    dlclose(h);
    return hr;
}

// The text of a REG_SZ value under HKEY_CLASSES_ROOT; false when the key or value is absent.
inline bool ReadClassesText(const std::wstring& key, const wchar_t* value, std::wstring& out) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    wchar_t buf[1024] = {};
    DWORD type = 0, cb = sizeof(buf) - sizeof(wchar_t);
    LONG err = RegQueryValueExW(h, value, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &cb);
    RegCloseKey(h);
    if (err != ERROR_SUCCESS || type != REG_SZ) return false;
    out = buf;
    return true;
}

// Writes a REG_SZ value under HKEY_CLASSES_ROOT, creating the key; false on failure.
inline bool WriteClassesText(const std::wstring& key, const wchar_t* value, const std::wstring& text) {
    HKEY h = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const LONG err = RegSetValueExW(h, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                    DWORD((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
    return err == ERROR_SUCCESS;
}

inline bool ClassesKeyExists(const std::wstring& key) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

}  // namespace orvtest
