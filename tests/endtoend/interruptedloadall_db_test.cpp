// Load all from a ribbon click of the host program, interrupted while it runs: the host quits,
// or the relay program is killed. Each time the user reads what happened (a line of the run log,
// a box with the failed method and its code), every process of the home ends, and a Load all of
// a second session leaves every row of the table as exactly one item of the folder.
//
// The table holds enough rows that the run is still going when the interruption comes; the test
// waits for the run to be under way through the run log (its first inserted item), not by time.
#include <signal.h>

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
#include "sync/syncapi.h"

namespace interruptedloadall {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Enough rows that Load all is still running well after its first item came in, on a loaded
// machine too; the whole run stays within a few seconds.
constexpr int kRows = 2000;

// The profile the configuration pages and the modules share (registry key and name).
class InterruptedLoadApp : public CWinApp {
public:
    InterruptedLoadApp() : CWinApp(L"Orvantis") {}
    BOOL InitInstance() override {
        SetRegistryKey(L"Velmora");
        return CWinApp::InitInstance();
    }
};

// Polls the condition until it holds or the time is up.
template <class Condition>
bool WaitUntil(Condition condition, int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (condition()) return true;
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The lines of the run logs of a directory.
std::vector<std::string> RunLogLines(const fs::path& dir) {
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
int ErrorLines(const std::vector<std::string>& lines) {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("ERROR:", 0) == 0; }));
}
int LinesHolding(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += "  | " + l + "\n";
    return text;
}

// The quoted form of a script word.
std::string Quoted(const std::string& word) {
    std::string text = "\"";
    for (char c : word) text += c == '"' ? std::string("\"\"") : std::string(1, c);
    return text + "\"";
}

