// SavePerItem's deletes on every driver: the key of a deleted item from the key file, from the
// item, or from the hand-off values of change tracking; the check list; the rows that go, and
// the keys that never reach the table as anything but the values of its key columns.
#include <gtest/gtest.h>

#include "run_fixture.h"

namespace {

using itemhold::kOptBlockDbDeleteConfirm;
using itemhold::kOptDelDbRecord;
using oltest::Obj;

using orvtest::kWarning;
using orvtest::kError;
using orvtest::kInfo;

// The default task folder linked to the table tasks of the two key columns id and code (whose
// start statement leaves a line in run_log), and three rows.
class SavePerItemDb : public orvtest::RunTest {
protected:
    void LinkFolder() override {
        ASSERT_NO_FATAL_FAILURE(
            LinkTasks(L"id INTEGER NOT NULL, code VARCHAR(40) NOT NULL, title VARCHAR(50), PRIMARY KEY (id, code)",
                      {{L"id", 4, 4}, {L"code", 12, 40}}, true));
        LogTo(L"StartSQLCmd", L"start");
    }
    void SetUp() override {
        RunTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Exec(L"INSERT INTO tasks VALUES (1, 'a', 'first')");
        Exec(L"INSERT INTO tasks VALUES (1, 'b', 'second')");
        Exec(L"INSERT INTO tasks VALUES (2, 'a', 'third')");
    }
    // The rows of the table as "id/code", ordered.
    std::vector<std::wstring> Rows() { return RunTest::Rows(L"SELECT id, code FROM tasks ORDER BY id, code", 2, L"/"); }
    // SavePerItem with deleted entry ids only.
    HRESULT DeleteIds(std::initializer_list<const wchar_t*> ids) {
        _variant_t none;
        _variant_t deleted = TextArray(ids);
        return m_object->SavePerItem(m_folder.get(), &none, &deleted);
    }
    void KeyInFile(const wchar_t* entryId, const wchar_t* names, const wchar_t* values, const wchar_t* subject) {
        BOOL changed = FALSE;
        ASSERT_TRUE(m_object->GetKeyStorage().SetItemKeys(entryId, names, values, changed, subject));
    }
    void HandOff(const std::wstring& entryId, const wchar_t* names, const wchar_t* values, const wchar_t* subject) {
        const CString section = CString(L"Temp\\") + entryId.c_str();
        AfxGetApp()->WriteProfileString(section, L"HWPRIMNAMES", names);
        AfxGetApp()->WriteProfileString(section, L"HWPRIMVALUES", values);
        AfxGetApp()->WriteProfileString(section, L"Subject", subject);
    }
    // An item of the folder carrying a key of its own.
    std::wstring ItemWithKey(const wchar_t* subject, const wchar_t* names, const wchar_t* values) {
        Obj item = NewItem(subject);
        LinkItem(item, names, values);
        return item.text(L"EntryID");
    }
};

TEST_P(SavePerItemDb, KeysFromTheKeyFileDeleteTheirRowsAndLeaveTheFile) {
    UseKeyFile();
    ASSERT_EQ(ConnectObject({kOptDelDbRecord, kOptBlockDbDeleteConfirm}), S_OK);
    KeyInFile(L"AB01", L"id\tcode", L"1\ta", L"first");
    KeyInFile(L"AB02", L"code\tid", L"a\t2", L"third");  // names in any order
    EXPECT_EQ(DeleteIds({L"AB01", L"AB02"}), S_OK);
    EXPECT_EQ(Rows(), std::vector<std::wstring>{L"1/b"});
    const auto statuses = m_sink.Statuses();
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), L"Deleted:first"), statuses.end());
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), L"Deleted:third"), statuses.end());
    EXPECT_EQ(m_sink.Messages(kInfo).back(), L"Records deleted:2");
    CPrimKeyCache entry;
    EXPECT_FALSE(m_object->GetKeyStorage().GetCache()->Lookup(L"AB01", entry));
    EXPECT_TRUE(m_sink.Messages(kError).empty());
}

