// New key values of an inserted row on every driver: the key and mandatory columns' new-value
// statements of one kind run (plain ones before the insert, "[AUTO INCREMENT]" ones after it
// with the marker cut out), their first value per column, the non-key subset, the marker
// reported whatever the kind, failures reported without stopping the others, the trace lines
// under DEBUG.
#include <map>

#include "framework/data/sqltrace.h"
#include "run_fixture.h"

namespace {

using orvtest::FolderLinkWriter;

class NewKeys : public orvtest::RunTest {
protected:
    void LinkFolder() override { NewFolder(orv::outlook::olTaskItem, L"Linked"); }
    void SetUp() override {
        RunTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Exec(L"CREATE TABLE gen (id INTEGER NOT NULL PRIMARY KEY, code VARCHAR(20) NOT NULL, ext INTEGER, "
             L"note VARCHAR(20), title VARCHAR(50))");
        Exec(L"INSERT INTO gen (id, code) VALUES (40, 'x')");
        Link(L"gen").Field(L"Subject", L"title", 12, 50);
    }

    struct Generated {
        std::map<std::wstring, std::wstring> all;
        std::map<std::wstring, std::wstring> nonKey;
        int marker = 0;
    };
    Generated Generate(BOOL skipKeys, int kind) {
        CStringArray names, values, nonKeyNames, nonKeyValues;
        Generated out;
        EXPECT_TRUE(m_object->GenerateNewKeys(names, values, nonKeyNames, nonKeyValues, skipKeys, kind, &out.marker));
        EXPECT_EQ(names.GetSize(), values.GetSize());
        EXPECT_EQ(nonKeyNames.GetSize(), nonKeyValues.GetSize());
        for (INT_PTR i = 0; i < names.GetSize(); ++i) out.all[names[i].GetString()] = values[i].GetString();
        for (INT_PTR i = 0; i < nonKeyNames.GetSize(); ++i)
            out.nonKey[nonKeyNames[i].GetString()] = nonKeyValues[i].GetString();
        return out;
    }
    using Values = std::map<std::wstring, std::wstring>;
};

TEST_P(NewKeys, EachKindRunsItsOwnStatementsAndTheMarkerIsReportedByBoth) {
    m_link->KeyColumn(L"id", 4, 4, 1, 1, L"SELECT MAX(id)+2 FROM gen");
    m_link->KeyColumn(L"code", 12, 20, 1, 0, L"SELECT 'C7'");
    m_link->KeyColumn(L"ext", 4, 4, 0, 1, L"SELECT MAX(id)+5 FROM gen [AUTO INCREMENT]");
    // Neither mandatory nor key: never generated.
    m_link->KeyColumn(L"note", 12, 20, 0, 0, L"SELECT 'no'");
    ASSERT_EQ(ConnectObject(), S_OK) << Joined(Messages(kError));

    const Generated plain = Generate(FALSE, 0);
    EXPECT_EQ(plain.all, (Values{{L"id", L"42"}, {L"code", L"C7"}}));
    EXPECT_EQ(plain.nonKey, (Values{{L"code", L"C7"}}));
    EXPECT_EQ(plain.marker, 1);

    const Generated marked = Generate(FALSE, 1);
    EXPECT_EQ(marked.all, (Values{{L"ext", L"45"}}));
    EXPECT_TRUE(marked.nonKey.empty());
    EXPECT_EQ(marked.marker, 1);

    // Key columns left out: the mandatory non-key column is still generated.
    const Generated mandatoryOnly = Generate(TRUE, 0);
    EXPECT_EQ(mandatoryOnly.all, (Values{{L"code", L"C7"}}));
    EXPECT_EQ(mandatoryOnly.nonKey, (Values{{L"code", L"C7"}}));
    EXPECT_TRUE(Generate(TRUE, 1).all.empty());
    EXPECT_TRUE(Messages(kError).empty()) << Joined(Messages(kError));
    EXPECT_TRUE(Messages(kWarning).empty()) << Joined(Messages(kWarning));
}

TEST_P(NewKeys, WithoutAMarkerStatementNoneIsReported) {
    m_link->KeyColumn(L"id", 4, 4, 1, 1, L"SELECT 1");
    ASSERT_EQ(ConnectObject(), S_OK) << Joined(Messages(kError));
    CStringArray names, values, nonKeyNames, nonKeyValues;
    int marker = 7;  // never cleared by the call
    m_object->GenerateNewKeys(names, values, nonKeyNames, nonKeyValues, FALSE, 0, &marker);
    EXPECT_EQ(marker, 7);
    // The marker argument may be left out.
    EXPECT_TRUE(m_object->GenerateNewKeys(names, values, nonKeyNames, nonKeyValues, FALSE, 1, nullptr));
    ASSERT_EQ(names.GetSize(), 1);
    EXPECT_EQ(names[0], CString(L"id"));
}

TEST_P(NewKeys, AStatementWithoutARowOrFailingGivesNoValueAndTheOthersStillRun) {
    m_link->KeyColumn(L"id", 4, 4, 1, 1, L"SELECT id FROM gen WHERE id < 0");
    m_link->KeyColumn(L"code", 12, 20, 1, 0, L"SELECT nothing FROM no_such_table");
    m_link->KeyColumn(L"ext", 4, 4, 1, 0, L"SELECT 9");
    ASSERT_EQ(ConnectObject(), S_OK) << Joined(Messages(kError));

    const Generated plain = Generate(FALSE, 0);
    EXPECT_EQ(plain.all, (Values{{L"ext", L"9"}}));
    EXPECT_EQ(plain.nonKey, (Values{{L"ext", L"9"}}));
    // The failing statement is reported as an error with the driver's text; the walk goes on.
    EXPECT_EQ(Messages(kError).size(), 1u) << Joined(Messages(kError));
    EXPECT_EQ(m_object->GetErrorCount(), 1);
}

TEST_P(NewKeys, PlaceholdersOfTheStatementAreReplaced) {
    m_link->KeyColumn(L"code", 12, 20, 1, 0, L"SELECT '{OUTLOOK_FOLDER_NAME}'");
    ASSERT_EQ(ConnectObject(), S_OK) << Joined(Messages(kError));
    EXPECT_EQ(Generate(FALSE, 0).all, (Values{{L"code", L"Linked"}}));
}

TEST_P(NewKeys, UnderDebugEveryGeneratedValueIsTracedAsAWarningAtTheWarningLevels) {
    FolderLinkWriter::AdminOption(L"DEBUG", 1);
    m_link->KeyColumn(L"id", 4, 4, 1, 1, L"SELECT 42");
    m_link->KeyColumn(L"code", 12, 20, 1, 0, L"SELECT id FROM gen WHERE id < 0");
    for (int level : {0, 1, 2, 3}) {
        SCOPED_TRACE(level);
        m_sink.calls.clear();
        ASSERT_EQ(ConnectObject(level), S_OK) << Joined(Messages(kError));
        Generate(FALSE, 0);
        const auto warnings = Messages(kWarning);
        if (level == 1) {
            EXPECT_TRUE(warnings.empty()) << Joined(warnings);
        } else {
            ASSERT_EQ(warnings.size(), 1u) << Joined(warnings);
            EXPECT_EQ(warnings[0], L"Trace: New Key for id generated:42\n");
        }
        m_object->Disconnect();
    }
}

// A driver that takes a statement's time-out with a note that it changed the value (MariaDB's
// 01S02, "no timeout") has not failed: the new keys come, the note is no message of the run, and
// the trace holds it at most once per connection, not once per statement. (A driver without
// such a note runs the same steps.)
TEST_P(NewKeys, ADriverNoteOnAStatementOptionIsNoMessageAndTracedOncePerConnection) {
    m_link->KeyColumn(L"id", 4, 4, 1, 1, L"SELECT COALESCE(MAX(id), 0) + 1 FROM gen");
    m_link->KeyColumn(L"code", 12, 20, 1, 0, L"SELECT 'C7'");
    m_link->KeyColumn(L"ext", 4, 4, 1, 0, L"SELECT 5 [AUTO INCREMENT]");
    FolderLinkWriter::AdminOption(L"SQLTrace", 1);
    std::vector<CString> trace;
    orv::trace::SetTraceWriter([&](const CString& text) { trace.push_back(text); });
    struct TraceOff {
        ~TraceOff() {
            orv::trace::SetTraceWriter(nullptr);
            SetTraceMode(TRACE_OFF);
        }
    } traceOff;
    for (int connection : {1, 2}) {
        SCOPED_TRACE(connection);
        trace.clear();
        m_sink.calls.clear();
        ASSERT_EQ(ConnectObject(), S_OK) << Joined(Messages(kError));
        ASSERT_NE(GetTraceMode(), TRACE_OFF);
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(Generate(FALSE, 0).all, (Values{{L"id", L"41"}, {L"code", L"C7"}}));
            EXPECT_EQ(Generate(FALSE, 1).all, (Values{{L"ext", L"5"}}));
        }
        m_object->Disconnect();
        int notes = 0;
        for (const CString& line : trace) notes += line.Find(L"\n01S02 ") >= 0 ? 1 : 0;
        EXPECT_LE(notes, 1);
        for (LONG kind : {kError, kWarning, kInfo})
            for (const auto& text : Messages(kind)) EXPECT_EQ(text.find(L"01S02"), std::wstring::npos) << orv::WideToUtf8(text);
        EXPECT_EQ(m_object->GetErrorCount(), 0);
    }
}

ORV_DB_SUITE(NewKeys);

}  // namespace
