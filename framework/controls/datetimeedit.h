// CDateTimeEdit: the mask edit of a date and a time of day in one field (shared behaviour in
// datemaskedit.h), for example DD/MM/YYYY HH:NN. Its value is a CDateTime; its value text
// towards the framework is "YYYYMMDD HH:MM:SS".
//
// - The format joins a date format, a separator (a blank by default) and a time format in
//   which the minutes are "NN" (so that they differ from the month's "MM"). Either part may
//   follow Windows (null, empty or exactly "WINI": the short-date mask, the time mask with or
//   without seconds). The joined format is normalised by the date module
//   (NormalizeDateTimeMask: upper-case, single letters widened, the "AM" marker kept);
//   SetFullFormat takes a joined format whole. Its mask: every field two digit positions
//   ("YYYY" four), the marker's "A" a letter position.
// - Construction (the factory's date-time-edit kind): the spin button, fixed positions, the
//   wrap flag, without seconds, both parts from Windows, a blank between them, the range
//   1 January 1850 00:00:00 to 31 December 2099 23:59:59.
// - Seconds are shown and read exactly when the format has "SS": a format that asks for them
//   keeps them whatever the without-seconds flag says (the flag chooses the Windows time
//   format and is what SetWithoutSeconds takes out of a format of its own).
// - GetNormalizedText rewrites the typed text in full (the date part read with the date
//   format, the time part with the time format; an empty first digit of a time field reads as
//   0), empty when it is no date and time; GetDateTime reads it; IsValid: no digit, or a
//   date and time within the range. SetDateTime writes the value in the format and places
//   its letters and digits from position 0; the null date is refused (FALSE). SetDateTimeText:
//   empty or null empties the edit; a value text whose date or time does not read is refused
//   (FALSE) and the edit stays as it was.
// - Spin: the field under the caret steps by one and carries as a calendar and a clock do
//   (31 March + 1 day is 1 April, 23 h + 1 hour is 0 h of the next day, December + 1 month is
//   January of the next year; minutes and seconds carry through the hour into the day). A
//   value past a bound is held at that bound (wrap flag) or the step beeps and the value
//   stays. An edit without a valid value takes the time now (held within the range) first.
//   F3 shows now, F2 empties the edit.
// - Typing: a character of the format that is not a letter or digit jumps to the next field;
//   with the marker "a"/"p" set its letter (the caret stays) and other letters beep; digits
//   go to the mask edit.
// - The date picker replaces the date part and keeps the time of day (00:00:00 for an empty
//   edit).
// - Focus lost: an edit without digits is emptied, a valid value is shown again in full.
// - Linked range as the date edit's, between date-time edits.
#pragma once

#include "framework/controls/datemaskedit.h"
#include "framework/core/datetime.h"

class CDateTimeEdit : public CDateMaskEdit {
    DECLARE_DYNAMIC(CDateTimeEdit)

public:
    CDateTimeEdit();

    BOOL UseDatePickerAsContextMenu() override;
    BOOL ShowDatePicker(BOOL show) override;
    virtual void SetFormat(LPCTSTR dateFormat, LPCTSTR timeFormat, TCHAR separator);
    virtual void SetFullFormat(LPCTSTR format);
    virtual CString GetFormat();
    virtual void SetDateFormat(LPCTSTR format);
    virtual CString GetDateFormat();
    virtual void SetTimeFormat(LPCTSTR format);
    virtual CString GetTimeFormat();
    virtual void SetSeparator(TCHAR separator);
    virtual TCHAR GetSeparator();
    virtual void SetWithoutSeconds(BOOL withoutSeconds);
    virtual BOOL GetWithoutSeconds();
    virtual void SetRange(const CDateTime& lower, const CDateTime& upper);
    virtual void SetDateRange(const CDate& lower, const CDate& upper);
    virtual void GetRange(CDateTime& lower, CDateTime& upper);
    virtual BOOL SetDateTimeText(LPCTSTR text);
    virtual BOOL SetDateTime(const CDateTime& value);
    virtual BOOL GetDateTimeText(CString& text);
    virtual BOOL GetDateTime(CDateTime& value);
    virtual CString GetNormalizedText(CString& text);
    virtual BOOL SetEmpty();
    virtual BOOL SetNow();
    virtual BOOL IsTextEmpty();

    void ClearText() override;
    BOOL GetValueText(CString& text) override;
    BOOL SetValueText(LPCTSTR text) override;
    void OnLinkedTextChanged(CWnd* linked) override;
    BOOL Spin(BOOL down) override;
    BOOL OnF3() override;
    BOOL ShowPrompt() override;
    BOOL IsValid() override;

    BOOL GetDateSystemFormat() const { return m_dateSystemFormat; }
    BOOL GetTimeSystemFormat() const { return m_timeSystemFormat; }
    // The mask of the joined format (what a window shows).
    CString GetFormatMask() const;
    // A date and a time of day as one value.
    static CDateTime MakeDateTime(const CDate& date, int hour, int minute, int second);

protected:
    void OnChar(TCHAR ch) override;
    void ApplyFormatAgain() override;
    void OnSystemSettingChange() override;
    void OnFocusLost() override;
    BOOL OnPickedDay(const SYSTEMTIME& day) override;

    BOOL ApplyFormat(const CString& format);
    // Seconds are left out where the format has none.
    BOOL DropsSeconds() const { return m_format.Find(L"SS") < 0 ? TRUE : FALSE; }
    // The typed value as GetDateTime reads it, without the range.
    BOOL ReadDateTime(CDateTime& value);

    CString m_format;
    CString m_dateFormat;
    CString m_timeFormat;
    TCHAR m_separator = L' ';
    BOOL m_dateSystemFormat = TRUE;
    BOOL m_timeSystemFormat = TRUE;
    BOOL m_withoutSeconds = TRUE;
    CDateTime m_lower;
    CDateTime m_upper;
};
