#include "com/registrar.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "base/textconv.h"
#include "registry/winreg.h"

namespace orv::com {

std::wstring ModulePathOf(const void* addressInModule) {
    Dl_info info{};
    if (!dladdr(addressInModule, &info) || !info.dli_fname) return {};
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved)) return Utf8ToWide(resolved);
    return Utf8ToWide(info.dli_fname);
}

namespace {

std::wstring Expand(const wchar_t* text, const std::wstring& modulePath) {
    std::wstring out;
    for (const wchar_t* p = text; *p; ++p) {
        if (*p == L'%' && p[1] == L'%') {
            out += L'%';
            ++p;
        } else if (std::wstring_view(p).starts_with(L"%MODULE%")) {
            out += modulePath;
            p += 7;
        } else {
            out += *p;
        }
    }
    return out;
}

HRESULT FromWin32(LONG err) { return err == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(DWORD(err)); }

LONG SetText(HKEY key, const wchar_t* name, const std::wstring& text) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          DWORD((text.size() + 1) * sizeof(wchar_t)));
}

bool IsWellFormed(const RegistryEntry* entries, std::size_t count) {
    int keyDepth = -1;  // depth of the last key row
    for (std::size_t i = 0; i < count; ++i) {
        const RegistryEntry& e = entries[i];
        if (!e.name || e.depth < 0) return false;
        if (e.flags & RegValue) {
            if (e.depth < 1 || e.depth > keyDepth + 1 || !e.data) return false;
        } else {
            if (!*e.name || e.depth > keyDepth + 1) return false;
            keyDepth = e.depth;
        }
    }
    return true;
}

// Open keys of the rows being walked: stack[d] is the parent of a row at depth d.
class KeyStack {
public:
    explicit KeyStack(HKEY root) { m_keys.push_back(root); }
    ~KeyStack() { Truncate(1); }
    void Truncate(std::size_t n) {
        while (m_keys.size() > n) {
            if (m_keys.back()) RegCloseKey(m_keys.back());
            m_keys.pop_back();
        }
    }
    HKEY Parent(int depth) const { return m_keys[std::size_t(depth)]; }
    void Push(HKEY k) { m_keys.push_back(k); }
    std::size_t Size() const { return m_keys.size(); }

private:
    std::vector<HKEY> m_keys;
};

HRESULT Register(HKEY root, const RegistryEntry* entries, std::size_t count, const std::wstring& modulePath) {
    KeyStack stack(root);
    for (std::size_t i = 0; i < count; ++i) {
        const RegistryEntry& e = entries[i];
        if (e.flags & RegValue) {
            LONG err = SetText(stack.Parent(e.depth), e.name, Expand(e.data, modulePath));
            if (err != ERROR_SUCCESS) return FromWin32(err);
            continue;
        }
        stack.Truncate(std::size_t(e.depth) + 1);
        HKEY parent = stack.Parent(e.depth);
        if (e.flags & RegForceRemove) {
            LONG err = RegDeleteTreeW(parent, e.name);
            if (err != ERROR_SUCCESS && err != ERROR_FILE_NOT_FOUND) return FromWin32(err);
        }
        HKEY key = nullptr;
        LONG err = RegCreateKeyExW(parent, e.name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        if (err != ERROR_SUCCESS) return FromWin32(err);
        stack.Push(key);
        if (e.data) {
            err = SetText(key, nullptr, Expand(e.data, modulePath));
            if (err != ERROR_SUCCESS) return FromWin32(err);
        }
    }
    return S_OK;
}

HRESULT Unregister(HKEY root, const RegistryEntry* entries, std::size_t count) {
    KeyStack stack(root);
    int skipBelow = -1;  // rows deeper than this belong to a key already deleted or missing
    for (std::size_t i = 0; i < count; ++i) {
        const RegistryEntry& e = entries[i];
        if (skipBelow >= 0 && e.depth > skipBelow) continue;
        skipBelow = -1;
        if (e.flags & RegValue) {
            LONG err = RegDeleteValueW(stack.Parent(e.depth), e.name);
            if (err != ERROR_SUCCESS && err != ERROR_FILE_NOT_FOUND) return FromWin32(err);
            continue;
        }
        stack.Truncate(std::size_t(e.depth) + 1);
        HKEY parent = stack.Parent(e.depth);
        if (!(e.flags & RegNoRemove)) {
            LONG err = RegDeleteTreeW(parent, e.name);
            if (err != ERROR_SUCCESS && err != ERROR_FILE_NOT_FOUND) return FromWin32(err);
            skipBelow = e.depth;
            continue;
        }
        HKEY key = nullptr;
        LONG err = RegOpenKeyExW(parent, e.name, 0, KEY_ALL_ACCESS, &key);
        if (err == ERROR_FILE_NOT_FOUND) {
            skipBelow = e.depth;
            continue;
        }
        if (err != ERROR_SUCCESS) return FromWin32(err);
        stack.Push(key);
    }
    return S_OK;
}

}  // namespace

HRESULT UpdateRegistryFromDataAt(HKEY root, const RegistryEntry* entries, std::size_t count,
                                 const std::wstring& modulePath, BOOL bRegister) {
    if (!root || (!entries && count) || !IsWellFormed(entries, count)) return E_INVALIDARG;
    if (bRegister && modulePath.empty()) return E_UNEXPECTED;
    return bRegister ? Register(root, entries, count, modulePath) : Unregister(root, entries, count);
}

HRESULT UpdateRegistryFromData(const RegistryEntry* entries, std::size_t count, const std::wstring& modulePath,
                               BOOL bRegister) {
    return UpdateRegistryFromDataAt(HKEY_CLASSES_ROOT, entries, count, modulePath, bRegister);
}

}  // namespace orv::com
