// The framework's wrappers of the standard controls: CStatic, CButton, CEdit, CListBox,
// CCheckListBox and CComboBox, each over its window class (win/button.h, win/edit.h,
// win/listbox.h, win/combobox.h). Each member sends the control's message and answers what
// the control answers; Create makes the control as a child (WS_CHILD added). The classes
// are created by name through the run-time class records (CRuntimeClass::CreateObject),
// and SubclassDlgItem attaches an object to a dialog's existing control.
//
// Owner-drawn list boxes: the parent hands WM_MEASUREITEM (and WM_DRAWITEM, WM_DELETEITEM,
// WM_COMPAREITEM) of a control to the control's own object first (CWnd reflection), where
// CListBox::MeasureItem / DrawItem / DeleteItem / CompareItem answer them.
//
// CCheckListBox: an owner-drawn list box (LBS_OWNERDRAWFIXED|LBS_HASSTRINGS are added at
// Create) whose entries have a check state (0, 1, or 2 for three-state styles) and an
// enabled state. SetCheckStyle takes BS_CHECKBOX, BS_AUTOCHECKBOX, BS_3STATE or
// BS_AUTO3STATE (FALSE for another). With an auto style a click on an enabled entry's check
// box (the first GetItemHeight pixels of the row) or Space on the selected entries steps the
// check (unchecked -> checked (-> indeterminate) -> unchecked) and the parent gets
// WM_COMMAND CLBN_CHKCHANGE; the click also selects as any list box click does. SetCheck and
// Enable do not notify; out-of-range indexes are ignored (GetCheck answers 0, IsEnabled
// FALSE).
#pragma once

#include "afx/wnd.h"
#include "win/winuser.h"

#define CLBN_CHKCHANGE 40


struct DELETEITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    HWND hwndItem;
    ULONG_PTR itemData;
};
typedef DELETEITEMSTRUCT* LPDELETEITEMSTRUCT;

struct COMPAREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    HWND hwndItem;
    UINT itemID1;
    ULONG_PTR itemData1;
    UINT itemID2;
    ULONG_PTR itemData2;
    DWORD dwLocaleId;
};
typedef COMPAREITEMSTRUCT* LPCOMPAREITEMSTRUCT;

class ORV_PLATFORM_API CStatic : public CWnd {
    DECLARE_DYNCREATE(CStatic)
public:
    virtual BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF);
    HICON SetIcon(HICON hIcon);
    HICON GetIcon() const;
    HANDLE SetBitmap(HANDLE hBitmap);
    HANDLE GetBitmap() const;
};

class ORV_PLATFORM_API CButton : public CWnd {
    DECLARE_DYNCREATE(CButton)
public:
    virtual BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int GetCheck() const;
    void SetCheck(int nCheck);
    UINT GetState() const;
    void SetState(BOOL bHighlight);
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);
    HICON SetIcon(HICON hIcon);
    HICON GetIcon() const;
    HANDLE SetBitmap(HANDLE hBitmap);
    HANDLE GetBitmap() const;
    void Click();
};

class ORV_PLATFORM_API CEdit : public CWnd {
    DECLARE_DYNCREATE(CEdit)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE);
    DWORD GetSel() const;
    void GetSel(int& nStartChar, int& nEndChar) const;
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
    void LimitText(int nChars = 0);
    void SetLimitText(UINT nMax);
    UINT GetLimitText() const;
    BOOL CanUndo() const;
    BOOL Undo();
    void EmptyUndoBuffer();
    BOOL GetModify() const;
    void SetModify(BOOL bModified = TRUE);
    void SetMargins(UINT nLeft, UINT nRight);
    DWORD GetMargins() const;
    void SetPasswordChar(TCHAR ch);
    TCHAR GetPasswordChar() const;
    void Copy();
    void Cut();
    void Paste();
    void Clear();
};

