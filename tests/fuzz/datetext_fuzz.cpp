// Date texts and masks: value texts of dates and date-times (written and read back they must
// give the same value), typed dates and times through masks, date formats.
#include <cstdlib>

#include "base/exceptions.h"
#include "framework/core/date.h"
#include "framework/core/datemask.h"
#include "framework/core/datetime.h"
#include "framework/core/timetext.h"
#include "fuzz_support.h"

namespace {
// Times out of range are refused with the documented exception (CTime's range failure).
template <typename F>
void Try(F f) {
    try {
        f();
    } catch (const CAtlException&) {
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::UsePrivateHome();  // the regional settings are read from the private registry
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1024) return 0;
    orvfuzz::Input in{data, size};
    const std::wstring maskText = orv::Utf8ToWide(in.Part());
    const std::wstring typed = orv::Utf8ToWide(in.Part());
    const std::wstring rest = orv::Utf8ToWide(in.Rest());
    const CString mask(maskText.c_str());

    // Value texts.
    CDate date;
    date.SetValueString(typed.c_str());
    if (!date.IsNull()) {
        CDate back;
        back.SetValueString(date.GetValueString());
        if (back != date) std::abort();
    }
    date.Format(rest.c_str());
    Try([&] {
        CDateTime dateTime;
        dateTime.SetValueString(typed.c_str());
        if (!dateTime.GetDate().IsNull()) {
            CDateTime back;
            back.SetValueString(dateTime.GetValueString());
            if (back.GetValueString() != dateTime.GetValueString()) std::abort();
        }
    });
    int hour, minute, second;
    SplitTimeText(typed.c_str(), hour, minute, second);

    // Typed dates through a mask.
    const CString normal = NormalizeDateText(typed.c_str(), mask, nullptr, nullptr);
    ValidateDateText(typed.c_str(), mask, nullptr, nullptr);
    CDate parsed;
    ParseDateText(parsed, typed.c_str(), mask);
    FormatDateValue(normal, mask);
    FormatDateValue(typed.c_str(), mask);
    int d = -1, m = -1, y = -1;
    GetDateMaskOrder(d, m, y, mask);
    GetMaskSeparator(mask);
    if (!date.IsNull()) date.FormatWithMask(mask);

    // Typed times and date-times through a mask.
    CString text;
    CTime time;
    Try([&] { NormalizeTimeText(text, typed.c_str(), mask, nullptr, nullptr, &time); });
    Try([&] { ValidateTimeText(typed.c_str(), mask, nullptr, nullptr); });
    Try([&] { ParseTimeText(time, typed.c_str(), mask, size & 1); });
    Try([&] { FormatTimeValue(text, typed.c_str(), mask); });
    CDateTime parsedDateTime;
    Try([&] { ParseDateTimeText(parsedDateTime, typed.c_str(), mask, size & 1); });
    Try([&] { ValidateDateTimeText(typed.c_str(), mask, size & 1, nullptr, nullptr); });
    CString maskCopy = mask;
    NormalizeDateTimeMask(maskCopy, size & 1);
    return 0;
}
