// LoadDBChanges and LoadPerItem on every driver: what they refuse before anything runs, and
// that nothing (not even the start statement) runs for empty lists.
#include <gtest/gtest.h>

#include "run_fixture.h"

namespace {

using orvtest::kError;

// The default task folder linked to the table tasks of the two key columns id and code, whose
// start statement leaves a line in run_log.
class DbChangesDb : public orvtest::RunTest {
protected:
    void LinkFolder() override {
        ASSERT_NO_FATAL_FAILURE(
            LinkTasks(L"id INTEGER NOT NULL, code VARCHAR(40) NOT NULL, title VARCHAR(50), PRIMARY KEY (id, code)",
                      {{L"id", 4, 4}, {L"code", 12, 40}}, true));
        LogTo(L"StartSQLCmd", L"start");
    }
    HRESULT LoadChanges(IDispatch* folder, const wchar_t* format, VARIANT* load, VARIANT* deleted) {
        BSTR text = format ? SysAllocString(format) : nullptr;
        const HRESULT hr = m_object->LoadDBChanges(folder, format ? &text : nullptr, load, deleted);
        SysFreeString(text);
        return hr;
    }
};

TEST_P(DbChangesDb, EmptyKeyListsRunNothing) {
    ASSERT_EQ(ConnectObject({itemhold::kOptDelOutlookItem}), S_OK);
    _variant_t none;
    _variant_t empty = TextArray({});
    EXPECT_EQ(LoadChanges(m_folder.get(), L"id\tcode", &none, &empty), S_OK);
    EXPECT_EQ(LoadChanges(m_folder.get(), L"id\tcode", nullptr, nullptr), S_OK);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM run_log"), CString(L"0"));
    EXPECT_TRUE(m_sink.Messages(kError).empty());
    EXPECT_EQ(m_object->LoadPerItem(m_folder.get(), &none, VARIANT_FALSE), S_OK);
}

TEST_P(DbChangesDb, MissingOrUnfittingArgumentsAreRefusedBeforeTheStartStatement) {
    ASSERT_EQ(ConnectObject({itemhold::kOptDelOutlookItem}), S_OK);
    _variant_t keys = TextArray({L"1\ta"});
    _variant_t number(LONG(7));
    struct Case {
        IDispatch* folder;
        const wchar_t* format;
        VARIANT* load;
        const wchar_t* error;
    };
    const wchar_t* invalid = L"Invalid argument(s) used to Interface call.";
    const Case cases[] = {
        {nullptr, L"id\tcode", &keys, invalid},
        {m_folder.get(), nullptr, &keys, invalid},
        {m_folder.get(), L"", &keys, invalid},
        {m_folder.get(), L"id\t", &keys, invalid},
        {m_folder.get(), L"id\tcode", &number, invalid},
        // Names that are not the link's key columns would match no item and load every row anew.
        {m_folder.get(), L"id", &keys, nullptr},
        {m_folder.get(), L"id\ttitle", &keys, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format ? orv::WideToUtf8(c.format) : std::string("(none)"));
        m_sink.calls.clear();
        EXPECT_EQ(LoadChanges(c.folder, c.format, c.load, nullptr), E_INVALIDARG);
        const auto errors = m_sink.Messages(kError);
        ASSERT_EQ(errors.size(), 1u);
        if (c.error)
            EXPECT_EQ(errors[0], c.error);
        else
            EXPECT_NE(errors[0].find(L"does not name the key columns"), std::wstring::npos) << orv::WideToUtf8(errors[0]);
    }
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM run_log"), CString(L"0"));
    EXPECT_EQ(m_object->LoadPerItem(nullptr, &keys, VARIANT_FALSE), E_INVALIDARG);
}

// A deleted key's item is listed for deletion only when its row is definitely not there; a
// failed look-up is an error naming the key and leaves the item alone.
TEST_P(DbChangesDb, ARowIsGoneOnlyWhenTheLookUpSaysSo) {
    ASSERT_EQ(ConnectObject({itemhold::kOptDelOutlookItem}), S_OK);
    Exec(L"INSERT INTO tasks VALUES (1, 'a', 'first')");
    CStringArray names;
    names.Add(L"id");
    names.Add(L"code");
    auto probe = [&](const wchar_t* id, const wchar_t* code) {
        CStringArray values;
        values.Add(id);
        values.Add(code);
        return m_object->ProbeRowByKey(names, values, CString(id) + L"\t" + code);
    };
    EXPECT_EQ(probe(L"1", L"a"), 1);
    EXPECT_EQ(probe(L"1", L"b"), 0);
    EXPECT_EQ(probe(L"1", L"a' OR 'x'='x"), 0);  // a value, never statement text
    EXPECT_TRUE(m_sink.Messages(kError).empty());
    Exec(L"ALTER TABLE tasks RENAME TO tasks_away");
    EXPECT_EQ(probe(L"1", L"a"), -1);
    const auto errors = m_sink.Messages(kError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(L"The row of the key 1\ta could not be read"), std::wstring::npos)
        << orv::WideToUtf8(errors[0]);
    Exec(L"ALTER TABLE tasks_away RENAME TO tasks");
}

// A key whose row cannot be read is shown and the next key follows, but the call answers the
// failure, so that a caller whose rows are marked at the source already loads them again.
TEST_P(DbChangesDb, AKeyWhoseRowCannotBeReadMakesTheCallFail) {
    ASSERT_EQ(ConnectObject({itemhold::kOptDelOutlookItem}), S_OK);
    Exec(L"INSERT INTO tasks VALUES (1, 'a', 'first')");
    _variant_t keys = TextArray({L"1\ta"});
    Exec(L"ALTER TABLE tasks RENAME TO tasks_away");
    const HRESULT failed = LoadChanges(m_folder.get(), L"id\tcode", &keys, nullptr);
    EXPECT_TRUE(FAILED(failed)) << std::hex << failed;
    EXPECT_FALSE(m_sink.Messages(kError).empty());
    EXPECT_EQ(ItemCount(), 0);
    Exec(L"ALTER TABLE tasks_away RENAME TO tasks");
    m_sink.calls.clear();
    EXPECT_EQ(LoadChanges(m_folder.get(), L"id\tcode", &keys, nullptr), S_OK);
    EXPECT_TRUE(m_sink.Messages(kError).empty());
    EXPECT_EQ(ItemCount(), 1);
}

ORV_DB_SUITE(DbChangesDb);

}  // namespace
