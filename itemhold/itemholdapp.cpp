#include "itemhold/itemholdapp.h"

#include <atomic>

#include "crypto/velmcrypto.h"
#include "framework/core/adminoptions.h"
#include "framework/core/loadconsts.h"
#include "framework/core/regional.h"
#include "framework/data/sqlobject.h"
#include "framework/outlook/olservices.h"
#include "itemhold/commodule.h"
#include "itemhold/interfaces.h"
#include "ui/msgbox.h"

namespace itemhold {

IMPLEMENT_DYNAMIC(CItemholdObjectFactory, CAppObjectFactory)
IMPLEMENT_DYNAMIC(CItemholdApp, COVApp)

namespace {

// The module's name, whatever its file is called (the trace file is named after it).
const wchar_t kModuleName[] = L"Itemhold";

// Whether the module registered the crypto class itself (and takes it back at its end).
std::atomic<bool> g_ownsCryptoClass{false};

}  // namespace

// ---- object factory -------------------------------------------------------------------------

CTraceOptionDlg* CItemholdObjectFactory::CreateTraceOptionDialog(CWnd*) { return nullptr; }
CTraceDlg* CItemholdObjectFactory::CreateTraceDialog(LPCTSTR, CWnd*) { return nullptr; }
CLoginDlg* CItemholdObjectFactory::CreateLoginDialog(LPCTSTR) { return nullptr; }

// ---- application ----------------------------------------------------------------------------

CItemholdApp* GetItemholdApp() { return dynamic_cast<CItemholdApp*>(AfxGetApp()); }

CItemholdApp::CItemholdApp() : COVApp(GetAppTitleText()) {
    m_pszExeName = kModuleName;
    // The base's constructor read the separator by its own rule.
    RefreshDecimalSeparator();
}

CItemholdApp::~CItemholdApp() = default;

BOOL CItemholdApp::InitInstance() {
    ItemholdModule().Init(ItemholdObjectMap(), m_hInstance, &LIBID_ITEMHOLDLib);
    SetRegistryKey(L"Velmora");
    ReadDebugFlag();
    RegisterServices();
    return CWinApp::InitInstance();
}

void CItemholdApp::RegisterServices() {
    orv::outlook::RegisterOutlookServices();
    RegisterComClasses();
}

void CItemholdApp::RegisterComClasses() {
    // Before COM is started on this thread the class cannot be registered yet
    // (CO_E_NOTINITIALIZED); the next call does it. S_FALSE: the host registered it.
    if (RegisterCryptoClass() == S_OK) g_ownsCryptoClass.store(true);
}

int CItemholdApp::ExitInstance() {
    ItemholdModule().Term();
    if (g_ownsCryptoClass.exchange(false)) RevokeCryptoClass();
    return COVApp::ExitInstance();
}

void CItemholdApp::ReadDebugFlag() { m_debug = static_cast<int>(GetProfileInt(GetAdminOptionsSection(), L"DEBUG", 0)); }

int CItemholdApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
    if ((nType & 7) == MB_OK && GetProfileInt(GetAdminOptionsSection(), L"BlockMessageBox", 0) == 1) return IDIGNORE;
    LPCTSTR savedName = m_pszAppName;
    m_pszAppName = g_productName;
    int result = COVApp::DoMessageBox(lpszPrompt, nType, nIDPrompt);
    m_pszAppName = savedName;
    return result;
}

CObjectFactory* CItemholdApp::GetObjectFactory() {
    if (!m_objectFactory) m_objectFactory = new CItemholdObjectFactory();
    return m_objectFactory;
}

BOOL CItemholdApp::UsesStatusBar() { return FALSE; }

void CItemholdApp::ShowStatusProgress(const orv::TextOrId&, int, int) {}

void CItemholdApp::ReportConnectionError(CSQLObject* sqlObject, CSuperPersistentObject* object) {
    if (m_stopWindow || !sqlObject) return;
    CString message;
    if (sqlObject->GetStatusMessage(message, nullptr, TRUE) == 0) return;
    if (!message.IsEmpty()) ShowDatabaseError(message, object);
}

HWND CItemholdApp::RequestStop() { return nullptr; }

BOOL CItemholdApp::AddOpenObject(CVisual*) { return FALSE; }
BOOL CItemholdApp::RemoveOpenObject(CVisual*) { return FALSE; }
BOOL CItemholdApp::BroadcastToOpenObjects(CDataMessage&) { return FALSE; }

BOOL CItemholdApp::SendMail(LPCTSTR, LPCTSTR, LPCTSTR, LPCTSTR, UINT, const CStringArray*, const CStringArray*) {
    return FALSE;
}

BOOL CItemholdApp::IsMapiAvailable() { return FALSE; }

LPMAPISENDMAIL CItemholdApp::GetMapiSendMail(UINT& errorId, LPCSTR) {
    errorId = 0;
    return nullptr;
}

UINT CItemholdApp::SendMapiMail(HWND, LPCTSTR, LPCTSTR, LPCTSTR, LPCTSTR, UINT, const CStringArray*,
                                const CStringArray*) {
    return IDS_MAIL_SEND_FAILED;
}

BOOL CItemholdApp::IsBreakRequested() { return FALSE; }
BOOL CItemholdApp::IsBreakPossible() { return FALSE; }
BOOL CItemholdApp::IsShiftKeyUp() { return FALSE; }
BOOL CItemholdApp::ShowLoginDialog(LPCTSTR) { return FALSE; }

void CItemholdApp::RefreshDecimalSeparator() {
    m_decimalSeparator = ReadRegionalText(L"sDecimal", L",", 4).Left(1);
}

CString CItemholdApp::LoadProgressText(UINT) { return CString(); }

}  // namespace itemhold
