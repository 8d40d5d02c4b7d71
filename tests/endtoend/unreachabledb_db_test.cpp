// A run whose database cannot be reached, from a ribbon click of the host program: the link's
// data source names a server that is down (a file in a folder that does not exist on SQLite3),
// or a data source that does not exist. The box the user sees and the run log say that the
// database cannot be connected, naming the link's data source, with the driver's text; no
// other cause is given (no unlinked folder, no missing explorer), and neither the folder nor
// the table changes.
#include "endtoend/wholepath_fixture.h"
#include "support/odbc_test_env.h"
#include "ui/msgbox.h"

namespace unreachabledb {

using namespace endtoend;

constexpr int kUnreachableRows = 2;
const char kDownDataSource[] = "OrvantisDownServer";

class UnreachableDatabaseTest : public WholePathTest {
protected:
    UnreachableDatabaseTest() : WholePathTest("unreachabledb") {}
    void SetUp() override {
        WholePathTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        FillContactsTable(kUnreachableRows, LastName);
        m_contacts = LinkContacts();
        // An item only the folder has: a Store all that reached the table would insert it.
        const oltest::Obj item = Contacts().obj(L"Items").obj(L"Add");
        ASSERT_EQ(S_OK, item.put(L"FirstName", L"Only"));
        ASSERT_EQ(S_OK, item.put(L"LastName", L"InOutlook"));
        item.call(L"Save");
        // The driver of the test's database, on a server nobody listens to (port 1 of the
        // loopback address), or on a file that cannot be made.
        switch (backend()) {
        case orvtest::Backend::Sqlite:
            orvtest::AddDsn(kDownDataSource,
                            {{"Driver", "SQLite3"}, {"Database", (HomePath() / "no-such-folder" / "x.db").string()}});
            break;
        case orvtest::Backend::Pg:
            orvtest::AddDsn(kDownDataSource, {{"Driver", "PostgreSQL Unicode"},
                                              {"Servername", "127.0.0.1"},
                                              {"Port", "1"},
                                              {"Database", "orvtest"}});
            break;
        case orvtest::Backend::MariaDb:
            orvtest::AddDsn(kDownDataSource,
                            {{"Driver", "MariaDB"}, {"Server", "127.0.0.1"}, {"Port", "1"}, {"Database", "orvtest"}});
            break;
        }
    }

    static std::string LastName(int row) { return "Reached" + std::to_string(row); }

    // The table's last names, in id order, read on the test's own connection.
    std::vector<std::string> TableRows() {
        std::vector<std::string> rows;
        CODBCObject sql;
        CString error;
        if (!sql.ConnectDataSource(Dsn(), User(), Password(), nullptr, 10, FALSE, &error, FALSE)) {
            ADD_FAILURE() << orv::WideToUtf8(error.GetString());
            return rows;
        }
        EXPECT_TRUE(sql.ExecDirect(L"SELECT last_name FROM contacts ORDER BY id"));
        while (sql.FetchNext()) {
            CString text;
            sql.GetColumnText(1, text, DBFT_VARCHAR);
            rows.push_back(orv::WideToUtf8(text.GetString()));
        }
        sql.CloseStatement();
        sql.Disconnect();
        return rows;
    }

    std::wstring m_contacts;
};

// Load all and Store all on a link whose data source cannot be reached.
TEST_P(UnreachableDatabaseTest, ARunSaysTheDataSourceCannotBeConnectedAndChangesNothing) {
    struct Case {
        const char* what;
        const char* dataSource;
        const char* button;
    } cases[] = {
        {"a server that is down, Load all", kDownDataSource, "ID33014"},
        {"a data source that does not exist, Store all", "OrvantisNoSuchSource", "ID33019"},
    };
    const std::map<std::wstring, int> itemsBefore = ContactsByLastName();
    const std::vector<std::string> rowsBefore = TableRows();
    ASSERT_EQ(std::size_t(kUnreachableRows), rowsBefore.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        orvtest::FolderLinkWriter(m_contacts.c_str()).Text(L"DataSource", orv::Utf8ToWide(c.dataSource).c_str());
        const std::string named = std::string("Can't connect to database. Data source \"") + c.dataSource + "\"";
        unsigned long long mark = 0;
        ASSERT_TRUE(orv::MessageBoxSink::WatchHome(mark));
        const fs::path logs = SessionLogs(c.button);
        // The box is waited for before the host quits: the click is handled after the host
        // has answered it.
        auto host = StartHostScript(logs, "start Default 16.0.0.0\nfolder Contacts\nwait idle OrvantisSync.Connect "
                                          "60000\nclick OrvantisSync.Connect " +
                                              std::string(c.button) + "\nwait box " + Quoted(named) +
                                              " 60000\nwait idle OrvantisSync.Connect 60000\nquit\n");
        EXPECT_EQ(0, host->Wait(180000)) << "no box named the data source";
        ExpectNoProgramLeft();

        std::vector<std::wstring> boxes;
        for (const auto& box : orv::MessageBoxSink::HomeShown(mark)) boxes.push_back(box.text);
        ASSERT_EQ(1u, boxes.size()) << orv::WideToUtf8(boxes.empty() ? L"" : boxes.back());
        const std::string box = orv::WideToUtf8(boxes[0]);
        EXPECT_EQ(0u, box.find(named + ":\n")) << box;
        // The driver's own text follows the failed call.
        const std::string call = std::string("Connect DSN:") + c.dataSource + ",";
        const std::size_t callAt = box.find(call);
        ASSERT_NE(std::string::npos, callAt) << box;
        const std::size_t driverAt = box.find("\n\n", callAt);
        ASSERT_NE(std::string::npos, driverAt) << box;
        EXPECT_GT(box.find(" [trace info:SyncFolder::Connect]"), driverAt + 3) << box;

        const std::vector<std::string> lines = RunLogLines(logs);
        // Each error line of the run says it, naming the data source.
        EXPECT_GT(ErrorLines(lines), 0) << Joined(lines);
        EXPECT_EQ(ErrorLines(lines), LinesHolding(lines, named)) << Joined(lines);

        EXPECT_EQ(itemsBefore, ContactsByLastName());
        EXPECT_EQ(rowsBefore, TableRows());
    }
}

ORV_DB_SUITE(UnreachableDatabaseTest);

}  // namespace unreachabledb
