#include "afx/controls.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "afx/ownerdraw.h"
#include "win/listview.h"


ORV_IMPLEMENT_PLATFORM_DYNCREATE(CStatic, CWnd)
ORV_IMPLEMENT_PLATFORM_DYNCREATE(CButton, CWnd)
ORV_IMPLEMENT_PLATFORM_DYNCREATE(CEdit, CWnd)
ORV_IMPLEMENT_PLATFORM_DYNCREATE(CListBox, CWnd)
ORV_IMPLEMENT_PLATFORM_DYNCREATE(CCheckListBox, CListBox)
ORV_IMPLEMENT_PLATFORM_DYNCREATE(CComboBox, CWnd)

namespace {

template <typename T = int>
T Send(const CWnd* w, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    LRESULT r = ::SendMessageW(w->m_hWnd, msg, wParam, lParam);
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<T>(r);
    } else {
        return static_cast<T>(r);
    }
}

template <typename T>
LPARAM Param(T value) {
    return reinterpret_cast<LPARAM>(value);
}

BOOL CreateControl(CWnd* w, LPCWSTR cls, LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return w->CWnd::Create(cls, text, style | WS_CHILD, rect, parent, id);
}

// The text of entry `index` through the length and text messages of a list or combo.
CString EntryText(const CWnd* w, UINT lengthMsg, UINT textMsg, int index) {
    int n = Send(w, lengthMsg, static_cast<WPARAM>(index));
    if (n < 0) return CString();
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    Send(w, textMsg, static_cast<WPARAM>(index), Param(text.data()));
    text.resize(static_cast<std::size_t>(n));
    return CString(text.c_str());
}

}  // namespace

// CStatic.
BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateControl(this, L"Static", lpszText, dwStyle, rect, pParentWnd, nID);
}
HICON CStatic::SetIcon(HICON hIcon) { return Send<HICON>(this, STM_SETICON, reinterpret_cast<WPARAM>(hIcon)); }
HICON CStatic::GetIcon() const { return Send<HICON>(this, STM_GETICON); }
HANDLE CStatic::SetBitmap(HANDLE hBitmap) { return Send<HANDLE>(this, STM_SETIMAGE, IMAGE_BITMAP, Param(hBitmap)); }
HANDLE CStatic::GetBitmap() const { return Send<HANDLE>(this, STM_GETIMAGE, IMAGE_BITMAP); }

// CButton.
BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateControl(this, L"Button", lpszCaption, dwStyle, rect, pParentWnd, nID);
}
int CButton::GetCheck() const { return Send(this, BM_GETCHECK); }
void CButton::SetCheck(int nCheck) { Send(this, BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
UINT CButton::GetState() const { return Send<UINT>(this, BM_GETSTATE); }
void CButton::SetState(BOOL bHighlight) { Send(this, BM_SETSTATE, static_cast<WPARAM>(bHighlight)); }
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFFFFu; }
void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw) { Send(this, BM_SETSTYLE, nStyle, bRedraw); }
HICON CButton::SetIcon(HICON hIcon) { return Send<HICON>(this, BM_SETIMAGE, IMAGE_ICON, Param(hIcon)); }
HICON CButton::GetIcon() const { return Send<HICON>(this, BM_GETIMAGE, IMAGE_ICON); }
HANDLE CButton::SetBitmap(HANDLE hBitmap) { return Send<HANDLE>(this, BM_SETIMAGE, IMAGE_BITMAP, Param(hBitmap)); }
HANDLE CButton::GetBitmap() const { return Send<HANDLE>(this, BM_GETIMAGE, IMAGE_BITMAP); }
void CButton::Click() { Send(this, BM_CLICK); }

