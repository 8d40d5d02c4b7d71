// CWinApp: the application object of a module.
//
// Contract:
// - Each module (shared library or program) has its own application object: a static
//   object of a class derived from CWinApp. Its constructor (compiled into the module)
//   makes it the module's application, so AfxGetApp() called from code of that module
//   answers it, whatever thread calls. Another module's AfxGetApp answers that module's.
// - InitInstance answers TRUE; ExitInstance answers 0. m_pszAppName is the name given to
//   the constructor, else the module's file name without extension; m_pszExeName is that
//   file name; m_pszHelpFilePath the module's file name with the extension ".chm";
//   m_pszProfileName the application name until SetRegistryKey. The strings belong to
//   the object (the framework frees them); code that swaps m_pszAppName puts the original
//   back.
// - DoMessageBox(prompt, type, helpId) shows the box through MessageBoxW with the
//   application name as caption and the main window (when visible) as owner, and adds an
//   icon when none is given (MB_OK/MB_OKCANCEL: exclamation, MB_YESNO/MB_YESNOCANCEL:
//   question). AfxMessageBox(text or string id, type, help id) calls the module's
//   application's DoMessageBox (without an application object, the same default box).
// - Profile functions delegate to the registry's application profile (see
//   registry/profile.h) under m_pszRegistryKey and m_pszProfileName.
// - AfxGetMainWnd: the calling thread's CWinThread main window, else the application's.
// - WinHelp(data, command) asks for help of m_pszHelpFilePath through WinHelpW (ui/help.h:
//   recorded, no viewer) with the main window as the window.
#pragma once

#include "afx/winthread.h"
#include "base/cstring.h"
#include "module/module.h"
#include "ui/help.h"

class CWnd;

class ORV_PLATFORM_API CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    // Compiled into each module: registers the object as that module's application.
    ORV_MODULE_LOCAL explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    int Run() override;
    BOOL IsApplication() const override { return TRUE; }

    virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);

    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    void SetRegistryKey(UINT nIDRegistryKey);

    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
    BOOL GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
    BOOL WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes);

    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszExeName = nullptr;
    LPCTSTR m_pszHelpFilePath = nullptr;
    LPCTSTR m_pszRegistryKey = nullptr;
    LPCTSTR m_pszProfileName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    DWORD m_dwPromptContext = 0;

protected:
    // Sets the names from the module's file (called by the constructor).
    void InitNames(HINSTANCE hModule, LPCTSTR lpszAppName);

private:
    CString m_strAppName, m_strExeName, m_strHelpFilePath, m_strRegistryKey, m_strProfileName;
};

// The help-prompt context base: a box's help id is stored as id + HID_BASE_PROMPT.
#define HID_BASE_PROMPT 0x00030000u

// Per-module answers (compiled into each module).
ORV_MODULE_LOCAL CWinApp* AfxGetApp();
ORV_MODULE_LOCAL CWinThread* AfxGetThread();
ORV_MODULE_LOCAL CWnd* AfxGetMainWnd();
ORV_MODULE_LOCAL HINSTANCE AfxGetInstanceHandle();
ORV_MODULE_LOCAL LPCTSTR AfxGetAppName();
ORV_MODULE_LOCAL int AfxMessageBox(LPCTSTR lpszText, UINT nType = 0, UINT nIDHelp = 0);
ORV_MODULE_LOCAL int AfxMessageBox(UINT nIDPrompt, UINT nType = 0, UINT nIDHelp = static_cast<UINT>(-1));

namespace orv::afx {
// The application object registered for a module (null when it has none).
ORV_PLATFORM_API CWinApp* ApplicationOfModule(HINSTANCE hModule);
ORV_PLATFORM_API void RegisterApplication(HINSTANCE hModule, CWinApp* pApp);
// A destroyed window stops being any application's main or active window.
ORV_PLATFORM_API void ForgetMainWindow(CWnd* pWnd);
// The default message box of the framework (used without an application object).
ORV_PLATFORM_API int DefaultMessageBox(CWinApp* pApp, LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);
}  // namespace orv::afx
