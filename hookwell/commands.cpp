// Commands of the ribbon and the command bars ("WM_COMBAR_BUTTON": lParam the command, wParam
// 1 asks "Load item" to pass over unlinked items).
//
// - 0 to 4: a run of that operation on the current folder (the engine checks the link).
// - 33006, 33010, 33014, 33019: allowed only on a linked current folder whose DisableTBAR...
//   switch is not 1; a refusal is shown as information even while "BlockMessageBox" is 1. The
//   link check comes first: a refusal shows while another operation runs, an allowed command
//   is dropped silently while the event manager is busy. Without a current folder only the
//   lookup's error is shown (no refusal naming no folder); when the database interface object
//   cannot be made the refusal says that instead of calling the folder unlinked.
// - 33002 configuration, 33020 help (kept by the application object), 33024 mailing; any
//   other number: "Unknown lParam:" and the number.
// - After the configuration the store table is emptied, the schedule read again when the
//   result's bit 0 is set, every window's toolbar saved and restored for the folder it shows,
//   the linked folders watched again, the marketing controls redrawn and the offline check
//   restarted at 1000 ms.
#include <algorithm>

#include "afx/cmdtarget.h"
#include "afx/winapp.h"
#include "com/comerror.h"
#include "framework/core/errortexts.h"
#include "framework/core/foldersection.h"
#include "framework/core/linkadvanced.h"
#include "framework/core/superapp.h"
#include "hookwell/busymark.h"
#include "hookwell/dispcalls.h"
#include "hookwell/eventmanager.h"
#include "hookwell/explorerevents.h"
#include "hookwell/hookwellapp.h"
#include "hookwell/modulestate.h"
#include "hookwell/olcalls.h"
#include "hookwell/reports.h"
#include "hookwell/tetherlink.h"
#include "sync/syncapi.h"

