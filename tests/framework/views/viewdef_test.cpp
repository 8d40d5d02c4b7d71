// View and entry definitions: caption and title marks, id lists, the typed field factories,
// child lists, selections, copies and clones.
#include <gtest/gtest.h>

#include <memory>

#include "framework/core/ovapp.h"
#include "framework/views/entryfields.h"
#include "framework/views/reportdef.h"
#include "framework/views/viewdef.h"

namespace {

class ViewDefinitionTest : public ::testing::Test {
protected:
    void SetUp() override { m_app = std::make_unique<COVApp>(L"ViewDefinitionTest"); }
    void TearDown() override {
        m_app->ExitInstance();
        m_app.reset();
    }
    std::unique_ptr<COVApp> m_app;
};

std::vector<UINT> IdsIn(const CUIntArray& ids) {
    std::vector<UINT> out;
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) out.push_back(ids[i]);
    return out;
}

CEntryFieldDefinition* EntryFieldAt(const CViewDefinition& definition, INT_PTR index) {
    return static_cast<CEntryFieldDefinition*>(static_cast<CViewFieldDefinition*>(definition.FieldDefinitions()[index]));
}

// Everything an entry definition holds, compared field by field.
void ExpectSameEntryDefinition(const CEntryDefinition& a, const CEntryDefinition& b) {
    EXPECT_EQ(a.GetId(), b.GetId());
    EXPECT_EQ(a.GetCaption(), b.GetCaption());
    EXPECT_EQ(a.GetTitle(), b.GetTitle());
    EXPECT_EQ(a.GetDialogFlag(), b.GetDialogFlag());
    EXPECT_EQ(a.GetPropertyPageFlag(), b.GetPropertyPageFlag());
    EXPECT_EQ(a.GetShowButtonsFlag(), b.GetShowButtonsFlag());
    EXPECT_EQ(a.GetSeparator(), b.GetSeparator());
    EXPECT_EQ(a.GetNavigationMode(), b.GetNavigationMode());
    CUIntArray la, lb;
    a.GetCommandIds(la), b.GetCommandIds(lb);
    EXPECT_EQ(IdsIn(la), IdsIn(lb));
    la.RemoveAll(), lb.RemoveAll();
    a.GetButtonIds(la), b.GetButtonIds(lb);
    EXPECT_EQ(IdsIn(la), IdsIn(lb));
    la.RemoveAll(), lb.RemoveAll();
    a.GetRelatedIds(la), b.GetRelatedIds(lb);
    EXPECT_EQ(IdsIn(la), IdsIn(lb));
    la.RemoveAll(), lb.RemoveAll();
    a.GetReportIds(la), b.GetReportIds(lb);
    EXPECT_EQ(IdsIn(la), IdsIn(lb));
    ASSERT_EQ(a.FieldDefinitions().GetSize(), b.FieldDefinitions().GetSize());
    for (INT_PTR i = 0; i < a.FieldDefinitions().GetSize(); ++i) {
        CEntryFieldDefinition* fa = EntryFieldAt(a, i);
        CEntryFieldDefinition* fb = EntryFieldAt(b, i);
        EXPECT_NE(fa, fb);
        EXPECT_EQ(fa->GetRuntimeClass(), fb->GetRuntimeClass());
        EXPECT_EQ(fa->GetFieldId(), fb->GetFieldId());
        EXPECT_EQ(fa->GetCaption(), fb->GetCaption());
        EXPECT_EQ(fa->GetFlags(), fb->GetFlags());
        EXPECT_EQ(fa->GetControlId(), fb->GetControlId());
        EXPECT_EQ(fa->GetTooltipId(), fb->GetTooltipId());
        EXPECT_EQ(fa->GetDefaultValue(), fb->GetDefaultValue());
    }
    CObArray ca, cb;
    a.GetChildLists(ca), b.GetChildLists(cb);
    ASSERT_EQ(ca.GetSize(), cb.GetSize());
    for (INT_PTR i = 0; i < ca.GetSize(); ++i) {
        auto* x = static_cast<CChildListViewDefinition*>(ca[i]);
        auto* y = static_cast<CChildListViewDefinition*>(cb[i]);
        EXPECT_NE(x, y);
        EXPECT_TRUE(y->IsSameList(x->GetChildObjectId(), x->GetListDefinitionId()));
        EXPECT_EQ(x->GetMandatory(), y->GetMandatory());
        EXPECT_EQ(x->GetFollowReadOnly(), y->GetFollowReadOnly());
    }
}

