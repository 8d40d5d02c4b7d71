// Building a folder's field links from a folder link stored in the profile and the folder's
// items in the emulated store: stored column descriptions (and the bad ones), when they are
// reused, key columns, user-defined and MAPI named properties, the item-property walks by
// folder type and Outlook version, and the attachment table's links.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "framework/core/adminoptions.h"
#include "framework/outlook/olfieldlink.h"
#include "support/folderlink_writer.h"
#include "itemhold/fieldlinkarray.h"
#include "itemhold/itemwrapper.h"
#include "mapi/mapicode.h"
#include "outlook/olinterfaces.h"
#include "support/outlook_app_fixture.h"
#include "registry/profile.h"

namespace {

using namespace itemhold;
using oltest::Obj;
using orvtest::FolderLinkWriter;
namespace ol = orv::outlook;

// A property set of our own for string-named properties that are not user properties.
const GUID kTestPropertySet = {0x4B1D0C7E, 0x2A1F, 0x4C3B, {0x9E, 0x11, 0x52, 0x6D, 0x77, 0x80, 0x91, 0xA2}};

class LinkBuilderTest : public orvtest::OutlookAppTest {
protected:
    // A new folder of the item type below the inbox.
    Obj MakeFolder(LONG itemType, const wchar_t* name = L"Linked") {
        IDispatch* folder = nullptr;
        EXPECT_EQ(S_OK, ol::test::AddFolder(Folder(ol::olFolderInbox).get(), name, itemType, &folder));
        return Obj(folder);
    }
    // The folder's typed interface with one reference for LoadLinks, which releases it.
    static MAPIFolder* Typed(const Obj& folder) {
        MAPIFolder* typed = nullptr;
        EXPECT_EQ(S_OK, folder.get()->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&typed)));
        return typed;
    }
    BOOL Load(CDB_FieldLinkArray& links, const Obj& folder, LPCTSTR dataSource = L"Orders",
              LPCTSTR table = L"Contacts", BOOL fullScan = FALSE) {
        links.SetFolderID(folder.text(L"EntryID").c_str());
        CString error;
        return links.LoadLinks(dataSource, table, error, Typed(folder), fullScan);
    }
    // A saved item with user properties (name, OlUserPropertyType, value).
    Obj ItemWithUserProperties(const Obj& folder, LONG type, const wchar_t* subject,
                               std::vector<std::tuple<const wchar_t*, LONG, _variant_t>> properties) {
        Obj item = NewItem(folder, _variant_t(type));
        EXPECT_EQ(S_OK, item.put(L"Subject", subject));
        for (auto& [name, propertyType, value] : properties) {
            Obj property = item.obj(L"UserProperties").obj(L"Add", {name, propertyType});
            EXPECT_EQ(S_OK, property.put(L"Value", value));
        }
        EXPECT_EQ(S_OK, item.call(L"Save"));
        return item;
    }
    // Sets string-named properties of our own set on a saved item (name, tag type, value).
    void SetNamedProperties(const Obj& item, std::vector<std::pair<const wchar_t*, SPropValue>> properties) {
        mapitest::Ptr<IMessage> m;
        OpenMessage(item.text(L"EntryID"), m);
        for (auto& [name, value] : properties) {
            value.ulPropTag = Named(m.get(), kTestPropertySet, 0, name, PROP_TYPE(value.ulPropTag));
            ASSERT_EQ(S_OK, m->SetProps(1, &value, nullptr));
        }
        ASSERT_EQ(S_OK, m->SaveChanges(KEEP_OPEN_READWRITE));
    }
    static std::set<std::wstring> FieldNames(CDB_FieldLinkArray& links, const wchar_t* containing) {
        std::set<std::wstring> names;
        for (INT_PTR i = 0; i < links.GetSize(); ++i)
            if (links.GetLink(i)->m_outlookFieldName.Find(containing) >= 0)
                names.insert(links.GetLink(i)->m_outlookFieldName.GetString());
        return names;
    }
};

