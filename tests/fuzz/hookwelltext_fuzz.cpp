// The connection module's readers of registry and Outlook texts: a ribbon control id, the
// "Options" list (read and rewritten), an interval, a recorded folder path with a store
// pattern and a mailbox list; the toolbar's stored position, button look, custom action and
// a button's OnAction. The first byte picks the interval; the rest is the text.
#include <string>

#include "base/cstring.h"
#include "hookwell/textreaders.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const int minutes = static_cast<int>(static_cast<int8_t>(data[0])) * 12;
    std::wstring wide;
    for (size_t i = 1; i < size; ++i) wide.push_back(static_cast<wchar_t>(data[i]));
    const CString text(wide.c_str());
    (void)hookwell::CommandOfControlId(text);
    (void)hookwell::ShowProgressOption(text);
    const CString on = hookwell::WithShowProgressOption(text, TRUE);
    if (!hookwell::ShowProgressOption(on)) __builtin_trap();  // a switched-on list reads on
    (void)hookwell::WithShowProgressOption(text, FALSE);
    const unsigned period = hookwell::IntervalPeriodMs(minutes);
    if (period != 0 && (period < 60000u || period > 86400000u)) __builtin_trap();
    CString storePart, rest;
    if (hookwell::SplitStorePattern(text, storePart, rest) && (storePart.GetLength() <= 2 || rest.Left(1) != L"\\"))
        __builtin_trap();
    CStringArray mailboxes;
    hookwell::SplitMailboxList(text, mailboxes);
    (void)hookwell::ReadBarPosition(text);
    hookwell::ButtonLook look;
    (void)hookwell::ReadButtonLook(text, look);
    const int action = hookwell::CustomActionOf(minutes / 12);
    if (action < -1 || action > 4) __builtin_trap();
    (void)hookwell::OnActionCommand(text);
    return 0;
}
