// The item module's date-time value: the framework's CDBDateTime with a value kind for the
// Outlook fields that hold only a date (a birthday) or only a time of day.
//
// ParseValue(text, kind), kind 0 date and time, 1 time only, 2 date only:
// - Under a seconds marker ("%TIME", "%TIME_TO_LOCAL") only a non-empty run of digits is
//   read (FALSE otherwise, value unchanged): seconds since 1970 as local time, moved from UTC
//   to local time under "%TIME_TO_LOCAL". Kind 1 keeps the time of day of the result (on day
//   0), kind 2 its date (at midnight), kind 0 both.
// - Otherwise the text goes to the platform's text-to-date conversion with the kind's flags
//   (VAR_TIMEVALUEONLY, VAR_DATEVALUEONLY). A non-empty format, with its "%" signs removed,
//   is first used as a date mask on the text's first ten characters (not for kind 1); the
//   date it finds wins over the converted one, whose time of day stays (kind 2: date only).
// - When the conversion refuses the text the value is invalid (0 for a type mismatch, else
//   -1.0) and the text without blanks is tried as digits: kind 1 HHMM or HHMMSS, kind 2
//   YYYYMMDD (eight or more digits, cut to the date), kind 0 YYYYMMDD[HH[MM[SS]]]. Last the
//   application's masks from the regional settings read the text as typed: the time mask
//   (seconds dropped) for kind 1, the date mask for kind 2, the date-time mask (seconds
//   dropped) for kind 0. TRUE when a value was set.
// UtcToLocal is the framework's (the value read as UTC becomes local time).
#pragma once

#include "framework/core/dbdatetime.h"

namespace itemhold {

enum DateTimeKind : int { kDateAndTime = 0, kTimeOnly = 1, kDateOnly = 2 };

class CDBDateTime : public ::CDBDateTime {
public:
    using ::CDBDateTime::CDBDateTime;
    using ::CDBDateTime::ParseValue;

    BOOL ParseValue(LPCTSTR text, int kind);

private:
    // Sets the part of the held value that the kind keeps from `from`; TRUE when the held
    // value is valid afterwards.
    BOOL TakeParts(const COleDateTime& from, int kind);
    BOOL ParseDigits(const CString& digits, int kind);
    BOOL ParseWithMasks(const CString& text, int kind);
};

}  // namespace itemhold
