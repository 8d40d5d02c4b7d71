// CListCtrlEx: the report-view list control every grid of the controls derives from: a forced
// report view, colours that follow the system's, an owner-drawn row painter that shortens
// cells with "...", a text shown in the empty list, tool tips and header styles, and the
// current row.
//
// - Create makes the list in report view whatever view style is given (PreCreateWindow);
//   SubclassDlgItem takes over a dialog's list view and forces report view on it. An object
//   that took over a dialog's control gives it back (unsubclasses) when it goes; one that
//   created its list destroys it.
// - Colours: the text, text background and background colours start as the system's
//   COLOR_WINDOWTEXT, COLOR_WINDOW and COLOR_WINDOW; LVM_SETTEXTCOLOR, LVM_SETTEXTBKCOLOR and
//   LVM_SETBKCOLOR keep the colour they set. On WM_SYSCOLORCHANGE a colour that differs from
//   the list view's own one (nobody set it on the list) becomes the system's current colour.
// - LVM_SETIMAGELIST of the state image list keeps the width of its icons (0 without a list)
//   as the state-image offset, taken off the right edge of the first column's label when a
//   row is painted.
// - SetFullRowSelection(on), with redrawing off: removes the owner-draw style, sets or clears
//   LVS_EX_FULLROWSELECT, repaints the list when that changed it (report view); answers
//   whether it changed.
// - InitListStyles adds LVS_SHOWSELALWAYS, the extended styles header drag-and-drop, info tips
//   and label tips; the list's tool tip shows at once, stays 32767 ms and shows again after
//   1 ms; the header tracks the hot item.
// - Empty list: GetEmptyText is the text (an owner sets it through the reference);
//   GetEmptyTextRect the band under the header, as high as the text "A", one pixel in on
//   every side (FALSE without a header). WM_PAINT of a list without rows fills the band with
//   the text background colour, draws the text centred in it (list font, text colour) and a
//   focus rectangle around it while the list has the focus.
// - Focus changes from or to a window outside the list repaint the focus row (an owner-drawn
//   list's row from its label on), focus the top row of a list that has the focus and no
//   focus row, or repaint the empty-list band.
// - DrawItem paints one row of an owner-drawn list (LVS_OWNERDRAWFIXED) on the context it is
//   given: the row's fill (the highlight while selected and the list has the focus, button
//   face while selected without it, else the text background), its state image at the row's
//   top-left corner, its small image (50 % blended with the fill when selected, with the
//   background when cut; with its overlay), each non-empty cell shortened by
//   MakeEllipsisText and handed to DrawCellText, and a focus rectangle for the focus row
//   while the list has the focus. A row counts as selected only while the list (or a child)
//   has the focus or the list shows its selection always; a drop-highlighted row always.
// - DrawCellText(row, column, dc, shown, full, length, rect, format) draws the shown text with
//   DrawText; grids override it to draw their cells their own way.
// - MakeEllipsisText(dc, text, length, width, margin): the text when it is empty or its
//   extent plus the margin fits the width; else the longest prefix whose extent plus that of
//   "..." plus the margin fits (at least one character), followed by "...". Only the first
//   kEllipsisKeep characters of a longer text take part (the prefix is built in a buffer of
//   kEllipsisBuffer characters, with room for "..." and the end mark). A length of -1 is the
//   whole text.
// - GetCurSel: with more than one row selected, the first row both focused and selected;
//   otherwise (or when there is no such row) the first selected row; -1 for none.
// - SetCurSel(row): when the row differs from GetCurSel's: a current row loses the selected
//   and focused states of every row first; -1 stops there (answers -1); otherwise the row is
//   selected, focused and scrolled wholly into view. Answers the row, -1 when that failed.
#pragma once

#include "afx/dc.h"
#include "afx/listctrl.h"
#include "base/cstring.h"

class CListCtrlEx : public CListCtrl {
    DECLARE_DYNAMIC(CListCtrlEx)

public:
    // The working buffer of MakeEllipsisText, and how much of a text it takes in: room is
    // left for "..." and the end mark.
    static constexpr int kEllipsisBuffer = 260;
    static constexpr int kEllipsisKeep = kEllipsisBuffer - 4;

    CListCtrlEx();
    ~CListCtrlEx() override;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    virtual BOOL SetFullRowSelection(BOOL bOn);
    virtual BOOL InitListStyles();
    virtual CString& GetEmptyText() { return m_strEmptyText; }
    virtual BOOL GetEmptyTextRect(RECT* rect);
    virtual void DrawCellText(int row, int column, CDC* dc, LPCTSTR shown, LPCTSTR full, int length, RECT* rect,
                              UINT format);

    int GetCurSel() const;
    int SetCurSel(int row);
    static CString MakeEllipsisText(CDC* dc, LPCTSTR text, int length, int width, int margin);

    // What the painter uses: the state-image offset and the three colours.
    int GetStateImageOffset() const { return m_cxStateImageOffset; }
    COLORREF GetPaintTextColor() const { return m_clrText; }
    COLORREF GetPaintTextBkColor() const { return m_clrTextBk; }
    COLORREF GetPaintBkColor() const { return m_clrBkgnd; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void RepaintFocusRow();

private:
    void PaintEmptyText();
    void FollowSystemColors();

    int m_cxStateImageOffset = 0;
    COLORREF m_clrText;
    COLORREF m_clrTextBk;
    COLORREF m_clrBkgnd;
    CString m_strEmptyText;
    BOOL m_bSubclassed = FALSE;
};
