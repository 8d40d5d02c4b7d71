#include "framework/controls/selectfileedit.h"

IMPLEMENT_DYNAMIC(CSelectFileEditBox, CWnd)

CSelectFileEditBox::~CSelectFileEditBox() {
    if (m_hWnd) UnsubclassWindow();
}

BOOL CSelectFileEditBox::SubclassControl(UINT controlId, CWnd* parent) {
    if (m_hWnd || !parent) return FALSE;
    return SubclassDlgItem(controlId, parent);
}

CString CSelectFileEditBox::GetPath() const {
    CString path;
    if (m_hWnd) GetWindowText(path);
    return path;
}

void CSelectFileEditBox::SetPath(LPCTSTR path) {
    if (m_hWnd) SetWindowText(path ? path : L"");
}
