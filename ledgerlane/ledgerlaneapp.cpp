#include "ledgerlane/ledgerlaneapp.h"

#include "afx/wnd.h"
#include "com/comruntime.h"
#include "framework/core/adminoptions.h"
#include "framework/core/appobjectfactory.h"
#include "framework/core/comcreate.h"
#include "framework/core/errortexts.h"
#include "framework/core/loadconsts.h"
#include "framework/core/ownedbox.h"
#include "framework/outlook/olservices.h"
#include "framework/views/escape.h"
#include "ledgerlane/commodule.h"
#include "ledgerlane/progresshide.h"
#include "sync/thread.h"
#include "ui/msgbox.h"
#include "win/message.h"
#include "win/window.h"

IMPLEMENT_DYNAMIC(CLedgerlaneApp, COVApp)

BEGIN_MESSAGE_MAP(CLedgerlaneApp, CCmdTarget)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CLedgerlaneApp* GetLedgerlaneApp() { return dynamic_cast<CLedgerlaneApp*>(AfxGetApp()); }

CLedgerlaneApp::CLedgerlaneApp() : COVApp(GetAppTitleText()) {
    // HTML Help: the help file of the module ends in ".CHM".
    m_helpFilePath = m_pszHelpFilePath ? m_pszHelpFilePath : L"";
    int dot = m_helpFilePath.ReverseFind(L'.');
    int slash = m_helpFilePath.ReverseFind(L'/');
    if (dot > slash) m_helpFilePath = m_helpFilePath.Left(dot);
    m_helpFilePath += L".CHM";
    m_pszHelpFilePath = m_helpFilePath;
}

CLedgerlaneApp::~CLedgerlaneApp() = default;

CObjectFactory* CLedgerlaneApp::GetObjectFactory() {
    if (!m_objectFactory) m_objectFactory = new CAppObjectFactory();
    return m_objectFactory;
}

// ---- start and end --------------------------------------------------------------------------

BOOL CLedgerlaneApp::InitInstance() {
    LedgerlaneModule().Init(LedgerlaneObjectMap(), m_hInstance, &LIBID_LedgerlaneLib);
    SetRegistryKey(L"Velmora");
    m_breakQuestionId = IDS_ASK_ABORT;
    BOOL started = CWinApp::InitInstance();
    if (started) {
        CString path = m_pszHelpFilePath ? m_pszHelpFilePath : L"";
        path.MakeUpper();
        path.Replace(L"LEDGERLANE.", L"HOOKWELL.");
        m_helpFilePath = path;
        m_pszHelpFilePath = m_helpFilePath;
        // The link connections read folder owners through the Outlook layer.
        orv::outlook::RegisterOutlookServices();
    }
    return started;
}

int CLedgerlaneApp::ExitInstance() {
    // Term releases the cached class factories and tells every class that the module ends.
    LedgerlaneModule().Term();
    return CSuperApp::ExitInstance();
}

// ---- message boxes --------------------------------------------------------------------------

int CLedgerlaneApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
    if (!m_configSheetOpen && (nType & 7) == MB_OK &&
        GetProfileInt(GetAdminOptionsSection(), L"BlockMessageBox", 0) == 1)
        return IDIGNORE;
    LPCTSTR savedName = m_pszAppName;
    m_pszAppName = g_productName;
    int result = ShowOwnedMessageBox(lpszPrompt, nType, nIDPrompt);
    m_pszAppName = savedName;
    return result;
}

int CLedgerlaneApp::ShowOwnedMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
    CHideProgressDialog hideProgress;
    // (The headless window framework has no modeless windows to disable around the box.)
    int result = 0;
    if (!m_configSheetOpen &&
        ShowBoxOwnedBy(m_ownerWindow.load(), lpszPrompt, m_pszAppName, nType, nIDPrompt, m_dwPromptContext, result))
        return result;
    if (m_stopWindow) return 0;
    return CWinApp::DoMessageBox(lpszPrompt, nType, nIDPrompt);
}

BOOL CLedgerlaneApp::IsBreakRequested() {
    if (m_stopWindow) return TRUE;
    if (m_breakQuestionId == 0) return FALSE;
    if (CheckEscapeAbort()) return AskYesNoById(m_breakQuestionId) == IDYES;
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    return FALSE;
}

// ---- help -----------------------------------------------------------------------------------

void CLedgerlaneApp::OnHelp() {
    DWORD_PTR context = 0;
    for (HWND window = ::GetFocus(); window && context == 0; window = ::GetParent(window)) {
        context = static_cast<DWORD_PTR>(::SendMessageW(window, WM_HELPHITTEST, 0, 0));
    }
    if (context > 0x20000) context -= 0x20000;
    WinHelpInternal(context != 0 ? context : 1, HELP_CONTEXT);
}

void CLedgerlaneApp::WinHelpInternal(DWORD_PTR data, UINT command) {
    // There is no help viewer on this system; the request is kept for whoever asks.
    if (command == HELP_CONTEXT) m_lastHelpContext = data;
}

// ---- the item module ------------------------------------------------------------------------

IItemhold* CreateItemholdObject() {
    IItemhold* itemhold = nullptr;
    CreateProductObject(CLSID_Itemhold, IID_IItemhold, ITEMHOLD_PROGID, reinterpret_cast<void**>(&itemhold));
    return itemhold;
}
