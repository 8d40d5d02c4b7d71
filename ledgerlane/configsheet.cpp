#include "ledgerlane/configsheet.h"

#include "ledgerlane/config/adminoptionsdlg.h"
#include "ledgerlane/config/adminpassword.h"
#include "win/image.h"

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
