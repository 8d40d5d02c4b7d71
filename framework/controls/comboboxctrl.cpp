#include "framework/controls/comboboxctrl.h"

#include <vector>

IMPLEMENT_DYNAMIC(CComboBoxCtrl, CWnd)

CComboBoxCtrl::~CComboBoxCtrl() {
    if (m_hWnd) UnsubclassWindow();
}

BOOL CComboBoxCtrl::SubclassControl(UINT controlId, CWnd* parent) {
    if (m_hWnd || !parent) return FALSE;
    return SubclassDlgItem(controlId, parent);
}

int CComboBoxCtrl::GetCurSel() const {
    return m_hWnd ? static_cast<int>(SendMessage(CB_GETCURSEL)) : CB_ERR;
}

BOOL CComboBoxCtrl::GetLBText(int index, CString& text) const {
    text.Empty();
    if (!m_hWnd || index < 0) return FALSE;
    LRESULT length = SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
    if (length < 0) return FALSE;
    std::vector<WCHAR> buffer(static_cast<std::size_t>(length) + 1, L'\0');
    if (SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data())) < 0)
        return FALSE;
    text = buffer.data();
    return TRUE;
}

void CComboBoxCtrl::ResetContent() {
    if (m_hWnd) SendMessage(CB_RESETCONTENT);
}

int CComboBoxCtrl::AddString(LPCTSTR text) {
    return m_hWnd ? static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))) : CB_ERR;
}

int CComboBoxCtrl::SelectString(int startAfter, LPCTSTR prefix) {
    return m_hWnd ? static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(startAfter),
                                                 reinterpret_cast<LPARAM>(prefix)))
                  : CB_ERR;
}

int CComboBoxCtrl::GetCount() const { return m_hWnd ? static_cast<int>(SendMessage(CB_GETCOUNT)) : CB_ERR; }
