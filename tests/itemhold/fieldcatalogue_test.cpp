// The Outlook field catalogue: its tables, the names of its ids in the module's string table,
// the read-only and listing decisions, the type rules of fields added by id and the fields
// each item type gets per step of the link building.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "framework/outlook/olversion.h"
#include "itemhold/fieldcatalogue.h"
#include "mapi/mapitags.h"
#include "support/text.h"

namespace {

using orvtest::Narrow;

std::wstring Text(UINT id) {
    CString text;
    text.LoadString(id);
    return text.GetString();
}

std::wstring NameOf(UINT id) { return GetCatalogueFieldName(id).GetString(); }

// Entries of a map as name -> value.
std::map<std::wstring, LONG> Entries(const CMapStringToLong& map) {
    std::map<std::wstring, LONG> out;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        CString key;
        LONG value = 0;
        map.GetNextAssoc(pos, key, value);
        out[key.GetString()] = value;
    }
    return out;
}

TEST(FieldCatalogue, TablesHoldTheirEntries) {
    const COutlookFieldCatalogue catalogue;
    EXPECT_EQ(catalogue.GetWritableCatalogue().GetCount(), 106);
    EXPECT_EQ(catalogue.GetReadOnlyCatalogue().GetCount(), 52);
    int withTag = 0;
    for (const auto& [name, tag] : Entries(catalogue.GetReadOnlyCatalogue())) withTag += tag != 0;
    EXPECT_EQ(withTag, 10);

    std::map<LONG, int> byType;
    for (const auto& [name, type] : Entries(catalogue.GetTypeOverrides())) ++byType[type];
    EXPECT_EQ(catalogue.GetTypeOverrides().GetCount(), 22);
    EXPECT_EQ(byType, (std::map<LONG, int>{{1, 4}, {3, 2}, {5, 16}}));

    // Writable ids are distinct; the catalogue gives no id twice.
    std::set<LONG> ids;
    for (const auto& [name, id] : Entries(catalogue.GetWritableCatalogue())) ids.insert(id);
    EXPECT_EQ(ids.size(), 106u);
    EXPECT_EQ(ContactFieldIds().size(), 97u);
}

// Every id the catalogue can hand out has its name in the string table.
TEST(FieldCatalogue, EveryIdHasItsName) {
    const COutlookFieldCatalogue catalogue;
    std::set<UINT> ids;
    for (const auto& [name, id] : Entries(catalogue.GetWritableCatalogue())) ids.insert(static_cast<UINT>(id));
    for (UINT id : ContactFieldIds()) ids.insert(id);
    for (int type = 0; type <= 7; ++type)
        for (int step = 0; step <= static_cast<int>(ECatalogueStep::TypeFields); ++step)
            for (int level : {-1, 0, 1, 2, 3, 6}) {
                CArray<CCatalogueField> fields;
                catalogue.GetItemTypeFields(static_cast<ECatalogueStep>(step), type, level, TRUE, fields);
                for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
                    // A field is either by id or by name, never both.
                    EXPECT_NE(fields[i].fieldId == 0, fields[i].name == nullptr);
                    if (fields[i].fieldId) ids.insert(fields[i].fieldId);
                }
            }
    for (UINT id = IDS_FIELD_FOLDER_FULL_PATH; id <= IDS_FIELD_ENTRYID; ++id) ids.insert(id);
    EXPECT_EQ(ids.size(), 123u);  // the writable ones, 61578, the pseudo-fields and six by item type
    for (UINT id : ids) EXPECT_FALSE(NameOf(id).empty()) << id;
    EXPECT_TRUE(NameOf(0).empty());
    EXPECT_TRUE(NameOf(kItemPropertyFieldBase).empty());
}

