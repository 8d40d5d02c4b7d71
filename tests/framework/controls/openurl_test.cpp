// Opening a web address when the desktop has no browser for it: the browser registered for
// HTML files is started directly with the address as one argument of its own, and an address
// that is not a web or mail address is refused before anything is started.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "framework/controls/weblink.h"
#include "registry/winreg.h"
#include "support/recording_program.h"
#include "ui/shellexec.h"

namespace openurltest {

class OpenUrlFallbackTest : public testing::Test {
protected:
    void SetUp() override {
        orv::ShellExecuteSink::Reset();
        const char* old = std::getenv("ORVANTIS_BROWSER");
        m_oldBrowser = old ? std::optional<std::string>(old) : std::nullopt;
        // The desktop's own opening fails: its browser is missing.
        setenv("ORVANTIS_BROWSER", (m_browser.folder() / "no-such-browser").c_str(), 1);
    }
    void TearDown() override {
        ::RegDeleteTreeW(HKEY_CLASSES_ROOT, kClass);
        ::RegDeleteTreeW(HKEY_CLASSES_ROOT, L".htm");
        if (m_oldBrowser)
            setenv("ORVANTIS_BROWSER", m_oldBrowser->c_str(), 1);
        else
            unsetenv("ORVANTIS_BROWSER");
        orv::ShellExecuteSink::Reset();
    }

    static void SetText(const std::wstring& key, const std::wstring& text) {
        HKEY handle = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                                    nullptr),
                  ERROR_SUCCESS);
        ::RegSetValueExW(handle, L"", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(handle);
    }
    // Registers the recording browser: its command line is `before`, its path, `after`.
    void RegisterBrowser(const std::wstring& before, const std::wstring& after) {
        SetText(L".htm", kClass);
        SetText(std::wstring(kClass) + L"\\shell\\open\\command",
                before + orv::Utf8ToWide(m_browser.path().string()) + after);
    }

    static constexpr const wchar_t* kClass = L"OrvTestHTMLFile";
    orvtest::RecordingProgram m_browser;
    std::optional<std::string> m_oldBrowser;
};

TEST_F(OpenUrlFallbackTest, TheRegisteredBrowserGetsTheAddressAsOneArgument) {
    const struct {
        const wchar_t* before;
        const wchar_t* after;  // the command line around the browser's path
        const wchar_t* address;
        std::vector<std::string> arguments;  // the address is appended
    } cases[] = {
        {L"\"", L"\" --new-window \"%1\" --tail", L"https://velmora.example/a?b=c&d=\"q\"'x';$(id)", {"--new-window"}},
        {L"", L" -url %1", L"mailto:ann@velmora.example?subject=Hi%20there", {"-url"}},
        {L"\"", L"\" --private", L"http://velmora.example/`id`", {"--private"}},
    };
    for (const auto& c : cases) {
        RegisterBrowser(c.before, c.after);
        EXPECT_EQ(OpenUrl(c.address), 42) << orv::WideToUtf8(c.address);
        const auto runs = m_browser.Runs(1);
        ASSERT_EQ(runs.size(), 1u) << orv::WideToUtf8(c.address);
        std::vector<std::string> expected = c.arguments;
        expected.push_back(orv::WideToUtf8(c.address));
        EXPECT_EQ(runs[0], expected);
        m_browser.ClearRuns();
    }
}

// Whatever is registered, only web and mail addresses are started; without a registered
// browser the desktop's failure is answered.
TEST_F(OpenUrlFallbackTest, AddressesThatRunOrReadSomethingElseStartNothing) {
    RegisterBrowser(L"\"", L"\" \"%1\"");
    const wchar_t* refused[] = {
        L"file:///etc/passwd", L"/usr/bin/xterm", L"C:\\Windows\\notepad.exe", L"javascript:alert(1)",
        L"ftp://velmora.example/pub", L"https://velmora.example/a b", L"-e",
    };
    for (const wchar_t* address : refused) {
        EXPECT_EQ(OpenUrl(address), SE_ERR_ACCESSDENIED) << orv::WideToUtf8(address);
        EXPECT_EQ(StartRegisteredBrowser(address), SE_ERR_ACCESSDENIED) << orv::WideToUtf8(address);
    }
    ::RegDeleteTreeW(HKEY_CLASSES_ROOT, L".htm");
    EXPECT_EQ(OpenUrl(L"https://velmora.example/"), SE_ERR_NOASSOC);
    // A run started by the refusals would have finished before this one.
    RegisterBrowser(L"\"", L"\" \"%1\"");
    EXPECT_EQ(OpenUrl(L"https://velmora.example/last"), 42);
    const auto runs = m_browser.Runs(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], std::vector<std::string>{"https://velmora.example/last"});
}

}  // namespace openurltest
