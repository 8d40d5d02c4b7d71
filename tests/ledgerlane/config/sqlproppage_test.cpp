// The change detection page without a connection, driven as a person would: its controls
// follow the switch, "Insert parameters" with no placeholders says so (33062), detection off
// leaves the page with an empty statement, and the interval takes only a number in its range.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../app_fixture.h"
#include "afx/propsheet.h"
#include "ledgerlane/config/sqlproppage.h"
#include "support/scoped_home.h"
#include "support/text.h"
#include "support/window_driver.h"
#include "ui/msgbox.h"

namespace sqlproppagetest {

using orvtest::Narrow;
using orvtest::WindowDriver;
using Page = CDBDetectionPropPage;

class DetectionPageTest : public orvtest::LedgerlaneDialogTest {
protected:
    const char* HomeName() const override { return "sqlproppage"; }
};

TEST_F(DetectionPageTest, ItsControlsFollowTheSwitchAndNoPlaceholdersAreSaid) {
    Page page;
    page.m_interval = L"30";
    CPropertySheet sheet(L"Options");
    sheet.AddPage(&page);
    std::vector<bool> enabled;
    INT_PTR result = 0;
    {
        WindowDriver::ModalAnswer answer([&](HWND window) {
            HWND p = page.GetSafeHwnd();
            auto look = [&] {
                for (int id : {Page::IDC_INTERVAL, Page::IDC_DETECTION_SQL, Page::IDC_PROCESSED_SQL,
                               Page::IDC_INSERT_DETECTION, Page::IDC_INSERT_PROCESSED, Page::IDC_TEST_DETECTION,
                               Page::IDC_TEST_PROCESSED})
                    enabled.push_back(::IsWindowEnabled(::GetDlgItem(p, id)) != FALSE);
            };
            look();
            WindowDriver::Click(::GetDlgItem(p, Page::IDC_ENABLE));
            look();
            WindowDriver::Click(::GetDlgItem(p, Page::IDC_INSERT_DETECTION));
            WindowDriver::Click(::GetDlgItem(p, Page::IDC_INSERT_PROCESSED));
            // An interval past its range is not taken over.
            ::SetFocus(::GetDlgItem(p, Page::IDC_INTERVAL));
            WindowDriver::Press(VK_F2);
            for (wchar_t digit : std::wstring(L"99999999999")) WindowDriver::Press(static_cast<UINT>(digit));
            WindowDriver::Click(::GetDlgItem(p, Page::IDC_ENABLE));  // off again: an empty statement may stay
            WindowDriver::Click(::GetDlgItem(window, IDOK));
        });
        result = sheet.DoModal();
    }
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, false, false, false, false, true, true, true, true,
                                          true, true, true}));
    std::vector<std::string> boxes;
    for (const auto& box : orv::MessageBoxSink::Shown()) boxes.push_back(Narrow(box.text.c_str()));
    const std::string none = "No parameters! Please link table columns to Outlook coloumns before using this function.";
    EXPECT_EQ(boxes, (std::vector<std::string>{none, none}));
    EXPECT_FALSE(page.m_enabled);
    EXPECT_EQ("30", Narrow(page.m_interval));
}

}  // namespace sqlproppagetest
