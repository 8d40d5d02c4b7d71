#include "framework/controls/comboboxctrl.h"

#include <vector>

#include "framework/core/records.h"

IMPLEMENT_DYNAMIC(CComboBoxCtrl, CWnd)

CComboBoxCtrl::~CComboBoxCtrl() {
    FreeOwnedRecords();
    if (m_hWnd) UnsubclassWindow();
}

void CComboBoxCtrl::FreeOwnedRecords() {
    if (GetOwnsRecords()) {
        for (auto word = m_dataWords.rbegin(); word != m_dataWords.rend(); ++word)
            delete reinterpret_cast<CMapWordToString*>(*word);
        SetOwnsRecords(FALSE);
    }
    m_dataWords.clear();
}

void CComboBoxCtrl::FollowEntries(UINT message, WPARAM wParam, LPARAM lParam, LRESULT result) {
    if (result < 0) return;
    const auto at = static_cast<std::size_t>(result);
    switch (message) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
        if (at <= m_dataWords.size()) m_dataWords.insert(m_dataWords.begin() + static_cast<std::ptrdiff_t>(at), 0);
        break;
    case CB_DELETESTRING:
        if (wParam < m_dataWords.size()) m_dataWords.erase(m_dataWords.begin() + static_cast<std::ptrdiff_t>(wParam));
        break;
    case CB_SETITEMDATA:
        if (wParam < m_dataWords.size()) m_dataWords[wParam] = static_cast<DWORD_PTR>(lParam);
        break;
    case CB_RESETCONTENT: m_dataWords.clear(); break;
    default: break;
    }
}

BOOL CComboBoxCtrl::SubclassControl(UINT controlId, CWnd* parent) {
    if (m_hWnd || !parent) return FALSE;
    return SubclassDlgItem(controlId, parent);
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

int CComboBoxCtrl::AddString(LPCTSTR text) {
    return m_hWnd ? static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))) : CB_ERR;
}

int CComboBoxCtrl::SelectString(int startAfter, LPCTSTR prefix) {
    return m_hWnd ? static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(startAfter),
                                                 reinterpret_cast<LPARAM>(prefix)))
                  : CB_ERR;
}

void CComboBoxCtrl::UnlockRedraw() {
    SetRedraw(TRUE);
    Invalidate();
}

int CComboBoxCtrl::KeepWithData(int index, DWORD_PTR data) {
    if (index < 0) return index;
    if (SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)) == CB_ERR) {
        SendMessage(CB_DELETESTRING, static_cast<WPARAM>(index));
        return -1;
    }
    return index;
}

int CComboBoxCtrl::AddItem(LPCTSTR text, DWORD_PTR data) {
    if (!m_hWnd) return CB_ERR;
    return KeepWithData(AddString(text), data);
}

int CComboBoxCtrl::InsertItem(int index, LPCTSTR text, DWORD_PTR data) {
    if (!m_hWnd) return CB_ERR;
    return KeepWithData(
        static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text))),
        data);
}

int CComboBoxCtrl::DeleteItem(int index) {
    if (!m_hWnd || index < 0) return CB_ERR;
    DeleteItemData(index);
    return static_cast<int>(SendMessage(CB_DELETESTRING, static_cast<WPARAM>(index)));
}

void CComboBoxCtrl::ResetContent() {
    if (!m_hWnd) return;
    DeleteAllItemData();
    SendMessage(CB_RESETCONTENT);
}

int CComboBoxCtrl::GetCount() { return m_hWnd ? static_cast<int>(SendMessage(CB_GETCOUNT)) : CB_ERR; }

int CComboBoxCtrl::GetCurSel() { return m_hWnd ? static_cast<int>(SendMessage(CB_GETCURSEL)) : CB_ERR; }

BOOL CComboBoxCtrl::SetCurSel(int index) {
    if (!m_hWnd) return FALSE;
    return SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index)) != CB_ERR || index == -1;
}

BOOL CComboBoxCtrl::GetItem(int index, CString& text, DWORD_PTR* data) {
    return GetItemText(index, text) && GetItemData(index, data);
}

BOOL CComboBoxCtrl::GetItemData(int index, DWORD_PTR* data) {
    if (!m_hWnd || !data || index < 0 || index >= GetCount()) return FALSE;
    const LRESULT value = SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index));
    if (value == CB_ERR) return FALSE;
    *data = static_cast<DWORD_PTR>(value);
    return TRUE;
}

BOOL CComboBoxCtrl::SetItemData(int index, DWORD_PTR data) {
    if (!m_hWnd || index < 0 || index >= GetCount()) return FALSE;
    return SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)) != CB_ERR;
}

BOOL CComboBoxCtrl::InitStorage(int items, int bytesPerItem) {
    if (!m_hWnd) return FALSE;
    return SendMessage(CB_INITSTORAGE, static_cast<WPARAM>(items), static_cast<LPARAM>(bytesPerItem)) != CB_ERRSPACE;
}

LRESULT CComboBoxCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT handled = 0;
    if (HandleItemMessage(message, wParam, &handled, [&] { return CWndControl::WindowProc(message, wParam, lParam); }))
        return handled;
    if (message == WM_DESTROY) FreeOwnedRecords();
    const LRESULT result = CWndControl::WindowProc(message, wParam, lParam);
    if (message == CB_ADDSTRING || message == CB_INSERTSTRING || message == CB_DELETESTRING ||
        message == CB_SETITEMDATA || message == CB_RESETCONTENT)
        FollowEntries(message, wParam, lParam, result);
    return result;
}
