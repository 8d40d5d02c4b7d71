// Load all from a ribbon click of the host program, interrupted while it runs: the host quits,
// or the relay program is killed. Each time the user reads what happened (a line of the run log,
// a box saying that the relay ended and was started again), every process of the home ends, and
// a Load all of a second session leaves every row of the table as exactly one item of the folder.
//
// The table holds enough rows that the run is still going when the interruption comes; the test
// waits for the run to be under way through the run log (its first inserted item), not by time.
#include <signal.h>

#include "endtoend/wholepath_fixture.h"

namespace interruptedloadall {

using namespace endtoend;

// Enough rows that Load all is still running well after its first item came in, on a loaded
// machine too: an idle one loads 2,000 rows within a third of a second of the first, which a
// host kept waiting by a busy machine can miss; this many take seconds.
constexpr int kRows = 10000;

class InterruptedLoadAllTest : public WholePathTest {
protected:
    InterruptedLoadAllTest() : WholePathTest("interruptedload") {}
    void SetUp() override {
        WholePathTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        FillContactsTable(kRows, LastName);
        LinkContacts();
    }

    static std::string LastName(int row) { return "Rowe" + std::to_string(row); }

    // The host program started on a script: the add-in started, Contacts shown, Load all
    // clicked, then the steps given.
    std::unique_ptr<orvtest::ChildProcess> StartHost(const fs::path& logs, const std::string& then) {
        return StartHostScript(logs, "start Default 16.0.0.0\nfolder Contacts\nwait idle OrvantisSync.Connect 60000\n"
                                     "click OrvantisSync.Connect ID33014\n" +
                                         then);
    }

    // Waits until the run of a session is under way: its first item came in.
    static bool LoadUnderWay(const fs::path& logs) {
        return WaitUntil([&] { return LinesHolding(RunLogLines(logs), "Inserted:") > 0; }, 120000);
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
        const std::map<std::wstring, int> items = ContactsByLastName();
        int count = 0;
        for (const auto& [name, n] : items) count += n;
        EXPECT_EQ(kRows, count);
        for (int row = 1; row <= kRows; ++row) {
            const auto found = items.find(orv::Utf8ToWide(LastName(row)));
            EXPECT_TRUE(found != items.end() && found->second == 1)
                << LastName(row) << " is " << (found == items.end() ? 0 : found->second) << " items";
        }
        EXPECT_EQ(std::size_t(kRows), items.size()) << "items without their row";
    }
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

// The relay program is killed while Load all runs: the add-in starts it again and says so, the
// host still quits and ends, and a second session's Load all completes the folder.
TEST_P(InterruptedLoadAllTest, RelayKilledDuringLoadAllIsStartedAgainAndTheNextLoadAllCompletesIt) {
    const fs::path logs = SessionLogs("kill");
    auto host = StartHost(logs, "wait box \"Pivotrelay.EXE had ended\" 180000\nquit\n");
    ASSERT_TRUE(LoadUnderWay(logs)) << "Load all did not start:\n" << Joined(RunLogLines(logs));
    const std::vector<DWORD> relays = orv::HomeProcessesRunning(L"Pivotrelay");
    ASSERT_EQ(1u, relays.size());
    ASSERT_EQ(0, ::kill(static_cast<pid_t>(relays.front()), SIGKILL));
    EXPECT_EQ(0, host->Wait(180000)) << "the host program did not start the relay again or did not end";
    ExpectNoProgramLeft();
    EXPECT_EQ(0, LinesHolding(RunLogLines(logs), "Successfully loaded")) << "the run ended before the kill";
    ExpectSecondLoadAllLeavesEachRowOnce();
}

ORV_DB_SUITE(InterruptedLoadAllTest);

}  // namespace interruptedloadall