TEST(FieldCatalogue, NamesAndIdsOfTheCatalogue) {
    const struct {
        const wchar_t* property;
        UINT id;
        const wchar_t* name;
    } cases[] = {
        {L"Account", 61515, L"Account"},
        {L"AssistantName", 61517, L"Assistant's Name"},
        {L"BusinessTelephoneNumber", 61532, L"Business Phone"},
        {L"CallbackTelephoneNumber", 61533, L"Callback (Phone)"},
        {L"Email1Address", 61542, L"Email"},
        {L"InternetFreeBusyAddress", 61567, L"Internet Free/Busy Address"},
        {L"NickName", 61579, L"NickName"},
        {L"OtherAddressState", 61788, L"Other Address State"},
        {L"OtherAddressStreet", 61789, L"Other Address Street"},
        {L"PagerNumber", 61611, L"Pager"},
        {L"Spouse", 61597, L"Spouce"},
        {L"TTYTDDTelephoneNumber", 61601, L"TTY/TDD Phone"},
        {L"UnRead", 61602, L"Unread"},
        {L"MessageClass", 57400, L"Message Class(Form Description)"},
        {L"To", 57401, L"To"},
        {L"BCC", 57403, L"BCC"},
        {L"OptionalAttendees", 115, L"OptionalAttendees"},
        {L"Organizer", 116, L"Organizer"},
        {L"RequiredAttendees", 1117, L"RequiredAttendees"},
        {L"Resources", 1118, L"Resources"},
        {L"IsRecurring", 57404, L"RecurrencePattern"},
        {L"ContactNames", 57414, L"Contacts"},
        {L"EntryID", 33073, L"EntryID"},
    };
    const COutlookFieldCatalogue catalogue;
    for (const auto& c : cases) {
        UINT id = 0;
        ASSERT_TRUE(catalogue.LookupWritable(c.property, id)) << Narrow(c.property);
        EXPECT_EQ(id, c.id) << Narrow(c.property);
        EXPECT_EQ(NameOf(id), c.name) << Narrow(c.property);
    }
    // Keys are exact; names that have a text but no catalogue entry.
    UINT id = 0;
    for (const wchar_t* absent : {L"unread", L"Subject", L"NetMeetingServer", L"Email1address", L""})
        EXPECT_FALSE(catalogue.LookupWritable(absent, id)) << Narrow(absent);
    EXPECT_EQ(NameOf(61578), L"Netmeeting Server");
    EXPECT_EQ(NameOf(61598), L"Subject");
    EXPECT_TRUE(NameOf(61588).empty());
    EXPECT_TRUE(NameOf(61603).empty());

    const std::pair<UINT, const wchar_t*> fixed[] = {
        {33063, L"Outlook Folder Full Path and Name"}, {33064, L"Outlook User"}, {33065, L"Computer Name"},
        {33066, L"Outlook Folder Name"}, {33067, L"HasAttachment"}, {33068, L"Exchange Folder owner"},
        {33069, L"Exchange Folder owner EntryID"}, {33070, L"Exchange Folder user name"},
        {33071, L"Outlook User Email"}, {33072, L"Exchange Folder owner email"}, {61796, L"Attachments Count"},
        {102, L"Location"}, {1120, L"HTMLBody"}, {1121, L"Label"}, {57415, L"MessageHeaders"},
        {61799, L"ReplyRecipientEmails"},
    };
    for (const auto& [fieldId, name] : fixed) EXPECT_EQ(NameOf(fieldId), name) << fieldId;
}

TEST(FieldCatalogue, ContactFieldsInTheirOrder) {
    const std::span<const UINT> ids = ContactFieldIds();
    ASSERT_EQ(ids.size(), 97u);
    for (UINT i = 0; i < 73; ++i) EXPECT_EQ(ids[i], 61515 + i);
    const std::vector<UINT> tail(ids.begin() + 73, ids.end());
    EXPECT_EQ(tail, (std::vector<UINT>{61788, 61789, 61590, 61591, 61611, 61609, 61612, 61592, 61593, 61594, 61595,
                                       61596, 61597, 61599, 61600, 61610, 61601, 61602, 61604, 61605, 61606, 61607,
                                       61608, 57400}));
    const std::set<UINT> distinct(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), 97u);
    EXPECT_EQ(distinct.count(61578), 1u);
    EXPECT_EQ(distinct.count(61598), 0u);
    EXPECT_EQ(distinct.count(61603), 0u);
}

