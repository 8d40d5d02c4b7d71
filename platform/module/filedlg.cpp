// File dialogs find their child templates in the resources of the module that constructs them.
#include "afx/filedlg.h"

#include <algorithm>

CCommonDialog::CCommonDialog(CWnd* pParentWnd) : CDialog() { m_pParentWnd = pParentWnd; }

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd, DWORD, BOOL)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog) {
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.hInstance = m_hResource;
    m_ofn.Flags = dwFlags;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = MAX_PATH;
    if (lpszFileName) {
        std::wstring name(lpszFileName);
        name.resize(std::min<std::size_t>(name.size(), MAX_PATH - 1));
        std::copy(name.begin(), name.end(), m_szFileName);
    }
    if (lpszDefExt) {
        m_strDefExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_strDefExt.GetString();
    }
    if (lpszFilter) {
        // "text|pattern|...||": the bars end the texts of the list.
        std::wstring list(lpszFilter);
        std::replace(list.begin(), list.end(), L'|', L'\0');
        list.push_back(L'\0');
        m_strFilter = CString(list.data(), static_cast<int>(list.size()));
        m_ofn.lpstrFilter = m_strFilter.GetString();
    }
}
