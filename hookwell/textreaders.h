// The connection module's readers of texts that come from the registry or from Outlook; none
// of them fails on any text.
//
// - CommandOfControlId("ID33014abc") -> 33014: every "ID" removed, then the leading decimal
//   digits (none: 0; too many: the largest int).
// - ShowProgressOption(options): the "Show progress" switch of "Options" (entry 3 of its ","
//   list): with fewer than four entries TRUE, else TRUE exactly when that entry reads as the
//   number 1 (as LeadingNumber reads it).
// - WithShowProgressOption(options, on): "Options" with entry 3 set to "1" or "0" (entries
//   "0" added up to three first, the list grown when needed), joined with ",".
// - IntervalPeriodMs(minutes): the interval timer's period, 0 outside 1 to 1440 minutes.
// - SplitStorePattern(path, storePart, rest): for "...{*}<store part>\<rest>" the store part
//   and "\<rest>"; FALSE without "{*}", without a backslash after it, or with a store part of
//   two characters or fewer.
// - SplitMailboxList(text, items): the ";" list of mailboxes (no entry for an empty text; a
//   trailing ";" gives an empty last entry).
#pragma once

#include "base/collections.h"
#include "base/cstring.h"

namespace hookwell {

int CommandOfControlId(const CString& id);
BOOL ShowProgressOption(const CString& options);
CString WithShowProgressOption(const CString& options, BOOL on);
unsigned IntervalPeriodMs(int minutes);
BOOL SplitStorePattern(const CString& path, CString& storePart, CString& rest);
void SplitMailboxList(const CString& text, CStringArray& items);

}  // namespace hookwell
