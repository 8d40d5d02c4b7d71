// CListCtrlEx: the report-view list control every grid of the controls derives from (first
// slice: forced report view, full-row selection, the list styles, the current row).
//
// - Create makes the list in report view whatever view style is given; SubclassDlgItem takes
//   over a dialog's list view and forces report view on it. An object that took over a
//   dialog's control gives it back (unsubclasses) when it goes; one that created its list
//   destroys it.
// - SetFullRowSelection(on) removes the owner-draw style, sets or clears
//   LVS_EX_FULLROWSELECT and answers whether the extended style changed.
// - InitListStyles adds LVS_SHOWSELALWAYS and the extended styles header drag-and-drop,
//   info tips and label tips.
// - GetCurSel: with more than one row selected, the first row both focused and selected;
//   otherwise (or when there is no such row) the first selected row; -1 for none.
// - SetCurSel(row): when the row differs from GetCurSel's: a current row loses the selected
//   and focused states of every row first; -1 stops there (answers -1); otherwise the row is
//   selected, focused and scrolled wholly into view. Answers the row, -1 when that failed.
#pragma once

#include "afx/listctrl.h"

class CListCtrlEx : public CListCtrl {
    DECLARE_DYNAMIC(CListCtrlEx)

public:
    CListCtrlEx() = default;
    ~CListCtrlEx() override;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);

    virtual BOOL SetFullRowSelection(BOOL bOn);
    virtual BOOL InitListStyles();

    int GetCurSel() const;
    int SetCurSel(int row);

private:
    BOOL m_bSubclassed = FALSE;
};
