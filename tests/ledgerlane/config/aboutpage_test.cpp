// The About page in the configuration sheet, as a person sees it: the environment report, the
// module list read from the modules' version resources (a program only while it runs), the
// mail body that goes with the report, and the e-mail button whose mail window a person
// answers. Machine-dependent values (versions, paths) are masked before the comparison with
// the fixture.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../app_fixture.h"
#include "../dbi_helpers.h"
#include "base/textconv.h"
#include "framework/controls/buttonedit.h"
#include "framework/outlook/olversion.h"
#include "ledgerlane/configsheet.h"
#include "mapi/simplemapi.h"
#include "process/program.h"
#include "support/test_env.h"
#include "support/window_driver.h"
#include "ui/msgbox.h"
#include "ui/shellexec.h"
#include "win/button.h"
#include "win/painter.h"

namespace aboutpagetest {

using orvtest::WindowDriver;

std::string ReadFixture(const char* name) {
    std::ifstream in(orvtest::SourceDir() / "tests/ledgerlane/config" / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lines that are a four-part version (the build's) become "<version>", lines holding an
// absolute path "<path>"; CR LF is written "\r\n" so that the fixture shows it.
std::string Masked(const CString& text) {
    std::string masked = orv::WideToUtf8(text.GetString());
    masked = std::regex_replace(masked, std::regex(R"((^|\n)\d+\.\d+\.\d+\.\d+(?=\n|$))"), "$1<version>");
    masked = std::regex_replace(masked, std::regex(R"((^|\n)/[^\n]*)"), "$1<path>");
    masked = std::regex_replace(masked, std::regex("\r\n"), "\\r\\n\n");
    return masked + "\n";
}

std::wstring Text(HWND window) {
    wchar_t text[4096] = {};
    ::GetWindowTextW(window, text, 4096);
    return text;
}

class AboutPageTest : public orvtest::LedgerlaneAppTest {
protected:
    void SetUp() override {
        LedgerlaneAppTest::SetUp();
        if (HasFatalFailure()) return;
        orv::outlook::detail::ResetOutlookVersion();
        SetOutlookVersion(L"16.0.0.1234");
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        orv::MailDialogSink::Reset();
        orv::MailDialogSink::SetEcho(false);
    }
    void TearDown() override {
        orv::MailDialogSink::Reset();
        orv::MessageBoxSink::Reset();
        orv::outlook::detail::ResetOutlookVersion();
        LedgerlaneAppTest::TearDown();
    }

    // Opens the sheet on the About page, runs `act` there and cancels the sheet.
    void RunPage(const std::function<void(CAboutPropPage&, HWND)>& act, IDispatch* folders = nullptr) {
        CPropPageSheet sheet(nullptr);
        if (folders) sheet.m_aboutPage.SetFolder(folders);
        WindowDriver::ModalAnswer answer([&](HWND window) {
            if (window != sheet.GetSafeHwnd()) return;
            EXPECT_TRUE(WindowDriver::PickTab(sheet.GetTabControl()->GetSafeHwnd(), 3));
            act(sheet.m_aboutPage, sheet.m_aboutPage.GetSafeHwnd());
            WindowDriver::Click(WindowDriver::Find(window, IDCANCEL));
        });
        sheet.DoModal();
    }
};

// The report, the module list and the mail body as the fixture has them: the five modules of
// the product from their version resources (the relay program because it runs), the others
// "File not found!".
TEST_F(AboutPageTest, ReportAndMailBodyMatchTheFixture) {
    // A running program named as the relay, with its version resource beside it.
    orvtest::TempDir dir("about");
    const std::filesystem::path program = dir.path() / "Pivotrelay";
    std::filesystem::copy_file("/bin/sleep", program);
    std::filesystem::create_directory(dir.path() / "Pivotrelay.res");
    std::filesystem::copy_file(orvtest::BinDir() / "Pivotrelay.res" / "version.txt",
                               dir.path() / "Pivotrelay.res" / "version.txt");
    DWORD pid = 0;
    ASSERT_TRUE(orv::StartProgram(program.string(), {"60"}, pid));

    std::wstring shownReport;
    CString report, mailBody;
    std::vector<std::string> rows;
    RunPage([&](CAboutPropPage& page, HWND window) {
        shownReport = Text(WindowDriver::Find(window, CAboutPropPage::IDC_REPORT));
        report = page.GetReport();
        mailBody = page.GetMailBody();
        CGridDllVersions& list = page.GetModuleList();
        for (int row = 0; row < list.GetCount(); ++row) {
            CString text;
            list.GetItemText(row, text);
            rows.push_back(orv::WideToUtf8(text.GetString()));
        }
        EXPECT_EQ(Text(WindowDriver::Find(window, CAboutPropPage::IDC_TAGLINE)),
                  L"Orvantis keeps Outlook folders and SQL tables in step.");
        EXPECT_EQ(Text(WindowDriver::Find(window, CAboutPropPage::IDC_EMAIL)), CAboutPropPage::kSupportMail);
        HWND picture = WindowDriver::Find(window, CAboutPropPage::IDC_PICTURE);
        EXPECT_NE(::SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
        EXPECT_TRUE(orv::PaintWindowToPng(::GetParent(window), dir.path() / "about.png"));
        if (const char* keep = std::getenv("ORVANTIS_KEEP_PICTURES"))
            std::filesystem::copy_file(dir.path() / "about.png", std::filesystem::path(keep) / "about-page.png",
                                       std::filesystem::copy_options::overwrite_existing);
    });
    ::kill(static_cast<pid_t>(pid), SIGTERM);

    EXPECT_EQ(shownReport, report.GetString());
    EXPECT_EQ(ReadFixture("about_report.txt"), Masked(report));
    EXPECT_EQ(ReadFixture("about_mail_body.txt"), Masked(mailBody));
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[5].rfind("Pivotrelay.exe\t", 0), 0u);
    EXPECT_NE(rows[5].find("\t" + program.string()), std::string::npos) << rows[5];
}

// The e-mail button mails the report with the module versions to "SMTP:" + the box's address
// (no recipient for an empty box); the mail window is a person's to send or discard.
TEST_F(AboutPageTest, EMailButtonMailsTheReportThroughTheMailWindow) {
    orv::MailDialogSink::ScriptAnswers({false, false});
    CString mailBody;
    RunPage([&](CAboutPropPage& page, HWND window) {
        mailBody = page.GetMailBody();
        HWND box = WindowDriver::Find(window, CAboutPropPage::IDC_EMAIL);
        WindowDriver::Click(::GetDlgItem(box, CButtonEditBox::kButtonId));
        ::SetWindowTextW(box, L"");
        WindowDriver::Click(::GetDlgItem(box, CButtonEditBox::kButtonId));
    });
    const auto shown = orv::MailDialogSink::Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].subject, L"Orvantis Environment Report");
    EXPECT_EQ(shown[0].text, mailBody.GetString());
    EXPECT_NE(shown[0].text.find(L"\n\nDLL Versions :\n----------\nHookwell.dll\n"), std::wstring::npos);
    EXPECT_EQ(shown[0].recipients, std::vector<std::wstring>{L"SMTP:support@velmora.example"});
    EXPECT_TRUE(shown[1].recipients.empty());
    EXPECT_FALSE(shown[0].sent || shown[1].sent);
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 0u);  // a discarded mail is no failure
}

// The web boxes' buttons and "Order online..." open their addresses; a box that holds anything
// but a web or mail address opens nothing and says why.
TEST_F(AboutPageTest, WebButtonsOpenOnlyWebAddresses) {
    orv::ShellExecuteSink::Reset();
    orv::ShellExecuteSink::SetHandler([](const orv::ShellExecuteRequest&) -> INT_PTR { return 42; });
    RunPage([&](CAboutPropPage&, HWND window) {
        HWND home = WindowDriver::Find(window, CAboutPropPage::IDC_HOME_PAGE);
        WindowDriver::Click(::GetDlgItem(home, CButtonEditBox::kButtonId));
        WindowDriver::Click(WindowDriver::Find(window, CAboutPropPage::IDC_ORDER_ONLINE));
        HWND support = WindowDriver::Find(window, CAboutPropPage::IDC_SUPPORT_PAGE);
        ::SetWindowTextW(support, L"file:///etc/passwd");
        WindowDriver::Click(::GetDlgItem(support, CButtonEditBox::kButtonId));
    });
    const auto requests = orv::ShellExecuteSink::Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].file, CAboutPropPage::kHomePage);
    EXPECT_EQ(requests[1].file, CAboutPropPage::kOrderPage);
    const auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.rfind(L"This address cannot be opened:\n\nfile:///etc/passwd", 0), 0u);
    orv::ShellExecuteSink::Reset();
}

