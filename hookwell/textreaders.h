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

// The toolbar's stored values (explorerevents.h), each read as LeadingNumber reads a number:
// - ReadBarPosition("visible,Left,Top,RowIndex,Position"): complete with 5 parts or more
//   (the rest ignored), else nothing of it is used.
// - ReadButtonLook("style,group"): TRUE only for exactly 2 parts.
// - CustomActionOf(stored): the run operation 0 to 4 a button is bound to, else -1.
// - OnActionCommand(text): the command number a button's OnAction sends (not a number: 0).
struct BarPosition {
    bool complete = false;
    int visible = 0, left = 0, top = 0, rowIndex = 0, position = 0;
};
struct ButtonLook {
    int style = 0, group = 0;
};
BarPosition ReadBarPosition(const CString& text);
BOOL ReadButtonLook(const CString& text, ButtonLook& look);
int CustomActionOf(int stored);
int OnActionCommand(const CString& text);

}  // namespace hookwell