// CEdit.
BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateControl(this, L"Edit", L"", dwStyle, rect, pParentWnd, nID);
}
void CEdit::SetSel(int nStartChar, int nEndChar, BOOL) {
    Send(this, EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
}
void CEdit::SetSel(DWORD dwSelection, BOOL bNoScroll) {
    SetSel(static_cast<SHORT>(LOWORD(dwSelection)), static_cast<SHORT>(HIWORD(dwSelection)), bNoScroll);
}
DWORD CEdit::GetSel() const { return Send<DWORD>(this, EM_GETSEL); }
void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
    DWORD first = 0, last = 0;
    Send(this, EM_GETSEL, reinterpret_cast<WPARAM>(&first), Param(&last));
    nStartChar = static_cast<int>(first);
    nEndChar = static_cast<int>(last);
}
void CEdit::ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo) { Send(this, EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), Param(lpszNewText)); }
BOOL CEdit::SetReadOnly(BOOL bReadOnly) { return Send<BOOL>(this, EM_SETREADONLY, static_cast<WPARAM>(bReadOnly)); }
void CEdit::LimitText(int nChars) { Send(this, EM_LIMITTEXT, static_cast<WPARAM>(nChars)); }
void CEdit::SetLimitText(UINT nMax) { Send(this, EM_LIMITTEXT, nMax); }
UINT CEdit::GetLimitText() const { return Send<UINT>(this, EM_GETLIMITTEXT); }
BOOL CEdit::CanUndo() const { return Send<BOOL>(this, EM_CANUNDO); }
BOOL CEdit::Undo() { return Send<BOOL>(this, EM_UNDO); }
void CEdit::EmptyUndoBuffer() { Send(this, EM_EMPTYUNDOBUFFER); }
BOOL CEdit::GetModify() const { return Send<BOOL>(this, EM_GETMODIFY); }
void CEdit::SetModify(BOOL bModified) { Send(this, EM_SETMODIFY, static_cast<WPARAM>(bModified)); }
void CEdit::SetMargins(UINT nLeft, UINT nRight) {
    Send(this, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(nLeft, nRight));
}
DWORD CEdit::GetMargins() const { return Send<DWORD>(this, EM_GETMARGINS); }
void CEdit::SetPasswordChar(TCHAR ch) { Send(this, EM_SETPASSWORDCHAR, static_cast<WPARAM>(ch)); }
TCHAR CEdit::GetPasswordChar() const { return Send<TCHAR>(this, EM_GETPASSWORDCHAR); }
void CEdit::Copy() { Send(this, WM_COPY); }
void CEdit::Cut() { Send(this, WM_CUT); }
void CEdit::Paste() { Send(this, WM_PASTE); }
void CEdit::Clear() { Send(this, WM_CLEAR); }

