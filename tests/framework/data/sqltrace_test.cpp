// The SQL trace: the trace file (pieces of at most 100 characters, whole entries from many
// threads, mode 0600, read-only file left alone), the modes that write nothing, and the
// trace dialog of dialog mode.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/textconv.h"
#include "framework/core/loadconsts.h"
#include "framework/core/objectfactory.h"
#include "framework/core/superapp.h"
#include "framework/data/odbcobject.h"
#include "framework/data/sqltrace.h"
#include "framework/data/tracedlg.h"
#include "support/odbc_test_env.h"

namespace {

std::string TracePath() { return orv::WideToUtf8(orv::trace::GetTraceFilePath().GetString()); }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test starts without a trace file and ends with the trace off.
class SqlTrace : public ::testing::Test {
protected:
    void SetUp() override {
        orv::trace::CloseTraceFile();
        std::filesystem::remove(TracePath());
    }
    void TearDown() override {
        SetTraceMode(TRACE_OFF);
        orv::trace::CloseTraceFile();
        orv::trace::SetTraceDialogCreator(nullptr);
        orv::trace::SetTraceWriter(nullptr);
        std::error_code ec;
        std::filesystem::permissions(TracePath(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     ec);
        std::filesystem::remove(TracePath(), ec);
    }
};

// An entry's lines: the text joined again (time stamp and blank removed from the first).
struct Entry {
    std::string stamp;
    std::string text;
};

std::vector<Entry> ParseEntries(const std::string& file, size_t* longestLine) {
    std::vector<std::string> lines;
    size_t pos = 0;
    for (;;) {
        size_t end = file.find("\r\n", pos);
        lines.push_back(file.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos) break;
        pos = end + 2;
    }
    std::vector<Entry> entries;
    *longestLine = 0;
    EXPECT_TRUE(lines.front().empty());  // the file begins with the first entry's line break
    for (size_t i = 1; i < lines.size(); ++i) {
        *longestLine = std::max(*longestLine, orv::Utf8ToWide(lines[i]).size());
        if (lines[i].empty()) {
            entries.emplace_back();
            continue;
        }
        if (entries.empty()) {
            ADD_FAILURE() << "text before the first entry";
            continue;
        }
        Entry& e = entries.back();
        if (e.stamp.empty()) {
            e.stamp = lines[i].substr(0, 17);
            e.text = lines[i].substr(18);
        } else {
            e.text += lines[i];
        }
    }
    return entries;
}

TEST_F(SqlTrace, FileEntriesAreCutIntoLinesOfAtMostOneHundredCharacters) {
    SetTraceMode(TRACE_FILE);
    std::wstring text;
    for (int i = 0; i < 250; ++i) text += static_cast<wchar_t>(L'a' + i % 26);
    WriteTrace(text.c_str());
    WriteTrace(L"Begin Transaction");
    std::wstring unicode = L"\u00e9t\u00e9 \u65e5\u672c " + std::wstring(120, L'\u00fc');
    WriteTrace(unicode.c_str());

    std::string file = ReadFile(TracePath());
    std::string t = orv::WideToUtf8(text);
    std::regex shape("\r\n\r\n(\\d{8} \\d\\d:\\d\\d:\\d\\d) " + t.substr(0, 81) + "\r\n" + t.substr(81, 100) + "\r\n" +
                     t.substr(181) + "\r\n\r\n\\d{8} \\d\\d:\\d\\d:\\d\\d Begin Transaction\r\n\r\n[\\s\\S]*");
    EXPECT_TRUE(std::regex_match(file, shape)) << file;

    size_t longest = 0;
    auto entries = ParseEntries(file, &longest);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].text, orv::WideToUtf8(unicode));  // counted in characters, not bytes
    EXPECT_EQ(longest, 100u);

