// CTimeEdit: the mask edit of a time of day (shared behaviour in datemaskedit.h). Its value is
// a CTime on 1 January 1980 (local time); its value text towards the framework is "HH:MM", or
// "HH:MM:SS" when the format has seconds.
//
// - Construction (the factory's time-edit kind): the spin button, fixed positions, the wrap
//   flag, without seconds, the Windows time format ("WINI"), the range 00:00:00 to 23:59:59.
// - SetFormat: null, empty or exactly "WINI" follows the Windows time mask (GetTimeMask with
//   the without-seconds flag: "HH:MM[:SS]" with the [intl] "sTime" separator and " AM" for
//   the 12-hour clock; read again on WM_SETTINGCHANGE). The format is upper-cased; without
//   "HH" every "H" becomes "HH", without "MM" every "M" of the minutes "MM" (the "AM" marker
//   is left as it is). The marker's "A" is an upper-case letter position, its "M" a literal.
// - GetTime / GetTimeText: the typed text with its literals read against the format and the
//   range (NormalizeTimeText: a missing minute is 0, "P" with the marker adds 12 hours);
//   IsValid: no digit, or a time within the range. SetTime writes the time with the format's
//   separator, seconds only with "SS" and "AM"/"PM" with the marker (FormatTimeValue) and
//   places it from position 0. SetTimeText: empty or null empties the edit; a text that is
//   no time value is refused (FALSE) and the edit stays as it was.
// - Spin: the hour, minute or second under the caret steps by one, as a clock does (59
//   minutes + 1 is the next hour, 23:59 + 1 minute is 00:00); in the marker's field the field
//   in front of it steps. A time past a bound goes on at the other bound (wrap flag) or the
//   step beeps and the time stays. An edit without a valid time shows the time now (held
//   within the range). F3 shows the time now, F2 empties the edit.
// - Typing: "a"/"p" (either case) with the marker sets the marker's letter, the caret stays;
//   the format's separator moves the caret to the next field; digits go to the mask edit;
//   every other character is ignored without a sound.
// - Focus lost: an edit without digits is emptied, a valid time is shown again in full.
// - Linked range as the date edit's, between time edits.
#pragma once

#include "framework/controls/datemaskedit.h"
#include "time/timevalue.h"

class CTimeEdit : public CDateMaskEdit {
    DECLARE_DYNAMIC(CTimeEdit)

public:
    CTimeEdit();

    virtual void SetFormat(LPCTSTR format);
    virtual void SetWithoutSeconds(BOOL withoutSeconds);
    virtual BOOL GetWithoutSeconds();
    virtual CString GetFormat();
    virtual BOOL GetTimeText(CString& text);
    virtual BOOL GetTime(CTime& time);
    virtual BOOL SetTimeText(LPCTSTR text);
    virtual BOOL SetTime(const CTime& time);
    virtual BOOL SetEmpty();
    virtual BOOL SetNow();
    virtual BOOL GetFieldAtCaret(int& number, TCHAR& letter);
    virtual void SetRange(const CTime& lower, const CTime& upper);
    virtual void GetRange(CTime& lower, CTime& upper);

    void ClearText() override;
    BOOL IsEmpty() override;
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
    // 00:00:00 and 23:59:59 on 1 January 1980, local time.
    static CTime FirstTimeOfDay();
    static CTime LastTimeOfDay();

protected:
    void OnChar(TCHAR ch) override;
    void ApplyFormatAgain() override;
    void OnSystemSettingChange() override;
    void OnFocusLost() override;

    void ApplyFormat(const CString& format);
    // The typed time if it lies within [lower, upper].
    BOOL ReadTime(CTime& time, const CTime& lower, const CTime& upper);

    CString m_format;
    BOOL m_systemFormat = TRUE;
    CTime m_lower;
    CTime m_upper;
    BOOL m_withoutSeconds = TRUE;
};
