// What the tests of the whole path share: a fresh home with the path registered (the modules,
// the relay program and the host program), a MAPI profile "Default" whose Contacts folder is
// linked to the table "contacts" of the test's database as the configuration pages store the
// link, the run logs of a session, and the host program started on a script.
//
// The tests wait for what the programs write (run-log lines, the end of a program), never for a
// time; every wait has a generous bound.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "afx/winapp.h"
#include "base/textconv.h"
#include "com/comruntime.h"
#include "crypto/velmcrypto.h"
#include "eventlog/nteventlog.h"
#include "framework/core/storedpassword.h"
#include "mapi/mapitest.h"
#include "mapi/mapix.h"
#include "outlook/outlook.h"
#include "platform/outlook/outlook_fixture.h"
#include "process/homeprocesses.h"
#include "process/process.h"
#include "support/db_backend_test.h"
#include "support/folderlink_writer.h"
#include "support/scoped_home.h"
#include "support/whole_path.h"

namespace endtoend {

namespace fs = std::filesystem;

// The profile the configuration pages and the modules share (registry key and name).
class WholePathApp : public CWinApp {
public:
    WholePathApp() : CWinApp(L"Orvantis") {}
    BOOL InitInstance() override {
        SetRegistryKey(L"Velmora");
        return CWinApp::InitInstance();
    }
};

// Polls the condition until it holds or the time is up.
template <class Condition>
bool WaitUntil(Condition condition, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The lines of the run logs of a directory.
inline std::vector<std::string> RunLogLines(const fs::path& dir) {
    std::vector<std::string> lines;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".log") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
            lines.push_back(line);
        }
    }
    return lines;
}
// The error lines among them: a run that logs one has failed, whatever it ends with.
inline int ErrorLines(const std::vector<std::string>& lines) {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("ERROR:", 0) == 0; }));
}
inline int LinesHolding(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}
inline std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += "  | " + l + "\n";
    return text;
}

// The quoted form of a script word.
inline std::string Quoted(const std::string& word) {
    std::string text = "\"";
    for (char c : word) text += c == '"' ? std::string("\"\"") : std::string(1, c);
    return text + "\"";
}

class WholePathTest : public orvtest::DbBackendTest {
protected:
    explicit WholePathTest(const char* homePrefix) : m_homePrefix(homePrefix) {}

    void SetUp() override {
        m_home = std::make_unique<orvtest::ScopedHome>(m_homePrefix);
        DbBackendTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_EQ(S_OK, CoInitialize(nullptr));
        m_comStarted = true;
        RegisterCryptoClass();
        RegisterEventLogClass();
        m_app = std::make_unique<WholePathApp>();
        ASSERT_TRUE(m_app->InitInstance());
        orvtest::WholePathFiles files{ITEMHOLD_MODULE_PATH, LEDGERLANE_MODULE_PATH,  HOOKWELL_MODULE_PATH,
                                      ORVANTISSYNC_MODULE_PATH, PIVOTRELAY_PROGRAM, OUTLOOK_HOST_PROGRAM};
        const std::vector<std::string> failed = orvtest::RegisterWholePath(files);
        ASSERT_TRUE(failed.empty()) << failed.front();
        MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
        ASSERT_EQ(S_OK, MAPIInitialize(&init));
        m_mapiStarted = true;
        ASSERT_EQ(S_OK, orv::mapi::test::CreateFileProfile("Default"));
    }
    void TearDown() override {
        if (m_mapiStarted) MAPIUninitialize();
        if (m_comStarted) {
            RevokeEventLogClass();
            RevokeCryptoClass();
            CoUninitialize();
        }
        if (m_app) m_app->ExitInstance();
        m_app.reset();
        DbBackendTest::TearDown();
        m_home.reset();
    }