TEST_F(ViewDefinitionTest, CaptionMarksSetTheTitle) {
    struct Case {
        LPCTSTR earlierTitle;
        LPCTSTR text;
        LPCTSTR caption;
        LPCTSTR title;  // as GetTitle gives it
    } cases[] = {
        {nullptr, L"Orders{>Order list<}", L"Orders", L"Order list"},
        {nullptr, L"Orders", L"Orders", L"Orders"},
        {L"Kept", L"Orders", L"Orders", L"Kept"},
        {L"Kept", L"A{>T<}B{>T<}", L"AB", L"T"},
        {L"Kept", L"A<}x{>B", L"A<}x{>B", L"A<}x{>B"},  // marks out of order: an empty title
        {L"Kept", L"A<}{><}{>B", L"A<}{>B", L"A<}{>B"},
        {L"Kept", L"Only{>open", L"Only{>open", L"Kept"},
    };
    for (const Case& c : cases) {
        CEntryDefinition definition;
        if (c.earlierTitle) definition.SetTitle(c.earlierTitle);
        definition.SetCaption(c.text);
        EXPECT_EQ(definition.GetCaption(), CString(c.caption)) << c.text;
        EXPECT_EQ(definition.GetTitle(), CString(c.title)) << c.text;
    }
}

TEST_F(ViewDefinitionTest, CaptionByIdNullAndZeroLeaveTheTitle) {
    CEntryDefinition definition;
    definition.SetCaption(710u);  // "Orders{>Order list<}" from the string table
    EXPECT_EQ(definition.GetCaption(), CString(L"Orders"));
    EXPECT_EQ(definition.GetTitle(), CString(L"Order list"));
    definition.SetCaption(0u);
    EXPECT_EQ(definition.GetCaption(), CString());
    EXPECT_EQ(definition.GetTitle(), CString(L"Order list"));
    definition.SetCaption(static_cast<LPCTSTR>(nullptr));
    EXPECT_EQ(definition.GetTitle(), CString(L"Order list"));
    definition.Init(5, nullptr, 801, 1);
    EXPECT_EQ(definition.GetId(), 5);
    EXPECT_EQ(definition.GetCaption(), CString(L"Name"));
    EXPECT_EQ(definition.GetDialogFlag(), 1);
    definition.Init(6, nullptr, 0, 0);
    EXPECT_EQ(definition.GetCaption(), CString(L"Name"));
}

TEST_F(ViewDefinitionTest, IdListsGoInFrontOfWhatTheCallerHolds) {
    CEntryDefinition definition;
    EXPECT_EQ(definition.AddCommandId(11), 0);
    EXPECT_EQ(definition.AddCommandId(12), 1);
    EXPECT_EQ(definition.AddCommandId(11), 2);
    EXPECT_TRUE(definition.RemoveCommandId(11));
    EXPECT_TRUE(definition.RemoveCommandId(99));
    CUIntArray out;
    out.Add(7);
    definition.GetCommandIds(out);
    EXPECT_EQ(IdsIn(out), (std::vector<UINT>{12, 11, 7}));

    definition.AddRelatedId(3);
    CUIntArray front;
    front.Add(1);
    front.Add(2);
    EXPECT_TRUE(definition.InsertRelatedIds(front));
    CUIntArray related;
    definition.GetRelatedIds(related);
    EXPECT_EQ(IdsIn(related), (std::vector<UINT>{1, 2, 3}));
    definition.AddReportId(9);
    definition.InsertReportIds(front);
    definition.RemoveReportId(2);
    CUIntArray reports;
    definition.GetReportIds(reports);
    EXPECT_EQ(IdsIn(reports), (std::vector<UINT>{1, 9}));
    definition.AddButtonId(4);
    CUIntArray buttons;
    definition.GetButtonIds(buttons);
    EXPECT_EQ(IdsIn(buttons), (std::vector<UINT>{4}));
}

