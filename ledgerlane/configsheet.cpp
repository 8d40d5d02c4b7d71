#include "ledgerlane/configsheet.h"

#include "com/comerror.h"
#include "com/comruntime.h"
#include "ledgerlane/config/adminoptionsdlg.h"
#include "ledgerlane/config/adminpassword.h"
#include "ledgerlane/latebound.h"
#include "win/image.h"

IMPLEMENT_DYNAMIC(CSuperPropPage, CPropertyPageView)
IMPLEMENT_DYNAMIC(CSizingPage, CSuperPropPage)
IMPLEMENT_DYNAMIC(CPropPageSheet, CPropertySheet)
IMPLEMENT_DYNAMIC(CYesNoCheckDlg, CCheckItDlg)

BOOL CPropPageOptions::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_CONFIG_PASSWORD) {
        CCreateAdminPasswordDlg dialog(this);
        dialog.m_nIDHelp = HELP_ID;
        dialog.DoModal();
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_ADVANCED_OPTIONS) {
        CAdvancedAdminOptionsDlg dialog(this);
        dialog.DoModal();
        return TRUE;
    }
    return CSuperPropPage::OnCommand(wParam, lParam);
}

CSuperPropPage::CSuperPropPage(UINT templateId, UINT captionId) : CPropertyPageView(templateId, captionId) {}

CSuperPropPage::~CSuperPropPage() {
    if (m_session) m_session->Release();
    if (m_folders) m_folders->Release();
}

void CSuperPropPage::SetFolder(IDispatch* folders) {
    if (!folders) _com_issue_error(E_POINTER);
    if (folders != m_folders) {
        folders->AddRef();
        if (m_folders) m_folders->Release();
        m_folders = folders;
    }
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = GetDispatchProperty(m_folders, L"Session", &result);
    if (SUCCEEDED(hr) && (result.vt != VT_DISPATCH || !result.pdispVal)) hr = DISP_E_TYPEMISMATCH;
    if (FAILED(hr)) {
        VariantClear(&result);
        _com_issue_error(hr);
    }
    if (m_session) m_session->Release();
    m_session = result.pdispVal;  // the reference of the result is kept
}

CSizingPage::CSizingPage(UINT templateId, UINT captionId) : CSuperPropPage(templateId, captionId) {}

CSizingPage::~CSizingPage() = default;

BOOL CSizingPage::OnInitDialog() {
    CSuperPropPage::OnInitDialog();
    CreateResizer();
    return TRUE;
}

BOOL CSizingPage::CreateResizer() {
    return AddResizeControls(m_sizing.Make(this, CSizingSupport::kMinimumPercent));
}

BOOL CSizingPage::AddResizeControls(CResizeObject*) { return TRUE; }

LRESULT CSizingPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result =
        m_sizing.Handle(message, lParam, [&] { return CSuperPropPage::WindowProc(message, wParam, lParam); });
    // The first page takes every other made page onto its rectangle.
    CPropertySheet* sheet = message == WM_SIZE ? GetSheet() : nullptr;
    if (sheet && GetPageIndex() == 0) {
        for (int i = 1; i < sheet->GetPageCount(); ++i) {
            CPropertyPage* other = sheet->GetPage(i);
            if (other && other->GetSafeHwnd()) CPropertyPageView::MoveOntoRect(other->GetSafeHwnd(), m_hWnd);
        }
    }
    return result;
}

CPropPageSheet::CPropPageSheet(CWnd* parent) : CPropertySheet(IDS_CAPTION, parent, 0) {
    // The module's icon 222 on the sheet's window; without the file the sheet has none.
    m_psh.hIcon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_SHEET));
    if (m_psh.hIcon) m_psh.dwFlags |= PSH_USEHICON;
    AddPage(&m_optionsPage);
    AddPage(&m_databasePage);
    AddPage(&m_synchronizePage);
    AddPage(&m_aboutPage);
}

CPropPageSheet* CPropPageSheet::FindSheet(CWnd* page) {
    if (!page || !page->GetSafeHwnd()) return nullptr;
    CWnd* parent = CWnd::FromHandle(::GetParent(page->GetSafeHwnd()));
    return parent ? DYNAMIC_DOWNCAST(CPropPageSheet, parent) : nullptr;
}

CYesNoCheckDlg::CYesNoCheckDlg(const CStringArray* items, LPCTSTR caption, CWnd* parent)
    : CCheckItDlg(IDD, items, caption, parent) {
    m_nIDHelp = HELP_ID;
}
