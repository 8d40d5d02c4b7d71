// CDateTime and the time value text: a calendar date plus a time of day.
//
// - CDateTime holds a CDate and a CTime that always lies on 1 January 1980 (local time,
//   daylight flag left to the C library); only its hour, minute and second carry meaning.
//   Built without arguments: null date, 00:00:00. Comparison: date (unsigned day number)
//   first, then time of day.
// - Value text: the date's eight digits, one blank, "HH:MM:SS"; empty for the null date.
//   SetValueString(NULL) gives null/00:00:00; a text with a blank puts the part after the
//   first blank through ParseTimeValue (the time is kept when that fails) and the part
//   before it into the date; without a blank the time becomes 00:00:00.
// - The Set* operations rebuild the value from its six parts; the date rolls over as CDate
//   does, a time part out of range raises the CTime range failure (E_FAIL).
// - SplitTimeText reads "H[H]:M[M][:S[S]]" into hour, minute and second, each -1 when absent
//   or not numeric: the hour part counts when its first and last characters are digits,
//   minute and second parts when their first character is a digit (leading number).
//   Without a colon only the hour is read from the first one or two characters.
// - ParseTimeValue: FALSE (output untouched) for an absent hour or one above 23; absent or
//   non-positive minutes/seconds count as 0; minutes or seconds above 59 raise E_FAIL.
// - Current date and time come from the machine's local clock.
#pragma once

#include "base/cstring.h"
#include "base/textorid.h"
#include "base/wintypes.h"
#include "framework/core/date.h"
#include "time/timevalue.h"

class CDateTime {
public:
    CDateTime();
    explicit CDateTime(const CTime& time);
    virtual ~CDateTime() = default;
    CDateTime(const CDateTime&) = default;
    CDateTime& operator=(const CDateTime&) = default;

    const CDate& GetDate() const { return m_date; }
    void SetDate(const CDate& date) { m_date = date; }
    // The time of day, on 1 January 1980.
    const CTime& GetTimeOfDay() const { return m_time; }
    void SetTimeOfDay(const CTime& time) { m_time = time; }
    BOOL IsNull() const { return m_date.IsNull(); }

    int GetYear() const { return m_date.GetYear(); }
    int GetMonth() const { return m_date.GetMonth(); }
    int GetDay() const { return m_date.GetDay(); }
    // -1 when the C library cannot convert the time.
    int GetHour() const { return m_time.GetHour(); }
    int GetMinute() const { return m_time.GetMinute(); }
    int GetSecond() const { return m_time.GetSecond(); }

    void SetYear(int year);
    void SetMonth(int month);
    void SetDay(int day);
    void SetHour(int hour);
    void SetMinute(int minute);
    void SetSecond(int second);

    CString GetValueString() const;
    void SetValueString(LPCTSTR text);
    // Display text through a date-time mask (see timetext.h); FALSE for the null date.
    BOOL FormatWithMask(CString& text, const orv::TextOrId& mask, BOOL withoutSeconds) const;

    friend bool operator==(const CDateTime& a, const CDateTime& b) {
        return a.m_date == b.m_date && a.m_time.GetTime() == b.m_time.GetTime();
    }
    friend auto operator<=>(const CDateTime& a, const CDateTime& b) {
        if (auto c = a.m_date <=> b.m_date; c != 0) return c;
        return a.m_time.GetTime() <=> b.m_time.GetTime();
    }

private:
    void Rebuild(int year, int month, int day, int hour, int minute, int second);

    CDate m_date;
    CTime m_time;
};

// Hour, minute and second of a time value text, -1 for each absent or non-numeric part.
void SplitTimeText(LPCTSTR text, int& hour, int& minute, int& second);
BOOL ParseTimeValue(LPCTSTR text, CTime& time);
// The local hour, minute and second of a time, on 1 January 1980.
CTime GetTimePart(const CTime& time);

// Now, from the local clock; a clock year before 1900 gives the time value 0.
CTime GetCurrentLocalTime();
CDate GetTodayDate();
// Today's date value text ("%d%.2d%.2d"); when timeBuffer is given (at least nine
// characters) it receives the time of day, "%.2d:%.2d" or "%.2d:%.2d:%.2d".
CString GetCurrentDateText(LPTSTR timeBuffer, BOOL withoutSeconds);
CString GetCurrentTimeText(BOOL withoutSeconds);
// The time value formatted by the C library's strftime rules (format as narrow text or by
// string-table id).
void FormatCTime(const CTime& time, CString& text, LPCSTR format);
void FormatCTime(const CTime& time, CString& text, UINT formatId);