// While the release is unknown the page asks Outlook for it; once known it is not read again.
TEST_F(AboutPageTest, OutlookVersionIsReadOnlyWhileUnknown) {
    dbitest::TaskFolder outlook;
    ASSERT_NO_FATAL_FAILURE(outlook.Open("aboutpage"));
    ASSERT_EQ(S_OK, orv::outlook::test::SetVersion(outlook.outlook.get(), L"15.0.4569.1506"));
    oltest::Obj folders = outlook.outlook.obj(L"GetNamespace", {L"MAPI"}).obj(L"Folders");
    CString office;
    orv::outlook::detail::ResetOutlookVersion();
    RunPage([&](CAboutPropPage& page, HWND) { office = page.GetOfficeText(); }, folders.get());
    EXPECT_EQ(office, L"Microsoft\u00AE Office Outlook\u00AE 2013 (15.0.4569.1506)");
    ASSERT_EQ(S_OK, orv::outlook::test::SetVersion(outlook.outlook.get(), L"16.0.0.1"));
    RunPage([&](CAboutPropPage& page, HWND) { office = page.GetOfficeText(); }, folders.get());
    EXPECT_EQ(office, L"Microsoft\u00AE Office Outlook\u00AE 2013 (15.0.4569.1506)");
    folders = oltest::Obj();
    outlook.Close();
}

}  // namespace aboutpagetest
