// Time and date-time text: typing, checking and showing times and date-times through masks
// (mask language in datemask.h; in a time mask MM is minutes, in a date-time mask NN is).
//
// - NormalizeTimeText gives the time value text "HH:MM" or "HH:MM:SS" (seconds when the mask
//   has an S) or the empty text: the mask separator is read as ":"; a capital "M" with "P"
//   adds 12 to hours below 12, with "A" takes 12 from hours above 11 (lower-case am/pm are
//   not recognised); a text without an hour (nothing before the colon, "2 PM") is no time;
//   hours 0-23, absent minutes 0, minutes 0-59, seconds only under an "SS" mask. The time
//   (1 January 1980, local) goes to the CTime output when one is given, also when a bound
//   then refuses it.
// - ValidateTimeText: TRUE when the text normalises to a time, or when it holds no digit.
// - FormatTimeValue writes a time value text with the mask's separator (":" for a mask
//   without one), seconds under "SS", an "AM"/"PM" suffix (no blank, hours above 12 lose
//   12) when the mask has an "A"; absent minutes are written 00, an absent hour gives "".
// - ParseDateTimeText splits typed text into date and time at the character before "HH" in
//   the mask and sets the CDateTime only when both parts read.
// - CDateTime::FormatWithMask writes runs of D M Y H N S A; with the AM marker, hours above
//   11 lose 12 (so 12:30 shows as 00:30 PM); other letters are copied as they stand.
// - NormalizeDateTimeMask widens single placeholders (D, M, YY, H, N, S) to their two-letter
//   or four-letter forms and keeps an "AM" at the end of its place.
// Empty masks: the time mask with seconds for NormalizeTimeText, ValidateTimeText and
// FormatTimeValue; the application's time mask for ParseTimeText; the application's
// date-time mask for ParseDateTimeText and ValidateDateTimeText.
#pragma once

#include "base/cstring.h"
#include "base/textorid.h"
#include "base/wintypes.h"
#include "framework/core/datetime.h"

CString NormalizeTimeText(CString& text, LPCTSTR typed, const orv::TextOrId& mask, const CTime* lowerBound,
                          const CTime* upperBound, CTime* time);
BOOL ParseTimeText(CTime& time, LPCTSTR typed, const orv::TextOrId& mask, BOOL withoutSeconds);
BOOL ValidateTimeText(LPCTSTR typed, const orv::TextOrId& mask, const CTime* lowerBound, const CTime* upperBound);
CString FormatTimeValue(CString& text, LPCTSTR value, const orv::TextOrId& mask);
CString FormatTimeWithMask(const CTime& time, CString& text, const orv::TextOrId& mask, BOOL withoutSeconds);
BOOL ParseDateTimeText(CDateTime& dateTime, LPCTSTR typed, const orv::TextOrId& mask, BOOL withoutSeconds);
BOOL ValidateDateTimeText(LPCTSTR typed, const orv::TextOrId& mask, BOOL withoutSeconds, const CDateTime* lowerBound,
                          const CDateTime* upperBound);
BOOL NormalizeDateTimeMask(CString& mask, BOOL withoutSeconds);