TEST_F(LinkBuilderTest, StoredDescriptionsMapAFieldOnlyWithFiveParts) {
    UseOutlookVersion(L"9.0.0.0");  // no item-property walks: the catalogue's fields alone
    Obj folder = MakeFolder(ol::olTaskItem);
    struct Case {
        const wchar_t* stored;
        const wchar_t* column;
        int sqlType, size, mandatory, key;
        const wchar_t* conversion;
        int utc;
        bool warned;
    } cases[] = {
        {L"Created\t12\t50\t0\t0", L"Created", 12, 50, 0, 0, L"", 0, false},
        {L"Created\t12\t50\t0", L"", 0, 0, 0, 0, L"", 0, true},
        {L"Created\t93\t0\t1\t1\t[UTC_DB_VALUES]%Y-%m-%d", L"Created", 93, 0, 1, 1, L"%Y-%m-%d", 1, false},
        {L"Created\t93\t0\t0\t0\t\textra\tparts", L"Created", 93, 0, 0, 0, L"", 0, false},
        {L"Created\tabc\t-5\t\t", L"Created", 0, -5, 0, 0, L"", 0, false},
        {L"\t\t\t\t", L"", 0, 0, 0, 0, L"", 0, true},
        {L" \t12\t50\t0\t0\t%Y", L"", 0, 0, 0, 0, L"", 0, true},
        {L"", L"", 0, 0, 0, 0, L"", 0, false},
        {L"garbage \x01\xFFFD", L"", 0, 0, 0, 0, L"", 0, true},
        {L"Created\t99999999999999999999\t12\t1\t0", L"Created", -1, 12, 1, 0, L"", 0, false},
    };
    FolderLinkWriter writer(folder.text(L"EntryID").c_str());
    writer.Link(L"Orders", L"Tasks");
    for (const Case& c : cases) {
        writer.RawField(L"CreationTime", c.stored);
        CDB_FieldLinkArray links(&m_session);
        ASSERT_TRUE(Load(links, folder, L"Orders", L"Tasks"));
        CDB_FieldLink* link = links.FindByOutlookField(L"CreationTime");
        ASSERT_NE(nullptr, link) << c.stored;
        EXPECT_EQ(c.column, link->m_columnName) << c.stored;
        if (c.sqlType >= 0) {
            EXPECT_EQ(c.sqlType, link->m_sqlType) << c.stored;
        }
        EXPECT_EQ(c.size, link->m_columnSize) << c.stored;
        EXPECT_EQ(c.mandatory, link->m_mandatory) << c.stored;
        EXPECT_EQ(c.key, link->m_key) << c.stored;
        EXPECT_EQ(c.conversion, link->m_conversion) << c.stored;
        EXPECT_EQ(c.utc, link->m_utcValues) << c.stored;
        EXPECT_EQ(6, link->m_outlookFieldType);
        if (c.warned) {
            ASSERT_EQ(1, links.m_warnings.GetSize()) << c.stored;
            EXPECT_EQ(L"The stored column of field \"CreationTime\" is incomplete and was ignored: \"" +
                          std::wstring(c.stored) + L"\"",
                      std::wstring(links.m_warnings[0].GetString()));
        } else {
            EXPECT_EQ(0, links.m_warnings.GetSize()) << c.stored;
        }
        EXPECT_EQ(0x30070040u, link->m_mapiTag);
    }
}

TEST_F(LinkBuilderTest, StoredDescriptionsApplyOnlyToTheStoredTable) {
    UseOutlookVersion(L"9.0.0.0");
    Obj folder = MakeFolder(ol::olTaskItem);
    struct Case {
        const wchar_t* storedSource;
        const wchar_t* storedTable;
        const wchar_t* givenTable;
        bool reused;
    } cases[] = {
        {L"Orders", L"Tasks", L"Tasks", true},
        {L"Orders", L"Tasks", L"dbo.Tasks", true},
        {L"Orders", L"TASKS", L"sales.tasks", true},
        {L"Orders", L"dbo.Tasks", L"Tasks", false},
        {L"Orders", L"dbo.Tasks", L"DBO.tasks", true},
        {L"Orders", L"Tasks", L"Tasks.", false},
        {L"Orders", L"Tasks", L"Other", false},
        {L"", L"Tasks", L"Tasks", false},
    };
    FolderLinkWriter writer(folder.text(L"EntryID").c_str());
    writer.Field(L"CreationTime", L"Created", 93, 0);
    for (const Case& c : cases) {
        writer.Link(c.storedSource, c.storedTable);
        CDB_FieldLinkArray links(&m_session);
        ASSERT_TRUE(Load(links, folder, L"Warehouse", c.givenTable));
        EXPECT_EQ(c.reused ? L"Created" : L"", links.FindByOutlookField(L"CreationTime")->m_columnName)
            << c.storedTable << " / " << c.givenTable;
        EXPECT_EQ(L"Warehouse", links.m_dataSource);
        EXPECT_EQ(c.givenTable, links.m_table);
    }
}

