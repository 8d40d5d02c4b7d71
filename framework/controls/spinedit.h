// The spin edit: a single-line edit with a small up-down button beside it, the base of the
// numeric, mask, date and time edits. The edit only manages the button; what a step means is
// left to the derived edits (CSpinEdit::Spin does nothing here).
//
// - CSpinButton: the up-down control joined with CControl, its edit as the buddy. Create
//   (edit, gap): FALSE for a null edit or when the window cannot be made; style WS_CHILD |
//   UDS_ALIGNRIGHT | UDS_ARROWKEYS, WS_DISABLED when the edit is disabled or read-only,
//   WS_VISIBLE when the edit is visible; the parent is the edit's parent, the id -1, the
//   rectangle CalcRect with the edit; then the edit becomes the buddy.
//   CalcRect (out, buddy): the button's place in the parent's client coordinates. Without a
//   buddy argument the button's buddy; with no buddy at all the button's own rectangle (empty
//   without a window). Otherwise the buddy's normal rectangle: left = its right + gap (its
//   right - 1 for a gap of 0 or less), width = half the buddy's height but at least the
//   vertical scroll bar's width - 4, and 4 pixels more once the button has a window; top and
//   bottom the buddy's. SetGap stores the gap and moves a made button there (FALSE without a
//   window).
//   A step of the button (UDN_DELTAPOS, reflected) sends its buddy "WM_SPINUP" for a delta
//   below 1, else "WM_SPINDOWN", and always refuses the position change. Settings changes
//   are swallowed. A button-up keeps the buddy edit's selection as it was before.
// - CSpinEdit: the button is made with the edit's window (WM_CREATE) or at the initial update
//   while the use-spin-button flag is set, or explicitly with CreateSpinButton. It follows
//   the edit: moves (WM_MOVE), resizes (WM_SIZE: the edit narrows itself to make room for the
//   button, once, guarded by one process-wide re-entry flag), shows and hides (unless
//   ShowSpinButton(FALSE) hid it for good), and is enabled exactly while the edit is enabled
//   and not read-only (WM_ENABLE, EM_SETREADONLY). "WM_SPINUP" / "WM_SPINDOWN" run Spin
//   (FALSE / TRUE) and answer its result; a read-only edit answers FALSE and takes no step
//   (the up-down control's arrow keys reach it even while the button is disabled).
//   SpinKeyDown (for the derived edits' key-down handling): nothing in a read-only edit;
//   Up / Down step while the button has a window; F2 clears the text; F3 runs OnF3 (nothing
//   here). TRUE when it took the key.
//   Caret keeping: losing the focus to the button saves the selection start and hides the
//   focus change from the parent (EN_KILLFOCUS swallowed); getting it back makes the saved
//   position the caret and swallows EN_SETFOCUS. Focus moving to the button never validates
//   the value (IsValidationNeeded FALSE).
//   The wrap flag (TRUE at construction) tells the derived edits' Spin whether a step past a
//   limit goes on at the other limit or is refused with a beep.
// Every operation on the button does nothing (FALSE) while it has no window.
#pragma once

#include "afx/commonctrls.h"
#include "framework/controls/editctrl.h"

class CSpinButton : public CWndControl<CSpinButtonCtrl, CControl> {
public:
    using CSpinButtonCtrl::Create;
    virtual BOOL Create(CWnd* edit, int gap);
    virtual RECT* CalcRect(RECT* out, CWnd* buddy);
    virtual BOOL SetGap(int gap);

    int GetGap() const { return m_gap; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // Moves a made button to CalcRect with no buddy (repainting).
    void MoveToPlace();

    friend class CSpinEdit;

private:
    int m_gap = 0;
};

class CSpinEdit : public CSingleLineEdit {
public:
    virtual BOOL ShowSpinButton(BOOL show);
    virtual BOOL CreateSpinButton();
    virtual BOOL SetSpinGap(int gap);
    virtual int GetSpinGap();
    virtual void SetUseSpinButton(BOOL use);
    virtual BOOL GetUseSpinButton();
    // One step up (FALSE) or down (TRUE); nothing here (FALSE).
    virtual BOOL Spin(BOOL down);
    virtual BOOL SpinKeyDown(UINT virtualKey);
    virtual BOOL OnF3();

    BOOL IsValidationNeeded(CWnd* newFocus) override;

    CSpinButton& GetSpinButton() { return m_spinButton; }
    BOOL GetWrap() const { return m_wrap; }
    void SetWrap(BOOL wrap) { m_wrap = wrap; }
    BOOL GetShowSpinButton() const { return m_showSpinButton; }
    int GetSavedCaret() const { return m_savedCaret; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL HasSpinButton() const { return m_spinButton.m_hWnd != nullptr; }
    BOOL IsSpinButton(HWND window) const { return window && window == m_spinButton.m_hWnd; }
    // WM_SIZE after the default handling.
    void OnSizeChanged();
    // Enables the button exactly while the edit is enabled and not read-only.
    void UpdateSpinButtonState();

    CSpinButton m_spinButton;
    BOOL m_useSpinButton = TRUE;
    BOOL m_wrap = TRUE;
    int m_savedCaret = -1;
    BOOL m_showSpinButton = TRUE;
    BOOL m_creatingSpinButton = FALSE;
};