TEST_F(ViewDefinitionTest, FieldFactoriesStoreTheKindsValues) {
    CEntryDefinition definition;
    ASSERT_TRUE(definition.AddCharField(501, 40, L"Name", 0, L"", L"x", 0x100, 33));
    const int maximum = 10;
    ASSERT_TRUE(definition.AddIntField(502, static_cast<const int*>(nullptr), &maximum, L"Count",
                                       static_cast<LPCTSTR>(nullptr), 1502, 0, 0));
    ASSERT_TRUE(definition.AddIntField(503, L"", static_cast<LPCTSTR>(nullptr), L"Low", nullptr, 0, 0, 0));
    ASSERT_TRUE(definition.AddIntField(504, 1, 100, 150, L"Refused default", 0, 0, 0));
    ASSERT_TRUE(definition.AddLogicalField(505, L"Y;N", L"Active", L"N", 0, 0x200, 0, L';'));
    ASSERT_TRUE(definition.AddLogicalField(506, 711u, 0u, nullptr, 0, 0, 0, L';'));
    ASSERT_TRUE(definition.AddFloatField(507, 0.0, 10.0, 2.5, L"Rate", 0, 0, 0, 3, 1));
    ASSERT_TRUE(definition.AddDateField(508, L"20240101", L"20241231", L"Day", L"20240615", 0, 0, L"", 0));
    ASSERT_TRUE(definition.AddTimeFieldWithoutSeconds(509, L"08:00", L"18:00", L"From", L"09:30", 0, 0, L"", 0));
    ASSERT_TRUE(definition.AddDateTimeField(510, static_cast<const CDateTime*>(nullptr), nullptr, L"When", nullptr,
                                            0, 0, L"", 0));
    ASSERT_TRUE(definition.AddOleField(511, 4, L"Picture", 0, L"bitmap", 0, 0));
    CEntryForeignFieldDefinition* foreign = definition.AddForeignField(512, 0u, 0, 0x100, L'/', 0, 88, 0);
    ASSERT_NE(foreign, nullptr);

    auto* name = DYNAMIC_DOWNCAST(CEntryCharFieldDefinition, definition.FindFieldDefinition(501));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetControlId(), 501);  // control id 0 is the field id
    EXPECT_EQ(name->GetMaxLength(), 40);
    EXPECT_EQ(name->GetTooltipId(), 33);
    EXPECT_EQ(name->GetDefaultValue(), CString(L"x"));

    auto* count = DYNAMIC_DOWNCAST(CEntryIntFieldDefinition, definition.FindFieldDefinition(502));
    ASSERT_NE(count, nullptr);
    EXPECT_FALSE(count->HasMinimum());
    EXPECT_TRUE(count->HasMaximum());
    EXPECT_EQ(count->GetMaxValue(), 10);
    EXPECT_EQ(count->GetControlId(), 1502);
    auto* low = DYNAMIC_DOWNCAST(CEntryIntFieldDefinition, definition.FindFieldDefinition(503));
    EXPECT_TRUE(low->HasMinimum());
    EXPECT_EQ(low->GetMinValue(), 0);
    EXPECT_FALSE(low->HasMaximum());
    // A default outside the limits is refused: they are set before it.
    EXPECT_FALSE(definition.FindFieldDefinition(504)->HasDefaultValue());

    auto* active = DYNAMIC_DOWNCAST(CEntryLogicalFieldDefinition, definition.FindFieldDefinition(505));
    ASSERT_NE(active, nullptr);
    ASSERT_EQ(active->GetValues().GetSize(), 2);
    EXPECT_EQ(active->GetValues()[0], CString(L"Y"));
    EXPECT_EQ(active->GetValues()[1], CString(L"N"));
    EXPECT_EQ(active->GetDefaultValue(), CString(L"N"));
    auto* fromStrings = DYNAMIC_DOWNCAST(CEntryLogicalFieldDefinition, definition.FindFieldDefinition(506));
    EXPECT_EQ(fromStrings->GetValues().GetSize(), 2);

    auto* rate = DYNAMIC_DOWNCAST(CEntryFloatFieldDefinition, definition.FindFieldDefinition(507));
    EXPECT_EQ(rate->GetDecimals(), 3);
    EXPECT_EQ(rate->GetDecimalCharacter(), L',');
    EXPECT_EQ(rate->GetDefaultValue(), CString(L"2.500000"));
    auto* day = DYNAMIC_DOWNCAST(CEntryDateFieldDefinition, definition.FindFieldDefinition(508));
    EXPECT_EQ(day->GetMinValue().GetValueString(), CString(L"20240101"));
    EXPECT_EQ(day->GetMaxValue().GetValueString(), CString(L"20241231"));
    auto* from = DYNAMIC_DOWNCAST(CEntryTimeFieldDefinition, definition.FindFieldDefinition(509));
    EXPECT_TRUE(from->GetWithoutSeconds());
    EXPECT_EQ(from->GetMinValue().GetHour(), 8);
    EXPECT_EQ(from->GetMaxValue().GetHour(), 18);
    auto* when = DYNAMIC_DOWNCAST(CEntryDateTimeFieldDefinition, definition.FindFieldDefinition(510));
    EXPECT_FALSE(when->GetWithoutSeconds());
    EXPECT_FALSE(when->HasMinimum());
    auto* picture = DYNAMIC_DOWNCAST(CEntryOleFieldDefinition, definition.FindFieldDefinition(511));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetOleType(), 4);
    EXPECT_EQ(picture->GetControlId(), 511);
    EXPECT_EQ(CString(picture->GetOleText()), CString(L"bitmap"));
    EXPECT_EQ(foreign->GetSeparator(), L'/');
    EXPECT_EQ(foreign->GetEmptyChoiceText(), CString(L"(none)"));
    EXPECT_EQ(foreign->GetReferencedDefinitionId(), 88);
    EXPECT_EQ(definition.FindFieldDefinition(999), nullptr);
}

