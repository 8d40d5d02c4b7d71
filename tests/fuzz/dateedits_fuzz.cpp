// Formats of the date, time and date-time edits, from the regional settings ("sShortDate",
// "sTime", "iTime" of the registry: the "WINI" formats) and from the stored field definitions
// (a format text): normalising any format, building its mask and placing any value through it
// keep the display one position under each character of the format, the 12-hour marker on a
// letter position, and never fail.
#include <cstdlib>
#include <string>

#include "framework/controls/dateedit.h"
#include "framework/controls/datetimeedit.h"
#include "framework/controls/timeedit.h"
#include "fuzz_support.h"
#include "registry/winini.h"

namespace {

// The format's mask on the edit; its display stands one for one under the format.
void CheckShape(CMaskEdit& edit, const CString& format, const CString& mask, bool marker) {
    edit.SetMask(mask);
    if (edit.GetCompiledMask().GetLength() != format.GetLength()) std::abort();
    if (edit.GetDisplayText().GetLength() != format.GetLength()) std::abort();
    const int at = marker ? CDateMaskEdit::MarkerPosition(format) : -1;
    if (at >= 0 && edit.GetCompiledMask()[at] != CMaskEdit::CompiledCode(L'U')) std::abort();
}

void CheckKept(CMaskEdit& edit, const CString& format) {
    if (edit.GetDisplayText().GetLength() != format.GetLength()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::UsePrivateHome();  // the regional settings live in the private registry
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1024) return 0;
    orvfuzz::Input in{data, size};
    const std::wstring shortDate = orv::Utf8ToWide(in.Part());
    const std::wstring timeSeparator = orv::Utf8ToWide(in.Part());
    const std::wstring format = orv::Utf8ToWide(in.Part());
    const std::wstring timeFormat = orv::Utf8ToWide(in.Part());
    const uint8_t flags = in.Byte();
    const int year = 1800 + in.Byte() * 2, month = in.Byte() % 14, day = in.Byte() % 33;
    const int hour = in.Byte() % 24, minute = in.Byte() % 60, second = in.Byte() % 60;
    orv::SetRegionalSettings({{L"sShortDate", shortDate.c_str()},
                              {L"sTime", timeSeparator.c_str()},
                              {L"iTime", (flags & 1) ? L"0" : L"1"}});
    const CDate date(year, month, day);
    const CTime time(1980, 1, 1, hour, minute, second);
    CDateTime dateTime;
    dateTime.SetDate(date);
    dateTime.SetTimeOfDay(time);

    CDateEdit dateEdit;  // the Windows short date
    for (const wchar_t* given : {static_cast<const wchar_t*>(nullptr), format.c_str()}) {
        dateEdit.SetFormat(given);
        CheckShape(dateEdit, dateEdit.GetFormat(), dateEdit.GetFormatMask(), false);
        dateEdit.SetDate(date);
        CheckKept(dateEdit, dateEdit.GetFormat());
    }

    CTimeEdit timeEdit;
    timeEdit.SetWithoutSeconds((flags & 2) ? TRUE : FALSE);
    for (const wchar_t* given : {static_cast<const wchar_t*>(nullptr), format.c_str()}) {
        timeEdit.SetFormat(given);
        CheckShape(timeEdit, timeEdit.GetFormat(), timeEdit.GetFormatMask(), true);
        timeEdit.SetTime(time);
        CheckKept(timeEdit, timeEdit.GetFormat());
        timeEdit.SetTimeText(timeFormat.c_str());
        CheckKept(timeEdit, timeEdit.GetFormat());
    }

    CDateTimeEdit dateTimeEdit;
    dateTimeEdit.SetWithoutSeconds((flags & 4) ? TRUE : FALSE);
    dateTimeEdit.SetFormat((flags & 8) ? format.c_str() : nullptr, (flags & 16) ? timeFormat.c_str() : nullptr,
                           L" ,;T-/:."[flags >> 5]);
    CheckShape(dateTimeEdit, dateTimeEdit.GetFormat(), dateTimeEdit.GetFormatMask(), true);
    dateTimeEdit.SetDateTime(dateTime);
    CheckKept(dateTimeEdit, dateTimeEdit.GetFormat());
    dateTimeEdit.SetFullFormat(format.c_str());
    CheckShape(dateTimeEdit, dateTimeEdit.GetFormat(), dateTimeEdit.GetFormatMask(), true);
    dateTimeEdit.SetDateTime(dateTime);
    CheckKept(dateTimeEdit, dateTimeEdit.GetFormat());
    dateTimeEdit.SetDateTimeText(timeFormat.c_str());
    CheckKept(dateTimeEdit, dateTimeEdit.GetFormat());
    dateTimeEdit.SetWithoutSeconds((flags & 4) ? FALSE : TRUE);
    CheckShape(dateTimeEdit, dateTimeEdit.GetFormat(), dateTimeEdit.GetFormatMask(), true);
    return 0;
}
