// Field definitions: captions with their string-table fallback, control ids and copies.
#include <gtest/gtest.h>

#include <memory>

#include "framework/core/ovapp.h"
#include "framework/views/fielddef.h"

namespace {

class FieldDefinitionTest : public ::testing::Test {
protected:
    void SetUp() override { m_app = std::make_unique<COVApp>(L"FieldDefTest"); }
    void TearDown() override {
        m_app->ExitInstance();
        m_app.reset();
    }
    std::unique_ptr<COVApp> m_app;
};

TEST_F(FieldDefinitionTest, CaptionFallsBackToTheFieldIdsStringOnlyWhenEmpty) {
    // This test program has no string table, so the field id's string is the empty text.
    CEntryFieldDefinition field(501, 0x100);
    EXPECT_EQ(field.GetCaption(), CString());
    EXPECT_EQ(field.GetFlags(), 0x100u);
    field.SetCaption(L"Name");
    EXPECT_EQ(field.GetCaption(), CString(L"Name"));
    field.SetCaption(static_cast<LPCTSTR>(nullptr));
    EXPECT_EQ(field.GetCaption(), CString());
    field.SetCaption(L"Name");
    field.SetCaption(7777u);  // no text under that id, nor under the field id
    EXPECT_EQ(field.GetCaption(), CString());
}

TEST_F(FieldDefinitionTest, ControlIdDefaultsToTheFieldIdAndCopiesKeepEverything) {
    CEntryFieldDefinition field(501, 0x100);
    EXPECT_EQ(field.GetControlId(), 501);
    field.SetControlId(1200);
    EXPECT_EQ(field.GetControlId(), 1200);
    field.SetControlId(0);
    EXPECT_EQ(field.GetControlId(), 501);
    field.SetControlId(1200);
    field.SetTooltipId(33);
    field.SetCaption(L"City");
    field.SetDefaultValue(L"Bremen");

    std::unique_ptr<CViewFieldDefinition> copy(field.Clone());
    ASSERT_TRUE(copy);
    auto* entry = DYNAMIC_DOWNCAST(CEntryFieldDefinition, copy.get());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetFieldId(), 501u);
    EXPECT_EQ(entry->GetFlags(), 0x100u);
    EXPECT_EQ(entry->GetCaption(), CString(L"City"));
    EXPECT_EQ(entry->GetControlId(), 1200);
    EXPECT_EQ(entry->GetTooltipId(), 33);
    EXPECT_TRUE(entry->HasDefaultValue());
    EXPECT_EQ(entry->GetDefaultValue(), CString(L"Bremen"));

    CViewFieldDefinition plain(9);
    plain.SetCaption(L"Plain");
    std::unique_ptr<CViewFieldDefinition> plainCopy(plain.Clone());
    EXPECT_FALSE(plainCopy->IsKindOf(RUNTIME_CLASS(CEntryFieldDefinition)));
    EXPECT_EQ(plainCopy->GetFieldId(), 9u);
    EXPECT_EQ(plainCopy->GetCaption(), CString(L"Plain"));
}

}  // namespace
