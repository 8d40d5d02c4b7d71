// Change tracking when the relay program dies during a burst of Outlook edits, as a user runs it:
// the host program with the add-in and the relay it starts watches the linked Contacts folder
// (rows of deleted items are deleted without a question; a change is stored a second after it
// was made). After a Load all, another Outlook process edits, deletes and adds contacts; the
// relay is killed partway, and the rest of the edits are made while no relay runs; so three
// sessions one after the other. A new host session then brings every edit, delete and add to
// the table, each once: the changes a killed relay had taken and not stored from its journal,
// the others from the folder itself.
//
// The tests wait for what the programs write (the run log, the table), never for a time; the
// host programs quit when the test writes its word into a directory of their own.
#include <signal.h>

#include "endtoend/wholepath_fixture.h"
#include "framework/core/adminoptions.h"
#include "framework/core/foldersection.h"
#include "framework/data/odbcobject.h"

namespace relaykilledits {

using namespace endtoend;

constexpr int kRows = 60;

class RelayKilledDuringEditsTest : public WholePathTest {
protected:
    RelayKilledDuringEditsTest() : WholePathTest("relaykilledits") {}
    void SetUp() override {
        WholePathTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        FillContactsTable(kRows, LastName);
        const std::wstring entryId = LinkContacts();
        // Deletes and saves of the folder's items go to the table, rows deleted without a
        // question; a change waits a second before it is stored.
        ASSERT_TRUE(App().WriteProfileString(GetFolderSection(entryId.c_str()), L"Options",
                                             L"0,0,0,0,0,0,1,0,30,1,0,0,1,0,0,0"));
        ASSERT_TRUE(App().WriteProfileInt(GetAdminOptionsSection(), L"OutlookChangeDelay", 1));
        ASSERT_TRUE(App().WriteProfileString(GetAdminOptionsSection(), L"OfflineFile",
                                             (HomePath() / "OVOffline.ov").wstring().c_str()));
        Connect(m_db);
    }
    void TearDown() override {
        m_session.reset();
        m_db.Disconnect();
        WholePathTest::TearDown();
    }

    static std::string LastName(int row) { return "Rowe" + std::to_string(row); }

    // A host session on the Contacts folder that runs the steps given, then waits for the test's
    // word "quit" in a directory of its own and quits.
    std::unique_ptr<orvtest::ChildProcess> StartSession(const fs::path& logs, const fs::path& signal,
                                                        const std::string& steps) {
        fs::create_directories(signal);
        return StartHostScript(logs, "start Default 16.0.0.0\nfolder Contacts\nwait idle OrvantisSync.Connect 60000\n" +
                                         steps + "wait log " + Quoted(signal.string()) + " quit 900000\nquit\n");
    }
    static void TellSessionToQuit(const fs::path& signal) { std::ofstream(signal / "word.log") << "quit\n"; }

    // The last names of the table's rows, each with how many rows carry it.
    std::map<std::wstring, int> TableLastNames() {
        std::map<std::wstring, int> names;
        if (!m_db.ExecDirect(L"SELECT last_name FROM contacts")) return {{L"<query failed>", 1}};
        while (m_db.FetchNext()) {
            CString name;
            m_db.GetColumnText(1, name, DBFT_VARCHAR);
            ++names[std::wstring(name.GetString())];
        }
        m_db.CloseStatement();
        return names;
    }
    static std::string Names(const std::map<std::wstring, int>& names) {
        std::string text;
        for (const auto& [name, n] : names) text += " " + orv::WideToUtf8(name) + (n == 1 ? "" : "x" + std::to_string(n));
        return text;
    }

    // A watch record beside the offline change file.
    bool WatchRecordWritten() const {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(HomePath(), ec))
            if (entry.path().filename().string().rfind("OVOffline.ov.watch-", 0) == 0) return true;
        return false;
    }

    oltest::Obj ContactByLastName(const oltest::Obj& contacts, const std::wstring& lastName) {
        const oltest::Obj items = contacts.obj(L"Items");
        const long count = items.get(L"Count").value.lVal;
        for (long i = 1; i <= count; ++i) {
            oltest::Obj item = items.obj(L"Item", {_variant_t(i)});
            if (item.text(L"LastName") == lastName) return item;
        }
        return {};
    }
    // A contact's last name changed and saved; a save refused because the relay saved the item
    // since it was opened is made again on the item as saved now, as a user would.
    void EditContact(const oltest::Obj& contacts, const std::wstring& from, const std::wstring& to) {
        HRESULT saved = E_FAIL;
        for (int attempt = 0; attempt < 5 && FAILED(saved); ++attempt) {
            oltest::Obj item = ContactByLastName(contacts, from);
            ASSERT_TRUE(item) << orv::WideToUtf8(from);
            ASSERT_EQ(S_OK, item.put(L"LastName", to.c_str()));
            saved = item.call(L"Save");
        }
        ASSERT_EQ(S_OK, saved) << orv::WideToUtf8(from);
    }

