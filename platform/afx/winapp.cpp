#include "afx/winapp.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "afx/wnd.h"
#include "base/resources.h"
#include "registry/profile.h"
#include "ui/msgbox.h"

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace orv::afx {

namespace {
std::mutex g_appsLock;
std::map<HINSTANCE, CWinApp*>& Apps() {
    static auto* apps = new std::map<HINSTANCE, CWinApp*>();
    return *apps;
}
}  // namespace

CWinApp* ApplicationOfModule(HINSTANCE hModule) {
    std::lock_guard<std::mutex> lk(g_appsLock);
    auto it = Apps().find(hModule);
    return it == Apps().end() ? nullptr : it->second;
}

void RegisterApplication(HINSTANCE hModule, CWinApp* pApp) {
    std::lock_guard<std::mutex> lk(g_appsLock);
    if (pApp) {
        Apps()[hModule] = pApp;
    } else {
        Apps().erase(hModule);
    }
}

void ForgetMainWindow(CWnd* pWnd) {
    std::lock_guard<std::mutex> lk(g_appsLock);
    for (auto& [module, app] : Apps()) {
        if (app->m_pMainWnd == pWnd) app->m_pMainWnd = nullptr;
        if (app->m_pActiveWnd == pWnd) app->m_pActiveWnd = nullptr;
    }
}

int DefaultMessageBox(CWinApp* pApp, LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
    HWND owner = nullptr;
    if (CWinThread* thread = CurrentThreadObject()) owner = orv::afx::SafeHwnd(thread->GetMainWnd());
    if (!owner && pApp) owner = orv::afx::SafeHwnd(pApp->GetMainWnd());
    if (owner && !::IsWindowVisible(owner)) owner = nullptr;
    if ((nType & MB_ICONMASK) == 0) {
        switch (nType & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL:
            nType |= MB_ICONEXCLAMATION;
            break;
        case MB_YESNO:
        case MB_YESNOCANCEL:
            nType |= MB_ICONQUESTION;
            break;
        default:
            break;
        }
    }
    if (pApp && nIDPrompt != 0) pApp->m_dwPromptContext = HID_BASE_PROMPT + nIDPrompt;
    int result = ::MessageBoxW(owner, lpszPrompt, pApp ? pApp->m_pszAppName : nullptr, nType);
    if (pApp) pApp->m_dwPromptContext = 0;
    return result;
}

}  // namespace orv::afx

void CWinApp::InitNames(HINSTANCE hModule, LPCTSTR lpszAppName) {
    std::filesystem::path file = orv::ModuleFilePath(hModule);
    std::wstring stem = file.stem().wstring();
    if (stem.rfind(L"lib", 0) == 0 && file.extension() == ".so") stem = stem.substr(3);
    m_strExeName = stem;
    m_strAppName = lpszAppName ? std::wstring(lpszAppName) : stem;
    std::filesystem::path help = file;
    help.replace_extension(".chm");
    m_strHelpFilePath = help.wstring();
    m_strProfileName = m_strAppName;
    m_pszExeName = m_strExeName;
    m_pszAppName = m_strAppName;
    m_pszHelpFilePath = m_strHelpFilePath;
    m_pszProfileName = m_strProfileName;
    m_pszRegistryKey = nullptr;
}

CWinApp::~CWinApp() {
    if (orv::afx::ApplicationOfModule(m_hInstance) == this) orv::afx::RegisterApplication(m_hInstance, nullptr);
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run() { return CWinThread::Run(); }

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
    return orv::afx::DefaultMessageBox(this, lpszPrompt, nType, nIDPrompt);
}

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
    HWND main = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
    ::WinHelpW(main, m_pszHelpFilePath, nCmd, dwData);
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
    m_strRegistryKey = lpszRegistryKey ? lpszRegistryKey : L"";
    m_pszRegistryKey = m_strRegistryKey.IsEmpty() ? nullptr : static_cast<LPCTSTR>(m_strRegistryKey);
    m_strProfileName = m_pszAppName ? m_pszAppName : L"";
    m_pszProfileName = m_strProfileName;
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey) {
    CString key;
    key.LoadString(m_hInstance, nIDRegistryKey);
    SetRegistryKey(key);
}

namespace {
orv::AppProfile ProfileOf(const CWinApp& app) {
    return orv::AppProfile(app.m_pszRegistryKey ? app.m_pszRegistryKey : L"",
                           app.m_pszProfileName ? app.m_pszProfileName : L"");
}
}  // namespace

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
    return ProfileOf(*this).GetProfileInt(lpszSection, lpszEntry, nDefault);
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
    return ProfileOf(*this).GetProfileString(lpszSection, lpszEntry, lpszDefault);
}

BOOL CWinApp::GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes) {
    return ProfileOf(*this).GetProfileBinary(lpszSection, lpszEntry, ppData, pBytes);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
    return ProfileOf(*this).WriteProfileInt(lpszSection, lpszEntry, nValue);
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
    return ProfileOf(*this).WriteProfileString(lpszSection, lpszEntry, lpszValue);
}

BOOL CWinApp::WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes) {
    return ProfileOf(*this).WriteProfileBinary(lpszSection, lpszEntry, pData, nBytes);
}
