// The numeric edits: spin edits whose text is a well-formed number at every moment.
//
// - CNumberEdit handles typing, deletion, paste and cut itself (the edit window's own logic
//   never touches the text): it works on a copy of the text with "." as the point (the
//   working text) and writes every result back through SetValue, re-formatted with its
//   decimals and the Windows decimal separator (the first character of [intl] "sDecimal",
//   read at construction and, with the follow flag, again on WM_SETTINGCHANGE: a shown
//   value is shown again with the new separator). SetDecimalSeparator gives the edit a
//   separator of its own: it stops following the system's and a shown number is shown
//   again with it.
// - Construction: integer-only, 2 decimals, range -2147483648..2147483647, the spin button,
//   wrap on. CLongEdit is the same; CFloatEdit is the decimal edit: no spin button, the
//   range of the whole double type.
// - SetValue(x): DoubleToString(x, decimals); integer-only keeps the part before the point
//   (2.7 shows as 2: cut, not rounded); decimal mode the part before the point, the
//   separator and the decimals; FALSE (the text as it was) without a window and for an
//   infinite or undefined value, which has no number text; SetNumberText answers the same
//   for a non-empty text. The range plays no part there; IsValid checks it (an empty
//   text is valid, a lone "-" is not). GetValue answers a valid value; GetNumber any value.
// - Typing: digits go in at the caret up to the digits of the maximum (10 for an int, one
//   more with a "-"; in decimal mode plus the point and the decimals, where a full edit
//   overwrites the fraction digit at the caret). A digit typed before a lone leading "0"
//   replaces it. "-" and "+" set the sign (only with a negative minimum). The separator or
//   "." moves the caret behind the point (an empty decimal edit becomes 0,00). Anything else
//   is refused without a sound and leaves the text as it was.
// - Backspace and Delete remove digits only (never a sign or the point: Backspace behind
//   the point removes the digit before it); a text left without digits becomes empty.
//   Home, End, Left and Right move the caret (with Shift they select). Ctrl+A and Ctrl+Z
//   undo, Ctrl+C / Ctrl+V / Ctrl+X copy, paste and cut, Shift+Insert pastes; other Ctrl
//   keys are swallowed, and so is Ctrl+Tab. F2 empties the edit.
// - A change the person makes is written as one undo step of the edit (EM_UNDO brings back
//   the text of before it; undoing again redoes), and the linked control hears of it as of
//   a set text. A value set by the program (SetValue, SetValueText) starts afresh.
// - Paste: the digits of the clipboard text (others are skipped; "," and in decimal mode "."
//   put the caret behind the point), as far as they fit; a leading "-" of the clipboard
//   text makes the number negative. When not one digit fits, nothing changes.
// - Cut copies the selection and then removes its digits as Backspace does; Delete of the
//   edit's context menu (WM_CLEAR) removes them the same way, so signs and the point stay.
// - Spin: one up or down (Up and Down keys, the button); in decimal mode with the caret in
//   the fraction one unit of the last decimal (0.1 with fewer than 2 decimals). A step past
//   the range goes on at the other end (wrap) or, without wrap, beeps and is refused. Up
//   from an empty edit whose minimum lies above 0 gives the minimum + 1.
// - The prompt: the text of the prompt id followed by the framework's range sentence
//   (string 0xF112 "Enter an integer between %1 and %2." or 0xF113 "Enter a number between
//   %1 and %2."), built once into the prompt text when the edit first shows its prompt.
// - Linked ranges: an edit with link kind 2 (the lower end) or 3 (the upper end) and a
//   linked CNumberEdit bounds the linked edit's range by its own value after each change,
//   and moves the linked value into it.
#pragma once

#include "framework/controls/spinedit.h"

class CNumberEdit : public CSpinEdit {
    DECLARE_DYNAMIC(CNumberEdit)

public:
    static constexpr UINT kIntegerRangeTextId = 0xF112;
    static constexpr UINT kNumberRangeTextId = 0xF113;

    CNumberEdit();

    virtual void SetFollowSystemSeparator(BOOL follow);
    virtual BOOL GetFollowSystemSeparator();
    virtual void SetDecimals(int decimals);
    virtual void SetDecimalSeparator(TCHAR separator);
    virtual void SetIntegerOnly(BOOL integerOnly);
    virtual BOOL GetIntegerOnly();
    virtual BOOL GetNumberText(CString& text);
    virtual BOOL GetValue(double* value);
    virtual BOOL SetNumberText(LPCTSTR text);
    virtual BOOL SetValue(double value);
    virtual void SetRange(double minimum, double maximum);
    virtual void GetRange(double* minimum, double* maximum);
    virtual BOOL AllowsNegative();
    virtual BOOL InsertDigitInteger(TCHAR ch, int* caret, CString& text);
    virtual BOOL InsertDigitDecimal(TCHAR ch, int* caret, CString& text);
    virtual BOOL DeleteDigits(UINT virtualKey, int* start, int* end, CString& text);
    virtual BOOL GetNumber(double* value);

    void ClearText() override;
    BOOL IsEmpty() override;
    BOOL GetValueText(CString& text) override;
    BOOL SetValueText(LPCTSTR text) override;
    void OnLinkedTextChanged(CWnd* linked) override;
    BOOL Spin(BOOL down) override;
    BOOL ShowPrompt() override;
    BOOL IsValid() override;

    int GetDecimals() const { return m_decimals; }
    TCHAR GetDecimalSeparator() const { return m_decimalSeparator; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnKeyDownMessage(UINT virtualKey);
    void OnCharMessage(TCHAR ch);
    LRESULT OnPasteMessage();
    void OnSettingChangeMessage();
    // The window text with "." for the decimal separator (decimal mode).
    CString GetWorkingText();
    // SetValue of the working text's value, then the caret there.
    void ShowValueAt(const CString& text, int caret);
    void SetCaret(int caret);
    // Writes a new window text: as one undo step while the person makes the change.
    void WriteText(const CString& text);
    // The number of characters before the point of the maximum as "%lf" writes it.
    int GetIntegerDigitsOfMaximum() const;

    double m_maximum = 2147483647.0;
    double m_minimum = -2147483648.0;
    BOOL m_characterAllowed = TRUE;
    BOOL m_followSystemSeparator = TRUE;
    BOOL m_integerOnly = TRUE;
    int m_decimals = 2;
    TCHAR m_decimalSeparator = L',';
    BOOL m_userChange = FALSE;  // set while a key, a paste, a cut or a step of the person runs
};

class CLongEdit : public CNumberEdit {
    DECLARE_DYNAMIC(CLongEdit)
};

class CFloatEdit : public CNumberEdit {
    DECLARE_DYNAMIC(CFloatEdit)

public:
    CFloatEdit();
};