// CListBox.
BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateControl(this, L"ListBox", L"", dwStyle, rect, pParentWnd, nID);
}
int CListBox::AddString(LPCTSTR lpszItem) { return Send(this, LB_ADDSTRING, 0, Param(lpszItem)); }
int CListBox::InsertString(int nIndex, LPCTSTR lpszItem) {
    return Send(this, LB_INSERTSTRING, static_cast<WPARAM>(nIndex), Param(lpszItem));
}
int CListBox::DeleteString(UINT nIndex) { return Send(this, LB_DELETESTRING, nIndex); }
void CListBox::ResetContent() { Send(this, LB_RESETCONTENT); }
int CListBox::GetCount() const { return Send(this, LB_GETCOUNT); }
int CListBox::GetCurSel() const { return Send(this, LB_GETCURSEL); }
int CListBox::SetCurSel(int nSelect) { return Send(this, LB_SETCURSEL, static_cast<WPARAM>(nSelect)); }
int CListBox::GetSel(int nIndex) const { return Send(this, LB_GETSEL, static_cast<WPARAM>(nIndex)); }
int CListBox::SetSel(int nIndex, BOOL bSelect) { return Send(this, LB_SETSEL, static_cast<WPARAM>(bSelect), nIndex); }
int CListBox::GetSelCount() const { return Send(this, LB_GETSELCOUNT); }
int CListBox::GetSelItems(int nMaxItems, int* rgIndex) const {
    return Send(this, LB_GETSELITEMS, static_cast<WPARAM>(nMaxItems), Param(rgIndex));
}
int CListBox::GetText(int nIndex, LPTSTR lpszBuffer) const {
    return Send(this, LB_GETTEXT, static_cast<WPARAM>(nIndex), Param(lpszBuffer));
}
void CListBox::GetText(int nIndex, CString& rString) const { rString = EntryText(this, LB_GETTEXTLEN, LB_GETTEXT, nIndex); }
int CListBox::GetTextLen(int nIndex) const { return Send(this, LB_GETTEXTLEN, static_cast<WPARAM>(nIndex)); }
DWORD_PTR CListBox::GetItemData(int nIndex) const { return Send<DWORD_PTR>(this, LB_GETITEMDATA, static_cast<WPARAM>(nIndex)); }
int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return Send(this, LB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData));
}
void* CListBox::GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
int CListBox::SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData)); }
int CListBox::FindString(int nStartAfter, LPCTSTR lpszItem) const {
    return Send(this, LB_FINDSTRING, static_cast<WPARAM>(nStartAfter), Param(lpszItem));
}
int CListBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    return Send(this, LB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), Param(lpszFind));
}
int CListBox::SelectString(int nStartAfter, LPCTSTR lpszItem) {
    return Send(this, LB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), Param(lpszItem));
}
int CListBox::GetTopIndex() const { return Send(this, LB_GETTOPINDEX); }
int CListBox::SetTopIndex(int nIndex) { return Send(this, LB_SETTOPINDEX, static_cast<WPARAM>(nIndex)); }
int CListBox::GetHorizontalExtent() const { return Send(this, LB_GETHORIZONTALEXTENT); }
void CListBox::SetHorizontalExtent(int cxExtent) { Send(this, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(cxExtent)); }
BOOL CListBox::SetTabStops(int nTabStops, int* rgTabStops) {
    return Send<BOOL>(this, LB_SETTABSTOPS, static_cast<WPARAM>(nTabStops), Param(rgTabStops));
}
int CListBox::GetItemHeight(int nIndex) const { return Send(this, LB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex)); }
int CListBox::SetItemHeight(int nIndex, UINT cyItemHeight) {
    return Send(this, LB_SETITEMHEIGHT, static_cast<WPARAM>(nIndex), MAKELONG(cyItemHeight, 0));
}
int CListBox::GetItemRect(int nIndex, LPRECT lpRect) const {
    return Send(this, LB_GETITEMRECT, static_cast<WPARAM>(nIndex), Param(lpRect));
}
int CListBox::GetCaretIndex() const { return Send(this, LB_GETCARETINDEX); }
int CListBox::SetCaretIndex(int nIndex, BOOL bScroll) {
    return Send(this, LB_SETCARETINDEX, static_cast<WPARAM>(nIndex), bScroll);
}
int CListBox::InitStorage(int nItems, UINT nBytes) { return Send(this, LB_INITSTORAGE, static_cast<WPARAM>(nItems), nBytes); }
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (orv::afx::AnswerOwnerDraw(*this, message, lParam, pResult)) return TRUE;
    switch (message) {
    case WM_COMPAREITEM:
        if (pResult) *pResult = CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
        return TRUE;
    case WM_DELETEITEM:
        DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
        break;
    default:
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    }
    if (pResult) *pResult = TRUE;
    return TRUE;
}

// CCheckListBox.
BOOL CCheckListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CListBox::Create(dwStyle | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, rect, pParentWnd, nID);
}

BOOL CCheckListBox::SetCheckStyle(UINT nStyle) {
    if (nStyle != BS_CHECKBOX && nStyle != BS_AUTOCHECKBOX && nStyle != BS_3STATE && nStyle != BS_AUTO3STATE)
        return FALSE;
    m_nStyle = nStyle;
    return TRUE;
}

void CCheckListBox::SetCheck(int nIndex, int nCheck) {
    int max = (m_nStyle == BS_3STATE || m_nStyle == BS_AUTO3STATE) ? 2 : 1;
    if (nCheck < 0 || nCheck > max) return;
    orv::SetListBoxEntryFlags(m_hWnd, nIndex, &nCheck, nullptr);
}

int CCheckListBox::GetCheck(int nIndex) const {
    int check = 0;
    orv::ListBoxEntryFlags(m_hWnd, nIndex, &check, nullptr);
    return check;
}

void CCheckListBox::Enable(int nIndex, BOOL bEnabled) {
    bool enabled = bEnabled != FALSE;
    orv::SetListBoxEntryFlags(m_hWnd, nIndex, nullptr, &enabled);
}

