// Field links: the display text of a stored value in each link's format, the format its search
// criterion carries, what an invisible or unreadable link adds to a list's arrays, the foreign
// field link over its sub-links in its two display modes, and links as the data layer's list
// links.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/objectfactory.h"
#include "framework/core/ovapp.h"
#include "framework/data/criteria.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/superpersistent.h"
#include "framework/views/entryfields.h"
#include "framework/views/fieldlink.h"
#include "registry/winini.h"
#include "support/text.h"

namespace fieldlinktest {

using orvtest::Narrow;

class FieldLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        orv::ResetRegionalSettings();
        ASSERT_TRUE(orv::SetRegionalSettings(
            {{L"sShortDate", L"dd/MM/yyyy"}, {L"sTime", L":"}, {L"iTime", L"1"}, {L"sDecimal", L","}}));
        m_app = std::make_unique<COVApp>(L"FieldLinkTest");
    }
    void TearDown() override {
        m_app->ExitInstance();
        m_app.reset();
        orv::ResetRegionalSettings();
    }
    // A readable field of that id and type holding `stored` as its stored value.
    static std::unique_ptr<CFieldInformation> Field(UINT id, UINT type, LPCTSTR stored) {
        auto field = std::make_unique<CFieldInformation>();
        field->SetColumnId(id);
        field->SetType(type);
        field->SetValue(stored);
        field->SetPermission(8, TRUE);
        return field;
    }
    static std::string Joined(const CStringArray& texts) {
        std::string all;
        for (INT_PTR i = 0; i < texts.GetSize(); ++i) all += (i ? "|" : "") + Narrow(texts[i]);
        return all;
    }
    template <class A>
    static std::string Numbers(const A& values) {
        std::string all;
        for (INT_PTR i = 0; i < values.GetSize(); ++i) all += (i ? "|" : "") + std::to_string(values[i]);
        return all;
    }
    std::unique_ptr<COVApp> m_app;
};

