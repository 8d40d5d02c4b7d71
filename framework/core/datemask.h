// Date masks and date text: typing and showing dates in the machine's regional form.
//
// Mask language (letters in either case): D/DD day, M/MM month (minutes in a time mask),
// YY/YYYY year (J also counts as the year when the order of parts is found), H/HH hour,
// N/NN minutes in a date-time mask, S/SS seconds, AM a 12-hour clock. The separator of a
// mask is its first character that is none of D, H, M, S, Y (either case); 0 when there is
// none, and then typed text is cut by the runs of the mask's letters.
//
// Masks from the regional settings ([intl]), read afresh on every call:
// - short-date mask: "sShortDate" (default "DD/MM/YYYY", at most 15 characters), upper-cased,
//   blanks removed, a run of more than two D's or M's made two, a Y run other than four made
//   "YYYY"; a result without separator becomes "DD/MM/YYYY".
// - time mask: "HH:MM:SS" (or "HH:MM" without seconds) with ":" replaced by the first
//   character of "sTime" (default ":"), plus " AM" when "iTime" (default 1) is not 1.
// - date-time mask: short-date mask, one blank, time mask with seconds with "MM" as "NN".
//
// NormalizeDateText turns typed text into the date value text "YYYYMMDD" (empty when it is
// no acceptable date): parts by the separator (or the letter runs when the text has the
// mask's exact length), leading digits of each, day 1-31 and month 1-12 (not checked against
// each other: 31/4 is 1 May), the two-digit-year rule, 0 or 00 as 2000, an empty year part as
// the current year, and bounds defaulting to g_minDate/g_maxDate. ValidateDateText also
// refuses characters other than digits and the separator and years outside 1800-2099.
// An empty mask means the short-date mask (ParseDateText: the application's date mask).
#pragma once

#include "base/cstring.h"
#include "base/textorid.h"
#include "base/wintypes.h"
#include "framework/core/date.h"

CString GetShortDateMask(TCHAR* separator = nullptr);
CString GetTimeMask(BOOL withoutSeconds);
CString GetDateTimeMask();
TCHAR GetMaskSeparator(const orv::TextOrId& mask);
// Positions 0, 1, 2 in which day, month and year first appear; a kind that does not appear
// leaves its output as the caller set it. An empty mask means the short-date mask.
void GetDateMaskOrder(int& dayPosition, int& monthPosition, int& yearPosition, const orv::TextOrId& mask);
// How many times the text occurs in the short-date mask (overlapping matches count).
int CountInDateMask(LPCTSTR text);
CString NormalizeDateText(LPCTSTR text, const orv::TextOrId& mask, const CDate* lowerBound, const CDate* upperBound);
BOOL ParseDateText(CDate& date, LPCTSTR text, const orv::TextOrId& mask);
BOOL ValidateDateText(LPCTSTR text, const orv::TextOrId& mask, const CDate* lowerBound, const CDate* upperBound);
// Display text of a date value text ("YYYYMMDD"); empty for an empty value.
CString FormatDateValue(LPCTSTR value, const orv::TextOrId& mask);