TEST_P(SavePerItemDb, OnlyTheTickedRowsGoAndNoKeepsThemAllWithoutAWarning) {
    UseKeyFile();
    ASSERT_EQ(ConnectObject({kOptDelDbRecord}), S_OK);
    KeyInFile(L"AB01", L"id\tcode", L"1\ta", L"first");
    KeyInFile(L"AB02", L"id\tcode", L"1\tb", L"second");
    m_sink.checkPositions = {L"1", L"1", L"9"};
    EXPECT_EQ(DeleteIds({L"AB01", L"AB02"}), S_OK);
    ASSERT_EQ(m_sink.questions.size(), 1u);
    EXPECT_EQ(m_sink.questions[0], (std::vector<std::wstring>{L"first", L"second"}));
    EXPECT_EQ(m_sink.titles[0], L"Delete Database Items");
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"1/a", L"2/a"}));
    EXPECT_EQ(m_sink.Messages(kInfo).back(), L"Records deleted:1");

    KeyInFile(L"AB03", L"id\tcode", L"2\ta", L"third");
    m_sink.calls.clear();
    m_sink.checkYes = false;
    m_sink.checkPositions = {L"0"};
    EXPECT_EQ(DeleteIds({L"AB03"}), S_OK);
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"1/a", L"2/a"}));
    EXPECT_TRUE(m_sink.Messages(kWarning).empty());
}

TEST_P(SavePerItemDb, WithoutTheRecordDeleteOptionDeletedItemsAreIgnored) {
    UseKeyFile();
    ASSERT_EQ(ConnectObject({kOptBlockDbDeleteConfirm}), S_OK);
    KeyInFile(L"AB01", L"id\tcode", L"1\ta", L"first");
    m_sink.calls.clear();
    EXPECT_EQ(DeleteIds({L"AB01"}), S_OK);
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_TRUE(m_sink.calls.empty());
}

TEST_P(SavePerItemDb, KeysFromTheItemOrTheHandOffValuesDeleteTheirRows) {
    ASSERT_EQ(ConnectObject({kOptDelDbRecord, kOptBlockDbDeleteConfirm}), S_OK);
    const std::wstring onItem = ItemWithKey(L"kept on item", L"id\tcode", L"1\ta");
    const std::wstring gone = L"00000000AABBCCDD";  // no such item: the hand-off values tell its key
    HandOff(gone, L"id\tcode", L"2\ta", L"from change tracking");
    _variant_t none;
    _variant_t deleted = TextArray({onItem.c_str(), gone.c_str()});
    EXPECT_EQ(m_object->SavePerItem(m_folder.get(), &none, &deleted), S_OK);
    EXPECT_EQ(Rows(), std::vector<std::wstring>{L"1/b"});
    const auto statuses = m_sink.Statuses();
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), L"Deleted:kept on item"), statuses.end());
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), L"Deleted:from change tracking"), statuses.end());
}

TEST_P(SavePerItemDb, WithoutAKeyNothingIsDeletedAndTheRunSaysSo) {
    ASSERT_EQ(ConnectObject({kOptDelDbRecord, kOptBlockDbDeleteConfirm}), S_OK);
    // An entry id that would name another section of the profile is not looked up there.
    AfxGetApp()->WriteProfileString(L"Temp\\x", L"HWPRIMNAMES", L"id\tcode");
    AfxGetApp()->WriteProfileString(L"Temp\\x", L"HWPRIMVALUES", L"1\ta");
    EXPECT_EQ(DeleteIds({L"00000000AABBCCEE", L"00\\..\\x"}), S_OK);
    EXPECT_EQ(Rows().size(), 3u);
    const auto warnings = m_sink.Messages(kWarning);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back(), L"No database records deleted");
}

