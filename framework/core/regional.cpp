#include "framework/core/regional.h"

#include <vector>

#include "framework/core/datemask.h"
#include "framework/core/superapp.h"
#include "registry/winini.h"

namespace {
const wchar_t kIntlSection[] = L"intl";
}

CString ReadRegionalText(LPCTSTR key, LPCTSTR defaultValue, DWORD bufferChars) {
    if (bufferChars == 0) return CString();
    std::vector<wchar_t> buffer(bufferChars, L'\0');
    GetProfileStringW(kIntlSection, key, defaultValue, buffer.data(), bufferChars);
    buffer.back() = L'\0';
    return CString(buffer.data());
}

int ReadRegionalInt(LPCTSTR key, int defaultValue) {
    return static_cast<int>(GetProfileIntW(kIntlSection, key, defaultValue));
}

CString GetDateMaskSetting() {
    CSuperApp* app = GetSuperApp();
    return app ? app->GetDateMaskSetting() : GetShortDateMask(nullptr);
}

CString GetTimeMaskSetting() {
    CSuperApp* app = GetSuperApp();
    return app ? app->GetTimeMaskSetting() : GetTimeMask(FALSE);
}

CString GetDateTimeMaskSetting() {
    CSuperApp* app = GetSuperApp();
    return app ? app->GetDateTimeMaskSetting() : GetDateTimeMask();
}

CString ReadDecimalSeparator() {
    CString value = ReadRegionalText(L"sDecimal", L",", 16);
    return value.IsEmpty() ? CString(L",") : value.Left(1);
}

CString GetDecimalSeparatorSetting() {
    CSuperApp* app = GetSuperApp();
    return app ? app->GetDecimalSeparatorSetting() : ReadDecimalSeparator();
}
