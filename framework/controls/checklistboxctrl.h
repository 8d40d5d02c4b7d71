// CCheckListBoxCtrl: the framework's check list box: the platform's check list box
// (afx/controls.h: a check box in front of every entry) as an item control, with the list box
// operations, fetching and messages every list box control shares (TListBoxCtrl,
// listboxctrl.h), a click behaviour of its own and a single-check mode.
//
// - Constructed with the automatic two-state check style and the adjust-width flag on.
//   SubclassControl(id, parent) takes over a dialog's list box (owner-drawn with strings).
// - The column forms (AddItemColumns, InsertItemColumns, SetItemColumns) join the texts with
//   "-" (what the entries of a check list show); GetItemColumns gives the entry's text whole.
// - SetItemText(index, text): the entry is replaced in its place, keeping its data (a copy of
//   an owned record), check, enabling and selection. SelectItemText: the first entry that
//   begins with the text (ignoring case) becomes the selection.
// - AdjustWidth: AdjustListBoxExtent (the widest entry + 14, room for the check box).
// - A left click takes the focus. On the check box of an enabled entry, with an automatic
//   check style, it steps the check (two-state: unchecked, checked; three-state: unchecked,
//   checked, indeterminate) and tells the parent (WM_COMMAND CLBN_CHKCHANGE); when the entry
//   is selected in a multiple or extended selection list every selected entry takes the new
//   check and the selection stays, otherwise the entry is selected as any click selects. A
//   click elsewhere, on a disabled entry, or with a plain check style only selects.
// - A double click on a check box steps the check once more (one step per click) and the
//   parent never sees that double click (LBN_DBLCLK is swallowed); a double click on the
//   text reaches the parent.
// - Single-check mode (SetSingleCheck): the selected entry is always the one checked entry.
//   A selection change or a check change the parent hands back checks the selected entry and
//   unchecks every other; LB_SETCURSEL that changes the selection also tells the parent
//   (CLBN_CHKCHANGE).
// - Draw requests handed back by the parent are drawn by DrawCheckItem.
#pragma once

#include "afx/controls.h"
#include "base/collections.h"
#include "framework/controls/collectionctrl.h"
#include "framework/controls/listboxctrl.h"

class CCheckListBoxCtrl : public TListBoxCtrl<CCheckListBox> {
    DECLARE_DYNAMIC(CCheckListBoxCtrl)

public:
    CCheckListBoxCtrl();
    ~CCheckListBoxCtrl() override = default;

    int AddItemColumns(const CStringArray& columns, DWORD_PTR data = 0) override;
    int InsertItemColumns(int index, const CStringArray& columns, DWORD_PTR data = 0) override;
    BOOL SetItemColumns(int index, const CStringArray& columns) override;
    BOOL SetItemText(int index, LPCTSTR text) override;
    int SelectItemText(LPCTSTR text) override { return CCollectionCtrl::SelectItemText(text); }

    virtual void SetCheck(int index, int state) { CCheckListBox::SetCheck(index, state); }
    virtual int GetCheck(int index) const { return CCheckListBox::GetCheck(index); }
    virtual void DrawCheckItem(LPDRAWITEMSTRUCT item) { CCheckListBox::DrawItem(item); }

    BOOL IsSingleCheck() const { return m_singleCheck; }
    void SetSingleCheck(BOOL single) { m_singleCheck = single; }
    // Set while a double click on a check box is handled as a click.
    BOOL IsCheckClick() const { return m_checkClick; }

    // The entries' texts joined as one entry shows them.
    static CString JoinColumns(const CStringArray& columns);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    // A left button down (or a double click handled as one) at `lParam`.
    LRESULT OnLeftButton(UINT message, WPARAM wParam, LPARAM lParam);
    void ApplySingleCheck();
    void NotifyCheckChange();

    BOOL m_checkClick = FALSE;
    BOOL m_singleCheck = FALSE;
};