TEST_P(SavePerItemDb, ARowThatIsNotThereIsAWarningNotAFailure) {
    UseKeyFile();
    ASSERT_EQ(ConnectObject({kOptDelDbRecord, kOptBlockDbDeleteConfirm}), S_OK);
    KeyInFile(L"AB01", L"id\tcode", L"7\ta", L"missing");
    EXPECT_EQ(DeleteIds({L"AB01"}), S_OK);
    EXPECT_EQ(m_sink.Messages(kWarning), std::vector<std::wstring>{
                                             L"Record not found. Item missing not deleted from the database."});
    EXPECT_EQ(m_sink.Messages(kInfo).back(), L"Records deleted:0");
    EXPECT_EQ(Rows().size(), 3u);
}

TEST_P(SavePerItemDb, KeysAreValuesOfTheKeyColumnsAndMustNameThemAll) {
    UseKeyFile();
    ASSERT_EQ(ConnectObject({kOptDelDbRecord, kOptBlockDbDeleteConfirm}), S_OK);
    struct Case {
        const wchar_t* names;
        const wchar_t* values;
        bool refused;  // an error naming the key, instead of a delete
    };
    const Case cases[] = {
        {L"id", L"1", true},                          // one of two key columns: would meet two rows
        {L"id\tcode", L"1", true},                    // counts differ
        {L"id\tcode", L"1 OR 1=1\ta", true},          // not an integer
        {L"id\tcode", L"1\ta' OR 'x'='x", false},     // a text value: no such row
        {L"id\tcode\tother", L"1\tb') --\tz", false},  // an unlinked column is dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(orv::WideToUtf8(c.values));
        m_sink.calls.clear();
        KeyInFile(L"AB01", c.names, c.values, L"hostile");
        EXPECT_EQ(DeleteIds({L"AB01"}), c.refused ? E_FAIL : S_OK);
        EXPECT_EQ(Rows().size(), 3u);
        const auto errors = m_sink.Messages(kError);
        if (c.refused) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], L"hostile is not linked to a database record. It is not possible to delete the "
                                 L"item from the database.");
        } else {
            EXPECT_TRUE(errors.empty());
        }
    }
}

TEST_P(SavePerItemDb, ADriverErrorIsReportedPerKeyAndTheNextKeyFollows) {
    UseKeyFile();
    ASSERT_EQ(ConnectObject({kOptDelDbRecord, kOptBlockDbDeleteConfirm}), S_OK);
    KeyInFile(L"AB01", L"id\tcode", L"1\ta", L"first");
    KeyInFile(L"AB02", L"id\tcode", L"2\ta", L"third");
    Exec(L"ALTER TABLE tasks RENAME TO tasks_away");
    const HRESULT hr = DeleteIds({L"AB01", L"AB02"});
    EXPECT_TRUE(FAILED(hr));
    EXPECT_NE(hr, E_ABORT);
    const auto errors = m_sink.Messages(kError);
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0], L"Error Item:first");
    EXPECT_EQ(errors[2], L"Error Item:third");
    EXPECT_EQ(m_sink.Messages(kInfo).back(), L"Records deleted:0");
    Exec(L"ALTER TABLE tasks_away RENAME TO tasks");
    EXPECT_EQ(Rows().size(), 3u);
}

TEST_P(SavePerItemDb, AMissingFolderIsAnInvalidArgument) {
    ASSERT_EQ(ConnectObject({kOptDelDbRecord}), S_OK);
    _variant_t none;
    EXPECT_EQ(m_object->SavePerItem(nullptr, &none, &none), E_INVALIDARG);
    EXPECT_EQ(m_sink.Messages(kError).back(), L"Invalid argument(s) used to Interface call.");
    // Nothing to store and nothing to delete.
    EXPECT_EQ(m_object->SavePerItem(m_folder.get(), &none, &none), S_OK);
}

ORV_DB_SUITE(SavePerItemDb);

}  // namespace
