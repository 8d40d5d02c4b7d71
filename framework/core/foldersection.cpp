#include "framework/core/foldersection.h"

#include "afx/winapp.h"
#include "registry/profile.h"
#include "registry/winreg.h"

CString GetFolderSection(LPCTSTR folderEntryID) {
    CString section;
    section.Format(L"Folders\\%s", folderEntryID ? folderEntryID : L"");
    return section;
}

CString GetProfileRegistryPath() {
    CWinApp* app = AfxGetApp();
    if (!app) return CString();
    const orv::AppProfile profile(app->m_pszRegistryKey ? app->m_pszRegistryKey : L"",
                                  app->m_pszProfileName ? app->m_pszProfileName : L"");
    return CString(profile.RegistryPath().c_str());
}

BOOL FolderSectionExists(LPCTSTR section) {
    const CString root = GetProfileRegistryPath();
    if (root.IsEmpty() || !section || !*section) return FALSE;
    const CString path = root + L"\\" + section + L"\\";
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return FALSE;
    ::RegCloseKey(key);
    return TRUE;
}

BOOL IsFolderSectionLinked(LPCTSTR folderEntryID) {
    const CString section = GetFolderSection(folderEntryID);
    CWinApp* app = AfxGetApp();
    if (!app || !FolderSectionExists(section)) return FALSE;
    if (app->GetProfileString(section, L"Table", L"").IsEmpty()) return FALSE;
    return app->GetProfileString(section, L"DataSource", L"").IsEmpty() ? FALSE : TRUE;
}

BOOL IsFolderLinkDisabled(LPCTSTR folderEntryID) {
    if (!folderEntryID || !*folderEntryID) return FALSE;
    const CString section = GetFolderSection(folderEntryID);
    CWinApp* app = AfxGetApp();
    if (!app || !FolderSectionExists(section)) return FALSE;
    return static_cast<int>(app->GetProfileInt(section, L"Disabled", 0)) == 1;
}