class InterruptedLoadAllTest : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        m_home = std::make_unique<orvtest::ScopedHome>("interruptedload");
        DbBackendTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_EQ(S_OK, CoInitialize(nullptr));
        m_comStarted = true;
        RegisterCryptoClass();
        RegisterEventLogClass();
        m_app = std::make_unique<InterruptedLoadApp>();
        ASSERT_TRUE(m_app->InitInstance());
        orvtest::WholePathFiles files{ITEMHOLD_MODULE_PATH, LEDGERLANE_MODULE_PATH,  HOOKWELL_MODULE_PATH,
                                      ORVANTISSYNC_MODULE_PATH, PIVOTRELAY_PROGRAM, OUTLOOK_HOST_PROGRAM};
        const std::vector<std::string> failed = orvtest::RegisterWholePath(files);
        ASSERT_TRUE(failed.empty()) << failed.front();
        MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
        ASSERT_EQ(S_OK, MAPIInitialize(&init));
        m_mapiStarted = true;
        ASSERT_EQ(S_OK, orv::mapi::test::CreateFileProfile("Default"));
        FillTable();
        LinkContacts();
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

    static std::string LastName(int row) { return "Rowe" + std::to_string(row); }

    void FillTable() {
        std::string error;
        ASSERT_TRUE(orvtest::ExecOnTestDatabase(
            db(), "CREATE TABLE contacts (id INTEGER NOT NULL PRIMARY KEY, first_name VARCHAR(80), last_name VARCHAR(80))",
            &error))
            << error;
        for (int first = 1; first <= kRows; first += 100) {
            std::string sql = "INSERT INTO contacts (id, first_name, last_name) VALUES ";
            for (int row = first; row < first + 100 && row <= kRows; ++row)
                sql += std::string(row == first ? "" : ", ") + "(" + std::to_string(row) + ", 'Ann', '" + LastName(row) +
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

    // The contacts folder linked to the table as the configuration pages store the link.
    void LinkContacts() {
        const std::wstring entryId = Contacts().text(L"EntryID");
        orvtest::FolderLinkWriter link(entryId.c_str());
        link.Link(Dsn(), L"contacts");
        link.Text(L"Login", User());
        if (!db().password.empty()) {
            ASSERT_EQ(S_OK, WriteEncryptedPassword(link.Section(), Password()));
        }
        link.KeyColumn(L"id", 4, 10, 1, 1, L"SELECT COALESCE(MAX(id), 0) + 1 FROM contacts");
        link.Field(L"First Name", L"first_name", 12, 80);
        link.Field(L"Last Name", L"last_name", 12, 80);
    }

    // A session's run-log directory, made the one the runs write to.
    fs::path SessionLogs(const char* name) {
        const fs::path dir = m_home->path() / "logs" / name;
        fs::create_directories(dir);
        m_app->WriteProfileString(L"Settings", L"LogDirectory", dir.wstring().c_str());
        return dir;
    }

    // The host program started on a script: the add-in started, Contacts shown, Load all
    // clicked, then the steps given.
    std::unique_ptr<orvtest::ChildProcess> StartHost(const fs::path& logs, const std::string& then) {
        const std::string script = "start Default 16.0.0.0\nfolder Contacts\nwait idle OrvantisSync.Connect 60000\n"
                                   "click OrvantisSync.Connect ID33014\n" +
                                   then;
        const fs::path file = logs / "script.txt";
        std::ofstream(file, std::ios::binary) << script;
        return std::make_unique<orvtest::ChildProcess>(OUTLOOK_HOST_PROGRAM,
                                                       std::vector<std::string>{"--script=" + file.string()});
    }

    // Waits until the run of a session is under way: its first item came in.
    static bool LoadUnderWay(const fs::path& logs) {
        return WaitUntil([&] { return LinesHolding(RunLogLines(logs), "Inserted:") > 0; }, 120000);
    }

    // Every program of the home has ended (the host, the relay it started).
    static void ExpectNoProgramLeft() {
        for (const wchar_t* program : {L"OUTLOOK.EXE", L"Pivotrelay"}) {
            EXPECT_TRUE(WaitUntil([&] { return orv::HomeProcessesRunning(program).empty(); }, 30000))
                << orv::WideToUtf8(program) << " still runs";
        }
    }

    // A second session's Load all from the ribbon runs to its end; then the folder holds every
    // row once and nothing else.
    void ExpectSecondLoadAllLeavesEachRowOnce() {
        const fs::path logs = SessionLogs("second");
        auto host = StartHost(logs, "wait log " + Quoted(logs.string()) + " \"Successfully loaded\" 120000\n"
                                    "wait idle OrvantisSync.Connect 60000\nquit\n");
        ASSERT_EQ(0, host->Wait(180000)) << Joined(RunLogLines(logs));
        EXPECT_EQ(0, ErrorLines(RunLogLines(logs))) << Joined(RunLogLines(logs));
        ExpectNoProgramLeft();
        std::map<std::wstring, int> items;
        const oltest::Obj folderItems = Contacts().obj(L"Items");
        const long count = folderItems.get(L"Count").value.lVal;
        for (long i = 1; i <= count; ++i) ++items[folderItems.obj(L"Item", {_variant_t(i)}).text(L"LastName")];
        EXPECT_EQ(kRows, count);
        for (int row = 1; row <= kRows; ++row) {
            const auto found = items.find(orv::Utf8ToWide(LastName(row)));
            EXPECT_TRUE(found != items.end() && found->second == 1)
                << LastName(row) << " is " << (found == items.end() ? 0 : found->second) << " items";
        }
        EXPECT_EQ(std::size_t(kRows), items.size()) << "items without their row";
    }

    std::unique_ptr<orvtest::ScopedHome> m_home;
    std::unique_ptr<InterruptedLoadApp> m_app;
    bool m_comStarted = false, m_mapiStarted = false;
};

// The host quits while Load all runs: the run is cancelled and says so in its log, the relay and
// the host end, and a second session's Load all completes the folder.
TEST_P(InterruptedLoadAllTest, QuitDuringLoadAllCancelsTheRunAndTheNextLoadAllCompletesIt) {
    const fs::path logs = SessionLogs("quit");
    auto host = StartHost(logs, "wait log " + Quoted(logs.string()) + " \"Inserted:\" 120000\nquit\n");
    EXPECT_EQ(0, host->Wait(180000)) << "the host program did not end after its quit";
    ExpectNoProgramLeft();
    const std::vector<std::string> lines = RunLogLines(logs);
    EXPECT_GT(LinesHolding(lines, "User Abort"), 0) << "the run stopped without saying so:\n" << Joined(lines);
    EXPECT_EQ(0, LinesHolding(lines, "Successfully loaded")) << "the run ended before the quit:\n" << Joined(lines);
    EXPECT_EQ(0, ErrorLines(lines)) << Joined(lines);
    ExpectSecondLoadAllLeavesEachRowOnce();
}

// The relay program is killed while Load all runs: the next click shows the failed method and
// its code, the host still quits and ends, and a second session's Load all completes the folder.
TEST_P(InterruptedLoadAllTest, RelayKilledDuringLoadAllShowsTheErrorAndTheNextLoadAllCompletesIt) {
    const fs::path logs = SessionLogs("kill");
    auto host = StartHost(logs, "wait gone Pivotrelay 180000\nclick OrvantisSync.Connect ID33014\n"
                                "wait box \"(Method: RibbonClicked) HRES: \" 60000\nquit\n");
    ASSERT_TRUE(LoadUnderWay(logs)) << "Load all did not start:\n" << Joined(RunLogLines(logs));
    const std::vector<DWORD> relays = orv::HomeProcessesRunning(L"Pivotrelay");
    ASSERT_EQ(1u, relays.size());
    ASSERT_EQ(0, ::kill(static_cast<pid_t>(relays.front()), SIGKILL));
    EXPECT_EQ(0, host->Wait(180000)) << "the host program showed no error or did not end";
    ExpectNoProgramLeft();
    EXPECT_EQ(0, LinesHolding(RunLogLines(logs), "Successfully loaded")) << "the run ended before the kill";
    ExpectSecondLoadAllLeavesEachRowOnce();
}

ORV_DB_SUITE(InterruptedLoadAllTest);

}  // namespace interruptedloadall