TEST_F(ViewDefinitionTest, DateDefaultGivenAsADateIsKeptWithinItsLimits) {
    CEntryDefinition definition;
    const CDate first(2024, 1, 1), last(2024, 12, 31);
    ASSERT_TRUE(definition.AddDateField(1, first, last, CDate(2024, 6, 15), L"In", 0, 0, L"", 0));
    ASSERT_TRUE(definition.AddDateField(2, first, last, CDate(2025, 6, 15), L"Out", 0, 0, L"", 0));
    ASSERT_TRUE(definition.AddDateField(3, first, last, L"Typed", L"15/06/2024", 0, 0, L"DD/MM/YYYY", 0));
    EXPECT_EQ(definition.FindFieldDefinition(1)->GetDefaultValue(), CString(L"20240615"));
    EXPECT_FALSE(definition.FindFieldDefinition(2)->HasDefaultValue());
    EXPECT_EQ(definition.FindFieldDefinition(3)->GetDefaultValue(), CString(L"15/06/2024"));
}

TEST_F(ViewDefinitionTest, SelectionsSplitForeignFieldsAndFilterByFlag) {
    CEntryDefinition definition;
    definition.AddField(1, L"a", nullptr, 0, 0x100, 0);
    definition.AddForeignField(2, L"b", 0, 0x300, L'-', 0, 0, 0);
    definition.AddField(3, L"c", nullptr, 0, 0x200, 0);
    definition.AddForeignField(4, L"d", 0, 0, L'-', 0, 0, 0);
    CUIntArray ids;
    ids.Add(99);  // selections empty the caller's array
    struct Case {
        BOOL (CEntryDefinition::*select)(CUIntArray&) const;
        std::vector<UINT> expected;
    } plainCases[] = {
        {&CEntryDefinition::GetFieldIds, {1, 2, 3, 4}},
        {&CEntryDefinition::GetPlainFieldIds, {1, 3}},
        {&CEntryDefinition::GetForeignFieldIds, {2, 4}},
    };
    for (const Case& c : plainCases) {
        EXPECT_TRUE((definition.*c.select)(ids));
        EXPECT_EQ(IdsIn(ids), c.expected);
    }
    struct FlagCase {
        BOOL (CEntryDefinition::*select)(CUIntArray&, UINT) const;
        UINT flag;
        std::vector<UINT> expected;
    } flagCases[] = {
        {&CEntryDefinition::GetFieldIdsWithFlag, 0x100, {1, 2}},
        {&CEntryDefinition::GetFieldIdsWithFlag, 0x200, {2, 3}},
        {&CEntryDefinition::GetPlainFieldIdsWithFlag, 0x100, {1}},
        {&CEntryDefinition::GetForeignFieldIdsWithFlag, 0x200, {2}},
    };
    for (const FlagCase& c : flagCases) {
        EXPECT_TRUE((definition.*c.select)(ids, c.flag));
        EXPECT_EQ(IdsIn(ids), c.expected) << c.flag;
    }
    CObArray foreign;
    definition.GetForeignFieldDefinitionsWithFlag(foreign, 0x100);
    ASSERT_EQ(foreign.GetSize(), 1);
    EXPECT_EQ(static_cast<CViewFieldDefinition*>(foreign[0])->GetFieldId(), 2u);
}

