#include "hookwell/textreaders.h"

#include "framework/core/strhelpers.h"

namespace hookwell {

int CommandOfControlId(const CString& id) {
    CString digits = id;
    digits.Replace(L"ID", L"");
    KeepLeadingDigits(digits);
    return LeadingNumber(digits);
}

BOOL ShowProgressOption(const CString& options) {
    CStringArray entries;
    SplitString(options, entries, L",");
    if (entries.GetSize() < 4) return TRUE;
    return LeadingNumber(entries[3]) == 1;
}

CString WithShowProgressOption(const CString& options, BOOL on) {
    CStringArray entries;
    SplitString(options, entries, L",");
    while (entries.GetSize() < 3) entries.Add(L"0");
    entries.SetAtGrow(3, on ? L"1" : L"0");
    CString joined;
    JoinStrings(joined, entries, L",");
    return joined;
}

unsigned IntervalPeriodMs(int minutes) {
    return minutes >= 1 && minutes <= 1440 ? static_cast<unsigned>(minutes) * 60000u : 0u;
}

BOOL SplitStorePattern(const CString& path, CString& storePart, CString& rest) {
    const int marker = path.Find(L"{*}");
    if (marker < 0) return FALSE;
    const CString after = path.Mid(marker + 3);
    const int slash = after.Find(L'\\');
    if (slash <= 2) return FALSE;
    storePart = after.Left(slash);
    rest = after.Mid(slash);
    return TRUE;
}

void SplitMailboxList(const CString& text, CStringArray& items) { SplitString(text, items, L";"); }

}  // namespace hookwell
