#include "hookwell/hookwellapp.h"

#include "afx/wnd.h"
#include "framework/core/adminoptions.h"
#include "framework/core/appobjectfactory.h"
#include "framework/core/loadconsts.h"
#include "framework/core/ownedbox.h"
#include "framework/outlook/olservices.h"
#include "hookwell/commodule.h"
#include "hookwell/eventmanager.h"
#include "hookwell/interfaces.h"
#include "hookwell/reports.h"
#include "ui/msgbox.h"
#include "win/window.h"
#include "sync/syncapi.h"

namespace hookwell {

IMPLEMENT_DYNAMIC(CHookwellApp, COVApp)

CHookwellApp* GetHookwellApp() { return dynamic_cast<CHookwellApp*>(AfxGetApp()); }

CHookwellApp::CHookwellApp() : COVApp(GetAppTitleText()) {}

CHookwellApp::~CHookwellApp() {
    if (m_syncMutex) ::CloseHandle(m_syncMutex);
}

void CHookwellApp::WinHelpInternal(DWORD_PTR, UINT command) {
    m_lastHelpCommand = command;
    ++m_helpRequests;
}

HANDLE CHookwellApp::GetSyncMutex() {
    std::call_once(m_syncMutexOnce, [this] { m_syncMutex = ::CreateMutexW(nullptr, FALSE, L"OVSyncMutex"); });
    return m_syncMutex;
}

CObjectFactory* CHookwellApp::GetObjectFactory() {
    if (!m_objectFactory) m_objectFactory = new CAppObjectFactory();
    return m_objectFactory;
}

BOOL CHookwellApp::InitInstance() {
    m_disabled = FALSE;
    HookwellModule().Init(HookwellObjectMap(), m_hInstance, &LIBID_HOOKWELLLib);
    SetRegistryKey(L"Velmora");
    BOOL started = CWinApp::InitInstance();
    if (started) orv::outlook::RegisterOutlookServices();
    return started;
}

int CHookwellApp::ExitInstance() {
    HookwellModule().Term();
    return CSuperApp::ExitInstance();
}

int CHookwellApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
    if (m_disabled && !m_showingRefusal) {
        // The database interface object cannot be made: its creation error was shown when
        // that began; what follows would repeat it or come from it, and goes to the event log
        // (a question is answered with the choice that changes nothing).
        CString entry;
        entry.Format(L"Not shown while the database interface object cannot be made: %s", lpszPrompt ? lpszPrompt : L"");
        const UINT icon = nType & MB_ICONMASK;
        WriteEventLogEntry(entry, icon == MB_ICONERROR);
        return 0;
    }
    if (!m_showingRefusal && (nType & MB_TYPEMASK) == MB_OK &&
        GetProfileInt(GetAdminOptionsSection(), L"BlockMessageBox", 0) == 1)
        return IDIGNORE;
    LPCTSTR savedName = m_pszAppName;
    m_pszAppName = g_productName;
    int result = ShowOwnedMessageBox(lpszPrompt, nType, nIDPrompt);
    m_pszAppName = savedName;
    return result;
}

HWND CHookwellApp::FindBoxOwner() {
    if (m_outside) return ::FindWindowW(kOutlookMainWindowClass, nullptr);
    if (!m_eventManager || !m_eventManager->HasDBInterface()) return nullptr;
    IDBInterface* dbi = nullptr;
    m_eventManager->GetDBInterface(&dbi);
    long long handle = 0;
    if (dbi) {
        dbi->GetHWNDParent(&handle);
        dbi->Release();
    }
    return reinterpret_cast<HWND>(handle);
}

int CHookwellApp::ShowOwnedMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
    // (The headless window framework has no modeless windows to disable around the box.)
    int result = 0;
    if (ShowBoxOwnedBy(FindBoxOwner(), lpszPrompt, m_pszAppName, nType, nIDPrompt, m_dwPromptContext, result))
        return result;
    if (m_stopWindow) return 0;
    return CWinApp::DoMessageBox(lpszPrompt, nType, nIDPrompt);
}

}  // namespace hookwell
