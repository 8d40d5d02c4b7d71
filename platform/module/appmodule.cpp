// The per-module part of the application framework: the module's application object and
// the Afx functions that answer for the calling module.
#include "afx/dc.h"
#include "afx/winapp.h"
#include "afx/wnd.h"

CWinApp::CWinApp(LPCTSTR lpszAppName) {
    m_hInstance = orv::ThisModuleHandle();
    InitNames(m_hInstance, lpszAppName);
    orv::afx::RegisterApplication(m_hInstance, this);
}

CWinApp* AfxGetApp() { return orv::afx::ApplicationOfModule(orv::ThisModuleHandle()); }

CWinThread* AfxGetThread() {
    CWinThread* thread = orv::afx::CurrentThreadObject();
    return thread ? thread : AfxGetApp();
}

CWnd* AfxGetMainWnd() {
    CWinThread* thread = AfxGetThread();
    return thread ? thread->GetMainWnd() : nullptr;
}

HINSTANCE AfxGetInstanceHandle() { return orv::ThisModuleHandle(); }

LPCTSTR AfxGetAppName() {
    CWinApp* app = AfxGetApp();
    return app ? app->m_pszAppName : L"";
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
    CWinApp* app = AfxGetApp();
    if (app) return app->DoMessageBox(lpszText, nType, nIDHelp);
    return orv::afx::DefaultMessageBox(nullptr, lpszText, nType, nIDHelp);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    CString text;
    text.LoadString(nIDPrompt);
    if (nIDHelp == static_cast<UINT>(-1)) nIDHelp = nIDPrompt;
    return AfxMessageBox(text, nType, nIDHelp);
}

// Control initialisation data comes from the resources of the module that asks for it.
#include "base/binres.h"

BOOL CWnd::ExecuteDlgInit(LPCTSTR lpszResourceName) {
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC found = lpszResourceName ? ::FindResourceW(module, lpszResourceName, RT_DLGINIT) : nullptr;
    if (!found) return TRUE;
    return ExecuteDlgInit(::LockResource(::LoadResource(module, found)));
}

// Dialogs find their templates in the resources of the module that constructs them.
#include "afx/dialog.h"

CDialog::CDialog() : m_hResource(AfxGetResourceHandle()) {}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd),
      m_hResource(AfxGetResourceHandle()) {}

// Frames and status bars take their message strings from the module that constructs them.
#include "afx/frame.h"

CFrameWnd::CFrameWnd() : m_hResource(AfxGetResourceHandle()) {}
CMDIFrameWnd::CMDIFrameWnd() = default;
CMDIChildWnd::CMDIChildWnd() = default;
CStatusBar::CStatusBar() : m_hResource(AfxGetResourceHandle()) {}

// Menus load from the resources of the module that asks for them.
#include "afx/menu.h"

BOOL CBitmap::LoadBitmap(UINT nIDResource) {
    return Attach(::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource)));
}

BOOL CMenu::LoadMenu(UINT nIDResource) {
    if (m_hMenu) return FALSE;
    return Attach(::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource)));
}