BOOL CCheckListBox::IsEnabled(int nIndex) const {
    bool enabled = false;
    return orv::ListBoxEntryFlags(m_hWnd, nIndex, nullptr, &enabled) && enabled;
}

void CCheckListBox::DrawItem(LPDRAWITEMSTRUCT item) {
    if (!item || item->itemID == static_cast<UINT>(-1) || !item->hDC) return;
    HDC dc = static_cast<HDC>(item->hDC);
    const int index = static_cast<int>(item->itemID);
    const RECT row = item->rcItem;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const bool enabled = (item->itemState & ODS_DISABLED) == 0 && IsEnabled(index);
    constexpr int kBox = 13;
    const int top = row.top + std::max<int>(0, (row.bottom - row.top - kBox) / 2);
    RECT box{row.left + 2, top, row.left + 2 + kBox, top + kBox};
    ::FillRect(dc, &box, ::GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    ::FrameRect(dc, &box, ::GetSysColorBrush(COLOR_BTNSHADOW));
    if (int check = GetCheck(index)) {
        HPEN pen = ::CreatePen(PS_SOLID, 2, ::GetSysColor(check == 2 || !enabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
        HGDIOBJ old = ::SelectObject(dc, pen);
        ::MoveToEx(dc, box.left + 3, box.top + 6, nullptr);
        ::LineTo(dc, box.left + 5, box.top + 9);
        ::LineTo(dc, box.left + 10, box.top + 3);
        ::SelectObject(dc, old);
        ::DeleteObject(pen);
    }
    RECT text{box.right + 3, row.top, row.right, row.bottom};
    if (selected) ::FillRect(dc, &text, ::GetSysColorBrush(COLOR_HIGHLIGHT));
    if (!(GetStyle() & LBS_HASSTRINGS)) return;
    CString label;
    GetText(index, label);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(!enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    text.left += 2;
    ::DrawTextW(dc, label, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

int CCheckListBox::CheckFromPoint(POINT point, BOOL& bInCheck) const {
    bInCheck = FALSE;
    const LRESULT hit = ::SendMessageW(m_hWnd, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    if (HIWORD(hit) != 0 || GetCount() <= 0) return -1;
    const int index = LOWORD(hit);
    bInCheck = point.x >= 0 && point.x < GetItemHeight(index);
    return index;
}

void CCheckListBox::NotifyCheckChange() {
    HWND parent = ::GetParent(m_hWnd);
    if (parent && (GetStyle() & WS_CHILD))
        ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CLBN_CHKCHANGE), reinterpret_cast<LPARAM>(m_hWnd));
}

void CCheckListBox::Toggle(int nIndex) {
    int max = m_nStyle == BS_AUTO3STATE ? 2 : 1;
    SetCheck(nIndex, GetCheck(nIndex) >= max ? 0 : GetCheck(nIndex) + 1);
}

LRESULT CCheckListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const bool autoStyle = m_nStyle == BS_AUTOCHECKBOX || m_nStyle == BS_AUTO3STATE;
    HWND hWnd = m_hWnd;
    if (message == WM_LBUTTONDOWN && autoStyle && ::IsWindowEnabled(hWnd)) {
        BOOL inCheck = FALSE;
        const int index = CheckFromPoint(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, inCheck);
        LRESULT r = CListBox::WindowProc(message, wParam, lParam);
        if (inCheck && ::IsWindow(hWnd) && IsEnabled(index)) {
            Toggle(index);
            NotifyCheckChange();
        }
        return r;
    }
    if (message == WM_KEYDOWN && wParam == VK_SPACE && autoStyle) {
        bool changed = false;
        for (int i = 0; i < GetCount(); ++i) {
            if (GetSel(i) > 0 && IsEnabled(i)) {
                Toggle(i);
                changed = true;
            }
        }
        if (changed) NotifyCheckChange();
        return 0;
    }
    return CListBox::WindowProc(message, wParam, lParam);
}

// CComboBox.
BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateControl(this, L"ComboBox", L"", dwStyle, rect, pParentWnd, nID);
}
int CComboBox::AddString(LPCTSTR lpszString) { return Send(this, CB_ADDSTRING, 0, Param(lpszString)); }
int CComboBox::InsertString(int nIndex, LPCTSTR lpszString) {
    return Send(this, CB_INSERTSTRING, static_cast<WPARAM>(nIndex), Param(lpszString));
}
int CComboBox::DeleteString(UINT nIndex) { return Send(this, CB_DELETESTRING, nIndex); }
void CComboBox::ResetContent() { Send(this, CB_RESETCONTENT); }
int CComboBox::GetCount() const { return Send(this, CB_GETCOUNT); }
int CComboBox::GetCurSel() const { return Send(this, CB_GETCURSEL); }
int CComboBox::SetCurSel(int nSelect) { return Send(this, CB_SETCURSEL, static_cast<WPARAM>(nSelect)); }
int CComboBox::GetLBText(int nIndex, LPTSTR lpszText) const {
    return Send(this, CB_GETLBTEXT, static_cast<WPARAM>(nIndex), Param(lpszText));
}
void CComboBox::GetLBText(int nIndex, CString& rString) const {
    rString = EntryText(this, CB_GETLBTEXTLEN, CB_GETLBTEXT, nIndex);
}
int CComboBox::GetLBTextLen(int nIndex) const { return Send(this, CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex)); }
DWORD_PTR CComboBox::GetItemData(int nIndex) const { return Send<DWORD_PTR>(this, CB_GETITEMDATA, static_cast<WPARAM>(nIndex)); }
int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return Send(this, CB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData));
}
int CComboBox::FindString(int nStartAfter, LPCTSTR lpszString) const {
    return Send(this, CB_FINDSTRING, static_cast<WPARAM>(nStartAfter), Param(lpszString));
}
int CComboBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    return Send(this, CB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), Param(lpszFind));
}
int CComboBox::SelectString(int nStartAfter, LPCTSTR lpszString) {
    return Send(this, CB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), Param(lpszString));
}
void CComboBox::ShowDropDown(BOOL bShowIt) { Send(this, CB_SHOWDROPDOWN, static_cast<WPARAM>(bShowIt)); }
BOOL CComboBox::GetDroppedState() const { return Send<BOOL>(this, CB_GETDROPPEDSTATE); }
void CComboBox::GetDroppedControlRect(LPRECT lprect) const { Send(this, CB_GETDROPPEDCONTROLRECT, 0, Param(lprect)); }
int CComboBox::SetDroppedWidth(UINT nWidth) { return Send(this, CB_SETDROPPEDWIDTH, nWidth); }
int CComboBox::GetDroppedWidth() const { return Send(this, CB_GETDROPPEDWIDTH); }
BOOL CComboBox::LimitText(int nMaxChars) { return Send<BOOL>(this, CB_LIMITTEXT, static_cast<WPARAM>(nMaxChars)); }
DWORD CComboBox::GetEditSel() const { return Send<DWORD>(this, CB_GETEDITSEL); }
BOOL CComboBox::SetEditSel(int nStartChar, int nEndChar) {
    return Send<BOOL>(this, CB_SETEDITSEL, 0, MAKELONG(nStartChar, nEndChar));
}
int CComboBox::SetExtendedUI(BOOL bExtended) { return Send(this, CB_SETEXTENDEDUI, static_cast<WPARAM>(bExtended)); }
BOOL CComboBox::GetExtendedUI() const { return Send<BOOL>(this, CB_GETEXTENDEDUI); }
int CComboBox::GetTopIndex() const { return Send(this, CB_GETTOPINDEX); }
int CComboBox::SetTopIndex(int nIndex) { return Send(this, CB_SETTOPINDEX, static_cast<WPARAM>(nIndex)); }
int CComboBox::GetItemHeight(int nIndex) const { return Send(this, CB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex)); }
int CComboBox::SetItemHeight(int nIndex, UINT cyItemHeight) {
    return Send(this, CB_SETITEMHEIGHT, static_cast<WPARAM>(nIndex), MAKELONG(cyItemHeight, 0));
}
int CComboBox::InitStorage(int nItems, UINT nBytes) { return Send(this, CB_INITSTORAGE, static_cast<WPARAM>(nItems), nBytes); }
