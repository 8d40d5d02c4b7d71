// LoadDBChanges and LoadPerItem on every driver: what they refuse before anything runs, and
// that nothing (not even the start statement) runs for empty lists.
#include <gtest/gtest.h>

#include "dbchanges_db_fixture.h"

namespace {

constexpr LONG kError = 2;

class DbChangesDb : public orvtest::ChangeRunDbTest {
protected:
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
    _variant_t empty = Texts({});
    EXPECT_EQ(LoadChanges(m_folder.get(), L"id\tcode", &none, &empty), S_OK);
    EXPECT_EQ(LoadChanges(m_folder.get(), L"id\tcode", nullptr, nullptr), S_OK);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM run_log"), CString(L"0"));
    EXPECT_TRUE(m_sink.Messages(kError).empty());
    EXPECT_EQ(m_object->LoadPerItem(m_folder.get(), &none, VARIANT_FALSE), S_OK);
}

TEST_P(DbChangesDb, MissingOrUnfittingArgumentsAreRefusedBeforeTheStartStatement) {
    ASSERT_EQ(ConnectObject({itemhold::kOptDelOutlookItem}), S_OK);
    _variant_t keys = Texts({L"1\ta"});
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

ORV_DB_SUITE(DbChangesDb);

}  // namespace
