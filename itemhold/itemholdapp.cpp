#include "itemhold/itemholdapp.h"

#include "framework/core/regional.h"
#include "framework/data/sqlobject.h"

namespace itemhold {

IMPLEMENT_DYNAMIC(CItemholdObjectFactory, CAppObjectFactory)
IMPLEMENT_DYNAMIC(CItemholdApp, COVApp)

namespace {

// The module's name, whatever its file is called (the trace file is named after it).
const wchar_t kModuleName[] = L"Itemhold";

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
    SetRegistryKey(L"Velmora");
    return CWinApp::InitInstance();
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
BOOL CItemholdApp::IsShiftKeyUp() { return FALSE; }
BOOL CItemholdApp::ShowLoginDialog(LPCTSTR) { return FALSE; }

void CItemholdApp::RefreshDecimalSeparator() {
    m_decimalSeparator = ReadRegionalText(L"sDecimal", L",", 4).Left(1);
}

CString CItemholdApp::LoadProgressText(UINT) { return CString(); }

}  // namespace itemhold
