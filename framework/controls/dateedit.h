// CDateEdit: the mask edit of a calendar date (shared behaviour in datemaskedit.h). Its value
// towards the framework is the date value text "YYYYMMDD" (GetValueText, SetValueText); the
// window shows the date in the edit's format, the digits typed into fixed positions.
//
// - Construction (the factory's date-edit kind): the spin button, fixed positions, the wrap
//   flag, the Windows short-date format ("WINI") and the range 1 January 1850 to 31 December
//   2099 (g_minDate, g_maxDate). Without a window there is a format but no mask.
// - SetFormat: null, empty or exactly "WINI" follows the Windows short-date mask
//   (GetShortDateMask, read again on WM_SETTINGCHANGE); any other text is used as given
//   ("wini" in lower case is an ordinary format without fields). The format is upper-cased;
//   without "DD" every "D" becomes "DD", without "MM" every "M" "MM", without "YYYY" every
//   "YY" "YYYY" (so d.M.yy is DD.MM.YYYY). A date shown before is shown again in the new one.
// - GetDate: FALSE for an empty or invalid edit; else the typed text with its literals read
//   against the format and the range (NormalizeDateText: a missing year is this year, a
//   two-digit year 00-25 is 20yy and 26-99 19yy). IsValid: an empty edit, or a text that reads
//   as a date within the range (ValidateDateText). SetDate writes the date in the format and
//   places its digits from position 0; the null date empties the edit. SetDateText: a value
//   text that is no date empties the edit.
// - Spin (Up, Down, the button): the day, month or year under the caret steps by one; days
//   and months roll into the neighbouring month or year (31 January + 1 month is 2 March in a
//   leap year), a year past the range's years goes on at the other end; with the wrap flag a
//   date past a bound goes on at the other bound, without it the step beeps and the date
//   stays. An edit without a valid date shows today (held within the range). F3 shows today,
//   F2 empties the edit.
// - Typing the format's separator moves the caret to the next field (from the year back to
//   the year's start); other characters go to the mask edit.
// - A right click opens the date picker (unless read-only); a picked day is shown at once.
// - Focus lost with a valid date shows it again in full (two typed year digits become four).
// - Linked range: with link kind 2 (start) or 3 (end) and another date edit as the linked
//   control, this edit's date bounds the other edit's range after every change.
// - The prompt adds string IDS_DATE_PROMPT with the bounds and the format (datemaskedit.h).
#pragma once

#include "framework/controls/datemaskedit.h"
#include "framework/core/date.h"

class CDateEdit : public CDateMaskEdit {
    DECLARE_DYNAMIC(CDateEdit)

public:
    CDateEdit();

    BOOL UseDatePickerAsContextMenu() override;
    BOOL ShowDatePicker(BOOL show) override;
    virtual void SetFormat(LPCTSTR format);
    virtual CString GetFormat();
    virtual BOOL GetDateText(CString& text);
    virtual BOOL GetDate(CDate& date);
    virtual BOOL SetDateText(LPCTSTR text);
    virtual BOOL SetDate(const CDate& date);
    virtual BOOL SetEmpty();
    virtual BOOL SetToday();
    virtual BOOL GetFieldAtCaret(int& number, TCHAR& letter);
    virtual void SetRange(const CDate& lower, const CDate& upper);
    virtual void GetRange(CDate& lower, CDate& upper);

    void ClearText() override;
    BOOL GetValueText(CString& text) override;
    BOOL SetValueText(LPCTSTR text) override;
    void OnLinkedTextChanged(CWnd* linked) override;
    BOOL Spin(BOOL down) override;
    BOOL OnF3() override;
    BOOL ShowPrompt() override;
    BOOL IsValid() override;

    BOOL GetSystemFormat() const { return m_systemFormat; }
    // The mask of the format (what a window shows).
    CString GetFormatMask() const;

protected:
    void OnChar(TCHAR ch) override;
    void ApplyFormatAgain() override;
    void OnSystemSettingChange() override;
    void OnFocusLost() override;
    BOOL OnPickedDay(const SYSTEMTIME& day) override;

    // Stores a format already resolved from the keyword: normalised, with its mask.
    void ApplyFormat(const CString& format);
    // The typed date if it lies within [lower, upper] (the format's reading, no other check).
    BOOL ReadDate(CDate& date, const CDate& lower, const CDate& upper);

    CString m_format;
    BOOL m_systemFormat = TRUE;
    CDate m_lower;
    CDate m_upper;
};
