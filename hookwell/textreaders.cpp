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

BarPosition ReadBarPosition(const CString& text) {
    CStringArray parts;
    SplitString(text, parts, L",");
    BarPosition position;
    if (parts.GetSize() < 5) return position;
    position.complete = true;
    position.visible = LeadingNumber(parts[0]);
    position.left = LeadingNumber(parts[1]);
    position.top = LeadingNumber(parts[2]);
    position.rowIndex = LeadingNumber(parts[3]);
    position.position = LeadingNumber(parts[4]);
    return position;
}

BOOL ReadButtonLook(const CString& text, ButtonLook& look) {
    CStringArray parts;
    SplitString(text, parts, L",");
    if (parts.GetSize() != 2) return FALSE;
    look.style = LeadingNumber(parts[0]);
    look.group = LeadingNumber(parts[1]);
    return TRUE;
}

int CustomActionOf(int stored) { return static_cast<unsigned>(stored) < 5u ? stored : -1; }

int OnActionCommand(const CString& text) { return LeadingNumber(text); }

}  // namespace hookwell
