// CCheckListBoxCtrl: the framework's check list box (first slice): the platform's check list
// box (afx/controls.h: a check box in front of every entry, a click on it steps the check and
// tells the parent with CLBN_CHKCHANGE) with the list operations of the framework's controls
// and a single-check mode.
//
// - Constructed with the automatic two-state check style and the adjust-width flag on.
//   SubclassControl(id, parent) takes over a dialog's list box (owner-drawn with strings).
// - AddItem(text, data): the entry at the end with its data; InsertItem at an index. When the
//   data cannot be stored the entry is removed again and -1 comes back; otherwise its index
//   (a list box error comes back as it is). The *Columns forms join the texts with "-".
// - DeleteItem(index): the remaining count (LB_ERR for no such entry). ResetContent empties.
// - GetItemText / GetItemData / GetItem: FALSE for an index out of range.
// - SetItemText(index, text): the entry is replaced in its place, keeping its data and check.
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

class CCheckListBoxCtrl : public CCheckListBox {
    DECLARE_DYNAMIC(CCheckListBoxCtrl)

public:
    CCheckListBoxCtrl();
    ~CCheckListBoxCtrl() override;

    BOOL SubclassControl(UINT controlId, CWnd* parent);

    int AddItem(LPCTSTR text, DWORD_PTR data = 0);
    int AddItemColumns(const CStringArray& columns, DWORD_PTR data = 0);
    int InsertItem(int index, LPCTSTR text, DWORD_PTR data = 0);
    int InsertItemColumns(int index, const CStringArray& columns, DWORD_PTR data = 0);
    using CListBox::DeleteItem;
    int DeleteItem(int index);
    BOOL GetItemText(int index, CString& text) const;
    using CListBox::GetItemData;
    BOOL GetItemData(int index, DWORD_PTR& data) const;
    BOOL GetItem(int index, CString& text, DWORD_PTR& data) const;
    BOOL SetItemText(int index, LPCTSTR text);
    int FindItemText(LPCTSTR text) const;
    void AdjustWidth();

    BOOL GetAdjustWidth() const { return m_adjustWidth; }
    void SetAdjustWidth(BOOL adjust) { m_adjustWidth = adjust; }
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

    BOOL m_adjustWidth = TRUE;
    BOOL m_singleCheck = FALSE;
};
