// The options page's two buttons open the administrator's dialogs over the page: "Config.
// &Password..." the configuration password, "&Advanced options..." the administrator options;
// cancelled, neither writes anything.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../app_fixture.h"
#include "afx/propsheet.h"
#include "framework/core/adminoptions.h"
#include "ledgerlane/configsheet.h"
#include "registry/winreg.h"
#include "support/scoped_home.h"
#include "support/window_driver.h"

namespace optionspagetest {

using orvtest::WindowDriver;

std::wstring CaptionOf(HWND window) {
    wchar_t caption[128] = {};
    ::GetWindowTextW(window, caption, 128);
    return caption;
}

bool SectionExists(const CString& section) {
    HKEY key = nullptr;
    const CString path = CString(L"SOFTWARE\\Velmora\\Orvantis\\") + section;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD values = 0;
    ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                       nullptr);
    ::RegCloseKey(key);
    return values > 0;
}

class OptionsPageTest : public orvtest::LedgerlaneDialogTest {
protected:
    const char* HomeName() const override { return "optionspage"; }
};

TEST_F(OptionsPageTest, ItsButtonsOpenThePasswordAndAdministratorDialogsOverThePage) {
    CPropPageOptions page;
    CPropertySheet sheet(L"Orvantis Configuration");
    sheet.AddPage(&page);
    std::vector<std::wstring> captions;
    std::vector<bool> ownedBySheet;
    WindowDriver::ModalAnswer answer([&](HWND window) {
        captions.push_back(CaptionOf(window));
        if (window == sheet.GetSafeHwnd()) {
            WindowDriver::Click(::GetDlgItem(page.GetSafeHwnd(), CPropPageOptions::IDC_ADVANCED_OPTIONS));
            WindowDriver::Click(::GetDlgItem(page.GetSafeHwnd(), CPropPageOptions::IDC_CONFIG_PASSWORD));
            WindowDriver::Click(::GetDlgItem(window, IDCANCEL));
            return;
        }
        ownedBySheet.push_back(::GetWindow(window, GW_OWNER) == sheet.GetSafeHwnd());
        WindowDriver::Click(::GetDlgItem(window, IDCANCEL));
    });
    sheet.DoModal();
    EXPECT_EQ(captions, (std::vector<std::wstring>{L"Orvantis Configuration", L"Advanced Admin settings",
                                                   L"Create password for the configuration options"}));
    EXPECT_EQ(ownedBySheet, (std::vector<bool>{true, true}));
    EXPECT_FALSE(SectionExists(GetAdminOptionsSection()));
    EXPECT_FALSE(SectionExists(L"Settings"));
}

}  // namespace optionspagetest
