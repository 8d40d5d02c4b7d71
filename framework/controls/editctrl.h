// The edits of the framework: the control interface every text-entry control shares, the edit
// window class joined with it, and the plain single-line edit.
//
// - CBaseEdit: CControl plus a context menu extender (menu id 0, switch off, no target at
//   construction) and IsReadOnly: TRUE when GetWnd's window has ES_READONLY (FALSE without a
//   window).
// - CEditCtrl: CEdit joined with CBaseEdit (CWndControl). Its window procedure hands every
//   message to the extender first, then goes on as usual. Focus gained: the default, then
//   ShowPrompt. Focus lost: the focus rule below, HidePrompt, the default.
//   The registered message "WM_VALIDVALUE" (lParam an int*) answers 1 while IsValid holds;
//   otherwise it stores the edit's dialog id in the int (when given) and answers 0.
// - The focus rule, when the edit loses the focus while IsValid answers FALSE:
//   a. IsValidationNeeded (the new focus lies inside the edit's parent, is not the Cancel
//      button, id 2, and is neither owned by nor a child of this edit) and the edit is
//      visible: a beep (MB_ICONHAND), then "WM_VALIDVALUE" is sent to the new focus window;
//      when that window is an invalid edit too (it wrote its id) this edit's text is cleared
//      and the focus goes on, otherwise the focus is posted back to this edit
//      (WM_NEXTDLGCTL to the parent: RestoreFocus).
//   b. Not needed and the new focus is the Cancel button: the text is cleared.
//   c. Otherwise (another top-level window, a child of the edit, no window): nothing.
//   An invalid value never shows a box.
// - Create: with WS_BORDER and a parent the window gets a sunken client edge instead of the
//   border (WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY, WS_BORDER removed); the dialog id is the
//   one given. The value operations (GetValueText, SetValueText) answer FALSE without a window.
// - CSingleLineEdit: answers WM_GETDLGCODE with DLGC_WANTARROWS | DLGC_HASSETSEL |
//   DLGC_WANTCHARS (the dialog keeps Tab, Enter and Escape). After each WM_SETTEXT, with a
//   linked control id set, OnLinkedTextChanged gets the linked dialog item (GetLinkedControl:
//   that item of the edit's parent; null for id 0 or without a window or parent). The link
//   kind (1 at construction; 2 starts a range the linked edit ends, 3 ends one) is read by the
//   date and time edits.
// - CMultiLineEdit: CEditCtrl under a class of its own, for multi-line text fields; it adds
//   nothing (the rich edit for long text is richedit.h).
#pragma once

#include "afx/controls.h"
#include "framework/controls/contextmenuextender.h"
#include "framework/controls/control.h"

class CBaseEdit : public CControl {
public:
    virtual BOOL IsReadOnly();

    CContextMenuExtender& GetContextMenuExtender() { return m_contextMenuExtender; }

protected:
    CContextMenuExtender m_contextMenuExtender;
};

// The name of the registered message an edit answers about its value.
inline constexpr const wchar_t* kValidValueMessageName = L"WM_VALIDVALUE";
UINT GetValidValueMessage();

class CEditCtrl : public CWndControl<CEdit, CBaseEdit> {
public:
    static constexpr UINT kCancelId = 2;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
    virtual void ClearText();
    virtual BOOL IsValidationNeeded(CWnd* newFocus);
    virtual BOOL IsEmpty();
    virtual BOOL GetValueText(CString& text);
    virtual BOOL SetValueText(LPCTSTR text);
    virtual void RestoreFocus(CWnd* newFocus);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The focus rule for the window that gets the focus (null: none).
    virtual void OnFocusLeaving(CWnd* newFocus);
};

class CSingleLineEdit : public CEditCtrl {
public:
    static constexpr UINT kDialogCode = 0x89;  // DLGC_WANTARROWS | DLGC_HASSETSEL | DLGC_WANTCHARS

    virtual void OnLinkedTextChanged(CWnd* linked);
    virtual CWnd* GetLinkedControl();

    int GetLinkKind() const { return m_linkKind; }
    void SetLinkKind(int kind) { m_linkKind = kind; }
    UINT GetLinkedControlId() const { return m_linkedControlId; }
    void SetLinkedControlId(UINT id) { m_linkedControlId = id; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int m_linkKind = 1;
    UINT m_linkedControlId = 0;
};

class CMultiLineEdit : public CEditCtrl {};
