#include "hookwell/registration.h"

#include "base/cstring.h"
#include "hookwell/commodule.h"
#include "hookwell/interfaces.h"
#include "process/process.h"
#include "registry/winreg.h"
#include "sync/kernelobj.h"
#include "ui/msgbox.h"

namespace hookwell {

BOOL IsOutlookRunning() {
    DWORD ids[1024];
    DWORD bytes = 0;
    if (!K32EnumProcesses(ids, sizeof(ids), &bytes)) return FALSE;
    for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
        if (ids[i] == 0) continue;
        HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, ids[i]);
        if (!process) continue;
        wchar_t name[MAX_PATH] = {};
        const DWORD length = K32GetModuleBaseNameW(process, nullptr, name, MAX_PATH);
        CloseHandle(process);
        if (length > 0 && CString(name).CompareNoCase(L"OUTLOOK.EXE") == 0) return TRUE;
    }
    return FALSE;
}

BOOL RemoveAddinRegistration(BOOL allUsers) {
    HKEY addins = nullptr;
    if (RegOpenKeyExW(allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, kAddinsKey, 0, KEY_ALL_ACCESS, &addins) !=
        ERROR_SUCCESS)
        return FALSE;
    const LSTATUS deleted = RegDeleteTreeW(addins, HOOKWELL_TETHERLINK_PROGID);
    BOOL result = deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
    if (!result) {
        HKEY own = nullptr;
        if (RegOpenKeyExW(addins, HOOKWELL_TETHERLINK_PROGID, 0, KEY_ALL_ACCESS, &own) == ERROR_SUCCESS) {
            const DWORD loadBehavior = 2;
            result = RegSetValueExW(own, L"LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&loadBehavior),
                                    sizeof(loadBehavior)) == ERROR_SUCCESS;
            RegCloseKey(own);
        }
    }
    RegCloseKey(addins);
    return result;
}

HRESULT RegisterModule() {
    while (IsOutlookRunning()) {
        const int answer = MessageBoxW(nullptr, L"Please close Outlook and click Retry button",
                                       L"ERROR: Outlook is running", MB_ABORTRETRYIGNORE);
        if (answer == IDABORT) return E_ABORT;
        if (answer == IDIGNORE) break;
    }
    RemoveAddinRegistration(TRUE);
    RemoveAddinRegistration(FALSE);
    return HookwellModule().RegisterServer(TRUE);
}

HRESULT UnregisterModule() {
    RemoveAddinRegistration(TRUE);
    RemoveAddinRegistration(FALSE);
    return HookwellModule().UnregisterServer(TRUE);
}

}  // namespace hookwell
