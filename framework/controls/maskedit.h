// CMaskEdit: the single-line edit that takes input only in the shape of a mask such as
// "(999) 999-9999". It keeps its whole text itself (the display text: literals, typed
// characters and placeholders, one character per position of the mask) and writes it into
// the window after every change; every key, character, click and clipboard message that
// could change the text goes through it.
//
// Mask language: "9" a digit, "A" an ASCII letter, "L" a letter stored in lower case, "N" a
// letter or digit, "U" a letter stored in upper case, "X" any character (control characters
// too). Each of these makes an edit position; every other character is a literal. "/" makes
// the next character a literal ("/9" a literal 9, "//" a literal slash); a "/" at the very
// end is dropped. Predefined masks 1-7: "(999) 999-9999", "(999) 999-9999 [9999]",
// "(999) 999-9999 [99999]", "999-99-9999", "99999", "99999-9999", "99999-999999".
//
// Compiled mask: a mask character c is stored as the low byte of c + 0x80, taken as a signed
// byte and widened to 16 bits ("9" 0xFFB9, "A" 0xFFC1, "L" 0xFFCC, "N" 0xFFCE, "U" 0xFFD5,
// "X" 0xFFD8); a literal is stored unchanged. A position is an edit position exactly when its
// code is one of these six, so a literal of any script (an accented separator) stays a
// literal. (The six codes are halfwidth Hangul letters; a mask cannot hold them as literals.)
//
// Editing (the placeholder, "_" by default, stands in every empty edit position):
// - A typed character goes to the first edit position at or after the caret and overwrites
//   it (insert mode: the typed characters from there move one edit position right; a full
//   mask beeps). Typing over a selection removes the selection first (one undo step) and puts
//   the character in its place. A character the position refuses, typing past the last edit
//   position and a selection without edit positions beep (MB_ICONHAND) and change nothing.
// - Backspace removes the edit position before the caret, Delete the one at it, and the
//   following characters move left across the literals; with a selection both remove it.
//   Consecutive deletions with the same key form one undo step. In fixed-position mode (the
//   date and time edits) they clear digits in place and nothing moves.
// - Home and End go to the first edit position and to the end of the typed text (with Shift
//   they select to the start or the end); Left and Right step over literals; Insert switches
//   the insert mode only when the toggle is allowed. Ctrl+A and Ctrl+Z undo, Ctrl+C, Ctrl+V
//   and Ctrl+X copy, paste and cut. Up, Down and the other keys change nothing here.
// - Copy puts the typed characters of the selection on the clipboard (literals left out, a
//   placeholder as a blank); FALSE when the clipboard cannot be opened. Cut copies and then
//   removes the selection, but removes nothing when the copy failed.
// - Paste inserts the clipboard text at the caret, or replaces the whole value when the caret
//   stands at position 0; characters that fit no edit position are skipped. A text of which
//   nothing fits is refused: a beep, the text as before (the selection too) and FALSE.
// - Undo swaps the display text with the text before the last undoable change (a second
//   Undo redoes) and selects everything. Read-only edits take no character, deletion, Insert,
//   paste or undo; the caret keys still work.
// - A click that leaves the caret in the empty part of the text moves it to the end of the
//   typed text, and a drag from there cannot select into the empty positions.
// - The value (GetValue, GetValueText) is the characters of the edit positions, a
//   placeholder read as a blank, trailing blanks cut when asked. SetValueText places a text
//   from position 0 (replacing the value; characters that fit nowhere are skipped).
// The object works without a window (mask, placing text, values); the window text, the caret
// and GetTextWithLiterals need one.
#pragma once

#include "base/cstring.h"
#include "framework/controls/spinedit.h"

class CMaskEdit : public CSpinEdit {
public:
    static constexpr TCHAR kDefaultPlaceholder = L'_';
    static constexpr int kFirstPredefinedMask = 1;
    static constexpr int kLastPredefinedMask = 7;

    CMaskEdit() = default;

    // The mask of a predefined kind (1-7), null for another kind.
    static LPCTSTR GetPredefinedMask(int kind);

