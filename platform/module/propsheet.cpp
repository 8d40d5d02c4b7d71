// Property sheets and pages take their templates and captions from the module that
// constructs them.
#include "afx/propsheet.h"

CPropertyPage::CPropertyPage() : CDialog() { m_psp.dwSize = sizeof(m_psp); }

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate, nullptr) {
    m_psp.dwSize = sizeof(m_psp);
    m_psp.hInstance = m_hResource;
    m_psp.pszTemplate = MAKEINTRESOURCEW(nIDTemplate);
    if (nIDCaption && m_strCaption.LoadString(m_hResource, nIDCaption)) {
        m_psp.dwFlags |= PSP_USETITLE;
        m_psp.pszTitle = m_strCaption.GetString();
    }
}

CPropertySheet::CPropertySheet() : m_hResource(AfxGetResourceHandle()) {
    m_psh.dwSize = sizeof(m_psh);
    m_psh.hInstance = m_hResource;
}

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_pParentWnd(pParentWnd), m_hResource(AfxGetResourceHandle()) {
    m_psh.dwSize = sizeof(m_psh);
    m_psh.hInstance = m_hResource;
    m_psh.nStartPage = iSelectPage;
    m_strCaption.LoadString(m_hResource, nIDCaption);
}

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_pParentWnd(pParentWnd), m_hResource(AfxGetResourceHandle()), m_strCaption(pszCaption ? pszCaption : L"") {
    m_psh.dwSize = sizeof(m_psh);
    m_psh.hInstance = m_hResource;
    m_psh.nStartPage = iSelectPage;
}