TEST_F(LinkBuilderTest, StoredDescriptionsAreFoundWhateverTheCaseOfTheirNames) {
    // Value names compare without case, also when the section holds a name beyond ASCII (whose
    // fold the registry takes by locale) or only such names.
    UseOutlookVersion(L"9.0.0.0");
    struct Case {
        const wchar_t* storedName;
        const wchar_t* otherName;  // a second value of the section, or none
        const wchar_t* column;
    } cases[] = {
        {L"CreationTime", nullptr, L"Created"},
        {L"creationtime", nullptr, L"Created"},
        {L"CREATIONTIME", L"Categories", L"Created"},
        {L"creationTime", L"Gr\u00f6\u00dfe", L"Created"},
        {L"CreationTim", nullptr, L""},
        {L"CreationTime ", L"\u00c9tat", L""},
    };
    int n = 0;
    for (const Case& c : cases) {
        Obj folder = MakeFolder(ol::olTaskItem, (L"Linked" + std::to_wstring(++n)).c_str());
        FolderLinkWriter writer(folder.text(L"EntryID").c_str());
        writer.Link(L"Orders", L"Tasks");
        writer.Field(c.storedName, L"Created", 93, 0);
        if (c.otherName) writer.Field(c.otherName, L"Other", 12, 20);
        CDB_FieldLinkArray links(&m_session);
        ASSERT_TRUE(Load(links, folder, L"Orders", L"Tasks"));
        EXPECT_EQ(c.column, links.FindByOutlookField(L"CreationTime")->m_columnName) << c.storedName;
    }
}

TEST_F(LinkBuilderTest, WithoutDataSourceOrTableNothingIsBuiltAndTheLinksStay) {
    Obj folder = MakeFolder(ol::olTaskItem);
    CDB_FieldLinkArray links(&m_session);
    ASSERT_TRUE(Load(links, folder));
    const INT_PTR count = links.GetSize();
    ASSERT_GT(count, 0);
    CString error;
    EXPECT_FALSE(links.LoadLinks(nullptr, L"Tasks", error, Typed(folder), FALSE));
    EXPECT_FALSE(links.LoadLinks(L"Orders", nullptr, error, Typed(folder), FALSE));
    EXPECT_EQ(count, links.GetSize());
}

TEST_F(LinkBuilderTest, KeyColumnsComeFromTheStoredList) {
    UseOutlookVersion(L"9.0.0.0");
    Obj folder = MakeFolder(ol::olTaskItem);
    FolderLinkWriter writer(folder.text(L"EntryID").c_str());
    writer.Link(L"Orders", L"Tasks");
    writer.Field(L"CreationTime", L"Created", 93, 0);
    writer.KeyColumn(L"Id", 4, 10, 1, 1, L"SELECT MAX(Id)+1 FROM Tasks[AUTO INCREMENT]");
    writer.KeyColumn(L"Owner", 12, 40, 1, 0);
    writer.RawKeyColumn(L"Broken", L"12\t40\t1\t1");  // no statement part: not a description
    writer.KeyColumn(L"Created", 93, 0, 1, 1);         // the column of a field link
    writer.KeyColumn(L"Code", 12, 8, 0, 1, L"SELECT 'A'");
    CDB_FieldLinkArray links(&m_session);
    ASSERT_TRUE(Load(links, folder, L"Orders", L"Tasks"));
    EXPECT_EQ(L"Id\tCreated\tCode", links.m_keyColumns);
    CDB_FieldLink* id = links.FindByColumn(L"id");
    ASSERT_NE(nullptr, id);
    EXPECT_EQ(0, id->m_fieldId);
    EXPECT_EQ(4, id->m_sqlType);
    EXPECT_EQ(10, id->m_columnSize);
    EXPECT_EQ(L"SELECT MAX(Id)+1 FROM Tasks[AUTO INCREMENT]", id->m_newValueStatement);
    EXPECT_EQ(0, links.FindByColumn(L"Owner")->m_key);
    EXPECT_EQ(nullptr, links.FindByColumn(L"Broken"));
    ASSERT_EQ(1, links.m_warnings.GetSize());
    EXPECT_EQ(L"The stored description of key column \"Broken\" is incomplete and was ignored: \"12\t40\t1\t1\"",
              links.m_warnings[0]);
    CDB_FieldLink* created = links.FindByColumn(L"Created");
    EXPECT_EQ(L"CreationTime", created->m_outlookFieldName);
    EXPECT_EQ(1, created->m_key);

    // Trimming keeps the key and mandatory columns without a field.
    links.RemoveUnlinked();
    EXPECT_NE(nullptr, links.FindByColumn(L"Owner"));
    EXPECT_NE(nullptr, links.FindByColumn(L"Code"));
    EXPECT_EQ(nullptr, links.FindByOutlookField(L"LastModificationTime"));
}

