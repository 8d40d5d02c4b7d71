// What DllRegisterServer writes and DllUnregisterServer removes: the class keys under
// HKEY_CLASSES_ROOT and the add-in's key under HKEY_LOCAL_MACHINE, from which Outlook loads it
// at its start ("LoadBehavior" 3). Unregistering removes exactly these keys and nothing around
// them.
#include <string>

#include "addin/connect.h"
#include "com/registrar.h"
#include "registry/winreg.h"

namespace addin {

namespace {

using orv::com::RegForceRemove;
using orv::com::RegistryEntry;
using orv::com::RegNoRemove;
using orv::com::RegValue;

#define ORVANTISSYNC_CLSID_TEXT L"{9AB77C78-4357-43A7-A674-19C331F379E4}"

const RegistryEntry kConnectRegistry[] = {
    {0, ORVANTISSYNC_PROGID, L"Connect Class"},
    {1, L"CLSID", ORVANTISSYNC_CLSID_TEXT},
    {0, ORVANTISSYNC_VI_PROGID, L"Connect Class"},
    {1, L"CLSID", ORVANTISSYNC_CLSID_TEXT},
    {1, L"CurVer", ORVANTISSYNC_PROGID},
    {0, L"CLSID", nullptr, RegNoRemove},
    {1, ORVANTISSYNC_CLSID_TEXT, L"Connect Class", RegForceRemove},
    {2, L"ProgID", ORVANTISSYNC_PROGID},
    {2, L"VersionIndependentProgID", ORVANTISSYNC_VI_PROGID},
    {2, L"Programmable", nullptr, RegForceRemove},
    {2, L"InprocServer32", L"%MODULE%"},
    {3, L"ThreadingModel", L"Apartment", RegValue},
    {2, L"TypeLib", L"{224A00B6-BEF4-45E9-BA8A-B88DE37D49A1}"},
};

HRESULT SetText(HKEY key, const wchar_t* name, const std::wstring& text) {
    const LSTATUS status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

HRESULT WriteAddinKey(const std::wstring& modulePath) {
    const std::wstring path = std::wstring(kOutlookAddinsKey) + L"\\" + ORVANTISSYNC_VI_PROGID;
    HKEY key = nullptr;
    LSTATUS status =
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    HRESULT hr = SetText(key, L"FileName", modulePath);
    if (SUCCEEDED(hr)) hr = SetText(key, L"FriendlyName", L"Orvantis Add-in");
    if (SUCCEEDED(hr)) hr = SetText(key, L"Description", L"Sync with any SQL Database");
    if (SUCCEEDED(hr)) {
        const DWORD loadBehavior = 3;
        status = RegSetValueExW(key, L"LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&loadBehavior),
                                sizeof(loadBehavior));
        if (status != ERROR_SUCCESS) hr = HRESULT_FROM_WIN32(status);
    }
    RegCloseKey(key);
    return hr;
}

HRESULT RemoveAddinKey() {
    HKEY addins = nullptr;
    LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kOutlookAddinsKey, 0, KEY_ALL_ACCESS, &addins);
    if (status == ERROR_FILE_NOT_FOUND) return S_OK;
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    status = RegDeleteTreeW(addins, ORVANTISSYNC_VI_PROGID);
    RegCloseKey(addins);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
}

}  // namespace

HRESULT CConnect::UpdateRegistry(BOOL bRegister) {
    const std::wstring modulePath =
        orv::com::ModulePathOf(reinterpret_cast<const void*>(&::orv::com::ModuleLockCount));
    HRESULT hr = orv::com::UpdateRegistryFromData(kConnectRegistry, std::size(kConnectRegistry), modulePath, bRegister);
    if (FAILED(hr)) return hr;
    return bRegister ? WriteAddinKey(modulePath) : RemoveAddinKey();
}

}  // namespace addin