    struct stat st {};
    ASSERT_EQ(::stat(TracePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // statements carry row data
    EXPECT_EQ(TracePath().rfind(orv::WideToUtf8(std::filesystem::temp_directory_path().wstring()), 0), 0u);
    EXPECT_NE(TracePath().find("/framework_data_tests.TRC"), std::string::npos) << TracePath();
}

TEST_F(SqlTrace, ModesZeroAndTwoAndAReadOnlyFileWriteNothing) {
    for (int mode : {TRACE_OFF, TRACE_DEBUGWIN}) {
        SetTraceMode(mode);
        EXPECT_EQ(GetTraceMode(), mode);
        WriteTrace(L"nothing");
        EXPECT_FALSE(std::filesystem::exists(TracePath())) << mode;
    }
    {
        std::ofstream(TracePath()) << "kept";
    }
    ::chmod(TracePath().c_str(), 0400);
    SetTraceMode(TRACE_FILE);
    WriteTrace(L"refused");
    EXPECT_EQ(ReadFile(TracePath()), "kept");
    // Writable again: the next write opens it and appends.
    ::chmod(TracePath().c_str(), 0600);
    WriteTrace(L"appended");
    std::string file = ReadFile(TracePath());
    EXPECT_EQ(file.rfind("kept\r\n\r\n", 0), 0u) << file;
    EXPECT_NE(file.find(" appended"), std::string::npos);
}

// A temporary directory that others may write to is refused: no trace file at all, rather
// than one somewhere else.
TEST_F(SqlTrace, NoFileWhenTheTemporaryDirectoryIsRefused) {
    const std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    auto open = std::filesystem::path(saved) / "opentmp";
    auto mine = open / ("orvantis-" + std::to_string(::getuid()));
    std::filesystem::create_directories(mine);
    ::chmod(mine.c_str(), 0777);
    ::setenv("TMPDIR", open.c_str(), 1);
    EXPECT_TRUE(orv::trace::GetTraceFilePath().IsEmpty());
    SetTraceMode(TRACE_FILE);
    WriteTrace(L"nowhere");
    SetTraceMode(TRACE_OFF);
    ::setenv("TMPDIR", saved.c_str(), 1);
    EXPECT_TRUE(std::filesystem::is_empty(mine));
    EXPECT_FALSE(std::filesystem::exists("C:"));
    EXPECT_FALSE(orv::trace::GetTraceFilePath().IsEmpty());
}

// The text of entry e of writer t: its own letter, a length that varies from 20 to 420.
std::string WriterText(int t, int e) {
    std::string s = "T" + std::to_string(t) + "E" + std::to_string(e) + ":";
    s.append(static_cast<size_t>(20 + (t * 37 + e * 53) % 400), static_cast<char>('a' + t));
    return s;
}

void WriteEntries(int t, int entries) {
    for (int e = 0; e < entries; ++e) {
        std::string s = WriterText(t, e);
        WriteTrace(std::wstring(s.begin(), s.end()).c_str());
    }
}

// Every entry of every writer is in the file once, whole, in lines of at most 100 characters.
void ExpectWholeEntries(int writers, int entries) {
    std::multiset<std::string> expected;
    for (int t = 0; t < writers; ++t)
        for (int e = 0; e < entries; ++e) expected.insert(WriterText(t, e));
    size_t longest = 0;
    std::multiset<std::string> found;
    for (const auto& e : ParseEntries(ReadFile(TracePath()), &longest)) found.insert(e.text);
    EXPECT_LE(longest, 100u);
    EXPECT_EQ(found.size(), expected.size());
    EXPECT_TRUE(found == expected);
}

// Entries are written under the module's load-time trace lock: while the writer runs, no
// other thread can take g_sqlTraceLock.
TEST_F(SqlTrace, EntriesAreWrittenUnderTheModulesTraceLock) {
    int entries = 0;
    bool otherThreadGotTheLock = true;
    orv::trace::SetTraceWriter([&](const CString&) {
        ++entries;
        std::thread([&] {
            otherThreadGotTheLock = g_sqlTraceLock.Lock(0) != FALSE;
            if (otherThreadGotTheLock) g_sqlTraceLock.Unlock();
        }).join();
    });
    SetTraceMode(TRACE_FILE);
    WriteTrace(L"under the lock");
    EXPECT_EQ(entries, 1);
    EXPECT_FALSE(otherThreadGotTheLock);
    ASSERT_TRUE(g_sqlTraceLock.Lock(0));  // let go afterwards
    g_sqlTraceLock.Unlock();
}

TEST_F(SqlTrace, EntriesOfManyThreadsStayWhole) {
    SetTraceMode(TRACE_FILE);
    constexpr int kThreads = 8, kEntries = 60;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back([t] { WriteEntries(t, kEntries); });
    for (auto& th : threads) th.join();
    ExpectWholeEntries(kThreads, kEntries);
}

// Processes appending to the same file (each with its own open file) do not cut into each
// other's entries either.
TEST_F(SqlTrace, EntriesOfSeveralProcessesStayWhole) {
    SetTraceMode(TRACE_FILE);
    constexpr int kProcesses = 4, kEntries = 100;
    std::vector<pid_t> children;
    for (int t = 1; t < kProcesses; ++t) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            WriteEntries(t, kEntries);
            orv::trace::CloseTraceFile();
            ::_exit(0);
        }
        children.push_back(pid);
    }
    WriteEntries(0, kEntries);
    for (pid_t pid : children) {
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ExpectWholeEntries(kProcesses, kEntries);
}

// A trace dialog that records the text of its edit and closes itself; the first one traces
// again while it shows.
struct DialogLog {
    std::vector<std::wstring> shown;
    int created = 0;
    bool traceWhileShowing = false;
};

class RecordingTraceDlg : public CTraceDlg {
public:
    RecordingTraceDlg(LPCWSTR text, DialogLog& log) : CTraceDlg(text), m_log(log) {}
    BOOL OnInitDialog() override {
        CTraceDlg::OnInitDialog();
        CString text;
        GetDlgItemText(IDC_TRACE_TEXT, text);
        m_log.shown.push_back(text.GetString());
        if (m_log.traceWhileShowing) {
            m_log.traceWhileShowing = false;
            WriteTrace(L"while showing");
        }
        EndDialog(IDOK);
        return TRUE;
    }

private:
    DialogLog& m_log;
};

TEST_F(SqlTrace, DialogModeShowsEachTextAndASecondDialogWhileOneShows) {
    DialogLog log;
    orv::trace::SetTraceDialogCreator([&log](LPCWSTR text) {
        ++log.created;
        return new RecordingTraceDlg(text, log);
    });
    SetTraceMode(TRACE_DIALOG);
    log.traceWhileShowing = true;
    WriteTrace(L"first");
    WriteTrace(L"second");
    EXPECT_EQ(log.shown, (std::vector<std::wstring>{L"first", L"while showing", L"second"}));
    EXPECT_EQ(log.created, 2);  // the shared dialog and the one for the trace while it showed
    EXPECT_FALSE(std::filesystem::exists(TracePath()));
}

// Without a creator of its own the trace asks the application's object factory.
class RecordingFactory : public CObjectFactory {
public:
    explicit RecordingFactory(DialogLog& log) : m_log(log) {}
    CTraceDlg* CreateTraceDialog(LPCTSTR text, CWnd*) override {
        ++m_log.created;
        return new RecordingTraceDlg(text, m_log);
    }

private:
    DialogLog& m_log;
};

class FactoryApp : public CSuperApp {
public:
    explicit FactoryApp(DialogLog& log) : m_factory(log) {}
    CObjectFactory* GetObjectFactory() override { return &m_factory; }

private:
    RecordingFactory m_factory;
};

TEST_F(SqlTrace, DialogModeMakesItsDialogsThroughTheApplicationFactory) {
    DialogLog log;
    FactoryApp app(log);
    ASSERT_EQ(GetSuperApp(), &app);
    orv::trace::SetTraceDialogCreator(nullptr);
    SetTraceMode(TRACE_DIALOG);
    WriteTrace(L"select * from T");
    SetTraceMode(TRACE_OFF);
    orv::trace::SetTraceDialogCreator(nullptr);  // the shared dialog goes before the application
    EXPECT_EQ(log.shown, (std::vector<std::wstring>{L"select * from T"}));
    EXPECT_EQ(log.created, 1);
}

// The database layer's own traces reach the file: the DBMS name after a connect and the
// transaction steps.
TEST_F(SqlTrace, ConnectAndTransactionsAreTraced) {
    orvtest::AddSqliteDsn("tracelite");
    SetTraceMode(TRACE_FILE);
    CODBCObject o;
    ASSERT_TRUE(o.ConnectDataSource(L"tracelite", L"", L"", nullptr, 5, FALSE, nullptr, FALSE));
    EXPECT_TRUE(o.BeginTransaction(L""));
    EXPECT_TRUE(o.RollbackTransaction(L""));
    EXPECT_FALSE(o.ConnectDataSource(L"no_such_trace_dsn", L"", L"", nullptr, 5, FALSE, nullptr, FALSE));
    size_t longest = 0;
    auto entries = ParseEntries(ReadFile(TracePath()), &longest);
    std::vector<std::string> texts;
    for (const auto& e : entries) texts.push_back(e.text);
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0], "DBMSName: SQLite");
    EXPECT_EQ(texts[1], "Begin Transaction");
    EXPECT_EQ(texts[2], "Rollback ODBC Transaction");
    EXPECT_EQ(texts.back().rfind("IM002 ", 0), 0u) << texts.back();  // a failed connect not shown
}

}  // namespace
