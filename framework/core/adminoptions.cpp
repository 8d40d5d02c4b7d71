#include "framework/core/adminoptions.h"

#include "framework/core/loadconsts.h"

CString GetAdminOptionsSection() {
    static const CString section = g_settingsSection + g_backslashText + L"AdminOptions";
    return section;
}