    CODBCObject m_db;
    // The host session under way; a test that fails midway leaves it to the tear-down.
    std::unique_ptr<orvtest::ChildProcess> m_session;
};

// Three sessions, each with its relay killed at another point of its edits (the second and the
// third also while they store what the one before left); a fourth session brings the table to
// the folder.
TEST_P(RelayKilledDuringEditsTest, EveryEditAndDeleteReachesTheTableOnceAfterANewSession) {
    std::map<std::wstring, int> expected;
    for (int row = 1; row <= kRows; ++row) ++expected[orv::Utf8ToWide(LastName(row))];
    constexpr int kRounds = 3, kRowsPerRound = kRows / kRounds;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("session " + std::to_string(round));
        const std::string name = "session" + std::to_string(round);
        const fs::path logs = SessionLogs(name.c_str()), signal = HomePath() / ("signal-" + name);
        if (round == 1) {
            auto session = StartSession(logs, signal,
                                        "click OrvantisSync.Connect ID33014\nwait log " + Quoted(logs.string()) +
                                            " \"Successfully loaded\" 120000\nwait idle OrvantisSync.Connect 60000\n");
            m_session = std::move(session);
            ASSERT_TRUE(WaitUntil([&] { return LinesHolding(RunLogLines(logs), "Successfully loaded") > 0; }, 180000))
                << "Load all did not end:\n" << Joined(RunLogLines(logs));
            ASSERT_TRUE(WaitUntil([&] { return ContactsByLastName().size() == std::size_t(kRows); }, 60000));
            // The relay watches the folder: it has written the folder's watch record, against
            // which a later start tells what changed while it did not run.
            ASSERT_TRUE(WaitUntil([&] { return WatchRecordWritten(); }, 60000)) << "the relay does not watch the folder";
        } else {
            m_session = StartSession(logs, signal, "");
        }
        ASSERT_TRUE(WaitUntil([&] { return orv::HomeProcessesRunning(L"Pivotrelay").size() == 1; }, 60000))
            << "no relay runs";
        // The round's rows: every fourth one's contact deleted, the others renamed, a contact
        // added every third step; the relay killed after a share of them that grows by round.
        const oltest::Obj contacts = Contacts();
        ASSERT_TRUE(contacts);
        const int first = (round - 1) * kRowsPerRound + 1, last = round * kRowsPerRound;
        const int killAfter = first + round * kRowsPerRound / 4;
        for (int row = first; row <= last; ++row) {
            SCOPED_TRACE(row);
            const std::wstring name = orv::Utf8ToWide(LastName(row));
            --expected[name];
            if (expected[name] == 0) expected.erase(name);
            if (row % 4 == 0) {
                oltest::Obj item = ContactByLastName(contacts, name);
                ASSERT_TRUE(item);
                ASSERT_EQ(S_OK, item.call(L"Delete"));
            } else {
                ASSERT_NO_FATAL_FAILURE(EditContact(contacts, name, name + L"-edited"));
                ++expected[name + L"-edited"];
            }
            if (row % 3 == 0) {
                oltest::Obj added = contacts.obj(L"Items").obj(L"Add", {_variant_t(long(orv::outlook::olContactItem))});
                ASSERT_EQ(S_OK, added.put(L"FirstName", L"Ann"));
                const std::wstring addedName = L"Added" + std::to_wstring(row);
                ASSERT_EQ(S_OK, added.put(L"LastName", addedName.c_str()));
                ASSERT_EQ(S_OK, added.call(L"Save"));
                ++expected[addedName];
            }
            if (row == killAfter) {
                const std::vector<DWORD> relays = orv::HomeProcessesRunning(L"Pivotrelay");
                ASSERT_EQ(1u, relays.size());
                ASSERT_EQ(0, ::kill(static_cast<pid_t>(relays.front()), SIGKILL));
                ASSERT_TRUE(WaitUntil([&] { return orv::HomeProcessesRunning(L"Pivotrelay") != relays; }, 60000));
            }
        }
        TellSessionToQuit(signal);
        m_session->Wait(180000);
        m_session.reset();
        ExpectNoProgramLeft();
    }

    // A new session: every change reaches the table, once.
    const fs::path logs = SessionLogs("last"), signal = HomePath() / "signal-last";
    m_session = StartSession(logs, signal, "");
    const bool reached = WaitUntil([&] { return TableLastNames() == expected; }, 180000);
    TellSessionToQuit(signal);
    EXPECT_EQ(0, m_session->Wait(180000)) << Joined(RunLogLines(logs));
    m_session.reset();
    ExpectNoProgramLeft();
    const std::map<std::wstring, int> rows = TableLastNames();
    EXPECT_TRUE(reached && rows == expected) << "expected:" << Names(expected) << "\ntable:" << Names(rows) << "\n"
                                             << Joined(RunLogLines(logs));
    EXPECT_EQ(0, ErrorLines(RunLogLines(logs))) << Joined(RunLogLines(logs));
}

ORV_DB_SUITE(RelayKilledDuringEditsTest);

}  // namespace relaykilledits