    virtual BOOL SubclassWindow(HWND window);
    BOOL SubclassDlgItem(UINT id, CWnd* parent) override;
    virtual BOOL SetPredefinedMask(int kind);
    virtual BOOL SetMask(LPCTSTR mask);
    virtual void SetPlaceholder(TCHAR placeholder);
    virtual TCHAR GetPlaceholder();
    virtual BOOL SetTextAt(LPCTSTR text, int start, BOOL insert, BOOL ignorePlaceholders);
    virtual BOOL SetTextAt(const CString& text, int start, BOOL insert, BOOL ignorePlaceholders);
    virtual void GetValue(CString& value, BOOL trim);
    virtual void GetValue(LPTSTR buffer, int size, BOOL trim);
    virtual void ResetText();
    virtual const CString& GetDisplayText();
    virtual BOOL GetTextWithLiterals(CString& text);
    virtual void SetSelectAllOnFocus(BOOL selectAll);
    virtual void SetInsertToggle(BOOL allowed);
    virtual void SetInsertMode(BOOL insert);
    virtual BOOL GetInsertMode();
    virtual void SetFixedPositions(BOOL fixed);
    virtual BOOL GetFixedPositions();
    virtual BOOL ClearBeforeCaret();
    virtual BOOL ClearAtCaret();
    virtual BOOL IsValidChar(int position, TCHAR& ch, const CString& compiledMask);
    virtual void BuildDisplay(const CString& compiledMask, CString& display);
    virtual void CompileMask(CString& mask);
    virtual BOOL IsLiteral(const CString& code);
    virtual void UpdateWindowText();
    virtual int MoveCaret(int position, int direction, int selectionLength);
    virtual int NextEditPos(int position);
    virtual int PrevEditPos(int position);
    virtual int SnapCaretPos(int position);
    virtual int ClearRange(int start, int end);
    virtual BOOL InsertCharAt(int position, TCHAR ch, BOOL update);
    virtual void DeleteRange(int end, int start, BOOL saveUndo);
    virtual int GetTextExtent(int count);
    virtual BOOL Copy();
    virtual BOOL Paste();
    virtual LRESULT Cut();
    virtual BOOL Undo();
    virtual BOOL CanUndo();
    virtual LRESULT EmptyUndoBuffer();
    virtual BOOL Clear();

    // Clearing the text (the edit base's focus rule for an invalid value) empties every edit
    // position, so the value and the window agree.
    void ClearText() override;
    BOOL IsEmpty() override;
    BOOL GetValueText(CString& text) override;
    BOOL SetValueText(LPCTSTR text) override;

    // The compiled code of a mask character; whether a code is an edit position's.
    static TCHAR CompiledCode(TCHAR maskChar);
    static bool IsEditCode(TCHAR code);

    const CString& GetCompiledMask() const { return m_compiledMask; }
    const CString& GetUndoText() const { return m_undoText; }
    BOOL IsAttached() const { return m_attached; }
    BOOL GetSelectAllOnFocus() const { return m_selectAllOnFocus; }
    BOOL GetInsertToggle() const { return m_insertToggleAllowed; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void OnKeyDown(UINT key);
    virtual void OnChar(TCHAR ch);
    virtual void OnSetFocus(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);

    int MaskLength() const { return m_compiledMask.GetLength(); }
    bool IsEditPos(int position) const;
    // An edit position holding a typed character (not the placeholder).
    bool IsTyped(int position) const;
    // The window's selection [start, end); both 0 without a window.
    void GetSelection(int& start, int& end) const;
    // Selects [start, end) and scrolls the caret into view (nothing without a window).
    void Select(int start, int end);
    // Places the text as SetTextAt does; `placed` counts the characters put into the mask.
    BOOL PlaceText(LPCTSTR text, int start, BOOL insert, BOOL ignorePlaceholders, int* placed);
    // Every digit of [start, end) becomes the placeholder.
    void ClearDigits(int start, int end);
    // Backspace and Delete outside fixed-position mode (`backwards` for Backspace).
    void DeleteKey(UINT key, int start, int end);
    void Beep();

    CString m_compiledMask;
    CString m_displayText;
    TCHAR m_placeholder = kDefaultPlaceholder;
    BOOL m_attached = FALSE;
    CString m_maskChars = L"9ANLUX";
    TCHAR m_escapeChar = L'/';
    BOOL m_keyHandled = FALSE;
    BOOL m_selectAllOnFocus = TRUE;
    BOOL m_insertToggleAllowed = FALSE;
    BOOL m_insertMode = FALSE;
    CString m_undoText;
    int m_lastKey = 0;
    BOOL m_dragSnapped = FALSE;
    POINT m_snappedCaretPoint{0, 0};
    BOOL m_fixedPositions = FALSE;
    // The last key was a typed character (m_lastKey holds it), not a virtual key: a typed "."
    // (0x2E) is not the Delete key.
    BOOL m_lastKeyIsChar = FALSE;
};
