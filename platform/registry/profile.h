// The application profile: an application's settings in the registry, by section and entry.
//
// AppProfile is what the application object's profile functions (GetProfileInt,
// WriteProfileString, ...) delegate to. With a registry key set ("company"), the settings
// live in HKEY_CURRENT_USER\Software\<company>\<profile name>\<section>; a section may hold
// backslashes (a path of keys below the application's key). Without one they live in
// HKEY_CURRENT_USER\Software\Orvantis\Profiles\<profile name>\<section> (the stand-in for
// the private .INI file of an application that keeps no registry key).
//
// Semantics (those of the window framework):
// - GetProfileInt: the entry's REG_DWORD value; the default when the entry (or its
//   section) is missing, holds another type or is not 4 bytes long. A default of -1 comes
//   back as (UINT)-1, so "unset" reads as -1 after a cast to int.
// - GetProfileString: the entry's text (REG_SZ or REG_EXPAND_SZ, not expanded); the default
//   (NULL: empty) when missing, of another type, or when its bytes end inside a character
//   (registry/regdata.h).
// - GetProfileBinary: the entry's bytes (any type) in a new BYTE[] that the caller frees with
//   delete[]; FALSE with *ppData NULL and *pBytes 0 when missing. The vector form needs no
//   freeing.
// - WriteProfileInt writes a REG_DWORD, WriteProfileString a REG_SZ, WriteProfileBinary a
//   REG_BINARY, creating the section when missing. WriteProfileString with a NULL value
//   deletes the entry (TRUE also when it was missing); with a NULL entry it deletes the whole
//   section with everything below it.
// - Reading never creates keys. A NULL or empty section or profile name fails (default or
//   FALSE).
// - OpenAppKey / OpenSectionKey give the application's and a section's key, created when
//   missing, opened KEY_READ | KEY_WRITE; the caller closes them with RegCloseKey. NULL on
//   failure.
#pragma once

#include <string>
#include <vector>

#include "base/cstring.h"
#include "base/wintypes.h"
#include "registry/winreg.h"

namespace orv {

class ORV_PLATFORM_API AppProfile {
public:
    AppProfile() = default;
    AppProfile(std::wstring registryKey, std::wstring profileName)
        : m_registryKey(std::move(registryKey)), m_profileName(std::move(profileName)) {}

    // SetRegistryKey(company): the company part of the path; NULL or empty: none.
    void SetRegistryKey(LPCWSTR company) { m_registryKey = company ? company : L""; }
    void SetProfileName(LPCWSTR name) { m_profileName = name ? name : L""; }
    const std::wstring& RegistryKey() const { return m_registryKey; }
    const std::wstring& ProfileName() const { return m_profileName; }
    // "Software\<company>\<profile name>" (or the stand-in path), relative to HKEY_CURRENT_USER.
    std::wstring RegistryPath() const;

    HKEY OpenAppKey() const;
    HKEY OpenSectionKey(LPCWSTR section) const;

    UINT GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue) const;
    CString GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue = nullptr) const;
    BOOL GetProfileBinary(LPCWSTR section, LPCWSTR entry, BYTE** ppData, UINT* pBytes) const;
    bool GetProfileBinary(LPCWSTR section, LPCWSTR entry, std::vector<BYTE>& data) const;
    BOOL WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value) const;
    BOOL WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value) const;
    BOOL WriteProfileBinary(LPCWSTR section, LPCWSTR entry, const BYTE* data, UINT bytes) const;

private:
    // An entry's type and bytes, read in one call; ERROR_FILE_NOT_FOUND when it (or its
    // section) is missing.
    LONG ReadEntry(LPCWSTR section, LPCWSTR entry, DWORD& type, std::vector<BYTE>& data) const;

    std::wstring m_registryKey;
    std::wstring m_profileName;
};

}  // namespace orv
