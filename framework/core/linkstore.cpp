#include "framework/core/linkstore.h"

#include "afx/winapp.h"
#include "framework/core/adminoptions.h"
#include "framework/core/foldersection.h"
#include "framework/core/registrykey.h"
#include "framework/core/strhelpers.h"
#include "registry/winreg.h"

namespace {

CString ProfileText(LPCTSTR section, LPCTSTR name) {
    CWinApp* app = AfxGetApp();
    return app ? app->GetProfileString(section, name, L"") : CString();
}

// A link left behind: neither a data source nor a table.
bool IsEmptyLink(const CString& section) {
    return ProfileText(section, L"DataSource").IsEmpty() && ProfileText(section, L"Table").IsEmpty();
}

CString Separator(LPCTSTR name) {
    CString separator = ProfileText(GetAdminOptionsSection(), name);
    return separator.IsEmpty() ? CString(L",") : separator;
}

}  // namespace

HRESULT ReadRegistryValues(LPCTSTR section, CMapStringToString& values) {
    const CString root = GetProfileRegistryPath();
    if (!section || root.IsEmpty()) return E_FAIL;
    CRegistry key(HKEY_CURRENT_USER, root + L"\\");
    if (!key.OpenKey(section, KEY_READ)) return E_FAIL;
    CStringArray names, texts;
    if (!key.GetValueNames(names, &texts)) return E_FAIL;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) values.SetAt(names[i], texts[i]);
    return S_OK;
}

HRESULT GetLinkedFolders(void*, CStringArray& entryIDs, CStringArray* syncDirections) {
    const CString root = GetProfileRegistryPath();
    if (root.IsEmpty()) return E_FAIL;
    HKEY folders = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, root + L"\\Folders", 0, KEY_READ, &folders) != ERROR_SUCCESS) return E_FAIL;
    CStringArray empty;
    DWORD capacity = 256;
    for (DWORD index = 0;;) {
        CString name;
        DWORD chars = capacity;
        const LONG result = ::RegEnumKeyExW(folders, index, name.GetBuffer(static_cast<int>(capacity)), &chars,
                                            nullptr, nullptr, nullptr, nullptr);
        name.ReleaseBuffer(result == ERROR_SUCCESS ? static_cast<int>(chars) : 0);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result == ERROR_MORE_DATA) {
            capacity *= 2;
            continue;  // the same index again
        }
        ++index;
        if (result != ERROR_SUCCESS) continue;
        const CString section = GetFolderSection(name);
        const CString dataSource = ProfileText(section, L"DataSource");
        const CString table = ProfileText(section, L"Table");
        if (dataSource.IsEmpty() && table.IsEmpty()) {
            empty.Add(name);
        } else if (!dataSource.IsEmpty() && !table.IsEmpty()) {
            entryIDs.Add(name);
            if (syncDirections) syncDirections->Add(ProfileText(section, L"SyncDirection"));
        }
    }
    ::RegCloseKey(folders);
    if (empty.GetSize() == 0) return S_OK;
    CRegistry key(HKEY_CURRENT_USER, root + L"\\");
    if (!key.OpenKey(L"Folders")) return S_OK;  // the keys stay and are found again next time
    for (INT_PTR i = 0; i < empty.GetSize(); ++i) {
        // Written to since the listing: a link now, not one left behind.
        if (!IsEmptyLink(GetFolderSection(empty[i]))) continue;
        ::SHDeleteKeyW(key.GetKey(), empty[i]);
    }
    return S_OK;
}

BOOL CFolderFilter::Load() {
    includeTree.RemoveAll();
    blockedFolders.RemoveAll();
    scanMap.RemoveAll();
    const CString section = GetAdminOptionsSection();
    const CString blocked = ProfileText(section, L"BlockedFolders");
    const CString blockedSeparator = Separator(L"BlockedFoldersSep");
    const CString include = ProfileText(section, L"IncludeFoldersPath");
    includeSeparator = Separator(L"IncludeFoldersPathSep");
    CStringArray items;
    if (!include.IsEmpty()) {
        SplitString(include, items, includeSeparator);
        for (INT_PTR i = 0; i < items.GetSize(); ++i) AddIncludePath(items[i], includeTree);
    }
    items.RemoveAll();
    SplitString(blocked, items, blockedSeparator);
    for (INT_PTR i = 0; i < items.GetSize(); ++i) blockedFolders.SetAt(items[i], L"");
    return TRUE;
}

BOOL CFolderFilter::AddPathList(LPCTSTR list, CMapStringToString& map) {
    if (!list || !*list) return TRUE;
    CStringArray items;
    SplitString(list, items, includeSeparator);
    for (INT_PTR i = 0; i < items.GetSize(); ++i) AddIncludePath(items[i], map);
    return TRUE;
}

BOOL CFolderFilter::AddIncludePath(LPCTSTR pathArg, CMapStringToString& map) {
    CString path = pathArg ? pathArg : L"";
    if (path.IsEmpty()) return TRUE;
    while (!path.IsEmpty() && path[0] == L'\\') {
        if (path.GetLength() == 1) return TRUE;
        path = path.Mid(1);
    }
    const int slash = path.Find(L'\\');
    const CString name = slash < 0 ? path : path.Left(slash);
    const CString rest = slash < 0 ? CString() : path.Mid(slash + 1);
    CString old;
    const BOOL found = map.Lookup(name, old);
    if (found && rest.IsEmpty()) return TRUE;
    if (found && !old.IsEmpty())
        map.SetAt(name, rest + includeSeparator + old);
    else
        map.SetAt(name, rest);
    return TRUE;
}