TEST(FieldCatalogue, TypeCodeAndValueListOfFieldsById) {
    const struct {
        UINT id;
        int type;
        UINT list;
    } cases[] = {
        {1121, 2, 60115},  {33067, 1, 60106}, {61570, 1, 60106}, {61580, 1, 60106}, {61602, 1, 60106},
        {61516, 4, 0},     {61520, 4, 0},     {61552, 2, 60108}, {61565, 2, 60110}, {61595, 2, 60116},
        {61596, 2, 60113}, {61796, 2, 0},     {61532, 3, 0},     {33073, 3, 0},     {57404, 3, 0},
        {1120, 3, 0},      {102, 3, 0},       {0, 3, 0},         {70001, 3, 0},
    };
    for (const auto& c : cases) {
        UINT list = 12345;
        EXPECT_EQ(GetCatalogueFieldType(c.id, &list), c.type) << c.id;
        EXPECT_EQ(list, c.list) << c.id;
        EXPECT_EQ(GetCatalogueFieldType(c.id), c.type) << c.id;
    }
    // Value lists alternate display text and number, separated by TABs.
    const std::pair<UINT, const wchar_t*> lists[] = {
        {60106, L"FALSE\t0\tTRUE\t1"},
        {60108, L"Unspecified\t0\tFemale\t1\tMale\t2"},
        {60110, L"ImportanceLow\t0\tImportanceNormal\t1\tImportanceHigh\t2"},
        {60113, L"Normal\t0\tPersonal\t1\tPrivate\t2\tConfidential\t3"},
        {60115, L"None\t0\tImportant\t1\tBusiness\t2\tPersonal\t3\tVacation\t4\tMust Attend\t5\tTravel Required\t6"
                L"\tNeeds Preparation\t7\tBirthday\t8\tAnniversary\t9\tPhone Call\t10"},
        {60116, L"None\t0\tHome\t1\tBusiness\t2\tOtherl\t3"},
        {60104, L"FormatUnspecified\t0\tFormatPlain\t1\tFormatHTML\t2\tFormatRichText\t3"},
    };
    for (const auto& [id, text] : lists) EXPECT_EQ(Text(id), text) << id;
    for (UINT id = IDS_LIST_BUSY_STATUS; id <= IDS_LIST_MAILING_ADDRESS; ++id) {
        // Every list has an even number of parts, each second one a number.
        const std::wstring text = Text(id);
        ASSERT_FALSE(text.empty()) << id;
        std::vector<std::wstring> parts(1);
        for (wchar_t c : text) {
            if (c == L'\t')
                parts.emplace_back();
            else
                parts.back().push_back(c);
        }
        ASSERT_EQ(parts.size() % 2, 0u) << id;
        for (std::size_t i = 1; i < parts.size(); i += 2)
            EXPECT_EQ(parts[i].find_first_not_of(L"0123456789"), std::wstring::npos) << id;
    }
}

TEST(FieldCatalogue, ReadOnlyLinks) {
    const struct {
        UINT id;
        const wchar_t* name;
        ULONG tag;
        bool readOnly;
    } cases[] = {
        // The pseudo-fields by id, whatever their name.
        {33063, L"Outlook Folder Full Path and Name", 0, true},
        {33073, L"EntryID", 0, true},
        {33067, L"anything", PR_HASATTACH, true},
        {33062, L"Something", 0, false},
        {33074, L"Something", 0, false},
        // Names of the read-only catalogue with tag 0; "Attachments Count" although 61796 is
        // no pseudo-field id.
        {61796, L"Attachments Count", 0, true},
        {70003, L"ConversationTopic", 0, true},
        {70004, L"BodyFormat", 0, true},
        {70004, L"bodyformat", 0, false},
        // Names with a tag: the link's tag decides.
        {70000, L"CreationTime", PR_CREATION_TIME, true},
        {70001, L"LastModificationTime", PR_LAST_MODIFICATION_TIME, false},
        {70002, L"SenderName", PR_SENDER_NAME_W, false},
        {70002, L"SentOn", 0, false},
        // Tags that are read-only under any name.
        {70010, L"Exchange Creator Name", PR_CREATOR_NAME_W, true},
        {70011, L"Exchange Creator EntryID", PR_CREATOR_ENTRYID, true},
        {70012, L"Exchange LastModifier Name", PR_LAST_MODIFIER_NAME_W, true},
        {70013, L"Exchange LastModifier EntryID", PR_LAST_MODIFIER_ENTRYID, true},
        {70014, L"Whatever", PR_CREATION_TIME, true},
        // Writable fields.
        {61532, L"Business Phone", 0, false},
        {1120, L"HTMLBody", PR_RTF_COMPRESSED, false},
        {65000, L"Rank(User Defined Type)3", 0, false},
    };
    const COutlookFieldCatalogue catalogue;
    for (const auto& c : cases)
        EXPECT_EQ(catalogue.IsReadOnlyLink(c.id, c.name, c.tag) != FALSE, c.readOnly) << c.id << " " << Narrow(c.name);
}

