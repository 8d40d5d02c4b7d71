// CCheckListBoxCtrl: the framework's check list box (first slice): the platform's check list
// box (afx/controls.h: a check box in front of every entry, a click on it steps the check and
// tells the parent with CLBN_CHKCHANGE) with the list operations of the framework's controls
// and a single-check mode. It is an item control: the platform's check list box joined with
// the collection interface (collectionctrl.h), which it serves on its list box messages.
//
// - Constructed with the automatic two-state check style and the adjust-width flag on.
//   SubclassControl(id, parent) takes over a dialog's list box (owner-drawn with strings).
// - AddItem(text, data): the entry at the end with its data; InsertItem at an index. When the
//   data cannot be stored the entry is removed again and -1 comes back; otherwise its index
//   (a list box error comes back as it is). The *Columns forms join the texts with "-" (what
//   the entries of a check list show); GetItemColumns therefore gives the entry's text whole.
// - DeleteItem(index): the remaining count (LB_ERR for no such entry). ResetContent empties.
//   Both free the records the control owns, as does the window's destruction.
// - GetItemText / GetItemData / GetItem: FALSE for an index out of range.
// - SetItemText(index, text): the entry is replaced in its place, keeping its data (a copy of
//   an owned record), check, enabling and selection.
// - Selection: with a multiple or extended selection style the list box's own selection
//   (SetCurSel then selects that entry alone and puts the caret on it), else the current
//   entry. Filling from a result set locks the redraw (WM_SETREDRAW) and
//   reserves room in the list box; scrolling down fetches more rows.
// - FindItemText(text): the first entry that begins with the text, ignoring case; -1 for none.
// - AdjustWidth: the horizontal extent fits the longest entry and the check box (an estimate
//   from the entry height: the platform measures no fonts).
// - Single-check mode (SetSingleCheck): the selected entry is always the one checked entry.
//   A click that changes a check or the selection, and LB_SETCURSEL that changes the
//   selection, check the selected entry and uncheck every other; LB_SETCURSEL that changes the
//   selection also tells the parent (CLBN_CHKCHANGE).
#pragma once

#include "afx/controls.h"
#include "base/collections.h"
#include "framework/controls/collectionctrl.h"

class CCheckListBoxCtrl : public CWndControl<CCheckListBox, CCollectionCtrl> {
    DECLARE_DYNAMIC(CCheckListBoxCtrl)

public:
    CCheckListBoxCtrl();
    ~CCheckListBoxCtrl() override;

    BOOL SubclassControl(UINT controlId, CWnd* parent);

    void LockRedraw() override { SetRedraw(FALSE); }
    void UnlockRedraw() override;
    int AddItem(LPCTSTR text, DWORD_PTR data = 0) override;
    int AddItemColumns(const CStringArray& columns, DWORD_PTR data = 0) override;
    int InsertItem(int index, LPCTSTR text, DWORD_PTR data = 0) override;
    int InsertItemColumns(int index, const CStringArray& columns, DWORD_PTR data = 0) override;
    using CListBox::DeleteItem;
    int DeleteItem(int index) override;
    void ResetContent() override;
    int GetCount() override { return CListBox::GetCount(); }
    int GetCurSel() override { return CListBox::GetCurSel(); }
    BOOL SetCurSel(int index) override;
    BOOL GetItemText(int index, CString& text) override;
    using CListBox::GetItemData;
    BOOL GetItemData(int index, DWORD_PTR* data) override;
    BOOL SetItemData(int index, DWORD_PTR data) override { return CListBox::SetItemData(index, data) != LB_ERR; }
    BOOL GetItem(int index, CString& text, DWORD_PTR* data) override;
    BOOL SetItemText(int index, LPCTSTR text) override;
    int FindItemText(LPCTSTR text) override;
    BOOL AdjustWidth() override;
    BOOL InitStorage(int items, int bytesPerItem) override;
    int GetSelItems(int max, int* indexes) override;
    int GetSelCount() override;
    int SetSel(int index, BOOL select = TRUE) override;

    BOOL GetAdjustWidth() const { return GetAdjustWidthAfterFill(); }
    void SetAdjustWidth(BOOL adjust) { SetAdjustWidthAfterFill(adjust); }
    BOOL IsSingleCheck() const { return m_singleCheck; }
    void SetSingleCheck(BOOL single) { m_singleCheck = single; }

    // The entries' texts joined as one entry shows them.
    static CString JoinColumns(const CStringArray& columns);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    // Stores the data of a new entry; the entry goes again when that fails.
    int KeepWithData(int index, DWORD_PTR data);
    void ApplySingleCheck();
    BOOL HasMultipleSelection() { return (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

    BOOL m_singleCheck = FALSE;
};
