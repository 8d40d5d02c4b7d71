#include "com/processclass.h"

#include <cwchar>
#include <string>

#include "com/comruntime.h"
#include "com/guid.h"
#include "registry/winreg.h"

namespace {

bool SetClassesText(const std::wstring& key, const wchar_t* text) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LONG rc = RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                             static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
    return rc == ERROR_SUCCESS;
}

}  // namespace

namespace orv::com {

HRESULT RegisterProcessClass(const CLSID& clsid, const wchar_t* progId, IClassFactory* factory, DWORD* cookie) {
    if (!cookie || !factory || !progId) return E_POINTER;
    if (*cookie) return S_FALSE;
    const std::wstring clsidText = orv::GuidToText(clsid);
    if (!SetClassesText(std::wstring(progId) + L"\\CLSID", clsidText.c_str())) return E_FAIL;
    SetClassesText(L"CLSID\\" + clsidText + L"\\ProgID", progId);
    HRESULT hr = CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                       REGCLS_MULTIPLEUSE, cookie);
    if (FAILED(hr)) *cookie = 0;
    return hr;
}

void RevokeProcessClass(DWORD* cookie) {
    if (!cookie) return;
    if (*cookie) CoRevokeClassObject(*cookie);
    *cookie = 0;
}

}  // namespace orv::com