TEST(FieldCatalogue, ListableItemProperties) {
    const struct {
        const wchar_t* name;
        long typeIn;
        BOOL showReadOnly;
        bool listable;
        long typeOut;
    } cases[] = {
        // Overrides replace the reported type; type 0 is listable only through them.
        {L"Start", 6, TRUE, true, 5},
        {L"Start", 0, FALSE, true, 5},
        {L"PercentComplete", 1, TRUE, true, 3},
        {L"RTFBody", 0, TRUE, true, 1},
        {L"Subject", 0, TRUE, false, 0},
        {L"Subject", 1, TRUE, true, 1},
        // The writable catalogue adds its names by id.
        {L"Anniversary", 5, TRUE, false, 5},
        {L"BusinessTelephoneNumber", 1, TRUE, false, 1},
        {L"EntryID", 1, TRUE, false, 1},
        // Read-only names: with a tag always, with tag 0 only while read-only fields are shown.
        {L"SenderName", 1, FALSE, true, 1},
        {L"ConversationTopic", 1, FALSE, false, 1},
        {L"ConversationTopic", 1, TRUE, true, 1},
        {L"Sent", 6, FALSE, false, 3},
        {L"Sent", 6, TRUE, true, 3},
        {L"Recipients", 0, FALSE, false, 1},
        // Names compare exactly.
        {L"start", 6, TRUE, true, 6},
        {L"conversationtopic", 1, FALSE, true, 1},
        {L"MeetingStatus", 3, FALSE, true, 3},
    };
    const COutlookFieldCatalogue catalogue;
    for (const auto& c : cases) {
        long type = c.typeIn;
        EXPECT_EQ(catalogue.IsListableItemProperty(type, c.name, c.showReadOnly) != FALSE, c.listable)
            << Narrow(c.name) << " " << c.typeIn << " " << c.showReadOnly;
        EXPECT_EQ(type, c.typeOut) << Narrow(c.name);
    }
}

// A field of a step as text: its id, or its name with the tag (hex) and property type.
std::vector<std::string> Fields(const COutlookFieldCatalogue& catalogue, ECatalogueStep step, int itemType,
                                int level, BOOL showReadOnly) {
    CArray<CCatalogueField> fields;
    catalogue.GetItemTypeFields(step, itemType, level, showReadOnly, fields);
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        const CCatalogueField& f = fields[i];
        char tag[16];
        std::snprintf(tag, sizeof tag, "%08X", static_cast<unsigned>(f.mapiTag));
        std::string text = f.fieldId ? std::to_string(f.fieldId) : Narrow(f.name) + "/" + std::to_string(f.propertyType);
        if (f.mapiTag) text += std::string(":") + tag;
        out.push_back(text);
    }
    return out;
}

enum { kMail = 0, kAppt = 1, kContact = 2, kTask = 3, kJournal = 4, kNote = 5, kPost = 6 };