class ORV_PLATFORM_API CListBox : public CWnd {
    DECLARE_DYNCREATE(CListBox)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int AddString(LPCTSTR lpszItem);
    int InsertString(int nIndex, LPCTSTR lpszItem);
    int DeleteString(UINT nIndex);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int nSelect);
    int GetSel(int nIndex) const;
    int SetSel(int nIndex, BOOL bSelect = TRUE);
    int GetSelCount() const;
    int GetSelItems(int nMaxItems, int* rgIndex) const;
    int GetText(int nIndex, LPTSTR lpszBuffer) const;
    void GetText(int nIndex, CString& rString) const;
    int GetTextLen(int nIndex) const;
    DWORD_PTR GetItemData(int nIndex) const;
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    void* GetItemDataPtr(int nIndex) const;
    int SetItemDataPtr(int nIndex, void* pData);
    int FindString(int nStartAfter, LPCTSTR lpszItem) const;
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
    int SelectString(int nStartAfter, LPCTSTR lpszItem);
    int GetTopIndex() const;
    int SetTopIndex(int nIndex);
    int GetHorizontalExtent() const;
    void SetHorizontalExtent(int cxExtent);
    BOOL SetTabStops(int nTabStops, int* rgTabStops);
    int GetItemHeight(int nIndex) const;
    int SetItemHeight(int nIndex, UINT cyItemHeight);
    int GetItemRect(int nIndex, LPRECT lpRect) const;
    int GetCaretIndex() const;
    int SetCaretIndex(int nIndex, BOOL bScroll = TRUE);
    int InitStorage(int nItems, UINT nBytes);

    // Owner-drawn lists.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
    virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class ORV_PLATFORM_API CCheckListBox : public CListBox {
    DECLARE_DYNCREATE(CCheckListBox)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;
    BOOL SetCheckStyle(UINT nStyle);
    UINT GetCheckStyle() const { return m_nStyle; }
    void SetCheck(int nIndex, int nCheck);
    int GetCheck(int nIndex) const;
    void Enable(int nIndex, BOOL bEnabled = TRUE);
    BOOL IsEnabled(int nIndex) const;
    // The entry under a point of the client area (-1 for none) and whether the point is on
    // its check box (the first GetItemHeight pixels of the row).
    int CheckFromPoint(POINT point, BOOL& bInCheck) const;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Draws an entry: its check box (a square as high as the font, ticked when checked, grey
    // ticked when indeterminate) and, for a list with strings, its text (highlighted while
    // selected, grey for a disabled entry or list).
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

private:
    // A person stepping the check of an entry: the check moves on and the parent is told.
    void Toggle(int nIndex);
    void NotifyCheckChange();
    UINT m_nStyle = BS_AUTOCHECKBOX;
};

class ORV_PLATFORM_API CComboBox : public CWnd {
    DECLARE_DYNCREATE(CComboBox)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int AddString(LPCTSTR lpszString);
    int InsertString(int nIndex, LPCTSTR lpszString);
    int DeleteString(UINT nIndex);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int nSelect);
    int GetLBText(int nIndex, LPTSTR lpszText) const;
    void GetLBText(int nIndex, CString& rString) const;
    int GetLBTextLen(int nIndex) const;
    DWORD_PTR GetItemData(int nIndex) const;
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    int FindString(int nStartAfter, LPCTSTR lpszString) const;
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
    int SelectString(int nStartAfter, LPCTSTR lpszString);
    void ShowDropDown(BOOL bShowIt = TRUE);
    BOOL GetDroppedState() const;
    void GetDroppedControlRect(LPRECT lprect) const;
    int SetDroppedWidth(UINT nWidth);
    int GetDroppedWidth() const;
    BOOL LimitText(int nMaxChars);
    DWORD GetEditSel() const;
    BOOL SetEditSel(int nStartChar, int nEndChar);
    int SetExtendedUI(BOOL bExtended = TRUE);
    BOOL GetExtendedUI() const;
    int GetTopIndex() const;
    int SetTopIndex(int nIndex);
    int GetItemHeight(int nIndex) const;
    int SetItemHeight(int nIndex, UINT cyItemHeight);
    int InitStorage(int nItems, UINT nBytes);
};