// Each typed link shows the stored value in its own format; an empty value is empty in every
// link; an empty mask or "WINI" is the system's (here ',' decimals, DD/MM/YYYY, 24-hour
// HH:MM:SS) and says so.
TEST_F(FieldLinkTest, EachLinkShowsTheStoredValueInItsFormat) {
    CObjectFactory* factory = GetAppObjectFactory();
    ASSERT_NE(factory, nullptr);
    struct Case {
        const char* name;
        UINT type;
        LPCTSTR stored;
        std::function<CFieldLink*(CFieldInformation*)> make;
        const char* shown;
        BOOL systemFormat;
    };
    auto floatLink = [&](int decimals, int mode) {
        return [=](CFieldInformation* f) {
            return factory->CreateFloatFieldLink(f, CNumberFormat{decimals, L'.', mode}, L"N", 1, 0, nullptr, TRUE);
        };
    };
    auto dateLink = [&](LPCTSTR mask) {
        return [=](CFieldInformation* f) { return factory->CreateDateFieldLink(f, mask, L"D", 0, 0, nullptr, TRUE); };
    };
    auto timeLink = [&](BOOL withoutSeconds, LPCTSTR mask) {
        return [=](CFieldInformation* f) {
            return factory->CreateTimeFieldLink(f, CTimeFormat{withoutSeconds, mask}, L"T", 0, 0, nullptr, TRUE);
        };
    };
    auto dateTimeLink = [&](BOOL withoutSeconds, LPCTSTR mask) {
        return [=](CFieldInformation* f) {
            return factory->CreateDateTimeFieldLink(f, CTimeFormat{withoutSeconds, mask}, L"W", 0, 0, nullptr, TRUE);
        };
    };
    auto plainLink = [&](CFieldInformation* f) { return factory->CreateLogicalFieldLink(f, L"P", 0, 0, nullptr, TRUE); };
    const std::vector<Case> cases{
        {"float, comma", 3, L"3.14159", floatLink(2, 1), "3,14", FALSE},
        {"float, point", 3, L"3.14159", floatLink(2, 2), "3.14", FALSE},
        {"float, system", 3, L"3.14159", floatLink(2, 0), "3,14", TRUE},
        {"float, bare fraction", 4, L".5", floatLink(2, 2), "0.50", FALSE},
        {"float, negative", 4, L"-12.25", floatLink(1, 1), "-12,3", FALSE},
        {"float, empty", 3, L"", floatLink(2, 1), "", FALSE},
        {"date, own mask", 9, L"20240305", dateLink(L"DD.MM.YYYY"), "05.03.2024", FALSE},
        {"date, WINI", 9, L"20240305", dateLink(L"WINI"), "05/03/2024", TRUE},
        {"date, empty mask", 9, L"20240305", dateLink(L""), "05/03/2024", TRUE},
        {"date, empty value", 9, L"", dateLink(L"DD.MM.YYYY"), "", FALSE},
        {"time type 10, system", 10, L"13:45:10", timeLink(TRUE, L""), "13:45:10", TRUE},
        {"time type 11, system", 11, L"13:45", timeLink(FALSE, L"WINI"), "13:45", TRUE},
        {"time, own mask", 10, L"13:45:10", timeLink(TRUE, L"HH.MM"), "13.45", FALSE},
        {"time, empty value", 10, L"", timeLink(TRUE, L""), "", TRUE},
        {"date-time, own mask", 12, L"20240305 13:45:10", dateTimeLink(FALSE, L"DD.MM.YYYY HH:NN:SS"),
         "05.03.2024 13:45:10", FALSE},
        {"date-time, seconds omitted", 12, L"20240305 13:45:10", dateTimeLink(TRUE, L"DD.MM.YYYY HH:NN:SS"),
         "05.03.2024 13:45", FALSE},
        {"date-time type 13, system", 13, L"20240305 13:45", dateTimeLink(FALSE, L""), "05/03/2024 13:45", TRUE},
        {"date-time, empty value", 12, L"", dateTimeLink(FALSE, L""), "", TRUE},
        {"plain", 6, L"as it is", plainLink, "as it is", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto field = Field(5, c.type, c.stored);
        std::unique_ptr<CFieldLink> link(c.make(field.get()));
        ASSERT_TRUE(link);
        LPCTSTR shown = link->GetText();
        EXPECT_EQ(Narrow(shown ? shown : L"<null>"), c.shown);
        EXPECT_EQ(link->UsesSystemFormat(), c.systemFormat);
    }
}

// A logical link shows the text of its value, an unknown value as itself.
TEST_F(FieldLinkTest, ALogicalLinkShowsTheTextOfItsValue) {
    auto field = Field(5, 2, L"1");
    CLogicalFieldLink link(field.get(), L"Done", 1, 0, nullptr, TRUE);
    CStringArray values, texts;
    values.Add(L"1"), values.Add(L"0");
    texts.Add(L"Yes"), texts.Add(L"No");
    link.SetValues(values, &texts);
    EXPECT_EQ(CString(link.GetText()), CString(L"Yes"));
    field->SetValue(L"7");
    EXPECT_EQ(CString(link.GetText()), CString(L"7"));
}

// The search criterion of a typed link carries the link's own format (none for the system's)
// and a float link's decimals.
TEST_F(FieldLinkTest, SearchCriteriaCarryTheLinksOwnFormat) {
    CObjectFactory* factory = GetAppObjectFactory();
    auto number = Field(5, 3, L"1.5");
    auto day = Field(6, 9, L"20240305");
    auto clock = Field(7, 10, L"10:00:00");
    std::unique_ptr<CFieldLink> comma(factory->CreateFloatFieldLink(number.get(), CNumberFormat{3, L'.', 1}, L"N", 1, 0,
                                                                     nullptr, TRUE));
    std::unique_ptr<CFieldLink> system(factory->CreateFloatFieldLink(number.get(), CNumberFormat{1, L'.', 0}, L"N", 1, 0,
                                                                      nullptr, TRUE));
    std::unique_ptr<CFieldLink> dotted(factory->CreateDateFieldLink(day.get(), L"DD.MM.YYYY", L"D", 0, 0, nullptr, TRUE));
    std::unique_ptr<CFieldLink> wini(factory->CreateDateFieldLink(day.get(), L"WINI", L"D", 0, 0, nullptr, TRUE));
    std::unique_ptr<CFieldLink> time(
        factory->CreateTimeFieldLink(clock.get(), CTimeFormat{TRUE, L"HH.MM"}, L"T", 0, 0, nullptr, TRUE));
    CObArray criteria;
    for (CFieldLink* link : {comma.get(), system.get(), dotted.get(), wini.get(), time.get()})
        link->AddSearchCriterion(criteria);
    ASSERT_EQ(criteria.GetSize(), 5);
    auto at = [&](INT_PTR i) { return static_cast<CSearchCriteria*>(criteria[i]); };
    EXPECT_EQ(at(0)->GetFormatText(), CString(L","));
    EXPECT_EQ(at(0)->GetDecimals(), 3);
    EXPECT_EQ(at(1)->GetFormatText(), CString());
    EXPECT_EQ(at(1)->GetDecimals(), 1);
    EXPECT_EQ(at(2)->GetFormatText(), CString(L"DD.MM.YYYY"));
    EXPECT_EQ(at(3)->GetFormatText(), CString());
    EXPECT_EQ(at(4)->GetFormatText(), CString(L"HH.MM"));
    for (INT_PTR i = 0; i < criteria.GetSize(); ++i) delete criteria[i];
}

// Arrays filled link by link stay parallel: an invisible link adds nothing to any of them
// (but still gives criteria); a link whose field may not be read adds the no-access text (none:
// an empty cell) and still its caption, alignment and width.
TEST_F(FieldLinkTest, InvisibleAndUnreadableLinksKeepTheArraysParallel) {
    auto shown = Field(1, 6, L"Ann");
    auto hidden = Field(2, 6, L"secret");
    auto locked = Field(3, 1, L"42");
    locked->SetPermission(8, FALSE);
    CFieldLink first(shown.get(), L"Name", 0, 80, nullptr, TRUE);
    CFieldLink second(hidden.get(), L"Hidden", 0, 50, nullptr, FALSE);
    CFieldLink third(locked.get(), L"Qty", 1, 40, nullptr, TRUE);
    CStringArray texts, captions;
    CUIntArray widths, alignments, ids;
    CObArray search, sort;
    for (CFieldLink* link : {&first, &second, &third}) {
        link->AddTextTo(texts);
        link->AddCaptionTo(captions);
        link->AddWidthTo(widths);
        link->AddAlignmentTo(alignments);
        link->AddFieldIdTo(ids);
        link->AddSearchCriterion(search);
        link->AddSortCriterion(sort);
    }
    EXPECT_EQ(Joined(texts), "Ann|");
    EXPECT_EQ(Joined(captions), "Name|Qty");
    EXPECT_EQ(Numbers(widths), "80|40");
    EXPECT_EQ(Numbers(alignments), "0|1");
    EXPECT_EQ(Numbers(ids), "1|3");
    EXPECT_EQ(search.GetSize(), 2);  // the unreadable field gives none, the invisible one does
    EXPECT_EQ(sort.GetSize(), 2);
    for (CObArray* list : {&search, &sort})
        for (INT_PTR i = 0; i < list->GetSize(); ++i) delete (*list)[i];
}

// A foreign field link over two sub-links of the referenced record: in mode 0 one column (the
// non-empty texts of the visible sub-links joined by its separator), in mode 1 a column per
// visible sub-link; as a list link its texts and key ids stay parallel.
TEST_F(FieldLinkTest, AForeignLinkShowsTheReferencedRecordThroughItsSubLinks) {
    auto key = Field(10, 1, L"7");
    auto city = Field(21, 6, L"Bremen");
    auto zip = Field(22, 6, L"");
    auto country = Field(23, 6, L"DE");
    auto subLinks = [&](CForeignFieldLink& link) {
        link.AddSubLink(new CFieldLink(city.get(), L"City", 0, 90, nullptr, TRUE));
        link.AddSubLink(new CFieldLink(zip.get(), L"Zip", 1, 30, nullptr, TRUE));
        link.AddSubLink(new CFieldLink(country.get(), L"Country", 0, 20, nullptr, FALSE));
    };
    struct Case {
        int mode;
        const char* text;
        const char* texts;
        const char* captions;
        const char* widths;
        const char* fieldIds;
        const char* keyIds;
    };
    for (const Case& c : {Case{0, "Bremen", "Bremen", "Place", "60", "10", "10"},
                          Case{1, "Bremen", "Bremen|", "City|Zip", "90|30", "21|22", "10|10"}}) {
        SCOPED_TRACE(c.mode);
        CBaseForeignType type(c.mode);
        type.SetSeparator(L'-');
        CForeignFieldLink link(key.get(), type, L"Place", 0, 60, nullptr, TRUE);
        subLinks(link);
        EXPECT_EQ(Narrow(link.GetText()), c.text);
        CStringArray texts, captions;
        CUIntArray widths, fieldIds;
        link.AddTextTo(texts);
        link.AddCaptionsTo(captions);
        link.AddWidthTo(widths);
        link.AddFieldIdsTo(fieldIds);
        EXPECT_EQ(Joined(texts), c.texts);
        EXPECT_EQ(Joined(captions), c.captions);
        EXPECT_EQ(Numbers(widths), c.widths);
        EXPECT_EQ(Numbers(fieldIds), c.fieldIds);
        CStringArray listTexts;
        CWordArray keyIds;
        const CListFieldLink& listLink = link;
        listLink.AddDisplayTexts(listTexts);
        listLink.AddKeyIds(keyIds);
        EXPECT_EQ(Joined(listTexts), c.texts);
        EXPECT_EQ(Numbers(keyIds), c.keyIds);
        zip->SetValue(L"28195");
        EXPECT_EQ(Narrow(link.GetText()), "Bremen-28195");
        zip->SetValue(L"");
        // Invisible, it is no column at all.
        link.SetVisible(FALSE);
        CStringArray none;
        link.AddTextTo(none);
        link.AddCaptionsTo(none);
        EXPECT_EQ(none.GetSize(), 0);
        EXPECT_EQ(link.BuildCaption(), CString());
    }
}

// The foreign link answers for the fields of its sub-links (deep), moves the sub-link of a field
// to the front, and with one sub-link names that sub-link's criterion after itself.
TEST_F(FieldLinkTest, AForeignLinkFindsMovesAndNamesItsSubLinks) {
    auto key = Field(10, 1, L"7");
    auto city = Field(21, 6, L"Bremen");
    auto inner = Field(31, 6, L"north");
    auto region = Field(32, 6, L"HB");
    CBaseForeignType type(1);
    CForeignFieldLink link(key.get(), type, L"Place", 0, 0, nullptr, TRUE);
    link.AddSubLink(new CFieldLink(city.get(), L"City", 0, 0, nullptr, TRUE));
    auto* nested = new CForeignFieldLink(region.get(), type, L"Region", 0, 0, nullptr, TRUE);
    nested->AddSubLink(new CFieldLink(region.get(), L"Code", 0, 0, nullptr, TRUE));
    nested->AddSubLink(new CFieldLink(inner.get(), L"Part", 0, 0, nullptr, TRUE));
    link.AddSubLink(nested);
    EXPECT_TRUE(link.IsLinkedTo(inner.get()));
    EXPECT_FALSE(link.IsLinkedTo(key.get()));
    link.MoveLinkToFront(inner.get());
    ASSERT_EQ(link.GetSubLinkCount(), 2);
    EXPECT_EQ(link.GetSubLink(0), nested);
    EXPECT_EQ(nested->GetSubLink(0)->GetCaption(), CString(L"Part"));
    link.MoveLinkToFront(key.get());  // no sub-link shows it: nothing moves
    EXPECT_EQ(link.GetSubLink(0), nested);

    CBaseForeignType single(0);
    CForeignFieldLink one(key.get(), single, L"Town", 0, 0, nullptr, TRUE);
    one.AddSubLink(new CFieldLink(city.get(), L"City", 0, 0, nullptr, TRUE));
    CObArray criteria;
    one.AddSearchCriterion(criteria);
    one.AddSortCriterion(criteria);
    ASSERT_EQ(criteria.GetSize(), 2);
    EXPECT_EQ(static_cast<CCriteria*>(criteria[0])->GetText(), CString(L"Town"));
    EXPECT_EQ(static_cast<CCriteria*>(criteria[1])->GetText(), CString(L"Town"));
    EXPECT_EQ(static_cast<CCriteria*>(criteria[0])->GetField(), city.get());
    for (INT_PTR i = 0; i < criteria.GetSize(); ++i) delete criteria[i];
}

// The key mask of a foreign-key field: a run per key field of its link, by the field's type,
// joined by the separator.
TEST_F(FieldLinkTest, TheKeyMaskFollowsTheTypesOfTheReferencedKey) {
    CSuperPersistentObject owner;
    owner.SetDefinitionId(900);
    const WORD link = owner.AddLink(901, 0);
    ASSERT_NE(link, 0);
    ASSERT_TRUE(owner.AddField(1, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE));
    ASSERT_TRUE(owner.AddField(2, 1, 4, FALSE, FALSE, link, 11, FALSE, FALSE));
    ASSERT_TRUE(owner.AddField(3, 9, 8, FALSE, FALSE, link, 12, FALSE, FALSE));
    ASSERT_TRUE(owner.AddField(4, 6, 6, FALSE, FALSE, 0, 0, FALSE, FALSE));
    CEntryForeignFieldDefinition definition(2);
    definition.SetSeparator(L'-');
    CString mask;
    ASSERT_TRUE(definition.BuildKeyMask(mask, owner.GetField(2)));
    EXPECT_EQ(Narrow(mask), "999999999-XXXXXXXXXX");
    EXPECT_FALSE(definition.BuildKeyMask(mask, nullptr));
    EXPECT_EQ(mask, CString());

    struct Case {
        UINT type;
        UINT size;
        const char* mask;
    };
    for (const Case& c : {Case{2, 2, "99999"}, Case{3, 8, "XXXXXXXXX"}, Case{10, 8, "XXXXXXXXXXX"},
                          Case{11, 5, "XXXXXXXX"}, Case{12, 17, "XXXXXXXXXXXXXXXXXXXXXX"},
                          Case{13, 14, "XXXXXXXXXXXXXXXXXXX"}, Case{6, 4, "XXXX"}}) {
        SCOPED_TRACE(c.type);
        CSuperPersistentObject single;
        const WORD only = single.AddLink(901, 0);
        ASSERT_TRUE(single.AddField(2, c.type, c.size, FALSE, FALSE, only, 11, FALSE, FALSE));
        ASSERT_TRUE(definition.BuildKeyMask(mask, single.GetField(2)));
        EXPECT_EQ(Narrow(mask), c.mask);
    }
}

// A clone of a foreign-key field definition keeps every lookup setting.
TEST_F(FieldLinkTest, AForeignDefinitionsCloneKeepsItsLookupSettings) {
    CEntryForeignFieldDefinition definition(2);
    definition.SetCaption(L"Kind");
    definition.SetSeparator(L'/');
    definition.SetEmptyChoiceText(L"(no kind)");
    definition.SetReferencedDefinitionId(704);
    definition.SetSecondControl(3100, 88);
    definition.SetRowLimit(25);
    definition.SetMinTypedLength(3);
    definition.SetLookupCondition(L"Active = 1", L"Name");
    definition.SetKeepList(TRUE);
    definition.GetValueList().Add(5);
    definition.GetFirstRecord().SetAt(1, L"a");
    definition.GetSecondRecord().SetAt(2, L"b");
    std::unique_ptr<CViewFieldDefinition> made(definition.Clone());
    auto* copy = DYNAMIC_DOWNCAST(CEntryForeignFieldDefinition, made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetCaption(), CString(L"Kind"));
    EXPECT_EQ(copy->GetSeparator(), L'/');
    EXPECT_EQ(copy->GetEmptyChoiceText(), CString(L"(no kind)"));
    EXPECT_EQ(copy->GetReferencedDefinitionId(), 704);
    EXPECT_EQ(copy->GetSecondControlId(), 3100);
    EXPECT_EQ(copy->GetSecondDefinitionId(), 88);
    EXPECT_EQ(copy->GetRowLimit(), 25);
    EXPECT_EQ(copy->GetMinTypedLength(), 3);
    EXPECT_EQ(copy->GetLookupCondition(), CString(L"Active = 1"));
    EXPECT_EQ(copy->GetLookupOrder(), CString(L"Name"));
    EXPECT_TRUE(copy->KeepsList());
    ASSERT_EQ(copy->GetValueList().GetSize(), 1);
    CString value;
    EXPECT_TRUE(copy->GetFirstRecord().Lookup(1, value));
    EXPECT_TRUE(copy->GetSecondRecord().Lookup(2, value));
    auto field = Field(2, 1, L"7");
    std::unique_ptr<CFieldLink> link(copy->CreateForeignFieldLink(field.get()));
    auto* foreign = DYNAMIC_DOWNCAST(CForeignFieldLink, link.get());
    ASSERT_NE(foreign, nullptr);
    EXPECT_EQ(foreign->GetCaption(), CString(L"Kind"));
    EXPECT_EQ(foreign->GetSeparator(), L'/');
    EXPECT_EQ(foreign->GetEmptyChoiceText(), CString());  // the link's copy has none
}

}  // namespace fieldlinktest
