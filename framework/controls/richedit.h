// CRichEdit: the rich edit control ("RICHEDIT50W") joined with the edit interface CBaseEdit,
// for long text fields whose content is read and written as RTF or as plain text, from and to
// strings or memory blocks, through the control's stream interface.
//
// - The plain-text flag (FALSE at construction): when set, content is streamed as plain text
//   (SF_TEXT) only; otherwise as RTF (SF_RTF).
// - Bytes: the stream's plain text is UTF-8 (the platform's SF_TEXT bytes). A 16-bit string
//   streamed in as RTF is written with every character above U+007F as the RTF escape "\uN?"
//   (one per 16-bit unit), so that an RTF text typed with accents reads as typed; as plain
//   text it is UTF-8. Streamed out, the bytes (RTF is 7-bit) are read as UTF-8. Memory blocks
//   hold the stream's bytes as they are.
// - ReplaceDlgItem (id, parent): FALSE without a parent or item of that id, and while the
//   control has a window already (the item is left alone). Otherwise the item's
//   style, extended style, the window before it, its font and its rectangle are read, the item
//   is destroyed, and a rich edit window is created with the same id and rectangle and the
//   item's style plus WS_BORDER (FALSE when that fails); its extended style becomes the item's
//   plus WS_EX_CLIENTEDGE, it gets the item's font (with redraw) and is placed right after the
//   window that stood before the item (first, when none did), so that the tab order stays.
//   SubclassDlgItem does the same (an item is replaced, never subclassed).
// - SetText / SetTextFromBlob: with the plain-text flag, one plain-text stream; otherwise RTF
//   first and, when the control cannot read it as RTF, the same source again from its start as
//   plain text. TRUE when the stream that counts reported no error. A blob is read from its
//   start, never past its size; a blob without a block streams nothing (an empty content).
// - GetText: the content (plain text with the flag, else RTF) into the string; FALSE with an
//   empty string on a stream error or without a window.
// - GetStreamLength: the bytes GetText would stream, plus one; -1 on a stream error or
//   without a window.
// - GetTextToBlob (target): FALSE without a target or when GetStreamLength gives -1. A
//   zero-filled movable global block of that length is allocated and locked (FALSE when that
//   fails) and the content streamed into it, never past its last byte but one, so the block
//   always ends with a zero byte. When the stream had no error and the content fitted, the
//   block is unlocked and handed to the target (CBlob::Attach), which owns it from then on;
//   the answer is whether the target took it. Otherwise (a stream error, content longer than
//   the count, a refused block) the target keeps its value and the block is freed: FALSE.
// - IsMessageEnabled (answers the registered "WM_ISMSGENABLED", wParam the message): WM_CUT
//   and WM_CLEAR when the control is enabled and not read-only; WM_COPY always; WM_PASTE when
//   enabled, not read-only and the control can paste the clipboard; WM_UNDO when the control
//   can undo; FALSE for every other message.
// - Messages: WM_SETFOCUS shows the prompt, then the default; WM_KILLFOCUS hides it, then the
//   default; WM_MOUSEACTIVATE is first sent to the parent with the same parameters, then the
//   default runs (its answer is the control's).
#pragma once

#include "afx/commonctrls.h"
#include "framework/controls/editctrl.h"

class CBlob;

class CRichEdit : public CWndControl<CRichEditCtrl, CBaseEdit> {
public:
    virtual BOOL ReplaceDlgItem(UINT id, CWnd* parent);
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
    BOOL SubclassDlgItem(UINT id, CWnd* parent) override;
    virtual void LockRedraw();
    virtual void UnlockRedraw();
    virtual BOOL SetTextFromBlob(const CBlob* blob);
    virtual BOOL SetText(LPCTSTR text);
    virtual BOOL GetTextToBlob(CBlob* target);
    virtual BOOL GetText(CString& text);
    virtual long GetStreamLength();
    virtual BOOL IsMessageEnabled(UINT message);

    BOOL GetPlainText() const { return m_plainText; }
    void SetPlainText(BOOL plainText) { m_plainText = plainText; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Streams `source` in as RTF (unless plain), then as plain text (`plain`) when needed.
    BOOL StreamInContent(const unsigned char* rtf, std::size_t rtfSize, const unsigned char* plain,
                         std::size_t plainSize);

    BOOL m_plainText = FALSE;
};
