// The run log and the event log of DBInterface, byte for byte, with the clock the test sets;
// and the run options as the object merges them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "dbi_helpers.h"
#include "base/textconv.h"
#include "com/comruntime.h"
#include "eventlog/nteventlog.h"
#include "framework/core/adminoptions.h"
#include "ledgerlane/dbinterface.h"
#include "support/scoped_clock.h"
#include "support/scoped_home.h"

namespace {

namespace fs = std::filesystem;


class RunLog : public orvtest::LedgerlaneAppTest {
protected:
    void SetUp() override {
        LedgerlaneAppTest::SetUp();
        if (HasFatalFailure()) return;
        m_home = std::make_unique<orvtest::ScopedHome>("runlog");
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        m_dir = m_home->path() / "logs";
        fs::create_directories(m_dir);
        // Progress window off, no status icon: the log alone.
        m_app->WriteProfileString(L"Settings", L"Options", L"0,,,0,0");
        m_app->WriteProfileInt(GetAdminOptionsSection(), L"UseStatusBar", 0);
        SetDirectory(m_dir.wstring());
        CreateObject();
    }
    void TearDown() override {
        if (m_object) m_object->Release();
        m_object = nullptr;
        orv::eventlog::SetEntryFile("");
        RevokeEventLogClass();
        CoUninitialize();
        m_home.reset();
        LedgerlaneAppTest::TearDown();
    }
    void CreateObject() {
        if (m_object) m_object->Release();
        m_object = dbitest::NewDBInterface();
        ASSERT_NE(m_object, nullptr);
    }
    void SetDirectory(const std::wstring& directory) {
        m_app->WriteProfileString(L"Settings", L"LogDirectory", directory.c_str());
    }
    void Log(const std::wstring& text, int status) {
        BSTR message = SysAllocString(text.c_str());
        EXPECT_EQ(m_object->LogMessage(&message, status), S_OK);
        SysFreeString(message);
    }
    void Housekeeping() { EXPECT_EQ(m_object->LogMessage(nullptr, kLogHousekeeping), S_OK); }
    std::vector<fs::path> Files() {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(m_dir)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    std::unique_ptr<orvtest::ScopedHome> m_home;
    fs::path m_dir;
    CComObject<CDBInterface>* m_object = nullptr;
};

// Name, prefixes, pieces of 200 characters, no line for an empty information text.
TEST_F(RunLog, WritesEachMessageAsPrefixedPiecesInAFileNamedByItsOpening) {
    orvtest::ScopedClock clock(2031, 5, 6, 7, 8, 9);
    m_object->ReadRunOptions(nullptr);
    const std::wstring long450 = std::wstring(150, L'a') + std::wstring(150, L'b') + std::wstring(150, L'c');
    Log(long450, 0);
    Log(L"", -1);
    Log(L"", 2);
    Log(L"careful", 1);
    Log(L"Trace: SELECT 1", 1);
    Log(L"broken", 2);
    const auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string(), "OV20310506070809.log");
    const std::string stamp = "20310506 07:08:0";  // the second may have moved on
    const std::string text = dbitest::FileText(files[0]);
    const std::string first = "INFO:" + stamp;
    ASSERT_EQ(text.compare(0, 1 + first.size(), "\n" + first), 0) << text;
    const std::size_t head = 1 + std::string("INFO:20310506 07:08:09 ").size();
    // The line (23 characters of prefix and time, then 450) in pieces of 200, 200 and 73.
    EXPECT_EQ(text.substr(head, 177), std::string(150, 'a') + std::string(27, 'b'));
    EXPECT_EQ(text[201], '\n');
    EXPECT_EQ(text.substr(202, 200), std::string(123, 'b') + std::string(77, 'c'));
    EXPECT_EQ(text[402], '\n');
    EXPECT_EQ(text.substr(403, 73), std::string(73, 'c'));
    EXPECT_EQ(text[476], '\n');
    const std::string rest = text.substr(477);
    std::vector<std::string> lines;
    std::stringstream split(rest);
    for (std::string line; std::getline(split, line);) lines.push_back(line.substr(0, line.find("2031")));
    EXPECT_EQ(lines, (std::vector<std::string>{"ERROR:", "WARNING:", "DEBUG:", "ERROR:"}));
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(rest.find("ERROR:" + stamp), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(files[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A directory given with a trailing backslash gets no second one; passwords of a connection
// text are hidden.
TEST_F(RunLog, KeepsATrailingBackslashSingleAndHidesPasswords) {
    orvtest::ScopedClock clock(2031, 5, 6, 7, 8, 9);
    SetDirectory(m_dir.wstring() + L"\\");
    m_object->ReadRunOptions(nullptr);
    Log(L"DSN=orders;UID=jane;PWD=s3cret;Port=1", 2);
    Log(L"DSN=orders;PWD={se;cret};Port=2", 1);
    EXPECT_EQ(m_object->GetLogFilePath(), CString((m_dir.wstring() + L"\\OV20310506070809.log").c_str()));
    const auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    const std::string text = dbitest::FileText(files[0]);
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    EXPECT_EQ(text.find("cret}"), std::string::npos) << text;  // a braced value is masked up to its brace
    EXPECT_NE(text.find("PWD=***;Port=1"), std::string::npos) << text;
    EXPECT_NE(text.find("PWD=***;Port=2"), std::string::npos) << text;
}

// A log file that exists and may not be written: one box, and no more file logging until the
// options are read again.
TEST_F(RunLog, AReadOnlyLogFileGivesOneBoxAndStopsFileLogging) {
    orvtest::ScopedClock clock(2031, 5, 6, 7, 8, 9);
    const fs::path file = m_dir / "OV20310506070809.log";
    std::ofstream(file) << "kept";
    fs::permissions(file, fs::perms::owner_read);
    m_object->ReadRunOptions(nullptr);
    Log(L"first", 0);
    Log(L"second", 2);
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 1u);
    EXPECT_EQ(dbitest::FileText(file), "kept");
    EXPECT_TRUE(m_object->GetLogFilePath().IsEmpty());
}

// Rotation: per day by default (the unset value written back as 0), per run with
// "LogFilePerSync" 1; the housekeeping call alone closes the file.
TEST_F(RunLog, RotatesPerDayOrPerRunAtTheHousekeepingCall) {
    orvtest::ScopedClock clock(2031, 5, 6, 23, 59, 0);
    m_object->ReadRunOptions(nullptr);
    Log(L"one", 0);
    Housekeeping();
    EXPECT_EQ(m_app->GetProfileInt(GetAdminOptionsSection(), L"LogFilePerSync", -1), 0u);
    Log(L"two", 0);  // same day: same file
    EXPECT_EQ(Files().size(), 1u);
    orvtest::ScopedClock::Set(2031, 5, 7, 0, 0, 30);
    Housekeeping();
    Log(L"three", 0);
    auto files = Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].filename().string(), "OV20310507000030.log");

    m_app->WriteProfileInt(GetAdminOptionsSection(), L"LogFilePerSync", 1);
    orvtest::ScopedClock::Set(2031, 5, 7, 0, 5, 0);
    Housekeeping();
    Log(L"four", 0);
    files = Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[2].filename().string(), "OV20310507000500.log");
}

// Event log: warnings and errors only, with the version text; a missing component gives one box.
TEST_F(RunLog, SendsWarningsAndErrorsToTheEventLogWithTheVersion) {
    m_app->WriteProfileInt(L"Settings", L"NTLog", 1);
    m_object->ReadRunOptions(nullptr);  // the component is not registered yet
    m_object->ReadRunOptions(nullptr);
    ASSERT_EQ(orv::MessageBoxSink::ShownCount(), 1u);
    EXPECT_EQ(orv::MessageBoxSink::Shown()[0].text,
              L"Please close Outlook and reinstall Orvantis. Error create COM object:OrvaNTLog.NTEventLog");

    ASSERT_TRUE(SUCCEEDED(RegisterEventLogClass()));
    const fs::path entries = m_home->path() / "events.txt";
    orv::eventlog::SetEntryFile(entries.string());
    CreateObject();
    m_object->ReadRunOptions(nullptr);
    Log(L"plain", -1);
    Log(L"done", 0);
    Log(L"careful", 1);
    Log(L"broken", 2);
    Log(L"DSN=x;PWD={se;cret}", 2);
    EXPECT_EQ(dbitest::FileText(entries),
              "WARNING Orvantis: careful [Orvantis version:602204 Unicode 64 bit]\n"
              "ERROR Orvantis: broken [Orvantis version:602204 Unicode 64 bit]\n"
              "ERROR Orvantis: DSN=x;PWD=*** [Orvantis version:602204 Unicode 64 bit]\n");
}

// The run options: the folder's own entries over the global list, defaults for the rest.
TEST(RunOptions, MergeTheFolderListOverTheGlobalOneWithDefaults) {
    struct Case {
        const wchar_t* global;
        const wchar_t* folder;  // null: global options only
        const wchar_t* merged;
    };
    const Case cases[] = {
        {L"", nullptr, L"0,0,0,1,1,0,0,0,30,0,0,0,0,0,0,0"},
        {L"0,,,1,0,,,,45", nullptr, L"0,,,1,0,,,,45,0,0,0,0,0,0,0"},
        {L"0,,,0,0,,,,45", L"", L"0,0,0,0,0,0,0,0,45,0,0,0,0,0,0,0"},
        {L"", L"", L"0,0,0,1,1,0,0,0,30,0,0,0,0,0,0,0"},
        {L"0,,,1,1,,,,10", L"1,0,1,,,0,1,0,,0,0,0,1,1,0,1", L"1,0,1,1,1,0,1,0,10,0,0,0,1,1,0,1"},
        {L"0", L"0,0,0,,,0,0,0,,0,0,0,0,0,0,0,7", L"0,0,0,1,1,0,0,0,30,0,0,0,0,0,0,0,7"},
    };
    for (const Case& c : cases) {
        CStringArray merged;
        const CString folder = c.folder ? c.folder : L"";
        MergeRunOptions(merged, c.global, c.folder ? &folder : nullptr, 30);
        CString joined;
        for (INT_PTR i = 0; i < merged.GetSize(); ++i) joined += (i ? L"," : L"") + merged[i];
        EXPECT_EQ(joined, CString(c.merged)) << orv::WideToUtf8(c.global) << " / "
                                             << (c.folder ? orv::WideToUtf8(c.folder) : "none");
    }
}

TEST(RunOptions, ReadTheScheduleWithItsIntervalBounds) {
    struct Case {
        const wchar_t* text;
        BOOL autoSync;
        int mode;
        int minutes;
    };
    const Case cases[] = {
        {L"", FALSE, 0, 60},         {L"1,1,,2000", TRUE, 1, 60}, {L"1,2,,15", TRUE, 2, 15},
        {L"0,1,,1440", FALSE, 1, 1440}, {L"1", TRUE, 0, 60},     {L"1,1,,0", TRUE, 1, 60},
    };
    for (const Case& c : cases) {
        BOOL autoSync = 2;
        int mode = -1, minutes = -1;
        ReadScheduleSettings(c.text, autoSync, mode, minutes);
        EXPECT_EQ(autoSync, c.autoSync) << orv::WideToUtf8(c.text);
        EXPECT_EQ(mode, c.mode) << orv::WideToUtf8(c.text);
        EXPECT_EQ(minutes, c.minutes) << orv::WideToUtf8(c.text);
    }
}

}  // namespace