TEST_F(LinkBuilderTest, LinkedUserDefinedFieldsAreReadFromTheStoredList) {
    UseOutlookVersion(L"9.0.0.0");
    FolderLinkWriter writer(L"00FE");
    writer.Link(L"Orders", L"Tasks");
    writer.LinkedUserDefinedFields(
        L"Rank(User Defined Type)3\tjunk\t(User Defined Type)1\tDone(User Defined Type)6\tPlain(User Defined Type)");
    writer.Field(L"Rank(User Defined Type)3", L"RankCol", 8, 0);
    CDB_FieldLinkArray links(&m_session);
    links.SetFolderID(L"00FE");
    CString error;
    ASSERT_TRUE(links.LoadLinks(L"Orders", L"Tasks", error, nullptr, FALSE));
    EXPECT_EQ((std::set<std::wstring>{L"Rank(User Defined Type)3", L"Done(User Defined Type)6",
                                      L"Plain(User Defined Type)"}),
              FieldNames(links, L"(User Defined Type)"));
    CDB_FieldLink* rank = links.FindByOutlookField(L"rank(user defined type)3");
    EXPECT_EQ(65000, rank->m_fieldId);
    EXPECT_EQ(7, rank->m_outlookFieldType);
    EXPECT_EQ(3, rank->m_propertyType);
    EXPECT_EQ(L"RankCol", rank->m_columnName);
    CDB_FieldLink* done = links.FindByOutlookField(L"Done(User Defined Type)6");
    EXPECT_EQ(65003, done->m_fieldId);
    EXPECT_EQ(1, done->m_outlookFieldType);
    EXPECT_EQ(L"FALSE\t0\tTRUE\t1", done->m_outlookFieldText);
    CDB_FieldLink* plain = links.FindByOutlookField(L"Plain(User Defined Type)");
    EXPECT_EQ(0, plain->m_propertyType);
    EXPECT_EQ(3, plain->m_outlookFieldType);
}

TEST_F(LinkBuilderTest, UserPropertiesAreReadFromTheSampleOrAFullScan) {
    Obj folder = MakeFolder(ol::olContactItem);
    for (int i = 1; i <= 5; ++i) {
        const std::wstring name = L"P" + std::to_wstring(i);
        ItemWithUserProperties(folder, ol::olContactItem, name.c_str(), {{name.c_str(), 1, _variant_t(L"v")}});
    }
    struct Case {
        BOOL fullScan;
        int maxItemsScan;  // -1: not stored
        int submitAfterInsert;
        int found;
        int storedMax;
    } cases[] = {
        {FALSE, -1, 0, 1, -1},
        {TRUE, -1, 0, 5, 50},
        {TRUE, 3, 0, 3, 3},
        {TRUE, -7, 0, 5, 50},
        {FALSE, -1, 1, 0, -1},  // the sample is a new item
        {TRUE, 2, 1, 2, 2},
    };
    FolderLinkWriter writer(folder.text(L"EntryID").c_str());
    writer.Link(L"Orders", L"Contacts");
    for (const Case& c : cases) {
        AfxGetApp()->WriteProfileString(GetAdminOptionsSection(), L"MaxItemsScan", nullptr);
        if (c.maxItemsScan != -1) FolderLinkWriter::AdminOption(L"MaxItemsScan", c.maxItemsScan);
        writer.Number(L"SubmitAfterInsert", c.submitAfterInsert);
        CDB_FieldLinkArray links(&m_session);
        ASSERT_TRUE(Load(links, folder, L"Orders", L"Contacts", c.fullScan));
        EXPECT_EQ(static_cast<size_t>(c.found), FieldNames(links, L"(User Defined Type)").size())
            << c.fullScan << "/" << c.maxItemsScan << "/" << c.submitAfterInsert;
        EXPECT_EQ(c.storedMax, static_cast<int>(AfxGetApp()->GetProfileInt(GetAdminOptionsSection(), L"MaxItemsScan", -1)));
        if (c.found) {
            CDB_FieldLink* first = links.FindByOutlookField(L"P1(User Defined Type)1");
            ASSERT_NE(nullptr, first);
            EXPECT_EQ(65000, first->m_fieldId);
            EXPECT_EQ(1, first->m_propertyType);
        }
    }
    EXPECT_EQ(5, folder.obj(L"Items").get(L"Count").value.lVal);  // the new samples were never saved
}

