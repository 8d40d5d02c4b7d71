#include "framework/core/linkkeycopy.h"

#include "framework/core/errortexts.h"
#include "framework/core/errortexts.h"
#include "framework/core/foldersection.h"
#include "framework/core/registrykey.h"
#include "registry/winreg.h"

namespace {
// The settings root, spelt as the exported files name it.
const wchar_t kLinkSettingsRoot[] = L"SOFTWARE\\Velmora\\Orvantis";
}  // namespace

CString LinkKeyPath(LPCTSTR entryID) { return CString(kLinkSettingsRoot) + L"\\" + GetFolderSection(entryID); }

void ReportLinkKeyError(UINT messageId, LPCTSTR entryID, LONG error, bool hint) {
    CString text = entryID ? entryID : L"";
    if (hint) text += kRunAsAdministratorHint;
    FormatErrorText(text, orv::TextOrId(messageId));
    ShowWin32Error(static_cast<DWORD>(error), text);
}

BOOL CopyRegistryKey(UINT messageId, LPCTSTR sourceEntryID, LPCTSTR destinationEntryID) {
    if (!sourceEntryID || !*sourceEntryID) {
        ReportLinkKeyError(messageId, sourceEntryID, ERROR_INVALID_PARAMETER, false);
        return FALSE;
    }
    if (!destinationEntryID || !*destinationEntryID) {
        ReportLinkKeyError(messageId, destinationEntryID, ERROR_INVALID_PARAMETER, false);
        return FALSE;
    }
    HKEY source = nullptr;
    LONG err = ::RegOpenKeyExW(HKEY_CURRENT_USER, LinkKeyPath(sourceEntryID), 0, KEY_READ | KEY_WRITE, &source);
    if (err != ERROR_SUCCESS) {
        ReportLinkKeyError(messageId, sourceEntryID, err, false);
        return FALSE;
    }
    if (CString(sourceEntryID).CompareNoCase(destinationEntryID) == 0) {
        ::RegCloseKey(source);
        return TRUE;
    }
    HKEY destination = nullptr;
    err = ::RegCreateKeyExW(HKEY_CURRENT_USER, LinkKeyPath(destinationEntryID), 0, nullptr, 0, KEY_READ | KEY_WRITE,
                            nullptr, &destination, nullptr);
    if (err == ERROR_SUCCESS) {
        err = ::SHCopyKeyW(source, nullptr, destination, 0);
        ::RegCloseKey(destination);
    }
    ::RegCloseKey(source);
    if (err == ERROR_SUCCESS) return TRUE;
    ReportLinkKeyError(messageId, destinationEntryID, err, false);
    return FALSE;
}

BOOL MoveFolderLinkKey(UINT messageId, LPCTSTR oldEntryID, LPCTSTR newEntryID) {
    if (!CopyRegistryKey(messageId, oldEntryID, newEntryID)) return FALSE;
    // A move onto its own key keeps it.
    if (CString(oldEntryID).CompareNoCase(newEntryID) != 0) ::RegDeleteTreeW(HKEY_CURRENT_USER, LinkKeyPath(oldEntryID));
    return TRUE;
}