TEST(FieldCatalogue, FieldsByItemTypeAndVersion) {
    using S = ECatalogueStep;
    using V = std::vector<std::string>;
    const V readOnlyTagged = {"CreationTime/1",   "LastModificationTime/1", "ReceivedByName/1",
                              "ReceivedOnBehalfOfName/1", "ReceivedTime/1", "SentOn/1",
                              "SenderName/1",     "SenderEmailAddress/1",   "SenderEmailType/1",
                              "ReplyRecipientNames/1"};
    const V pseudo = {"33063", "33066", "33064", "33071", "33065", "33068", "33069", "33070", "33072", "61796"};
    const V exchange = {"Exchange Creator Name/1:3FF8001F", "Exchange Creator EntryID/1:3FF90102",
                        "Exchange LastModifier Name/1:3FFA001F", "Exchange LastModifier EntryID/1:3FFB0102"};
    const V flags = {"FlagIcon/3:10950003", "FlagStatus/3:10900003"};
    const struct {
        S step;
        int type;
        int level;
        BOOL showReadOnly;
        V expected;
    } cases[] = {
        {S::ContactFields, kMail, 3, TRUE, {}},
        {S::ContactFields, kTask, 3, TRUE, {}},
        // Mail and post: the flags from version level 3; the read-only tagged names at level 1.
        {S::ItemWalkFields, kMail, -1, TRUE, {}},
        {S::ItemWalkFields, kMail, 0, TRUE, {}},
        {S::ItemWalkFields, kMail, 1, FALSE, readOnlyTagged},
        {S::ItemWalkFields, kPost, 1, TRUE, readOnlyTagged},
        {S::ItemWalkFields, kMail, 2, TRUE, {}},
        {S::ItemWalkFields, kMail, 3, TRUE, flags},
        {S::ItemWalkFields, kPost, 6, FALSE, flags},
        {S::ItemWalkFields, kAppt, 1, TRUE, {}},
        {S::ItemWalkFields, kContact, 6, TRUE, {}},
        {S::ExchangeFields, kNote, 0, TRUE, exchange},
        {S::ExchangeFields, kMail, 6, FALSE, {}},
        {S::TimeFields, kNote, -1, FALSE, {"LastModificationTime/1:30080040", "CreationTime/1:30070040"}},
        {S::PseudoFields, kTask, 4, TRUE, pseudo},
        {S::PseudoFields, kTask, 4, FALSE, {}},
        {S::ReadOnlyItemFields, kJournal, 4, TRUE, {"33067:0E1B000B", "33073"}},
        {S::ReadOnlyItemFields, kJournal, 4, FALSE, {}},
        // The HTML body for every type but notes.
        {S::BodyField, kMail, 0, FALSE, {"1120:10090102"}},
        {S::BodyField, kContact, 6, FALSE, {"1120:10090102"}},
        {S::BodyField, kNote, 6, TRUE, {}},
        // The label: appointments up to level 2, unknown included.
        {S::LabelField, kAppt, -1, FALSE, {"1121"}},
        {S::LabelField, kAppt, 2, FALSE, {"1121"}},
        {S::LabelField, kAppt, 3, FALSE, {}},
        {S::LabelField, kTask, 0, FALSE, {}},
        // Fields of one item type.
        {S::TypeFields, kMail, 0, FALSE, {"57415:007D001F", "61799"}},
        {S::TypeFields, kPost, 6, FALSE, {"57415:007D001F", "61799"}},
        {S::TypeFields, kAppt, 6, FALSE, {"57414"}},
        {S::TypeFields, kContact, 6, FALSE, {"57414"}},
        {S::TypeFields, kJournal, 6, FALSE, {"57414"}},
        {S::TypeFields, kTask, 6, FALSE, {"57401"}},
        {S::TypeFields, kNote, 6, TRUE, {}},
        {S::TypeFields, 7, 6, TRUE, {}},
        {S::TypeFields, -1, 6, TRUE, {}},
    };
    const COutlookFieldCatalogue catalogue;
    for (const auto& c : cases)
        EXPECT_EQ(Fields(catalogue, c.step, c.type, c.level, c.showReadOnly), c.expected)
            << "step " << static_cast<int>(c.step) << " type " << c.type << " level " << c.level;

    // Contacts: the 97 contact fields, then the location with its tag.
    const V contact = Fields(catalogue, S::ContactFields, kContact, 6, FALSE);
    ASSERT_EQ(contact.size(), 98u);
    EXPECT_EQ(contact.front(), "61515");
    EXPECT_EQ(contact[96], "57400");
    EXPECT_EQ(contact.back(), "102:3A0D001F");
}

// Type codes of the step fields: by id the catalogue's rule, by name the rule of Outlook
// properties for the field's property type.
TEST(FieldCatalogue, LinkTypesOfStepFields) {
    const COutlookFieldCatalogue catalogue;
    std::map<std::string, std::pair<int, UINT>> types;
    for (int step = 0; step <= static_cast<int>(ECatalogueStep::TypeFields); ++step)
        for (int type : {kMail, kAppt, kContact, kTask})
            for (int level : {-1, 1, 3}) {
                CArray<CCatalogueField> fields;
                catalogue.GetItemTypeFields(static_cast<ECatalogueStep>(step), type, level, TRUE, fields);
                for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
                    UINT list = 99;
                    const int code = GetCatalogueFieldLinkType(fields[i], &list);
                    const std::string key =
                        fields[i].fieldId ? std::to_string(fields[i].fieldId) : Narrow(fields[i].name);
                    types[key] = {code, list};
                }
            }
    const std::pair<const char*, std::pair<int, UINT>> cases[] = {
        {"FlagIcon", {7, 60105}},
        {"FlagStatus", {7, 60111}},
        {"LastModificationTime", {6, 0}},
        {"CreationTime", {6, 0}},
        {"SentOn", {6, 0}},
        {"ReceivedTime", {6, 0}},
        {"SenderName", {3, 0}},
        {"ReplyRecipientNames", {3, 0}},
        {"Exchange Creator EntryID", {3, 0}},
        {"Exchange LastModifier Name", {3, 0}},
        {"1121", {2, 60115}},
        {"33067", {1, 60106}},
        {"61796", {2, 0}},
        {"61552", {2, 60108}},
        {"61516", {4, 0}},
        {"102", {3, 0}},
        {"57415", {3, 0}},
    };
    for (const auto& [name, expected] : cases) {
        ASSERT_EQ(types.count(name), 1u) << name;
        EXPECT_EQ(types[name], expected) << name;
    }
}