TEST_F(LinkBuilderTest, AnEmptyFolderIsWalkedOnNewUnsavedItems) {
    Obj folder = MakeFolder(ol::olTaskItem);
    CDB_FieldLinkArray links(&m_session);
    ASSERT_TRUE(Load(links, folder));
    EXPECT_EQ(ol::olTaskItem, links.m_folderItemType);
    CDB_FieldLink* subject = links.FindByOutlookField(L"Subject");
    ASSERT_NE(nullptr, subject);
    EXPECT_GE(subject->m_fieldId, 70000);
    EXPECT_LT(subject->m_fieldId, 80000);
    EXPECT_EQ(ol::olTaskItem, subject->m_itemType);
    EXPECT_NE(nullptr, links.FindByOutlookField(L"To"));
    EXPECT_EQ(0, folder.obj(L"Items").get(L"Count").value.lVal);
}

TEST_F(LinkBuilderTest, TheWalksFollowFolderTypeVersionAndReadOnlySetting) {
    struct Case {
        LONG folderType;
        const wchar_t* version;
        int showReadOnly;
        const wchar_t* field;
        int fieldId;  // 0: no link; -1: a 70000-range link
        ULONG tag;
    } cases[] = {
        {ol::olMailItem, L"16.0.0.0", 1, L"HTMLBody", -1, 0},
        {ol::olMailItem, L"9.0.0.0", 1, L"HTMLBody", 1120, 0x10090102},
        {ol::olNoteItem, L"9.0.0.0", 1, L"HTMLBody", 0, 0},
        {ol::olMailItem, L"16.0.0.0", 1, L"Importance", 61565, 0},
        {ol::olMailItem, L"16.0.0.0", 1, L"Sensitivity", 61596, 0x00360003},
        {ol::olTaskItem, L"16.0.0.0", 1, L"Sensitivity", 61596, 0},
        {ol::olMailItem, L"16.0.0.0", 1, L"Size", -1, 0},
        {ol::olMailItem, L"16.0.0.0", 0, L"Size", 0, 0},
        {ol::olMailItem, L"16.0.0.0", 1, L"Subject", -1, 0},
        {ol::olNoteItem, L"16.0.0.0", 1, L"Subject", 0, 0},
        {ol::olMailItem, L"16.0.0.0", 1, L"FlagIcon", -1, 0x10950003},
        {ol::olMailItem, L"16.0.0.0", 1, L"Outlook Folder Name", IDS_FIELD_FOLDER_NAME, 0},
        {ol::olMailItem, L"16.0.0.0", 0, L"Outlook Folder Name", 0, 0},
        {ol::olMailItem, L"16.0.0.0", 1, L"MessageHeaders", 57415, 0x007D001F},
        {ol::olMailItem, L"16.0.0.0", 1, L"LastModificationTime", -1, 0x30080040},
        {ol::olContactItem, L"9.0.0.0", 1, L"Location", 102, 0x3A0D001F},
        {ol::olTaskItem, L"16.0.0.0", 1, L"To", 57401, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        UseOutlookVersion(c.version);
        FolderLinkWriter::Setting(L"ShowReadonlyFields", c.showReadOnly);
        Obj folder = MakeFolder(c.folderType, (L"F" + std::to_wstring(++n)).c_str());
        SavedItem(folder, c.folderType, L"sample");
        CDB_FieldLinkArray links(&m_session);
        ASSERT_TRUE(Load(links, folder));
        CDB_FieldLink* link = links.FindByOutlookField(c.field);
        const std::string what = std::to_string(c.folderType) + " " + std::string(c.field, c.field + wcslen(c.field));
        if (c.fieldId == 0) {
            EXPECT_EQ(nullptr, link) << what;
            continue;
        }
        ASSERT_NE(nullptr, link) << what;
        if (c.fieldId > 0) {
            EXPECT_EQ(c.fieldId, link->m_fieldId) << what;
        } else {
            EXPECT_TRUE(link->m_fieldId >= 70000 && link->m_fieldId < 80000) << what << " " << link->m_fieldId;
        }
        EXPECT_EQ(c.tag, link->m_mapiTag) << what;
    }
}

TEST_F(LinkBuilderTest, SensitivityOnMailCarriesItsValueList) {
    Obj folder = MakeFolder(ol::olMailItem);
    SavedItem(folder, ol::olMailItem, L"sample");
    CDB_FieldLinkArray links(&m_session);
    ASSERT_TRUE(Load(links, folder));
    CDB_FieldLink* link = links.FindByOutlookField(L"Sensitivity");
    ASSERT_NE(nullptr, link);
    EXPECT_EQ(2, link->m_outlookFieldType);
    EXPECT_EQ(L"Normal\t0\tPersonal\t1\tPrivate\t2\tConfidential\t3", link->m_outlookFieldText);
}

TEST_F(LinkBuilderTest, MapiNamedPropertiesAreListedOnceAFieldOfThemIsLinked) {
    Obj folder = MakeFolder(ol::olTaskItem);
    Obj item = ItemWithUserProperties(folder, ol::olTaskItem, L"sample",
                                      {{L"Rank", 3, _variant_t(2.5)}, {L"HWLASTMODIFICATION", 1, _variant_t(L"a,b")}});
    SPropValue colour{}, weight{}, list{}, own{};
    own.ulPropTag = PROP_TAG(PT_UNICODE, 0);
    own.Value.lpszW = const_cast<wchar_t*>(L"Id");
    colour.ulPropTag = PROP_TAG(PT_UNICODE, 0);
    colour.Value.lpszW = const_cast<wchar_t*>(L"teal");
    weight.ulPropTag = PROP_TAG(PT_DOUBLE, 0);
    weight.Value.dbl = 2.5;
    LONG values[] = {1, 2};
    list.ulPropTag = PROP_TAG(PT_MV_LONG, 0);
    list.Value.MVl.cValues = 2;
    list.Value.MVl.lpl = values;
    SetNamedProperties(item, {{L"Colour", colour}, {L"Weight", weight}, {L"Series", list}, {L"HWPRIMNAMES", own}});
    FolderLinkWriter writer(folder.text(L"EntryID").c_str());
    writer.Link(L"Orders", L"Tasks");
    FolderLinkWriter::Setting(L"ShowMapiNamedFields", 0);

    {  // nothing named is linked: the named properties stay hidden
        CDB_FieldLinkArray links(&m_session);
        ASSERT_TRUE(Load(links, folder, L"Orders", L"Tasks"));
        EXPECT_TRUE(FieldNames(links, L"(MAPI Named)").empty());
        EXPECT_EQ(0, static_cast<int>(AfxGetApp()->GetProfileInt(L"Settings", L"ShowMapiNamedFields", -1)));
    }
    writer.Field(L"Colour(MAPI Named)", L"Colour", 12, 20);
    writer.MapiNamed(L"Ghost", L"not a tag");
    writer.MapiNamed(L"Stored", L"2147614723");  // 0x80020003, a long
    CDB_FieldLinkArray links(&m_session);
    ASSERT_TRUE(Load(links, folder, L"Orders", L"Tasks"));
    EXPECT_EQ(1, static_cast<int>(AfxGetApp()->GetProfileInt(L"Settings", L"ShowMapiNamedFields", -1)));
    EXPECT_TRUE(links.m_showMapiNamedFields);
    EXPECT_EQ((std::set<std::wstring>{L"Colour(MAPI Named)", L"Weight(MAPI Named)", L"Rank(MAPI Named)",
                                      L"Stored(MAPI Named)"}),
              FieldNames(links, L"(MAPI Named)"));
    CDB_FieldLink* linked = links.FindByOutlookField(L"Colour(MAPI Named)");
    EXPECT_EQ(L"Colour", linked->m_columnName);
    EXPECT_EQ(3, linked->m_outlookFieldType);
    EXPECT_EQ(PT_UNICODE, PROP_TYPE(linked->m_mapiTag));
    EXPECT_GE(linked->m_fieldId, 90000);
    EXPECT_EQ(7, links.FindByOutlookField(L"Weight(MAPI Named)")->m_outlookFieldType);
    EXPECT_EQ(2, links.FindByOutlookField(L"Stored(MAPI Named)")->m_outlookFieldType);
    EXPECT_EQ(0x80020003u, links.FindByOutlookField(L"Stored(MAPI Named)")->m_mapiTag);
    // The tags found are stored for the next build.
    CString stored = AfxGetApp()->GetProfileString(writer.SubSection(L"MAPINamedFields"), L"Colour", L"");
    EXPECT_EQ(linked->m_mapiTag, std::wcstoul(stored, nullptr, 10));
    ASSERT_EQ(1, links.m_warnings.GetSize());
    EXPECT_EQ(L"The stored tag of MAPI named property \"Ghost\" is not a number and was ignored: \"not a tag\"",
              links.m_warnings[0]);
    // The system's own properties never become fields.
    EXPECT_TRUE(FieldNames(links, L"HW").empty());
    EXPECT_EQ((std::set<std::wstring>{L"Rank(User Defined Type)3"}), FieldNames(links, L"(User Defined Type)"));
}

TEST_F(LinkBuilderTest, AnAppointmentLabelTakesTheStoredNamedProperty) {
    struct Case {
        const wchar_t* version;
        bool labelled;
        int fieldId;  // 0: no link; -1: the item property of the walk
    } cases[] = {
        {L"9.0.0.0", false, 0},  // the store never named the property
        {L"9.0.0.0", true, 1121},
        {L"9.0.0.0", false, 1121},  // named by now: the link takes the name's tag
        {L"11.0.0.0", true, -1},    // the walk met the object model's Label first
    };
    int n = 0;
    ULONG labelTag = 0;
    for (const Case& c : cases) {
        UseOutlookVersion(c.version);
        Obj folder = MakeFolder(ol::olAppointmentItem, (L"C" + std::to_wstring(++n)).c_str());
        Obj item = SavedItem(folder, ol::olAppointmentItem, L"meeting");
        if (c.labelled) {
            mapitest::Ptr<IMessage> m;
            OpenMessage(item.text(L"EntryID"), m);
            SPropValue v{};
            v.ulPropTag = labelTag = Named(m.get(), PSETID_Appointment, 0x8214, nullptr, PT_LONG);
            v.Value.l = 3;
            ASSERT_EQ(S_OK, m->SetProps(1, &v, nullptr));
            ASSERT_EQ(S_OK, m->SaveChanges(KEEP_OPEN_READWRITE));
        }
        CDB_FieldLinkArray links(&m_session);
        ASSERT_TRUE(Load(links, folder));
        CDB_FieldLink* label = links.FindByOutlookField(L"Label");
        if (c.fieldId == 0) {
            EXPECT_EQ(nullptr, label) << n;
            continue;
        }
        ASSERT_NE(nullptr, label) << n;
        if (c.fieldId > 0) {
            EXPECT_EQ(c.fieldId, label->m_fieldId);
            EXPECT_EQ(labelTag, label->m_mapiTag);
            EXPECT_EQ(L"Label", label->m_outlookFieldName);
        } else {
            EXPECT_GE(label->m_fieldId, 70000);
            EXPECT_EQ(0u, label->m_mapiTag);
        }
    }
}

TEST_F(LinkBuilderTest, AttachmentLinksNeedAttachmentSupport) {
    FolderLinkWriter writer(L"00AB\\Attachments");
    writer.Link(L"Orders", L"ItemFiles");
    writer.Field(L"Attachment filename", L"FileName", 12, 260);
    struct Case {
        int support;
        bool enabled;
        int showReadOnly;
        INT_PTR links;
    } cases[] = {
        {0, false, 1, 0},
        {2, false, 1, 0},
        {1, true, 1, 22},
        {1, true, 0, 12},
    };
    for (const Case& c : cases) {
        writer.Number(L"AttachmentSupport", c.support);
        FolderLinkWriter::Setting(L"ShowReadonlyFields", c.showReadOnly);
        CDB_FieldLinkArray links(&m_session);
        links.SetFolderID(L"00AB\\Attachments");
        links.m_folderItemType = ol::olTaskItem;
        BOOL enabled = TRUE;
        EXPECT_TRUE(links.LoadAttachmentLinks(enabled));
        EXPECT_EQ(c.enabled, enabled != FALSE);
        ASSERT_EQ(c.links, links.GetSize()) << c.support << "/" << c.showReadOnly;
        if (!c.links) continue;
        CDB_FieldLink* name = links.FindByOutlookField(L"Attachment filename");
        ASSERT_NE(nullptr, name);
        EXPECT_EQ(80001, name->m_fieldId);
        EXPECT_EQ(L"FileName", name->m_columnName);
        EXPECT_EQ(L"ItemFiles", links.m_table);
    }
    // A main folder's array has no attachment links to load.
    CDB_FieldLinkArray main(&m_session);
    main.SetFolderID(L"00AB");
    BOOL enabled = TRUE;
    EXPECT_TRUE(main.LoadAttachmentLinks(enabled));
    EXPECT_FALSE(enabled);
}

TEST_F(LinkBuilderTest, BuiltLinksMoveAnItemsValuesBothWays) {
    Obj folder = MakeFolder(ol::olTaskItem);
    Obj item = ItemWithUserProperties(folder, ol::olTaskItem, L"first", {{L"Rank", 3, _variant_t(2.5)}});
    FolderLinkWriter writer(folder.text(L"EntryID").c_str());
    writer.Link(L"Orders", L"Tasks");
    writer.Field(L"Subject", L"Title", 12, 50);
    writer.Field(L"Rank(User Defined Type)3", L"RankCol", 8, 0);
    CDB_FieldLinkArray links(&m_session);
    ASSERT_TRUE(Load(links, folder, L"Orders", L"Tasks"));
    links.RemoveUnlinked();
    ASSERT_EQ(2, links.GetSize());

    COutlookItemWrapper wrapper(&m_session);
    item.get()->AddRef();
    wrapper.AttachDispatch(item.get());
    CStringArray columns, values;
    ASSERT_EQ(S_OK, links.GetItemValues(columns, values, &wrapper, FALSE));
    ASSERT_EQ(2, columns.GetSize());
    EXPECT_EQ(L"RankCol", columns[0]);  // last link first
    EXPECT_EQ(0, values[0].Find(L"2.5")) << values[0].GetString();
    EXPECT_EQ(L"Title", columns[1]);
    EXPECT_EQ(L"first", values[1]);

    CStringArray names, texts;
    names.Add(L"title");
    texts.Add(L"second");
    names.Add(L"RankCol");
    texts.Add(L"7.25");
    BOOL changed = FALSE;
    ASSERT_EQ(S_OK, links.SetItemValues(names, texts, &wrapper, changed, 1, FALSE));
    EXPECT_TRUE(changed);
    wrapper.Save();
    EXPECT_EQ(L"second", item.text(L"Subject"));
    EXPECT_DOUBLE_EQ(7.25, item.obj(L"UserProperties").obj(L"Item", {L"Rank"}).get(L"Value").value.dblVal);
    // Written again with comparison first, nothing changes.
    ASSERT_EQ(S_OK, links.SetItemValues(names, texts, &wrapper, changed, 1, FALSE));
    EXPECT_FALSE(changed);
    EXPECT_EQ(0, links.m_warnings.GetSize());
}

TEST_F(LinkBuilderTest, AddLinkUpdatesTheLinkOfTheSameName) {
    CDB_FieldLinkArray links(&m_session);
    CDB_FieldLink* first = links.AddLink(70000, L"SenderEmailAddress", 3, L"Mail\t12\t80\t0\t0", L"", 0, 0);
    EXPECT_EQ(L"SMTP", first->m_outlookFieldText);  // an address field without a value list
    CDB_FieldLink* again = links.AddLink(70004, L"SENDEREMAILADDRESS", 3, L"Mail\t12\t80", L"", 1, 0);
    EXPECT_EQ(first, again);
    EXPECT_EQ(1, links.GetSize());
    EXPECT_EQ(70004, again->m_fieldId);
    EXPECT_EQ(L"Mail", again->m_columnName);  // the short description changed nothing
    CDB_FieldLink* rtf = links.AddLink(70001, L"RTFBody", 9, nullptr, L"", 0, 0);
    EXPECT_EQ(1, rtf->m_rtfBody);
    EXPECT_EQ(0, links.AddLink(70002, L"rtfbody2", 9, nullptr, L"", 0, 0)->m_rtfBody);
    // A tag of 0 is taken from the read-only catalogue.
    EXPECT_EQ(0x30070040u, links.AddLink(70003, L"CreationTime", 6, nullptr, L"", 0, 0)->m_mapiTag);
}

}  // namespace
