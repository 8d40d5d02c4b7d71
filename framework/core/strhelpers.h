// Free helpers on texts and text arrays, shared by the whole system. They hold no state.
//
// - SplitString cuts a source at every exact (case-sensitive) occurrence of the whole
//   separator text: consecutive separators give empty items, a leading or trailing
//   separator an empty first or last item, an empty source no item at all. Quotes and
//   blanks have no meaning. An empty separator yields the whole (non-empty) source as one
//   item. JoinStrings/JoinStringsByChar assign (not append) the items joined by the
//   separator, so a split of a join gives the items back when no item holds the separator.
// - FindInStringArray: exact → first equal item; not exact → first item containing the text
//   (case-sensitive; the empty text matches the first item). -1 when none.
// - FindNoCase: index of the first occurrence ignoring case (towlower), -1 when none.
// - Character classes are the wide classification of the current C locale; only
//   KeepLeadingDigits uses the fixed set 0-9.
// - DoubleToString writes a fixed-point text with "." as decimal point whatever the locale,
//   rounding the exact binary value half away from zero: 1234.5678/2 → "1234.57",
//   -0.05/2 → "-0.05", 0.5/0 → "1"; a value that rounds to nothing gives "0"; with fewer
//   than one decimal the rounded digits alone (no point).
// - LeadingNumber reads an int the way _wtoi does, saturating instead of overflowing.
// - SplitCommandLine takes a command line apart into its arguments as a program reads them:
//   blanks and tabs outside quotes separate them; a double quote opens or closes a quoted
//   part; 2n backslashes before a quote give n backslashes and the quote acts, 2n+1 give n
//   backslashes and a literal quote; other backslashes are literal; an open quote runs to
//   the end.
#pragma once

#include <vector>

#include "base/cstring.h"
#include "base/wintypes.h"
#include "base/collections.h"
#include "base/textorid.h"

CString& IntToString(CString& text, int value);
void SplitString(LPCTSTR source, CStringArray& items, LPCTSTR separator);
void JoinStrings(CString& text, const CStringArray& items, LPCTSTR separator);
void JoinStringsByChar(CString& text, const CStringArray& items, TCHAR separator);
int FindInStringArray(LPCTSTR text, const CStringArray& items, BOOL exact);
// The searched text may be given by its string-table id.
int FindNoCase(LPCTSTR text, const orv::TextOrId& searched);
void KeepLeadingDigits(CString& text);
void RemoveNonAlphanumeric(CString& text);
BOOL IsAllDigits(LPCTSTR text);
BOOL IsAllAlphanumeric(LPCTSTR text);
CString& DoubleToString(CString& text, double value, short decimals);
// The leading number of a text as the C run time reads it (blanks, an optional sign, then
// digits; 0 when there are none), saturated at the limits of int instead of overflowing.
int LeadingNumber(LPCTSTR text);
std::vector<CString> SplitCommandLine(const CString& text);