// The builder passes the process-wide version level.
TEST(FieldCatalogue, VersionLevelOfTheProcessChoosesTheLabel) {
    orv::outlook::detail::ResetOutlookVersion();
    const COutlookFieldCatalogue catalogue;
    const struct {
        const wchar_t* version;
        std::size_t labels;
    } cases[] = {{nullptr, 1}, {L"11.0.0.8", 1}, {L"12.0.0.6", 0}, {L"16.0.0.1", 0}, {L"9.0.0.1", 1}};
    for (const auto& c : cases) {
        if (c.version) SetOutlookVersion(c.version);
        EXPECT_EQ(Fields(catalogue, ECatalogueStep::LabelField, kAppt, GetOutlookVersionLevel(), FALSE).size(), c.labels)
            << (c.version ? Narrow(c.version) : "unknown");
    }
    orv::outlook::detail::ResetOutlookVersion();
}

TEST(FieldCatalogue, LateFieldOrderAndAddressFields) {
    const COutlookFieldCatalogue catalogue;
    const std::pair<const wchar_t*, LONG> late[] = {{L"End", 0},          {L"EndUTC", 0},   {L"EndInEndTimeZone", 0},
                                                     {L"DueDate", 1},      {L"RecurrencePattern", 2},
                                                     {L"Organizer", 3},    {L"ReminderTime", 4}};
    for (const auto& [name, position] : late) {
        LONG found = -1;
        ASSERT_TRUE(LookupLateFieldPosition(name, found)) << Narrow(name);
        EXPECT_EQ(found, position) << Narrow(name);
    }
    LONG unused = 0;
    for (const wchar_t* name : {L"Start", L"end", L"IsRecurring", L""})
        EXPECT_FALSE(LookupLateFieldPosition(name, unused)) << Narrow(name);
    EXPECT_FALSE(LookupLateFieldPosition(nullptr, unused));

    const wchar_t* addresses[] = {L"Email", L"Email 2", L"Email 3", L"SenderEmailAddress", L"To", L"CC", L"BCC",
                                  L"Companies", L"Contacts", L"OptionalAttendees", L"Organizer", L"Recipients",
                                  L"RequiredAttendees", L"Resources", L"ReplyRecipientNames", L"SentOnBehalfOfName",
                                  L"ContactNames", L"Delegator", L"Owner", L"Exchange Folder owner email"};
    for (const wchar_t* name : addresses) EXPECT_TRUE(IsAddressField(name)) << Narrow(name);
    for (const wchar_t* name : {L"email", L"Email1Address", L"Email Type", L"Subject", L"Exchange Folder owner", L""})
        EXPECT_FALSE(IsAddressField(name)) << Narrow(name);
    EXPECT_FALSE(IsAddressField(nullptr));
    // The display names of the fields by id hit the set where the field holds addresses.
    EXPECT_TRUE(IsAddressField(GetCatalogueFieldName(61542)));
    EXPECT_TRUE(IsAddressField(GetCatalogueFieldName(IDS_FIELD_CONTACTS)));
    EXPECT_TRUE(IsAddressField(GetCatalogueFieldName(IDS_FIELD_FOLDER_OWNER_EMAIL)));
}

TEST(FieldCatalogue, NamesOfFieldsFoundAtRunTime) {
    EXPECT_EQ(std::wstring(MakeUserDefinedFieldName(L"Rank", 3).GetString()), L"Rank(User Defined Type)3");
    EXPECT_EQ(std::wstring(MakeUserDefinedFieldName(L"Due on", 5).GetString()), L"Due on(User Defined Type)5");
    EXPECT_EQ(std::wstring(MakeMapiNamedFieldName(L"Colour").GetString()), L"Colour(MAPI Named)");
    EXPECT_TRUE(IsPseudoFieldId(33063));
    EXPECT_TRUE(IsPseudoFieldId(33073));
    EXPECT_FALSE(IsPseudoFieldId(33062));
    EXPECT_FALSE(IsPseudoFieldId(33074));
    EXPECT_FALSE(IsPseudoFieldId(61796));
}

}  // namespace
