// Every field the catalogue offers for an item type is answered by the object model on items of
// that type. Writable fields are written with a value chosen from the field's own type code
// and value list (the module's string table), saved, and read back both as the item's property
// and through its ItemProperties by name (as links of found fields read them); read-only
// fields answer a value, within their value list when they have one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "itemhold/fieldcatalogue.h"
#include "platform/outlook/outlook_fixture.h"
#include "support/text.h"

namespace {

using namespace oltest;
using namespace orv::outlook;
using orvtest::Narrow;

// The catalogue fields each item type has in the mail client, by object-model name.
const wchar_t* const kEveryType[] = {L"Body", L"Categories", L"MessageClass", L"CreationTime",
                                     L"LastModificationTime", L"EntryID", L"Class", L"Saved", L"Size"};
const wchar_t* const kNotNote[] = {L"BillingInformation", L"Importance", L"Mileage", L"NoAging", L"Sensitivity",
                                   L"UnRead", L"ContactNames", L"ConversationTopic", L"ConversationIndex",
                                   L"ConversationID", L"OutlookInternalVersion", L"OutlookVersion", L"DownloadState",
                                   L"MarkForDownload", L"IsConflict", L"AutoResolvedWinner"};
const wchar_t* const kMailLike[] = {L"BodyFormat", L"FlagIcon", L"FlagStatus", L"RemoteStatus", L"SenderName",
                                    L"SenderEmailAddress", L"SenderEmailType", L"SentOn", L"ReceivedTime",
                                    L"ReceivedByName", L"ReceivedOnBehalfOfName", L"Sent", L"Submitted",
                                    L"FlagDueBy", L"ExpiryTime", L"Permission", L"PermissionService"};
const wchar_t* const kMailOnly[] = {L"To", L"CC", L"BCC", L"ReplyRecipientNames", L"DeferredDeliveryTime"};
const wchar_t* const kAppointment[] = {L"BusyStatus", L"MeetingStatus", L"NetMeetingType", L"OptionalAttendees",
                                       L"RequiredAttendees", L"Resources", L"Organizer", L"IsRecurring",
                                       L"ResponseStatus", L"Start", L"End", L"StartUTC", L"EndUTC",
                                       L"StartInStartTimeZone", L"EndInEndTimeZone", L"ReplyTime", L"Sent",
                                       L"ConferenceServerAllowExternal", L"ConferenceServerPassword",
                                       L"MeetingWorkspaceURL", L"Label"};
const wchar_t* const kTask[] = {L"Status", L"StartDate", L"DueDate", L"DateCompleted", L"PercentComplete",
                                L"ReminderTime", L"IsRecurring", L"ResponseState", L"Ownership", L"Delegator",
                                L"DelegationState", L"Sent"};
const wchar_t* const kContact[] = {L"CompanyAndFullName", L"CompanyLastFirstNoSpace", L"CompanyLastFirstSpaceOnly",
                                   L"FullNameAndCompany", L"LastFirstAndSuffix", L"LastFirstNoSpace",
                                   L"LastFirstNoSpaceAndSuffix", L"LastFirstNoSpaceCompany", L"LastFirstSpaceOnly",
                                   L"LastFirstSpaceOnlyCompany", L"LastNameAndFirstName", L"UserCertificate"};
const wchar_t* const kNote[] = {L"Color"};

struct ItemTypeCase {
    LONG type;
    LONG folder;
    std::vector<const wchar_t*> names;
};

template <size_t N>
void Append(std::vector<const wchar_t*>& to, const wchar_t* const (&names)[N]) {
    to.insert(to.end(), names, names + N);
}

std::vector<ItemTypeCase> Cases() {
    std::vector<ItemTypeCase> out = {{olMailItem, olFolderInbox, {}},      {olPostItem, olFolderInbox, {}},
                                     {olAppointmentItem, olFolderCalendar, {}}, {olTaskItem, olFolderTasks, {}},
                                     {olContactItem, olFolderContacts, {}},  {olJournalItem, olFolderJournal, {}},
                                     {olNoteItem, olFolderNotes, {}}};
    for (ItemTypeCase& c : out) {
        Append(c.names, kEveryType);
        if (c.type != olNoteItem) Append(c.names, kNotNote);
        if (c.type == olMailItem || c.type == olPostItem) Append(c.names, kMailLike);
        if (c.type == olMailItem) Append(c.names, kMailOnly);
        if (c.type == olAppointmentItem) Append(c.names, kAppointment);
        if (c.type == olTaskItem) Append(c.names, kTask);
        if (c.type == olNoteItem) Append(c.names, kNote);
        if (c.type == olContactItem) {
            Append(c.names, kContact);
            // The contact fields the link building adds by id, by their object-model names.
            const COutlookFieldCatalogue catalogue;
            for (UINT id : ContactFieldIds()) {
                for (POSITION pos = catalogue.GetWritableCatalogue().GetStartPosition(); pos;) {
                    CString name;
                    LONG fieldId = 0;
                    catalogue.GetWritableCatalogue().GetNextAssoc(pos, name, fieldId);
                    if (static_cast<UINT>(fieldId) != id) continue;
                    static std::vector<std::wstring> kept;  // names outlive the catalogue
                    kept.reserve(256);
                    kept.emplace_back(name.GetString());
                    c.names.push_back(kept.back().c_str());
                }
            }
        }
    }
    return out;
}

// The numbers of a value list ("name TAB number TAB ...").
std::vector<LONG> ListValues(UINT listId) {
    CString text;
    std::vector<LONG> out;
    if (!listId || !text.LoadString(listId)) return out;
    std::wstring s = text.GetString();
    std::vector<std::wstring> parts;
    for (size_t start = 0;;) {
        size_t tab = s.find(L'\t', start);
        parts.push_back(s.substr(start, tab == std::wstring::npos ? std::wstring::npos : tab - start));
        if (tab == std::wstring::npos) break;
        start = tab + 1;
    }
    for (size_t i = 1; i < parts.size(); i += 2) out.push_back(std::stol(parts[i]));
    return out;
}

// Composite fields: written by the item module through recipients and patterns, not by a put.
bool IsComposite(UINT id) {
    static const std::set<UINT> ids = {115, 116, 1117, 1118, 1119, 57401, 57402, 57403, 57404, 61799, 33073};
    return ids.count(id) != 0;
}

class CatalogueObjectModelTest : public OutlookTest {
protected:
    // The type code and value list of a catalogue name, as the link building gives them.
    static int TypeOf(const COutlookFieldCatalogue& catalogue, const wchar_t* name, UINT& fieldId, UINT& listId) {
        fieldId = 0;
        listId = 0;
        if (wcscmp(name, L"Label") == 0) fieldId = IDS_FIELD_LABEL;  // linked by id with its store tag
        if (fieldId || catalogue.LookupWritable(name, fieldId)) return GetCatalogueFieldType(fieldId, &listId);
        LONG overrideType = 0;
        const long type = catalogue.GetTypeOverrides().Lookup(name, overrideType) ? overrideType : 1;
        return OutlookPropertyToLinkType(name, static_cast<int>(type), &listId);
    }
    // A value of the type code: from the value list when there is one (its last entry, which
    // is never the default), else one of the type.
    static _variant_t ValueFor(int typeCode, UINT listId, const wchar_t* name) {
        std::vector<LONG> values = ListValues(listId);
        if (typeCode == 1) return _variant_t(true);
        if (!values.empty()) return _variant_t(values.back());
        switch (typeCode) {
            case 2: case 7: return _variant_t(LONG(7));
            case 4: return _variant_t(46000.0, VT_DATE);
            case 5: case 6: return _variant_t(46000.375, VT_DATE);
            default: return _variant_t((std::wstring(L"Text of ") + name).c_str());
        }
    }
};

TEST_F(CatalogueObjectModelTest, EveryCatalogueFieldOfAnItemTypeIsAnsweredAndWritableOnesKeepTheirValue) {
    const COutlookFieldCatalogue catalogue;
    int written = 0;
    for (const ItemTypeCase& c : Cases()) {
        Obj item = NewItem(Folder(c.folder), _variant_t(c.type));
        ASSERT_TRUE(item) << c.type;
        std::vector<std::pair<const wchar_t*, _variant_t>> writes;
        for (const wchar_t* name : c.names) {
            const std::string where = Narrow(name) + " on item type " + std::to_string(c.type);
            DISPID id = IdOf(item.get(), name);
            ASSERT_NE(DISPID_UNKNOWN, id) << where;
            Result got = InvokeId(item.get(), id, DISPATCH_PROPERTYGET, {});
            ASSERT_EQ(S_OK, got.hr) << where;
            UINT fieldId = 0, listId = 0;
            const int typeCode = TypeOf(catalogue, name, fieldId, listId);
            ULONG tag = 0;
            const bool readOnly = catalogue.LookupReadOnly(name, tag) || IsComposite(fieldId) ||
                                  catalogue.IsReadOnlyLink(fieldId, name, 0) || wcscmp(name, L"MessageClass") == 0;
            if (readOnly) {
                std::vector<LONG> values = ListValues(listId);
                if (!values.empty()) {
                    _variant_t number;
                    ASSERT_EQ(S_OK, VariantChangeType(&number, &got.value, 0, VT_I4)) << where;
                    EXPECT_NE(values.end(), std::find(values.begin(), values.end(), number.lVal)) << where;
                }
                continue;
            }
            // The UTC and time-zone forms of start and end are the same values as Start and
            // End: they are answered here and compared with them by their own test.
            if (wcsstr(name, L"UTC") || wcsstr(name, L"TimeZone")) continue;
            _variant_t value = ValueFor(typeCode, listId, name);
            ASSERT_EQ(S_OK, InvokeId(item.get(), id, DISPATCH_PROPERTYPUT, {value}).hr) << where;
            writes.emplace_back(name, value);
        }
        ASSERT_EQ(S_OK, item.call(L"Save"));
        Obj again = ns.obj(L"GetItemFromID", {item.text(L"EntryID").c_str()});
        Obj properties = again.obj(L"ItemProperties");
        for (auto& [name, value] : writes) {
            const std::string where = Narrow(name) + " on item type " + std::to_string(c.type);
            Result got = Get(again.get(), name);
            ASSERT_EQ(S_OK, got.hr) << where;
            _variant_t same;
            ASSERT_EQ(S_OK, VariantChangeType(&same, &got.value, 0, value.vt)) << where;
            EXPECT_TRUE(orv::VariantEquals(same, value)) << where;
            // Found fields are read by name through the item's properties.
            Obj property = properties.obj(L"Item", {name});
            ASSERT_TRUE(property) << where;
            Result byName = property.get(L"Value");
            _variant_t sameByName;
            ASSERT_EQ(S_OK, VariantChangeType(&sameByName, &byName.value, 0, value.vt)) << where;
            EXPECT_TRUE(orv::VariantEquals(sameByName, value)) << where;
            ++written;
        }
    }
    EXPECT_GT(written, 150);
}

}  // namespace
