// The relay program killed while the host program runs: the add-in finds the end, starts a new
// relay and says so in one box, and a Load all clicked afterwards runs to its end; a relay killed
// again after each restart is started again three times in a row, then given up with a box.
//
// The test kills the relay only once it serves (a run of it has ended, or the host's script got
// past its wait for the add-in to be idle) and waits for the boxes the home's programs show.
#include <signal.h>

#include <set>

#include "endtoend/wholepath_fixture.h"
#include "ui/msgbox.h"

namespace relayrestart {

using namespace endtoend;

constexpr int kRows = 20;
const std::wstring kRestartedBox = L"Pivotrelay.EXE had ended. It has been started again.";
const std::wstring kGivenUpBox = L"after 3 restarts in a row and is not started again";

class RelayRestartTest : public WholePathTest {
protected:
    RelayRestartTest() : WholePathTest("relayrestart") {}
    void SetUp() override {
        WholePathTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        FillContactsTable(kRows, LastName);
        LinkContacts();
        ASSERT_TRUE(orv::MessageBoxSink::WatchHome(m_boxMark));
    }

    static std::string LastName(int row) { return "Restart" + std::to_string(row); }

    // The host program on a script, what it prints kept in the session's directory.
    std::unique_ptr<orvtest::ChildProcess> StartHost(const fs::path& logs, const std::string& script) {
        const fs::path file = logs / "script.txt";
        std::ofstream(file, std::ios::binary) << script;
        m_hostOut = logs / "host.out";
        return std::make_unique<orvtest::ChildProcess>(OUTLOOK_HOST_PROGRAM,
                                                       std::vector<std::string>{"--script=" + file.string()},
                                                       m_hostOut.string(), (logs / "host.err").string());
    }
    // Whether the host program has begun the step of a script line (the steps before it done).
    bool HostAtLine(int line) const {
        std::ifstream in(m_hostOut, std::ios::binary);
        const std::string wanted = "OUTLOOK.EXE: line " + std::to_string(line) + ":";
        for (std::string l; std::getline(in, l);)
            if (l.rfind(wanted, 0) == 0) return true;
        return false;
    }

    // The boxes the home's programs showed since the test began that hold the text.
    int BoxesHolding(const std::wstring& text) const {
        int n = 0;
        for (const auto& box : orv::MessageBoxSink::HomeShown(m_boxMark))
            if (box.text.find(text) != std::wstring::npos) ++n;
        return n;
    }
    std::string Boxes() const {
        std::string text;
        for (const auto& box : orv::MessageBoxSink::HomeShown(m_boxMark)) text += "  [box] " + orv::WideToUtf8(box.text) + "\n";
        return text;
    }

    // Kills the relay program that runs now (one not killed before).
    void KillNewRelay() {
        DWORD relay = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                for (DWORD id : orv::HomeProcessesRunning(L"Pivotrelay"))
                    if (!m_killed.count(id)) relay = id;
                return relay != 0;
            },
            120000))
            << "no relay program runs\n"
            << Boxes();
        m_killed.insert(relay);
        ASSERT_EQ(0, ::kill(static_cast<pid_t>(relay), SIGKILL));
    }

    unsigned long long m_boxMark = 0;
    std::set<DWORD> m_killed;
    fs::path m_hostOut;
};

// The relay is killed after a Load all: the add-in starts a new one and says so once, and the
// next Load all from the ribbon runs to its end with every row one item.
TEST_P(RelayRestartTest, AKilledRelayIsStartedAgainSaidOnceAndTheNextLoadAllCompletes) {
    const fs::path first = SessionLogs("first");
    const fs::path after = HomePath() / "logs" / "after";
    auto host = StartHost(first, "start Default 16.0.0.0\nfolder Contacts\nwait idle OrvantisSync.Connect 60000\n"
                                 "click OrvantisSync.Connect ID33014\n"
                                 "wait log " + Quoted(first.string()) + " \"Successfully loaded\" 120000\n"
                                 "wait box \"Pivotrelay.EXE had ended\" 120000\n"
                                 "wait idle OrvantisSync.Connect 60000\n"
                                 "click OrvantisSync.Connect ID33014\n"
                                 "wait log " + Quoted(after.string()) + " \"Successfully loaded\" 120000\n"
                                 "wait idle OrvantisSync.Connect 60000\nquit\n");
    ASSERT_TRUE(WaitUntil([&] { return LinesHolding(RunLogLines(first), "Successfully loaded") > 0; }, 120000))
        << "the first Load all did not end:\n" << Joined(RunLogLines(first));
    SessionLogs("after");  // the next run logs there
    KillNewRelay();
    EXPECT_EQ(0, host->Wait(300000)) << "the relay was not started again or the Load all after it did not end\n"
                                     << Boxes() << Joined(RunLogLines(after));
    ExpectNoProgramLeft();
    const std::vector<std::string> lines = RunLogLines(after);
    EXPECT_EQ(1, LinesHolding(lines, "Successfully loaded")) << Joined(lines);
    EXPECT_EQ(0, ErrorLines(lines)) << Joined(lines);
    EXPECT_EQ(1, BoxesHolding(kRestartedBox)) << Boxes();
    EXPECT_EQ(0, BoxesHolding(L"0x800706BA")) << Boxes();
    EXPECT_EQ(0, BoxesHolding(L"(Method: ")) << Boxes();
    const std::map<std::wstring, int> items = ContactsByLastName();
    EXPECT_EQ(std::size_t(kRows), items.size());
    for (int row = 1; row <= kRows; ++row) {
        const auto found = items.find(orv::Utf8ToWide(LastName(row)));
        EXPECT_TRUE(found != items.end() && found->second == 1) << LastName(row);
    }
}

// A relay killed each time it was started again: three restarts in a row, each said once, then
// a box that gives it up; the host still quits and every program ends.
TEST_P(RelayRestartTest, ARelayKilledAfterEachRestartIsGivenUpWithABoxAfterThreeRestarts) {
    const fs::path logs = SessionLogs("given");
    auto host = StartHost(logs, "start Default 16.0.0.0\nfolder Contacts\nwait idle OrvantisSync.Connect 60000\n"
                                "wait box \"is not started again\" 300000\nquit\n");
    ASSERT_TRUE(WaitUntil([&] { return HostAtLine(4) || !host->Running(); }, 120000)) << "the add-in did not start";
    for (int end = 1; end <= 4; ++end) {
        ASSERT_TRUE(WaitUntil([&] { return BoxesHolding(kRestartedBox) >= end - 1; }, 120000))
            << "end " << end - 1 << " was not told\n" << Boxes();
        KillNewRelay();
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(0, host->Wait(300000)) << "the relay was not given up\n" << Boxes();
    ExpectNoProgramLeft();
    EXPECT_EQ(3, BoxesHolding(kRestartedBox)) << Boxes();
    EXPECT_EQ(1, BoxesHolding(kGivenUpBox)) << Boxes();
    EXPECT_EQ(0, BoxesHolding(L"(Method: ")) << Boxes();
}

ORV_DB_SUITE(RelayRestartTest);

}  // namespace relayrestart
