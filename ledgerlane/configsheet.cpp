#include "ledgerlane/configsheet.h"

#include "win/image.h"

IMPLEMENT_DYNAMIC(CPropPageSheet, CPropertySheet)
IMPLEMENT_DYNAMIC(CYesNoCheckDlg, CCheckItDlg)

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
