// A row whose linked columns give a new item nothing to take (all empty) still becomes a saved
// item with the row's key: a load (all rows, or the rows of changed keys) that counts it as
// inserted leaves it in the folder, and the next load finds it instead of inserting it again.
#include <gtest/gtest.h>

#include "run_fixture.h"

namespace {

using Keyed = std::map<std::wstring, std::wstring>;

class NewItemOfEmptyRow : public orvtest::RunTest {
protected:
    std::wstring LoadAllSummary() {
        m_sink.calls.clear();
        EXPECT_EQ(m_object->LoadAll(Folder()), S_OK) << orv::WideToUtf8(ErrorDescription());
        for (const auto& text : Messages(kError)) ADD_FAILURE() << orv::WideToUtf8(text);
        for (const auto& text : Messages(kInfo))
            if (text.rfind(L"->Successfully loaded ", 0) == 0) return text;
        return L"";
    }
};

TEST_P(NewItemOfEmptyRow, IsSavedWithItsKeyAndFoundByTheNextLoad) {
    Exec(L"INSERT INTO runs (id, title) VALUES (1, NULL)");
    Exec(L"INSERT INTO runs (id, title) VALUES (2, '')");
    AddRow(3, L"third");
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    SetOptions({});
    EXPECT_EQ(LoadAllSummary(), L"->Successfully loaded 3 items(0 updated, 3 inserted, 0 unchanged, 0 conflict(s))");
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L""}, {L"2", L""}, {L"3", L"third"}}));

    EXPECT_EQ(LoadAllSummary(), L"->Successfully loaded 3 items(0 updated, 0 inserted, 3 unchanged, 0 conflict(s))");
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L""}, {L"2", L""}, {L"3", L"third"}}));
}

TEST_P(NewItemOfEmptyRow, LoadedByItsKeyIsSavedAndFoundAgain) {
    Exec(L"INSERT INTO runs (id, title) VALUES (1, NULL)");
    ASSERT_EQ(ConnectObject(), S_OK) << orv::WideToUtf8(ErrorDescription());
    SetOptions({});
    const auto loadKey = [this] {
        BSTR format = SysAllocString(L"id");
        SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 1);
        LONG index = 0;
        BSTR key = SysAllocString(L"1");
        SafeArrayPutElement(array, &index, key);
        SysFreeString(key);
        VARIANT keys, deleted;
        VariantInit(&keys);
        VariantInit(&deleted);
        keys.vt = VT_ARRAY | VT_BSTR;
        keys.parray = array;
        EXPECT_EQ(m_object->LoadDBChanges(m_folder.get(), &format, &keys, &deleted), S_OK)
            << orv::WideToUtf8(ErrorDescription());
        VariantClear(&keys);
        SysFreeString(format);
    };
    loadKey();
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L""}}));
    loadKey();
    EXPECT_EQ(ItemsByKey(), (Keyed{{L"1", L""}}));
    for (const auto& text : Messages(kError)) ADD_FAILURE() << orv::WideToUtf8(text);
}

ORV_DB_SUITE(NewItemOfEmptyRow);

}  // namespace
