// The runs nobody clicks, through the whole path: the host program starts with the add-in, the
// add-in starts the relay program, and the connection object there reads the schedule the
// configuration stored. A start-up schedule loads the linked folder once the host has started;
// a request of the outside scheduler runs the folders of its task; an item whose row changed is
// loaded again when the user selects it in a folder with automatic load.
//
// The tests wait for the run-log lines the runs write (the host's script waits for them too),
// never for a time.
#include <fstream>

#include "endtoend/wholepath_fixture.h"
#include "framework/core/adminoptions.h"
#include "framework/core/foldersection.h"

namespace scheduledruns {

using namespace endtoend;

constexpr int kScheduledRows = 5;

// The position of the automatic-load switch in a folder link's "Options" list.
const wchar_t kAutoLoadOptions[] = L"0,0,0,,,0,0,0,,0,0,0,0,1,0,0";

class ScheduledRunsTest : public WholePathTest {
protected:
    ScheduledRunsTest() : WholePathTest("scheduledruns") {}
    void SetUp() override {
        WholePathTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        FillContactsTable(kScheduledRows, LastName);
        m_contacts = LinkContacts();
        // Loaded by scheduled runs, first in their order.
        App().WriteProfileString(GetFolderSection(m_contacts.c_str()), L"SyncDirection", L"0");
        App().WriteProfileInt(GetFolderSection(m_contacts.c_str()), L"SyncOrder", 0);
    }

    static std::string LastName(int row) { return "Planned" + std::to_string(row); }

    // The schedule as the synchronise page stores it: automatic, the mode, an empty item, the
    // interval in minutes.
    void Schedule(int mode) {
        App().WriteProfileString(L"Settings", L"Synchronize", (L"1," + std::to_wstring(mode) + L",,60").c_str());
    }

    // Every row of the table is one item of the folder.
    void ExpectEachRowOnce(const std::vector<std::string>& lines) {
        const std::map<std::wstring, int> items = ContactsByLastName();
        for (int row = 1; row <= kScheduledRows; ++row) {
            const auto found = items.find(orv::Utf8ToWide(LastName(row)));
            EXPECT_TRUE(found != items.end() && found->second == 1)
                << LastName(row) << " is " << (found == items.end() ? 0 : found->second) << " items; the run log:\n"
                << Joined(lines);
        }
    }

    // The host's script: started, then the steps given, then idle and quit; the program ends
    // with 0 (every step done).
    void RunHost(const fs::path& logs, const std::string& steps) {
        auto host = StartHostScript(logs, "start Default 16.0.0.0\n" + steps +
                                              "wait idle OrvantisSync.Connect 60000\nquit\n");
        EXPECT_EQ(0, host->Wait(240000)) << "the host's script did not run through; the run log:\n"
                                         << Joined(RunLogLines(logs));
        EXPECT_EQ(0, ErrorLines(RunLogLines(logs))) << Joined(RunLogLines(logs));
        ExpectNoProgramLeft();
    }

    std::wstring m_contacts;
};

// A start-up schedule: shortly after the host has started, the scheduled run loads the linked
// folder, once, and says so in the run log.
TEST_P(ScheduledRunsTest, StartupScheduleLoadsTheLinkedFolderAfterTheHostStarted) {
    Schedule(0);
    const fs::path logs = SessionLogs("startup");
    RunHost(logs, "wait log " + Quoted(logs.string()) + " \"End-scheduled synchronization\" 180000\n");
    const std::vector<std::string> lines = RunLogLines(logs);
    EXPECT_EQ(1, LinesHolding(lines, "Starting on Outlook startup signal")) << Joined(lines);
    EXPECT_EQ(1, LinesHolding(lines, "Scheduled synchronization Folder:Contacts")) << Joined(lines);
    ExpectEachRowOnce(lines);
}

// A request of the outside scheduler for a task: the folders of that task run, the lines carry
// the task's name, and the request is taken and its end recorded.
TEST_P(ScheduledRunsTest, TaskRequestRunsTheFoldersOfItsTask) {
    Schedule(2);
    App().WriteProfileString(GetFolderSection(m_contacts.c_str()), L"TaskName", L"Nightly");
    App().WriteProfileString(GetAdminOptionsSection(), L"TaskName", L"Nightly");
    App().WriteProfileInt(GetAdminOptionsSection(), L"TaskRun", 1);
    const fs::path logs = SessionLogs("task");
    RunHost(logs, "wait log " + Quoted(logs.string()) + " \"End-scheduled synchronization:Nightly\" 180000\n");
    const std::vector<std::string> lines = RunLogLines(logs);
    EXPECT_EQ(1, LinesHolding(lines, "Starting on Windows scheduler signal")) << Joined(lines);
    EXPECT_EQ(1, LinesHolding(lines, "Scheduled synchronization:Nightly Folder:Contacts")) << Joined(lines);
    EXPECT_EQ(0, App().GetProfileInt(GetAdminOptionsSection(), L"TaskRun", -1));
    EXPECT_EQ(1, App().GetProfileInt(GetAdminOptionsSection(), L"AutoRunExit", 0));
    ExpectEachRowOnce(lines);
}

// Automatic load: after the start-up run loaded the folder, a row changes in the database;
// selecting its item in the folder loads the new value into it.
TEST_P(ScheduledRunsTest, SelectingAnItemOfAnAutoLoadFolderLoadsItsChangedRow) {
    Schedule(0);
    App().WriteProfileString(GetFolderSection(m_contacts.c_str()), L"Options", kAutoLoadOptions);
    const fs::path logs = SessionLogs("autoload");
    // The script waits for the test's signal (a line of a log file of its own directory).
    const fs::path signals = HomePath() / "signals";
    fs::create_directories(signals);
    auto host = StartHostScript(
        logs, "start Default 16.0.0.0\nfolder Contacts\n"
              "wait log " + Quoted(logs.string()) + " \"End-scheduled synchronization\" 180000\n"
              "wait log " + Quoted(signals.string()) + " \"row changed\" 180000\n"
              "select \"Ann " + LastName(2) + "\"\n"
              "wait log " + Quoted(logs.string()) + " \"Renamed2\" 180000\n"
              "wait idle OrvantisSync.Connect 60000\nquit\n");
    ASSERT_TRUE(WaitUntil([&] { return LinesHolding(RunLogLines(logs), "End-scheduled synchronization") > 0; }, 180000))
        << "the start-up run did not end; the run log:\n"
        << Joined(RunLogLines(logs));
    std::string error;
    ASSERT_TRUE(orvtest::ExecOnTestDatabase(db(), "UPDATE contacts SET last_name = 'Renamed2' WHERE id = 2", &error))
        << error;
    std::ofstream(signals / "signal.log", std::ios::binary) << "row changed\n";
    EXPECT_EQ(0, host->Wait(240000)) << "the host's script did not run through; the run log:\n"
                                     << Joined(RunLogLines(logs));
    ExpectNoProgramLeft();
    const std::map<std::wstring, int> items = ContactsByLastName();
    EXPECT_EQ(1, items.count(L"Renamed2") ? items.at(L"Renamed2") : 0) << Joined(RunLogLines(logs));
    EXPECT_EQ(0u, items.count(orv::Utf8ToWide(LastName(2)))) << "the item kept its old value";
}

ORV_DB_SUITE(ScheduledRunsTest);

}  // namespace scheduledruns
