// The file-selection edit box and the web-address button on a dialog: their settings, the
// path as the control's text, and opening the address with the failure box.
#include <gtest/gtest.h>

#include <memory>

#include "afx/afxwin.h"
#include "afx/dialog.h"
#include "base/textconv.h"
#include "framework/controls/selectfileedit.h"
#include "framework/controls/weblink.h"
#include "framework/core/ovapp.h"
#include "ui/msgbox.h"
#include "ui/shellexec.h"

namespace {

class ControlsTest : public testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"ControlsTest");
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        orv::ShellExecuteSink::Reset();
        orv::afx::DialogTemplate dialog;
        dialog.id = 1;
        dialog.caption = L"Controls";
        dialog.style = WS_POPUP | WS_CAPTION;
        dialog.controls.push_back({L"Edit", 355, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0});
        dialog.controls.push_back({L"Button", 376, L"INFO", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0});
        ASSERT_TRUE(m_dialog.CreateIndirect(dialog, nullptr));
    }
    void TearDown() override {
        m_dialog.DestroyWindow();
        orv::ShellExecuteSink::Reset();
        orv::MessageBoxSink::Reset();
    }
    std::unique_ptr<COVApp> m_app;
    CDialog m_dialog;
};

TEST_F(ControlsTest, SelectFileBoxKeepsItsSettingsAndThePathIsItsText) {
    CSelectFileEditBox box;
    EXPECT_EQ(0x804u, box.GetDialogFlags());
    EXPECT_FALSE(box.IsFolderMode());
    CString text;
    EXPECT_FALSE(box.GetValueText(text));  // no window yet
    ASSERT_TRUE(box.SubclassDlgItem(355, &m_dialog));
    box.SetFolderMode(TRUE);
    box.SetFilterId(156);
    box.SetTitleId(157);
    EXPECT_TRUE(box.IsFolderMode());
    EXPECT_EQ(156u, box.GetFilterId());
    EXPECT_EQ(157u, box.GetTitleId());
    EXPECT_TRUE(box.SetValueText(L"/home/ann/keys"));
    m_dialog.GetDlgItemText(355, text);
    EXPECT_EQ(CString(L"/home/ann/keys"), text);
    m_dialog.SetDlgItemText(355, L"/srv/keys");
    EXPECT_TRUE(box.GetValueText(text));
    EXPECT_EQ(CString(L"/srv/keys"), text);
    box.UnsubclassWindow();
}

TEST_F(ControlsTest, ButtonOpensItsAddress) {
    CButtonOrderOnline button;
    EXPECT_EQ(CString(CButtonOrderOnline::kDefaultAddress), button.GetAddress());
    ASSERT_TRUE(button.SubclassControl(376, &m_dialog));
    button.SetAddress(L"https://www.velmora.example/help/keys.html");
    orv::ShellExecuteSink::SetHandler([](const orv::ShellExecuteRequest&) -> INT_PTR { return 42; });
    EXPECT_TRUE(button.OpenAddress());
    auto requests = orv::ShellExecuteSink::Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(L"open", requests[0].verb);
    EXPECT_EQ(L"https://www.velmora.example/help/keys.html", requests[0].file);
    EXPECT_TRUE(requests[0].parameters.empty());
    EXPECT_EQ(0u, orv::MessageBoxSink::ShownCount());

    // A click on the button, as its dialog hears it, opens the address too.
    m_dialog.SendMessage(WM_COMMAND, static_cast<WPARAM>(MAKELONG(376, BN_CLICKED)), reinterpret_cast<LPARAM>(button.m_hWnd));
    EXPECT_EQ(2u, orv::ShellExecuteSink::Requests().size());
}

TEST_F(ControlsTest, FailedLaunchIsShownWithTheCodesText) {
    struct Case {
        INT_PTR code;
        const wchar_t* text;
    } cases[] = {
        {SE_ERR_NOASSOC, L"There is no application associated\nwith the given filename extension."},
        {SE_ERR_FNF, L"The specified file was not found."},
        {0, L"The operating system is out\nof memory or resources."},
        {SE_ERR_SHARE, L"A sharing violation occurred. "},
        {17, L"Unknown Error (17) occurred."},
    };
    CButtonOrderOnline button;
    for (const auto& c : cases) {
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        const INT_PTR code = c.code;
        orv::ShellExecuteSink::SetHandler([code](const orv::ShellExecuteRequest&) { return code; });
        EXPECT_FALSE(button.OpenAddress());
        auto shown = orv::MessageBoxSink::Shown();
        ASSERT_EQ(1u, shown.size());
        EXPECT_EQ(std::wstring(L"Unable to open hyperlink:\n\n") + c.text, shown[0].text);
        EXPECT_EQ(MB_ICONERROR, shown[0].type & MB_ICONMASK);
    }
}

// What a person types or a field holds, and the address opened (null: refused).
TEST(WebAddressTest, OnlyWebAndMailAddressesAreOpened) {
    const struct {
        const wchar_t* text;
        const wchar_t* address;
    } cases[] = {
        {L"www.velmora.example", L"http://www.velmora.example"},
        {L"  velmora.example/help?a=1 ", L"http://velmora.example/help?a=1"},
        {L"localhost:8080/x", L"http://localhost:8080/x"},
        {L"HTTPS://velmora.example", L"HTTPS://velmora.example"},
        {L"http://velmora.example", L"http://velmora.example"},
        {L"mailto:ann@velmora.example", L"mailto:ann@velmora.example"},
        {L"", nullptr},
        {L"   ", nullptr},
        {L"file:///etc/passwd", nullptr},
        {L"FILE:c:/boot.ini", nullptr},
        {L"C:\\Windows\\notepad.exe", nullptr},
        {L"c:/windows/notepad.exe", nullptr},
        {L"\\\\server\\share\\run.exe", nullptr},
        {L"//server/share", nullptr},
        {L"/usr/bin/xterm", nullptr},
        {L"javascript:alert(1)", nullptr},
        {L"ms-settings:privacy", nullptr},
        {L"ftp://velmora.example/pub", nullptr},
        {L"ftp:///etc", nullptr},
        {L"velmora.example/a b", nullptr},
        {L"velmora.example/\nxterm", nullptr},
    };
    for (const auto& c : cases) {
        CString address = L"old";
        EXPECT_EQ(c.address != nullptr, MakeWebAddress(c.text, address) != FALSE) << orv::WideToUtf8(c.text);
        EXPECT_EQ(CString(c.address ? c.address : L""), address) << orv::WideToUtf8(c.text);
    }
}

TEST_F(ControlsTest, ARefusedAddressIsExplainedAndTheShellIsNotAsked) {
    orv::ShellExecuteSink::SetHandler([](const orv::ShellExecuteRequest&) -> INT_PTR { return 42; });
    EXPECT_FALSE(OpenWebAddress(L"C:\\Windows\\notepad.exe"));
    EXPECT_TRUE(orv::ShellExecuteSink::Requests().empty());
    const auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(L"This address cannot be opened:\n\nC:\\Windows\\notepad.exe\n\nOnly web addresses (http, https) and mail "
              L"addresses (mailto) are opened.",
              shown[0].text);
    EXPECT_EQ(MB_ICONERROR, shown[0].type & MB_ICONMASK);
    EXPECT_TRUE(OpenWebAddress(L"velmora.example"));
    ASSERT_EQ(1u, orv::ShellExecuteSink::Requests().size());
    EXPECT_EQ(L"http://velmora.example", orv::ShellExecuteSink::Requests()[0].file);
}

}  // namespace
