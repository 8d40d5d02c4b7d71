// Opening a web address: the configured browser receives the address as exactly one argument
// (no shell between), and addresses that would run or read something else are refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/textconv.h"
#include "ui/shellexec.h"
#include "support/recording_program.h"
#include "support/test_env.h"
#include "win/window.h"

namespace openaddress_test {

// The stand-in browser (support/recording_program.h) is the configured browser.
class OpenAddressTest : public testing::Test {
protected:
    void SetUp() override {
        orv::ShellExecuteSink::Reset();
        const char* old = std::getenv("ORVANTIS_BROWSER");
        m_oldBrowser = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("ORVANTIS_BROWSER", m_browser.path().c_str(), 1);
    }
    void TearDown() override {
        if (m_oldBrowser)
            setenv("ORVANTIS_BROWSER", m_oldBrowser->c_str(), 1);
        else
            unsetenv("ORVANTIS_BROWSER");
        orv::ShellExecuteSink::Reset();
    }

    std::vector<std::vector<std::string>> Runs(std::size_t count) { return m_browser.Runs(count); }

    orvtest::RecordingProgram m_browser;
    const std::filesystem::path& m_dirPath = m_browser.folder();
    std::optional<std::string> m_oldBrowser;
};

INT_PTR Answer(HINSTANCE result) { return reinterpret_cast<INT_PTR>(result); }

TEST_F(OpenAddressTest, ValidAddressReachesTheBrowserAsOneArgument) {
    const std::wstring addresses[] = {
        L"https://example.com/search?q=a&b=c;d|e",  // characters a shell would act on
        L"http://example.com/$(touch%20x)`id`'\"",
        L"HTTPS://Example.COM",
        L"mailto:someone@example.org?subject=Hi%20there",
        L"https://\u00e9xample.com/\u00fc",
    };
    for (const std::wstring& address : addresses) {
        // One at a time: the runs are then told apart by their order.
        EXPECT_EQ(42, orv::OpenAddressInBrowser(address)) << orv::WideToUtf8(address);
        const auto runs = Runs(1);
        ASSERT_EQ(runs.size(), 1u) << orv::WideToUtf8(address);
        EXPECT_EQ(runs[0], std::vector<std::string>{orv::WideToUtf8(address)});
        m_browser.ClearRuns();
    }
    EXPECT_FALSE(std::filesystem::exists(m_dirPath / "x")) << "nothing of the address was run";
    // The shell's own opening (an address without a handler of a test) takes the same way.
    EXPECT_EQ(42, Answer(ShellExecuteW(nullptr, L"open", L"https://example.com/help", nullptr, nullptr, SW_SHOWNORMAL)));
    const auto runs = Runs(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], std::vector<std::string>{"https://example.com/help"});
}

TEST_F(OpenAddressTest, AddressesThatRunOrReadSomethingElseAreRefused) {
    const struct {
        const wchar_t* address;
        const char* why;
    } refused[] = {
        {L"file:///etc/passwd", "a local file"},
        {L"FILE:///etc/passwd", "a local file, any case"},
        {L"javascript:alert(1)", "script"},
        {L"data:text/html,<script>alert(1)</script>", "inline document"},
        {L"vbscript:msgbox", "script"},
        {L"/usr/bin/xterm", "a program path"},
        {L"C:\\Windows\\notepad.exe", "a program path"},
        {L"xterm", "a program name"},
        {L"-e", "an option"},
        {L"--new-window=https://example.com", "an option"},
        {L"http:/example.com", "no host"},
        {L"https:///etc/passwd", "no host"},
        {L"https://", "no host"},
        {L"ftp:///etc/passwd", "a file transfer"},
        {L"ftp://example.com/pub/file.txt", "a file transfer"},
        {L"https://example.com/a b", "a blank"},
        {L"https://example.com/\nxterm", "a line break"},
        {L"https://example.com/\x7f", "a control character"},
        {L"mailto:", "no recipient"},
        {L"", "empty"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(orv::IsOpenableAddress(c.address)) << c.why;
        EXPECT_EQ(SE_ERR_ACCESSDENIED, orv::OpenAddressInBrowser(c.address)) << c.why;
    }
    EXPECT_EQ(SE_ERR_ACCESSDENIED, orv::OpenAddressInBrowser(std::wstring(L"https://example.com/") + std::wstring(2048, L'a')))
        << "too long";
    // Started after every refusal: its run is the only one.
    EXPECT_EQ(42, orv::OpenAddressInBrowser(L"https://example.com/last"));
    const auto runs = Runs(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], std::vector<std::string>{"https://example.com/last"});
}

TEST_F(OpenAddressTest, MissingBrowserIsReportedAsNoAssociation) {
    setenv("ORVANTIS_BROWSER", (m_dirPath / "no-such-browser").c_str(), 1);
    EXPECT_EQ(SE_ERR_NOASSOC, orv::OpenAddressInBrowser(L"https://example.com/"));
}

// Documents the program wrote: opened with the document opener only once allowed, and only
// plain data files.
TEST_F(OpenAddressTest, OnlyAnAllowedPlainDocumentReachesTheDocumentOpener) {
    const char* old = std::getenv("ORVANTIS_DOCUMENT_OPENER");
    const std::optional<std::string> oldOpener = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("ORVANTIS_DOCUMENT_OPENER", (m_dirPath / "browser").c_str(), 1);
    orvtest::TempDir docs("documents");
    auto write = [&](const char* name) {
        std::ofstream(docs.path() / name) << "a;b\r\n";
        return docs.path() / name;
    };
    const auto csv = write("rows.csv");
    const auto script = write("rows.desktop");
    const auto runnable = write("run.csv");
    std::filesystem::permissions(runnable, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    auto open = [](const std::filesystem::path& p) {
        const std::wstring w = orv::Utf8ToWide(p.string());
        return Answer(ShellExecuteW(nullptr, nullptr, w.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    };
    auto wide = [](const std::filesystem::path& p) { return orv::Utf8ToWide(p.string()); };

    EXPECT_EQ(SE_ERR_ACCESSDENIED, open(csv)) << "written but not allowed";
    EXPECT_FALSE(orv::AllowDocumentToOpen(wide(script))) << "another extension";
    EXPECT_FALSE(orv::AllowDocumentToOpen(wide(runnable))) << "executable";
    EXPECT_FALSE(orv::AllowDocumentToOpen(wide(docs.path()))) << "a directory";
    EXPECT_FALSE(orv::AllowDocumentToOpen(wide(docs.path() / "missing.csv"))) << "no such file";
    EXPECT_EQ(SE_ERR_ACCESSDENIED, open(script));
    EXPECT_EQ(SE_ERR_ACCESSDENIED, open(runnable));

    ASSERT_TRUE(orv::AllowDocumentToOpen(wide(csv)));
    EXPECT_EQ(42, open(docs.path() / "." / "rows.csv")) << "the same file, spelled otherwise";
    const auto runs = Runs(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], std::vector<std::string>{std::filesystem::canonical(csv).string()});

    if (oldOpener)
        setenv("ORVANTIS_DOCUMENT_OPENER", oldOpener->c_str(), 1);
    else
        unsetenv("ORVANTIS_DOCUMENT_OPENER");
}

}  // namespace openaddress_test
