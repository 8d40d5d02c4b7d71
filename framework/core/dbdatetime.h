// CDBDateTime: one date-time value of a database column with the column's conversion format.
//
// Formats (markers sought anywhere in the format, case-sensitive):
// - "%TIME_TO_LOCAL": the column holds seconds since 1970; the value is shifted between local
//   time and UTC on the way (tested first).
// - "%TIME": seconds since 1970, no shift.
// - anything else: a C-library time format for writing; for reading, the format without its
//   "%" characters serves as a date mask (so "%d.%m.%Y" settles the order of day and month).
//
// FormatValue gives the database text and TRUE; a null value gives the empty text (NULL)
// and TRUE. A value that cannot be converted (invalid, not splittable into calendar parts,
// or under "%TIME_TO_LOCAL" not convertible to UTC) gives the empty text and FALSE, never a
// text such as "Invalid DateTime" that would be stored as data. The seconds are written as
// a full 64-bit count (no wrap in 2038); a date before 1970 gives negative seconds. Nothing
// is thrown: a time the C library cannot build gives the empty text and FALSE.
//
// ParseValue reads a database text by the record's own format: under the seconds markers
// only a non-empty all-digit text (FALSE otherwise, value unchanged); otherwise the locale's
// text-to-date conversion (with the date re-read through the format's mask), then a run of
// more than seven digits as YYYYMMDD[HH[MM[SS]]], then the application's date-time mask.
//
// ConvertLocalToUtc turns the value from local time into UTC by the machine's time-zone
// rules (bias, daylight transitions in the week-n/day form) and clears the format.
// UtcToLocal is the way back: the value, read as UTC, becomes the local time of the current
// zone and the format is cleared; FALSE, value unchanged, for an invalid value or a failed
// conversion.
//
// ReadSecondsSince1970 reads a seconds-marker text (a non-empty run of digits, after one "-"
// for an instant before 1970) as the local date-time of that instant; FALSE for any other
// text or a count out of range.
#pragma once

#include "base/cstring.h"
#include "base/wintypes.h"
#include "com/oledate.h"
#include "time/systime.h"

class CDBDateTime {
public:
    CDBDateTime() = default;
    CDBDateTime(const COleDateTime& value, LPCTSTR format) : m_value(value), m_format(format) {}

    BOOL FormatValue(CString& text, LPCTSTR format) const;
    BOOL ParseValue(LPCTSTR text);
    BOOL ConvertLocalToUtc(SYSTEMTIME* utc);
    BOOL UtcToLocal();

    COleDateTime m_value;
    CString m_format;
};

BOOL ReadSecondsSince1970(const CString& text, COleDateTime& local);