    // The table "contacts" (id, first_name, last_name) with the rows given as last names,
    // ids from 1, first name "Ann".
    void FillContactsTable(int rows, std::string (*lastName)(int row)) {
        std::string error;
        ASSERT_TRUE(orvtest::ExecOnTestDatabase(
            db(), "CREATE TABLE contacts (id INTEGER NOT NULL PRIMARY KEY, first_name VARCHAR(80), last_name VARCHAR(80))",
            &error))
            << error;
        for (int first = 1; first <= rows; first += 100) {
            std::string sql = "INSERT INTO contacts (id, first_name, last_name) VALUES ";
            for (int row = first; row < first + 100 && row <= rows; ++row)
                sql += std::string(row == first ? "" : ", ") + "(" + std::to_string(row) + ", 'Ann', '" + lastName(row) +
                       "')";
            ASSERT_TRUE(orvtest::ExecOnTestDatabase(db(), sql, &error)) << error;
        }
    }

    oltest::Obj Contacts() {
        IDispatch* application = nullptr;
        EXPECT_EQ(S_OK, orv::outlook::CreateApplication("Default", &application));
        const oltest::Obj app(application);
        if (!app) return {};
        return app.obj(L"GetNamespace", {L"MAPI"}).obj(L"GetDefaultFolder", {_variant_t(long(orv::outlook::olFolderContacts))});
    }

    // The contacts folder linked to the table as the configuration pages store the link; its
    // entry id.
    std::wstring LinkContacts() {
        const std::wstring entryId = Contacts().text(L"EntryID");
        orvtest::FolderLinkWriter link(entryId.c_str());
        link.Link(Dsn(), L"contacts");
        link.Text(L"Login", User());
        if (!db().password.empty()) {
            EXPECT_EQ(S_OK, WriteEncryptedPassword(link.Section(), Password()));
        }
        link.KeyColumn(L"id", 4, 10, 1, 1, L"SELECT COALESCE(MAX(id), 0) + 1 FROM contacts");
        link.Field(L"First Name", L"first_name", 12, 80);
        link.Field(L"Last Name", L"last_name", 12, 80);
        return entryId;
    }

    // A session's run-log directory, made the one the runs write to.
    fs::path SessionLogs(const char* name) {
        const fs::path dir = m_home->path() / "logs" / name;
        fs::create_directories(dir);
        m_app->WriteProfileString(L"Settings", L"LogDirectory", dir.wstring().c_str());
        return dir;
    }

    // The host program started on a script (kept beside the session's logs).
    static std::unique_ptr<orvtest::ChildProcess> StartHostScript(const fs::path& logs, const std::string& script) {
        const fs::path file = logs / "script.txt";
        std::ofstream(file, std::ios::binary) << script;
        return std::make_unique<orvtest::ChildProcess>(OUTLOOK_HOST_PROGRAM,
                                                       std::vector<std::string>{"--script=" + file.string()});
    }

    // Every program of the home has ended (the host, the relay it started).
    static void ExpectNoProgramLeft() {
        for (const wchar_t* program : {L"OUTLOOK.EXE", L"Pivotrelay"}) {
            EXPECT_TRUE(WaitUntil([&] { return orv::HomeProcessesRunning(program).empty(); }, 30000))
                << orv::WideToUtf8(program) << " still runs";
        }
    }

    // The contacts of the folder by last name: how many items carry each.
    std::map<std::wstring, int> ContactsByLastName() {
        std::map<std::wstring, int> items;
        const oltest::Obj folderItems = Contacts().obj(L"Items");
        const long count = folderItems.get(L"Count").value.lVal;
        for (long i = 1; i <= count; ++i) ++items[folderItems.obj(L"Item", {_variant_t(i)}).text(L"LastName")];
        return items;
    }

    const fs::path& HomePath() const { return m_home->path(); }
    CWinApp& App() { return *m_app; }

private:
    const char* m_homePrefix;
    std::unique_ptr<orvtest::ScopedHome> m_home;
    std::unique_ptr<WholePathApp> m_app;
    bool m_comStarted = false, m_mapiStarted = false;
};

}  // namespace endtoend