TEST_F(ViewDefinitionTest, ChildListsAreNamedByTheirPairOfIds) {
    CEntryDefinition definition;
    EXPECT_FALSE(definition.HasChildLists());
    EXPECT_TRUE(definition.AddChildList(10, 20, 1, 0));
    EXPECT_FALSE(definition.AddChildList(10, 20, 0, 1));
    EXPECT_TRUE(definition.AddChildList(10, 21, 0, 1));
    CObArray lists;
    definition.GetChildLists(lists);
    EXPECT_EQ(lists.GetSize(), 2);
    CObArray mandatory;
    definition.GetMandatoryChildLists(mandatory);
    ASSERT_EQ(mandatory.GetSize(), 1);
    EXPECT_EQ(definition.FindChildList(10, 20), mandatory[0]);
    EXPECT_EQ(definition.FindChildList(10, 20)->GetFollowReadOnly(), 0);
    EXPECT_EQ(definition.FindChildList(20, 10), nullptr);
    EXPECT_TRUE(definition.RemoveChildList(10, 20));
    EXPECT_FALSE(definition.RemoveChildList(10, 20));
    EXPECT_TRUE(definition.HasChildLists());
    definition.RemoveAllChildLists();
    EXPECT_FALSE(definition.HasChildLists());
}

TEST_F(ViewDefinitionTest, CopyAndCloneGiveEqualDefinitions) {
    CEntryDefinition source;
    source.Init(42, L"Customers{>Customer list<}", 0, 1);
    source.SetPropertyPageFlag(1);
    source.SetShowButtonsFlag(0);
    source.SetSeparator(L'/');
    source.SetNavigationMode(2);
    source.AddCommandId(100);
    source.AddButtonId(101);
    source.AddRelatedId(102);
    source.AddReportId(103);
    source.AddCharField(1, 10, L"one", 0, L"", L"d", 0x100, 7);
    source.AddIntField(2, 0, 5, 3, L"two", 0, 0, 0);
    source.AddLogicalField(3, L"A,B", L"three", L"B", 0, 0, 0, L',');
    source.AddChildList(5, 6, 1, 0);

    CEntryDefinition target;  // five fields and a child list of its own, all replaced
    for (UINT id = 10; id < 15; ++id) target.AddField(id, L"old", nullptr, 0, 0, 0);
    target.AddChildList(1, 1, 0, 1);
    ASSERT_EQ(target.CopyFrom(source), &target);
    EXPECT_EQ(target.FieldDefinitions().GetSize(), 3);
    ExpectSameEntryDefinition(source, target);

    std::unique_ptr<CViewDefinition> clone(source.Clone());
    ASSERT_TRUE(clone);
    auto* entry = DYNAMIC_DOWNCAST(CEntryDefinition, clone.get());
    ASSERT_NE(entry, nullptr);
    ExpectSameEntryDefinition(source, *entry);
    auto* logical = DYNAMIC_DOWNCAST(CEntryLogicalFieldDefinition, entry->FindFieldDefinition(3));
    ASSERT_NE(logical, nullptr);
    EXPECT_EQ(logical->GetValues().GetSize(), 2);
    auto* limited = DYNAMIC_DOWNCAST(CEntryIntFieldDefinition, entry->FindFieldDefinition(2));
    EXPECT_TRUE(limited->HasMaximum());
    EXPECT_EQ(limited->GetMaxValue(), 5);

    // An untitled definition's copy is titled with the caption.
    CEntryDefinition untitled;
    untitled.SetCaption(L"Plain");
    CEntryDefinition copy;
    copy.CopyFrom(untitled);
    copy.SetCaption(L"Changed");
    EXPECT_EQ(copy.GetTitle(), CString(L"Plain"));
}

}  // namespace
