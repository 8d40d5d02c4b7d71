// Test helper: the [intl] regional settings that the mask routines read.
#pragma once

#include "registry/winini.h"

namespace orvtest {

struct RegionalSettings {
    const wchar_t* shortDate;      // "sShortDate"; nullptr: the platform's default
    const wchar_t* timeSeparator;  // "sTime"
    const wchar_t* clock;          // "iTime": L"1" 24-hour, L"0" 12-hour
    const char* name;
};

inline void ApplyRegionalSettings(const RegionalSettings& r) {
    orv::SetRegionalSetting(L"sShortDate", r.shortDate);
    orv::SetRegionalSetting(L"sTime", r.timeSeparator);
    orv::SetRegionalSetting(L"iTime", r.clock);
}

inline void ClearRegionalSettings() { orv::ResetRegionalSettings(); }

}  // namespace orvtest
