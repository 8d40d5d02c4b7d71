// Button edit boxes: a single-line edit with a small push button inside its right edge. The
// user types a value or presses the button to pick one (OnButtonClicked).
//
// - CEditBoxButton: the push button (id 10000, a child of the edit). It answers WM_GETDLGCODE
//   with DLGC_WANTALLKEYS, so it keeps every key while it has the focus (Enter does not press
//   the dialog's default button).
// - CButtonEditBox: caption "..." (the icon constructor: no caption and the icon resource
//   loaded shared at 16 x 16 from the module). CreateButton (FALSE without a window or when
//   the button exists): the edit clips its children; the button is as wide as the icon's mask
//   (16 when unreadable) or the caption's extent on the edit's client context, and fills the
//   client rectangle from its right edge minus that width minus 4; with an icon it gets
//   BS_ICON and the icon, else the font of the edit's parent; the flat kinds give it BS_FLAT.
//   The right margin becomes width + 1 (the left one stays), so typed text never runs under
//   the button. A failed creation leaves a plain edit.
//   The button is made on WM_CREATE (after the default), on WM_INITIALUPDATE and, for the flat
//   kinds, when a dialog item is subclassed. WM_SIZE moves it to the new right edge and sets
//   the margins again. EM_SETREADONLY runs UpdateButtonState: with follow read-only the button
//   is enabled exactly while the edit is not read-only.
//   A click shows the wait cursor while OnButtonClicked runs; TRUE (the pick changed or
//   confirmed the value) selects the whole text, scrolls the caret into view and, with refocus
//   after pick, gives the edit the focus.
// - CEMailEditBox: a new mail through the application's send-mail operation, subject "?", no
//   text, to "SMTP:" + the text (no recipient for an empty box). CAboutEMailEditBox: its own
//   subject and text, a flat button.
// - CWWWEditBox: OpenAddress opens the text as a web address (OpenWebAddress, weblink.h:
//   only web and mail addresses are opened). CFlatWWWEditBox: the same with a flat button.
// The file and folder box is CSelectFileEditBox (selectfileedit.h).
#pragma once

#include "framework/controls/editctrl.h"

class CEditBoxButton : public CButton {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CButtonEditBox : public CSingleLineEdit {
public:
    static constexpr UINT kButtonId = 10000;

    CButtonEditBox();
    explicit CButtonEditBox(UINT iconId);

    // TRUE when the pick changed or confirmed the value.
    virtual BOOL OnButtonClicked() = 0;
    virtual void UpdateButtonState();
    BOOL CreateButton();

    BOOL GetFollowReadOnly() const { return m_followReadOnly; }
    void SetFollowReadOnly(BOOL follow) { m_followReadOnly = follow; }
    BOOL GetRefocusAfterPick() const { return m_refocusAfterPick; }
    void SetRefocusAfterPick(BOOL refocus) { m_refocusAfterPick = refocus; }
    const CString& GetCaption() const { return m_caption; }
    HICON GetIcon() const { return m_icon; }
    CEditBoxButton& GetButton() { return m_button; }

protected:
    // The flat kinds answer TRUE: BS_FLAT, and the button is made when a dialog item is
    // subclassed.
    virtual BOOL HasFlatButton() const { return FALSE; }
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    BOOL m_followReadOnly = FALSE;
    BOOL m_refocusAfterPick = FALSE;
    CEditBoxButton m_button;
    CString m_caption;
    HICON m_icon = nullptr;  // shared: never freed

private:
    int MeasureButton();
    RECT ButtonRect(int width);
    void SetButtonMargins(int width);
    void OnClick();
};

class CEMailEditBox : public CButtonEditBox {
public:
    using CButtonEditBox::CButtonEditBox;
    BOOL OnButtonClicked() override;

protected:
    BOOL SendMailTo(LPCTSTR subject, LPCTSTR text);
};

class CAboutEMailEditBox : public CEMailEditBox {
public:
    using CEMailEditBox::CEMailEditBox;
    BOOL OnButtonClicked() override;

    void SetSubject(LPCTSTR subject) { m_subject = subject; }
    const CString& GetSubject() const { return m_subject; }
    void SetText(LPCTSTR text) { m_text = text; }
    const CString& GetText() const { return m_text; }

protected:
    BOOL HasFlatButton() const override { return TRUE; }

    CString m_subject;
    CString m_text;
};

class CWWWEditBox : public CButtonEditBox {
public:
    using CButtonEditBox::CButtonEditBox;
    BOOL OnButtonClicked() override;
    BOOL OpenAddress();
};

class CFlatWWWEditBox : public CWWWEditBox {
public:
    using CWWWEditBox::CWWWEditBox;

protected:
    BOOL HasFlatButton() const override { return TRUE; }
};
