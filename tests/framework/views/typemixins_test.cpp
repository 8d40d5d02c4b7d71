// The choice and foreign-key type parts: values and their texts, the empty choice, separators
// and copies.
#include <gtest/gtest.h>

#include <memory>

#include "framework/core/ovapp.h"
#include "framework/views/columndefs.h"
#include "framework/views/entryfields.h"
#include "framework/views/typemixins.h"

namespace {

class TypeMixinTest : public ::testing::Test {
protected:
    void SetUp() override { m_app = std::make_unique<COVApp>(L"TypeMixinTest"); }
    void TearDown() override {
        m_app->ExitInstance();
        m_app.reset();
    }
    std::unique_ptr<COVApp> m_app;
};

CStringArray MixinTexts(std::initializer_list<LPCTSTR> items) {
    CStringArray array;
    for (LPCTSTR item : items) array.Add(item);
    return array;
}

CString TextOf(const CBaseLogicalType& type, LPCTSTR value) {
    CString out;
    return type.GetTextForValue(out, value);
}

CString ValueOf(const CBaseLogicalType& type, LPCTSTR text) {
    CString out;
    return type.GetValueForText(out, text);
}

TEST_F(TypeMixinTest, ValuesWithoutATextShowAsThemselvesBothWays) {
    CBaseLogicalType type;
    const CStringArray values = MixinTexts({L"0", L"1"});
    const CStringArray texts = MixinTexts({L"No"});
    type.SetValues(values, &texts);
    struct Case {
        LPCTSTR input;
        bool toText;
        LPCTSTR expected;
    } cases[] = {
        {L"0", true, L"No"},   {L"1", true, L"1"},        {L"No", false, L"0"},
        {L"Maybe", false, L"Maybe"}, {L"no", false, L"no"}, {L"", false, L""},
        {nullptr, true, L""},
    };
    for (const Case& c : cases) {
        const CString got = c.toText ? TextOf(type, c.input) : ValueOf(type, c.input);
        EXPECT_EQ(got, CString(c.expected)) << (c.input ? c.input : L"(null)");
    }
    CStringArray shown;
    shown.Add(L"kept");
    type.GetValueTexts(shown);
    ASSERT_EQ(shown.GetSize(), 3);
    EXPECT_EQ(shown[0], CString(L"kept"));
    EXPECT_EQ(shown[1], CString(L"No"));
    EXPECT_EQ(shown[2], CString(L"1"));
}

TEST_F(TypeMixinTest, SetValuesKeepsEarlierTextsAndIgnoresSurplusTexts) {
    CBaseLogicalType type;
    const CStringArray first = MixinTexts({L"A", L"B"});
    const CStringArray firstTexts = MixinTexts({L"Alpha", L"Beta", L"Surplus"});
    type.SetValues(first, &firstTexts);
    const CStringArray second = MixinTexts({L"B", L"C"});
    const CStringArray secondTexts = MixinTexts({L"", L"Gamma"});
    type.SetValues(second, &secondTexts);
    ASSERT_EQ(type.GetValues().GetSize(), 2);
    EXPECT_EQ(type.GetValues()[0], CString(L"B"));
    EXPECT_EQ(TextOf(type, L"A"), CString(L"Alpha"));  // an earlier entry stays
    EXPECT_EQ(TextOf(type, L"B"), CString(L"Beta"));   // an empty text replaces nothing
    EXPECT_EQ(TextOf(type, L"C"), CString(L"Gamma"));
    EXPECT_EQ(ValueOf(type, L"Surplus"), CString(L"Surplus"));
    type.SetValues(first, nullptr);  // without texts only the values change
    EXPECT_EQ(type.GetValues()[1], CString(L"B"));
    EXPECT_EQ(TextOf(type, L"C"), CString(L"Gamma"));
}

TEST_F(TypeMixinTest, OnlyTheLogicalEntryFieldOffersTheEmptyChoice) {
    CBaseLogicalType plain;
    CString text = L"untouched";
    EXPECT_FALSE(plain.GetEmptyChoiceText(text));
    EXPECT_EQ(text, CString(L"untouched"));
    CEntryLogicalFieldDefinition field(40);
    EXPECT_TRUE(field.GetEmptyChoiceText(text));
    EXPECT_EQ(text, CString(L"(none)"));
}

TEST_F(TypeMixinTest, ForeignSeparatorFollowsTheDisplayModeAndCopiesDifferInWhatTheyTake) {
    CBaseForeignType entry(0);
    CBaseForeignType list(1);
    EXPECT_EQ(entry.GetSeparator(), L'-');
    EXPECT_EQ(list.GetSeparator(), L'\t');
    EXPECT_EQ(entry.GetEmptyChoiceText(), CString(L"(none)"));
    entry.SetSeparator(L'|');
    list.SetSeparator(L';');
    EXPECT_EQ(entry.GetSeparator(), L'|');
    EXPECT_EQ(list.GetSeparator(), L';');

    list.SetReferencedDefinitionId(77);
    list.AddDisplayColumn(new CListCharColumnDefinition(5));
    CBaseForeignType copied(list);
    EXPECT_EQ(copied.GetDisplayMode(), 1);
    EXPECT_EQ(copied.GetReferencedDefinitionId(), 77);
    EXPECT_EQ(copied.GetSeparator(), L';');
    EXPECT_EQ(copied.GetEmptyChoiceText(), CString());
    EXPECT_EQ(copied.GetDisplayColumns().GetSize(), 0);

    CBaseForeignType target(0);
    target.AddDisplayColumn(new CListCharColumnDefinition(9));
    target.CopyFrom(list);
    EXPECT_EQ(target.GetDisplayMode(), 1);
    EXPECT_EQ(target.GetSeparator(), L';');
    EXPECT_EQ(target.GetEmptyChoiceText(), CString(L"(none)"));
    ASSERT_EQ(target.GetDisplayColumns().GetSize(), 1);
    auto* column = static_cast<CViewFieldDefinition*>(target.GetDisplayColumns()[0]);
    EXPECT_NE(column, list.GetDisplayColumns()[0]);
    EXPECT_EQ(column->GetFieldId(), 5u);
    EXPECT_TRUE(column->IsKindOf(RUNTIME_CLASS(CListCharColumnDefinition)));
}

}  // namespace
