// Candidate matching of the first synchronisation on every driver: the search columns, the
// candidate rows of an item (its values as literals, a wildcard search whose "%" and "_" in
// the value match only themselves, the link's WHERE filter), an item that is linked already,
// walking the candidates and the argument checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/core/utilities.h"
#include "itemhold/itemhelpers.h"
#include "itemhold/itemwrapper.h"
#include "run_fixture.h"

namespace {

// The folder "Linked" linked to the table tasks (id key, title, status) and its eight rows.
class Candidates : public orvtest::RunTest {
protected:
    void LinkFolder() override {
        ASSERT_NO_FATAL_FAILURE(LinkTasks(L"id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50), status VARCHAR(20)",
                                          {{L"id", 4, 4, L"SELECT MAX(id)+1 FROM tasks"}}));
    }
    void SetUp() override {
        RunTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Exec(L"INSERT INTO tasks (id, title, status) VALUES (1, '50% off', 'open')");
        Exec(L"INSERT INTO tasks (id, title, status) VALUES (2, '500 off', 'open')");
        Exec(L"INSERT INTO tasks (id, title, status) VALUES (3, 'a_c', 'open')");
        Exec(L"INSERT INTO tasks (id, title, status) VALUES (4, 'abc', 'open')");
        Exec(L"INSERT INTO tasks (id, title, status) VALUES (5, 'O''Brien', 'open')");
        Exec(L"INSERT INTO tasks (id, title, status) VALUES (6, 'O''Brien', 'done')");
        Exec(L"INSERT INTO tasks (id, title, status) VALUES (7, 'x!y', 'open')");
        Exec(L"INSERT INTO tasks (id, title, status) VALUES (8, 'xzy', 'open')");
    }

    HRESULT SearchColumns(std::initializer_list<const wchar_t*> fields, bool wildcard) {
        CStringArray names;
        for (const wchar_t* f : fields) names.Add(f);
        VARIANT v;
        VariantInit(&v);
        StringArrayToVariant(names, &v);
        const HRESULT hr = m_object->SetSearchColsForFindCandidates(&v, wildcard ? VARIANT_TRUE : VARIANT_FALSE);
        VariantClear(&v);
        return hr;
    }