namespace hookwell {

namespace {

enum : UINT {
    kCommandConfiguration = 33002,
    kCommandStoreItem = 33006,
    kCommandLoadItem = 33010,
    kCommandLoadAll = 33014,
    kCommandStoreAll = 33019,
    kCommandHelp = 33020,
    kCommandMailing = 33024,
    kCommandStoreItemBar = 33106,
    kCommandLoadItemBar = 33110,
};
constexpr UINT kHelpIndex = 3;

CSuperApp* SuperApp() { return dynamic_cast<CSuperApp*>(AfxGetApp()); }

// The user and address of the runs handed to the object.
HRESULT PassOutlookUser(IDBInterface* dbi, const COutlookUserInfo& user) {
    BSTR name = SysAllocString(user.m_userName);
    BSTR mail = SysAllocString(user.m_email);
    const HRESULT hr = dbi->SetOutlookUser(&name, &mail);
    SysFreeString(name);
    SysFreeString(mail);
    return hr;
}

}  // namespace

LRESULT CEventManager::OnComBarButton(WPARAM wParam, LPARAM lParam) {
    const auto command = static_cast<UINT>(lParam);
    if (static_cast<ULONG_PTR>(lParam) <= kSyncNothing) {
        CBusyMark busy(m_busy);
        if (busy.Entered()) SyncFolder(static_cast<int>(lParam), FALSE, nullptr, nullptr, nullptr, FALSE, nullptr);
        return 0;
    }
    CWaitCursor wait;
    (void)wait;
    switch (command) {
    case kCommandConfiguration: {
        CBusyMark busy(m_busy);
        if (busy.Entered()) RunConfiguration();
        break;
    }
    case kCommandStoreItem:
    case kCommandLoadItem:
    case kCommandLoadAll:
    case kCommandStoreAll: {
        BOOL linked = FALSE, folderFound = FALSE;
        CString name;
        CHookwellApp* app = GetHookwellApp();
        const BOOL wasDisabled = app && app->IsDisabled();
        if (!IsCommandEnabled(command, &linked, &name, &folderFound)) {
            // No current folder: its lookup has said so.
            if (folderFound) ShowCommandRefusal(linked, name, !wasDisabled && app && app->IsDisabled());
            break;
        }
        CBusyMark busy(m_busy);
        if (!busy.Entered()) break;
        const BOOL load = command == kCommandLoadItem || command == kCommandLoadAll;
        const BOOL selected = command == kCommandStoreItem || command == kCommandLoadItem;
        SyncFolder(load ? kSyncLoad : kSyncStore, selected, nullptr, nullptr, nullptr,
                   command == kCommandLoadItem && wParam == 1, nullptr);
        break;
    }
    case kCommandHelp:
        if (CHookwellApp* app = GetHookwellApp()) {
            if (!app->m_pMainWnd) app->m_pMainWnd = this;
            app->WinHelpInternal(0, kHelpIndex);
        }
        break;
    case kCommandMailing: RunMailing(); break;
    default:
        if (CSuperApp* app = SuperApp()) {
            CString text;
            text.Format(L"Unknown lParam:%d", static_cast<int>(lParam));
            app->ShowInformation(text);
        }
        break;
    }
    return 0;
}

BOOL CEventManager::IsCommandEnabled(UINT command, BOOL* linked, CString* folderName, BOOL* folderFound) {
    if (linked) *linked = FALSE;
    if (folderFound) *folderFound = FALSE;
    if (!EnsureWindow()) return FALSE;
    ol::Held folder(GetCurrentFolder());
    if (!folder.p) return FALSE;
    if (folderFound) *folderFound = TRUE;
    if (folderName) GetDispText(folder.p, L"Name", *folderName);
    CString entryId;
    if (!IsFolderLinked(static_cast<MAPIFolder*>(folder.p), &entryId)) return FALSE;
    if (linked) *linked = TRUE;
    CToolbarButtonsParams switches;
    switches.Load(GetFolderSection(entryId));
    switch (command) {
    case kCommandStoreItem:
    case kCommandStoreItemBar: return switches.m_disableStoreItem != 1;
    case kCommandLoadItem:
    case kCommandLoadItemBar: return switches.m_disableLoadItem != 1;
    case kCommandLoadAll: return switches.m_disableLoadAll != 1;
    case kCommandStoreAll: return switches.m_disableStoreAll != 1;
    default: return TRUE;
    }
}

void CEventManager::ShowCommandRefusal(BOOL linked, const CString& folderName, BOOL createErrorShown) {
    CHookwellApp* app = GetHookwellApp();
    struct RefusalShown {
        CHookwellApp* app;
        explicit RefusalShown(CHookwellApp* a) : app(a) {
            if (app) app->SetShowingRefusal(TRUE);
        }
        ~RefusalShown() {
            if (app) app->SetShowingRefusal(FALSE);
        }
    } shown(app);
    if (!linked && !HasDBInterface()) {
        // The link could not be checked: the reason, not an unlinked folder (unless the check
        // has just shown it, as the first failure of the object's creation).
        if (!createErrorShown) ShowCreateObjectError(LEDGERLANE_DBINTERFACE_VI_PROGID);
        return;
    }
    CString text;
    text.Format(linked ? L"Operation is disabled in folder %s configuration.(Assign Table->Options)"
                       : L"Current Outlook Folder %s is not linked to a database. Please switch to a linked folder.",
                folderName.GetString());
    if (CSuperApp* superApp = SuperApp()) superApp->ShowInformation(text);
}

HRESULT CEventManager::RunConfiguration() {
    IDBInterface* dbiRaw = nullptr;
    if (!GetDBInterface(&dbiRaw)) return E_FAIL;
    ol::Held dbi(dbiRaw);
    ol::Held folders(GetNamespaceFolders(nullptr));
    if (!folders.p) return E_FAIL;
    ResetEvent(ExecDBChangesEvent());
    struct ExecAgain {
        ~ExecAgain() { SetEvent(ExecDBChangesEvent()); }
    } execAgain;
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = S_OK;
    try {
        m_dbChangesHandler.StopAll();
        RaiseIfFailed(PassOutlookUser(dbiRaw, GetOutlookUser()));
        hr = dbiRaw->SettingsDialog(folders.p, &result);
        RaiseIfFailed(hr);
    } catch (_com_error& e) {
        CString text;
        ReportComError(text, e, &hr, L"%s (SettingsDialog)");
    } catch (CException* e) {
        CString text;
        ReportException(text, e, nullptr, L"%s (SettingsDialog)");
    }
    ClearStoreTable();
    if (hr == S_OK && result.vt == VT_I4 && (result.lVal & 1)) ApplySchedule(FALSE);
    // Each window's toolbar is saved and restored again for the folder it shows, so that
    // changed links enable and disable its run buttons at once.
    if (m_owner) {
        const std::vector<CExplorerEvents*> sinks = m_owner->ExplorerSinks();
        for (CExplorerEvents* sink : sinks) {
            auto& current = m_owner->ExplorerSinks();
            if (std::find(current.begin(), current.end(), sink) == current.end()) continue;  // gone meanwhile
            IDispatch* held = static_cast<IDispatch*>(sink);
            held->AddRef();
            sink->OnBeforeFolderSwitch(nullptr, nullptr);
            sink->m_lastFolder.Empty();
            sink->OnFolderSwitch();
            held->Release();
        }
    }
    RunWatchTask();
    if (m_owner && GetOutlookVersion() > 3) {
        m_owner->InvalidateControl(L"OrvantisEMarketing");
        m_owner->InvalidateControl(L"ID33024");
    }
    SetOfflineCheckTimer(1000);
    VariantClear(&result);
    return hr;
}

void CEventManager::RunMailing() {
    IDBInterface* dbiRaw = nullptr;
    if (!GetDBInterface(&dbiRaw)) return;
    ol::Held dbi(dbiRaw);
    try {
        RaiseIfFailed(PassOutlookUser(dbiRaw, GetOutlookUser()));
        ol::Held folder(GetCurrentFolder());
        if (folder.p) {
            RaiseIfFailed(dbiRaw->StartMailing(folder.p));
        } else if (CSuperApp* app = SuperApp()) {
            app->ShowError(L"Invalid current folder pointer!");
        }
    } catch (_com_error& e) {
        CString text;
        ReportComError(text, e, nullptr, L"%s (StartMailing)");
    } catch (CException* e) {
        CString text;
        ReportException(text, e, nullptr, L"%s (StartMailing)");
    }
}

}  // namespace hookwell
