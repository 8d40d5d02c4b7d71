// Outlook version level and Office installation (see olversion.h).
#include "framework/outlook/olversion.h"

#include <cwchar>
#include <vector>

#include "registry/winreg.h"

namespace {

CString g_versionText;
int g_versionLevel = -1;
int g_virtual2013 = -1;
int g_virtual2016 = -1;

// A string value (REG_SZ or REG_EXPAND_SZ) of HKEY_LOCAL_MACHINE that fits a buffer of
// `chars` characters with its terminating zero; false for anything else.
bool ReadMachineText(LPCWSTR keyName, LPCWSTR valueName, DWORD chars, CString& text) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    std::vector<wchar_t> buffer(chars, L'\0');
    DWORD type = 0;
    DWORD size = chars * sizeof(wchar_t);
    const LSTATUS status =
        RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    const DWORD count = size / sizeof(wchar_t);
    if (size == 0 || count == 0 || count > chars || buffer[count - 1] != L'\0') return false;
    text = buffer.data();
    return true;
}

int ReadVirtualFlag(LPCWSTR keyName) {
    CString value;
    return ReadMachineText(keyName, L"VirtualOutlook", 10, value) ? 1 : 0;
}

const wchar_t* const kRegistered = L"Outlook\u00AE ";

}  // namespace

void SetOutlookVersion(LPCTSTR version) {
    g_versionText = version ? version : L"";
    if (g_versionText.GetLength() < 3) return;
    const wchar_t first = g_versionText[0];
    if (first == L'1') {
        switch (g_versionText[1]) {
            case L'0': g_versionLevel = 1; break;
            case L'1': g_versionLevel = 2; break;
            case L'2': g_versionLevel = 3; break;
            case L'4': g_versionLevel = 4; break;
            case L'5': g_versionLevel = 5; break;
            default: g_versionLevel = 6; break;
        }
    } else if (first == L'9') {
        g_versionLevel = 0;
    }
}

int GetOutlookVersionLevel() { return g_versionLevel; }

CString GetOutlookVersionText() { return g_versionText; }

CString GetOutlookVersionName() {
    const CString prefix = kRegistered;
    switch (g_versionLevel) {
        case 1: return prefix + L"2002";
        case 2: return prefix + L"2003";
        case 3: return prefix + L"2007";
        case 4: return prefix + L"2010";
        case 5: return prefix + (IsVirtualOutlook2013() ? L"2013 Click-to-Run" : L"2013");
        case 6: return IsVirtualOutlook2016() ? GetClickToRunName() : prefix + L"2016";
        default: return g_versionLevel < 0 || g_versionLevel == 0 ? prefix + L"2000" : CString(L"Outlook unknown!");
    }
}

BOOL IsVirtualOutlook2013() {
    if (g_versionLevel != 5) return FALSE;
    if (g_virtual2013 == -1) g_virtual2013 = ReadVirtualFlag(L"SOFTWARE\\Microsoft\\Office\\15.0\\Common\\InstallRoot\\Virtual\\");
    return g_virtual2013 == 1;
}

BOOL IsVirtualOutlook2016() {
    if (g_versionLevel != 6) return FALSE;
    if (g_virtual2016 == -1) g_virtual2016 = ReadVirtualFlag(L"SOFTWARE\\Microsoft\\Office\\16.0\\Common\\InstallRoot\\Virtual\\");
    return g_virtual2016 == 1;
}

CString GetOfficeEditionName() {
    if (g_versionLevel != 6) return CString();
    CString ids;
    if (!ReadMachineText(L"SOFTWARE\\Microsoft\\Office\\ClickToRun\\Configuration", L"ProductReleaseIds", 50, ids))
        return CString();
    for (const wchar_t* edition : {L"2024", L"2021", L"2019", L"O365"})
        if (ids.Find(edition) >= 0) return CString(edition);
    return CString();
}

CString GetClickToRunName() {
    CString name = CString(kRegistered) + L"2016 Click-to-Run";
    const CString edition = GetOfficeEditionName();
    if (!edition.IsEmpty()) name.Replace(L"2016", edition);
    return name;
}

namespace orv::outlook::detail {
void ResetOutlookVersion() {
    g_versionText.Empty();
    g_versionLevel = -1;
    g_virtual2013 = -1;
    g_virtual2016 = -1;
}
}  // namespace orv::outlook::detail