    struct Found {
        HRESULT hr = S_OK;
        int status = -1;
        std::wstring names, values, error;
        std::vector<std::wstring> display, shown;
    };
    static std::vector<std::wstring> Texts(VARIANT& v) {
        CStringArray items;
        itemhold::ReadStringArray(&v, items, TRUE);
        std::vector<std::wstring> out;
        for (INT_PTR i = 0; i < items.GetSize(); ++i) out.emplace_back(items[i].GetString());
        return out;
    }
    Found Find(const oltest::Obj& item) {
        Found f;
        BSTR names = nullptr, values = nullptr, error = nullptr;
        VARIANT display, shown;
        VariantInit(&display);
        VariantInit(&shown);
        f.hr = m_object->FindCandidates(item.get(), &names, &values, &display, &shown, &f.status, &error);
        f.names = names ? names : L"";
        f.values = values ? values : L"";
        f.error = error ? error : L"";
        f.display = Texts(display);
        f.shown = Texts(shown);
        for (BSTR b : {names, values, error}) SysFreeString(b);
        return f;
    }
    // The key values of the candidates, in the order the rows come.
    std::vector<std::wstring> CandidateKeys() {
        std::vector<std::wstring> keys;
        for (int i = 0; i < 20; ++i) {
            BSTR names = nullptr, values = nullptr;
            VARIANT display, shown;
            VariantInit(&display);
            VariantInit(&shown);
            VARIANT_BOOL found = VARIANT_TRUE;
            EXPECT_EQ(m_object->GetNextCandidate(&names, &values, &display, &shown, &found), S_OK);
            if (found == VARIANT_TRUE) {
                EXPECT_EQ(std::wstring(names ? names : L""), L"id");
                keys.emplace_back(values ? values : L"");
                const auto fields = Texts(display);
                const auto texts = Texts(shown);
                EXPECT_EQ(fields, std::vector<std::wstring>{L"Subject"});
                EXPECT_EQ(texts.size(), fields.size());
            }
            SysFreeString(names);
            SysFreeString(values);
            VariantClear(&display);
            VariantClear(&shown);
            if (found != VARIANT_TRUE) break;
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }
};

TEST_P(Candidates, AnItemsValuesFindTheRowsThatHoldThemAndTheirOwnWildcardsMatchOnlyThemselves) {
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    ASSERT_EQ(SearchColumns({L"Subject", L"NoSuchField"}, true), S_OK);
    struct Case {
        const wchar_t* subject;
        bool wildcard;
        std::vector<std::wstring> keys;
    };
    const Case cases[] = {
        {L"50%", true, {L"1"}},           // not "500 off"
        {L"a_c", true, {L"3"}},           // not "abc"
        {L"x!y", true, {L"7"}},           // the escape itself
        {L"O'Brien", false, {L"5", L"6"}},  // a quote stays inside its literal
        {L"off", true, {L"1", L"2"}},
        {L"off", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(orv::WideToUtf8(c.subject));
        ASSERT_EQ(SearchColumns({L"Subject"}, c.wildcard), S_OK);
        oltest::Obj item = NewItem(c.subject);
        const Found f = Find(item);
        ASSERT_EQ(f.hr, S_OK);
        EXPECT_EQ(f.status, 2) << orv::WideToUtf8(f.error);
        ASSERT_EQ(f.display, std::vector<std::wstring>{L"Subject"});
        EXPECT_EQ(f.shown, std::vector<std::wstring>{c.subject});
        EXPECT_EQ(CandidateKeys(), c.keys);
    }
    // Nothing was written on the way.
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM tasks"), CString(L"8"));
}

TEST_P(Candidates, TheLinksWhereFilterLimitsTheCandidates) {
    BSTR filter = SysAllocString(L"status = 'open' or status = 'open'");
    VARIANT_BOOL ignore = VARIANT_TRUE;
    ASSERT_EQ(m_object->SetWhereFilter(&filter, &ignore, &ignore), S_OK);
    SysFreeString(filter);
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    ASSERT_EQ(SearchColumns({L"Subject"}, false), S_OK);
    oltest::Obj item = NewItem(L"O'Brien");
    const Found f = Find(item);
    EXPECT_EQ(f.status, 2) << orv::WideToUtf8(f.error);
    EXPECT_EQ(CandidateKeys(), std::vector<std::wstring>{L"5"});
}

TEST_P(Candidates, AnItemWhoseStoredKeyFindsItsRowIsLinkedAndOneWhoseRowIsGoneIsSearched) {
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    ASSERT_EQ(SearchColumns({L"Subject"}, false), S_OK);
    oltest::Obj item = NewItem(L"abc");
    {
        itemhold::COutlookItemWrapper wrapper(m_object);
        wrapper.AttachDispatch(item.get(), FALSE);
        BOOL changed = FALSE;
        ASSERT_TRUE(m_object->WriteItemKeys(&wrapper, L"id", L"3", changed));
        wrapper.CommitMapiObject(TRUE);
    }
    Found f = Find(item);
    EXPECT_EQ(f.hr, S_OK);
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.names, L"id");
    EXPECT_EQ(f.values, L"3");
    EXPECT_TRUE(f.display.empty());

    Exec(L"DELETE FROM tasks WHERE id = 3");
    f = Find(item);
    EXPECT_EQ(f.status, 2) << orv::WideToUtf8(f.error);
    EXPECT_EQ(CandidateKeys(), std::vector<std::wstring>{L"4"});
    // No error was shown for the missing row.
    EXPECT_TRUE(Messages(kError).empty());
}

TEST_P(Candidates, AFailedSearchIsStatusZeroWithItsTextAndNeverAFailedResult) {
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    ASSERT_EQ(SearchColumns({L"Subject"}, false), S_OK);
    std::vector<oltest::Obj> linked;
    for (const wchar_t* subject : {L"Report", L""}) {
        linked.push_back(NewItem(subject));
        itemhold::COutlookItemWrapper wrapper(m_object);
        wrapper.AttachDispatch(linked.back().get(), FALSE);
        BOOL changed = FALSE;
        ASSERT_TRUE(m_object->WriteItemKeys(&wrapper, L"id", L"3", changed));
        wrapper.CommitMapiObject(TRUE);
    }
    Exec(L"DROP TABLE tasks");
    for (const oltest::Obj& item : linked) {
        const Found f = Find(item);
        EXPECT_EQ(f.hr, S_OK);
        EXPECT_EQ(f.status, 0);
        EXPECT_FALSE(f.error.empty());
    }
}

TEST_P(Candidates, TheChosenRowsKeyIsWrittenToTheItemWhichThenIsLinked) {
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    ASSERT_EQ(SearchColumns({L"Subject"}, true), S_OK);
    oltest::Obj item = NewItem(L"off");
    ASSERT_EQ(Find(item).status, 2);
    ASSERT_EQ(CandidateKeys(), (std::vector<std::wstring>{L"1", L"2"}));
    // A column the link does not know is left out of the key.
    BSTR names = SysAllocString(L"nosuch\tid");
    BSTR values = SysAllocString(L"x\t2");
    EXPECT_EQ(m_object->AssocCandidate(item.get(), &names, &values), S_OK) << orv::WideToUtf8(ErrorDescription());
    SysFreeString(names);
    SysFreeString(values);
    const Found f = Find(item);
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.names, L"id");
    EXPECT_EQ(f.values, L"2");
    EXPECT_TRUE(Messages(kError).empty());
}

TEST_P(Candidates, AKeyThatCannotBeWrittenToTheItemIsAFailure) {
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    orv::MessageBoxSink::ScriptAnswers({IDOK});  // the box that says the key could not be written
    oltest::Obj item = NewItem(L"gone");
    ASSERT_EQ(item.call(L"Delete"), S_OK);  // its message is gone: no key can go onto it
    BSTR names = SysAllocString(L"id");
    BSTR values = SysAllocString(L"2");
    const HRESULT hr = m_object->AssocCandidate(item.get(), &names, &values);
    SysFreeString(names);
    SysFreeString(values);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_FALSE(Messages(kError).empty());
}

TEST_P(Candidates, ArgumentsAreChecked) {
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    EXPECT_EQ(m_object->SetSearchColsForFindCandidates(nullptr, VARIANT_TRUE), E_INVALIDARG);
    oltest::Obj item = NewItem(L"abc");
    int status = 5;
    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    EXPECT_EQ(m_object->FindCandidates(nullptr, nullptr, nullptr, &a, &b, &status, nullptr), E_INVALIDARG);
    EXPECT_EQ(m_object->FindCandidates(item.get(), nullptr, nullptr, nullptr, &b, &status, nullptr), E_INVALIDARG);
    EXPECT_EQ(m_object->FindCandidates(item.get(), nullptr, nullptr, &a, &b, nullptr, nullptr), E_INVALIDARG);
    VARIANT_BOOL found = VARIANT_TRUE;
    EXPECT_EQ(m_object->GetNextCandidate(nullptr, nullptr, &a, &b, &found), E_INVALIDARG);
    BSTR names = SysAllocString(L"id\tid");
    BSTR values = SysAllocString(L"3");
    EXPECT_EQ(m_object->AssocCandidate(item.get(), &names, &values), E_INVALIDARG);
    EXPECT_EQ(m_object->AssocCandidate(nullptr, &names, &values), E_INVALIDARG);
    SysFreeString(names);
    SysFreeString(values);
    EXPECT_EQ(Messages(kError).size(), 7u);
    EXPECT_EQ(Messages(kError)[0], L"Invalid argument(s) used to Interface call.");
}

TEST_P(Candidates, APrivateItemIsRefusedUnderNoPrivate) {
    ASSERT_EQ(Settings({itemhold::kOptNoPrivate}), S_OK);
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    oltest::Obj item = NewItem(L"abc");
    ASSERT_EQ(item.put(L"Sensitivity", _variant_t(LONG(2))), S_OK);
    item.call(L"Save");
    EXPECT_EQ(Find(item).hr, E_ACCESSDENIED);
}

ORV_DB_SUITE(Candidates);

}  // namespace
