// The mapping table of item fields (see olfields.h).
#include "outlook/olfields.h"

#include <cwchar>
#include <cwctype>
#include <string>
#include <unordered_map>
#include <vector>

#include "mapi/mapiguid.h"

namespace orv::outlook {
namespace {

constexpr unsigned kMailLike = kMail | kPost | kMeeting;
constexpr unsigned kS = VT_BSTR, kL = VT_I4, kB = VT_BOOL, kD = VT_DATE;
const GUID* const kAddr = &PSETID_Address;
const GUID* const kApptSet = &PSETID_Appointment;
const GUID* const kTaskSet = &PSETID_Task;
const GUID* const kCommon = &PSETID_Common;
const GUID* const kLog = &PSETID_Log;
const GUID* const kPublic = &PS_PUBLIC_STRINGS;
const GUID* const kNoteSet = &PSETID_Note;

// A MAPI property whose id is the DISPID.
#define P(id, name, type, vt, items, flags) {id, name, PROP_TAG(type, id), nullptr, 0, nullptr, vt, items, flags},
// A MAPI property named by its full tag.
#define PT(id, name, tag, vt, items, flags) {id, name, tag, nullptr, 0, nullptr, vt, items, flags},
// A named property whose numeric id is the DISPID.
#define N(id, name, set, type, vt, items, flags) {id, name, PROP_TAG(type, 0), set, id, nullptr, vt, items, flags},
// A named property with another numeric id, or a string name.
#define NL(id, name, set, lid, type, vt, items, flags) {id, name, PROP_TAG(type, 0), set, lid, nullptr, vt, items, flags},
#define NS(id, name, set, str, type, vt, items, flags) {id, name, PROP_TAG(type, 0), set, 0, str, vt, items, flags},
// A field the item works out (kComputed): no property of its own.
#define C(id, name, vt, items, flags) {id, name, 0, nullptr, 0, nullptr, vt, items, (flags) | kComputed},

const FieldDef kFields[] = {
    // ---- every item ----
    P(0x0037, L"Subject", PT_UNICODE, kS, kAllItems, 0)
    P(0x001A, L"MessageClass", PT_UNICODE, kS, kAllItems, 0)
    P(0x0017, L"Importance", PT_LONG, kL, kAllItems, 0)
    P(0x0036, L"Sensitivity", PT_LONG, kL, kAllItems, 0)
    P(0x0070, L"ConversationTopic", PT_UNICODE, kS, kAllItems, kReadOnly)
    P(0x3007, L"CreationTime", PT_SYSTIME, kD, kAllItems, kReadOnly)
    P(0x3008, L"LastModificationTime", PT_SYSTIME, kD, kAllItems, kReadOnly)
    P(0x0E08, L"Size", PT_LONG, kL, kAllItems, kReadOnly)
    PT(0x9100, L"Body", PROP_TAG(PT_UNICODE, 0x1000), kS, kAllItems, 0)
    NS(0x9001, L"Categories", kPublic, L"Keywords", PT_MV_UNICODE, kS, kAllItems, kJoinText)
    N(0x8535, L"BillingInformation", kCommon, PT_UNICODE, kS, kAllItems & ~kNote, 0)
    N(0x8534, L"Mileage", kCommon, PT_UNICODE, kS, kAllItems & ~kNote, 0)
    N(0x850E, L"NoAging", kCommon, PT_BOOLEAN, kB, kAllItems & ~kNote, 0)
    N(0x853B, L"Companies", kCommon, PT_UNICODE, kS, kAllItems & ~kNote, 0)
    N(0x853C, L"ContactNames", kCommon, PT_UNICODE, kS, kAllItems & ~kNote, 0)
    N(0x8503, L"ReminderSet", kCommon, PT_BOOLEAN, kB, kMail | kAppt | kTask | kPost | kContact, 0)
    N(0x8501, L"ReminderMinutesBeforeStart", kCommon, PT_LONG, kL, kAppt, 0)
    N(0x8502, L"ReminderTime", kCommon, PT_SYSTIME, kD, kMail | kTask | kPost | kContact, kNoneDate)
    C(0xF01C, L"UnRead", kB, kAllItems, 0)
    P(0x0071, L"ConversationIndex", PT_BINARY, kS, kAllItems, kReadOnly)
    P(0x3013, L"ConversationID", PT_BINARY, kS, kAllItems, kReadOnly)
    N(0x8552, L"OutlookInternalVersion", kCommon, PT_LONG, kL, kAllItems, kReadOnly)
    C(0x8554, L"OutlookVersion", kS, kAllItems, kReadOnly)
    C(0xF0C2, L"IsConflict", kB, kAllItems, kReadOnly)
    C(0xFA7B, L"AutoResolvedWinner", kB, kAllItems, kReadOnly)
    C(0xFA4D, L"DownloadState", kL, kAllItems, kReadOnly)
    NL(0x8571, L"MarkForDownload", kCommon, 0x8511, PT_LONG, kL, kAllItems & ~kNote, 0)
    // ---- mail, post, meeting request ----
    P(0x0E04, L"To", PT_UNICODE, kS, kMail | kMeeting, kReadOnly)
    P(0x0E03, L"CC", PT_UNICODE, kS, kMail | kMeeting, kReadOnly)
    P(0x0E02, L"BCC", PT_UNICODE, kS, kMail | kMeeting, kReadOnly)
    P(0x0C1A, L"SenderName", PT_UNICODE, kS, kMailLike, kReadOnly)
    P(0x0C1F, L"SenderEmailAddress", PT_UNICODE, kS, kMailLike, kReadOnly)
    P(0x0C1E, L"SenderEmailType", PT_UNICODE, kS, kMailLike, kReadOnly)
    P(0x0042, L"SentOnBehalfOfName", PT_UNICODE, kS, kMailLike, 0)
    P(0x0039, L"SentOn", PT_SYSTIME, kD, kMailLike, kReadOnly | kNoneDate)
    P(0x0E06, L"ReceivedTime", PT_SYSTIME, kD, kMailLike, kReadOnly | kNoneDate)
    P(0x0040, L"ReceivedByName", PT_UNICODE, kS, kMailLike, kReadOnly)
    P(0x0044, L"ReceivedOnBehalfOfName", PT_UNICODE, kS, kMailLike, kReadOnly)
    P(0x0050, L"ReplyRecipientNames", PT_UNICODE, kS, kMail | kMeeting, kReadOnly)
    P(0x007D, L"MessageHeaders", PT_UNICODE, kS, kMailLike, kReadOnly)
    PT(0xF404, L"HTMLBody", PROP_TAG(PT_UNICODE, 0x1013), kS, kMailLike | kAppt | kContact | kTask, 0)
    PT(0xFA49, L"BodyFormat", PROP_TAG(PT_LONG, 0x5909), kL, kMailLike, 0)
    P(0x1090, L"FlagStatus", PT_LONG, kL, kMailLike, kUnlisted)
    P(0x1095, L"FlagIcon", PT_LONG, kL, kMailLike, kUnlisted)
    P(0x0030, L"FlagDueBy", PT_SYSTIME, kD, kMailLike, kNoneDate)
    N(0x8511, L"RemoteStatus", kCommon, PT_LONG, kL, kMailLike, 0)
    P(0x000F, L"DeferredDeliveryTime", PT_SYSTIME, kD, kMail | kMeeting, kNoneDate)
    P(0x0015, L"ExpiryTime", PT_SYSTIME, kD, kMailLike, kNoneDate)
    C(0xF402, L"Sent", kB, kMailLike | kAppt | kTask, kReadOnly)
    C(0xF403, L"Submitted", kB, kMailLike | kAppt | kTask, kReadOnly)
    C(0xFAB2, L"Permission", kL, kMailLike, kReadOnly)
    C(0xFAB4, L"PermissionService", kL, kMailLike, kReadOnly)
    // ---- appointment ----
    N(0x820D, L"Start", kApptSet, PT_SYSTIME, kD, kAppt, kNoneDate)
    N(0x820E, L"End", kApptSet, PT_SYSTIME, kD, kAppt, kNoneDate)
    N(0x8213, L"Duration", kApptSet, PT_LONG, kL, kAppt, 0)
    N(0x8208, L"Location", kApptSet, PT_UNICODE, kS, kAppt | kMeeting, 0)
    N(0x8215, L"AllDayEvent", kApptSet, PT_BOOLEAN, kB, kAppt, 0)
    N(0x8205, L"BusyStatus", kApptSet, PT_LONG, kL, kAppt, 0)
    N(0x8214, L"Label", kApptSet, PT_LONG, kL, kAppt, 0)
    N(0x8223, L"IsRecurring", kApptSet, PT_BOOLEAN, kB, kAppt | kMeeting, kReadOnly)
    N(0x8217, L"MeetingStatus", kApptSet, PT_LONG, kL, kAppt, 0)
    N(0x8218, L"ResponseStatus", kApptSet, PT_LONG, kL, kAppt, kReadOnly)
    P(0x0042, L"Organizer", PT_UNICODE, kS, kAppt, kReadOnly)
    P(0x0E04, L"RequiredAttendees", PT_UNICODE, kS, kAppt, 0)
    P(0x0E03, L"OptionalAttendees", PT_UNICODE, kS, kAppt, 0)
    P(0x0E02, L"Resources", PT_UNICODE, kS, kAppt, 0)
    N(0x8220, L"ReplyTime", kApptSet, PT_SYSTIME, kD, kAppt, kNoneDate)
    N(0x8241, L"NetMeetingType", kApptSet, PT_LONG, kL, kAppt, 0)
    N(0x8246, L"ConferenceServerAllowExternal", kApptSet, PT_BOOLEAN, kB, kAppt, 0)
    N(0x8249, L"ConferenceServerPassword", kApptSet, PT_UNICODE, kS, kAppt, 0)
    N(0x8209, L"MeetingWorkspaceURL", kApptSet, PT_UNICODE, kS, kAppt | kMeeting, kReadOnly)
    C(0xFE05, L"StartInStartTimeZone", kD, kAppt, 0)
    C(0xFE06, L"EndInEndTimeZone", kD, kAppt, 0)
    C(0xFE07, L"StartUTC", kD, kAppt, 0)
    C(0xFE08, L"EndUTC", kD, kAppt, 0)
    // ---- task ----
    N(0x8101, L"Status", kTaskSet, PT_LONG, kL, kTask, 0)
    N(0x8102, L"PercentComplete", kTaskSet, PT_LONG, kL, kTask, 0)
    N(0x8104, L"StartDate", kTaskSet, PT_SYSTIME, kD, kTask, kNoneDate)
    N(0x8105, L"DueDate", kTaskSet, PT_SYSTIME, kD, kTask, kNoneDate)
    N(0x810F, L"DateCompleted", kTaskSet, PT_SYSTIME, kD, kTask, kNoneDate)
    N(0x8110, L"ActualWork", kTaskSet, PT_LONG, kL, kTask, 0)
    N(0x8111, L"TotalWork", kTaskSet, PT_LONG, kL, kTask, 0)
    N(0x811C, L"Complete", kTaskSet, PT_BOOLEAN, kB, kTask, 0)
    N(0x811F, L"Owner", kTaskSet, PT_UNICODE, kS, kTask, 0)
    NL(0xF617, L"IsRecurring", kTaskSet, 0x8126, PT_BOOLEAN, kB, kTask, kReadOnly)
    N(0x8113, L"ResponseState", kTaskSet, PT_LONG, kL, kTask, kReadOnly)
    N(0x8121, L"Delegator", kTaskSet, PT_UNICODE, kS, kTask, kReadOnly)
    N(0x8129, L"Ownership", kTaskSet, PT_LONG, kL, kTask, kReadOnly)
    N(0x812A, L"DelegationState", kTaskSet, PT_LONG, kL, kTask, kReadOnly)
    // ---- note ----
    N(0x8B00, L"Color", kNoteSet, PT_LONG, kL, kNote, 0)
    // ---- journal ----
    N(0x8700, L"Type", kLog, PT_UNICODE, kS, kJournal, 0)
    N(0x8706, L"Start", kLog, PT_SYSTIME, kD, kJournal, kNoneDate)
    N(0x8708, L"End", kLog, PT_SYSTIME, kD, kJournal, kNoneDate)
    N(0x8707, L"Duration", kLog, PT_LONG, kL, kJournal, 0)
    // ---- distribution list ----
    N(0x8053, L"DLName", kAddr, PT_UNICODE, kS, kDist, 0)
    // ---- contact: MAPI properties ----
    P(0x3001, L"FullName", PT_UNICODE, kS, kContact, 0)
    P(0x3A00, L"Account", PT_UNICODE, kS, kContact, 0)
    P(0x3A02, L"CallbackTelephoneNumber", PT_UNICODE, kS, kContact, 0)
    P(0x3A05, L"Suffix", PT_UNICODE, kS, kContact, 0)
    P(0x3A06, L"FirstName", PT_UNICODE, kS, kContact, 0)
    P(0x3A07, L"GovernmentIDNumber", PT_UNICODE, kS, kContact, 0)
    P(0x3A08, L"BusinessTelephoneNumber", PT_UNICODE, kS, kContact, 0)
    P(0x3A09, L"HomeTelephoneNumber", PT_UNICODE, kS, kContact, 0)
    P(0x3A0A, L"Initials", PT_UNICODE, kS, kContact, 0)
    P(0x3A0C, L"Language", PT_UNICODE, kS, kContact, 0)
    P(0x3A10, L"OrganizationalIDNumber", PT_UNICODE, kS, kContact, 0)
    P(0x3A11, L"LastName", PT_UNICODE, kS, kContact, 0)
    P(0x3A16, L"CompanyName", PT_UNICODE, kS, kContact, 0)
    P(0x3A17, L"JobTitle", PT_UNICODE, kS, kContact, 0)
    P(0x3A18, L"Department", PT_UNICODE, kS, kContact, 0)
    P(0x3A19, L"OfficeLocation", PT_UNICODE, kS, kContact, 0)
    P(0x3A1A, L"PrimaryTelephoneNumber", PT_UNICODE, kS, kContact, 0)
    P(0x3A1B, L"Business2TelephoneNumber", PT_UNICODE, kS, kContact, 0)
    P(0x3A1C, L"MobileTelephoneNumber", PT_UNICODE, kS, kContact, 0)
    P(0x3A1D, L"RadioTelephoneNumber", PT_UNICODE, kS, kContact, 0)
    P(0x3A1E, L"CarTelephoneNumber", PT_UNICODE, kS, kContact, 0)
    P(0x3A1F, L"OtherTelephoneNumber", PT_UNICODE, kS, kContact, 0)
    P(0x3A21, L"PagerNumber", PT_UNICODE, kS, kContact, 0)
    P(0x3A23, L"OtherFaxNumber", PT_UNICODE, kS, kContact, 0)
    P(0x3A24, L"BusinessFaxNumber", PT_UNICODE, kS, kContact, 0)
    P(0x3A25, L"HomeFaxNumber", PT_UNICODE, kS, kContact, 0)
    P(0x3A2C, L"TelexNumber", PT_UNICODE, kS, kContact, 0)
    P(0x3A2D, L"ISDNNumber", PT_UNICODE, kS, kContact, 0)
    P(0x3A2E, L"AssistantTelephoneNumber", PT_UNICODE, kS, kContact, 0)
    P(0x3A2F, L"Home2TelephoneNumber", PT_UNICODE, kS, kContact, 0)
    P(0x3A30, L"AssistantName", PT_UNICODE, kS, kContact, 0)
    P(0x3A41, L"Anniversary", PT_SYSTIME, kD, kContact, kNoneDate)
    P(0x3A42, L"Birthday", PT_SYSTIME, kD, kContact, kNoneDate)
    P(0x3A43, L"Hobby", PT_UNICODE, kS, kContact, 0)
    P(0x3A44, L"MiddleName", PT_UNICODE, kS, kContact, 0)
    P(0x3A45, L"Title", PT_UNICODE, kS, kContact, 0)
    P(0x3A46, L"Profession", PT_UNICODE, kS, kContact, 0)
    P(0x3A47, L"ReferredBy", PT_UNICODE, kS, kContact, 0)
    P(0x3A48, L"Spouse", PT_UNICODE, kS, kContact, 0)
    P(0x3A49, L"ComputerNetworkName", PT_UNICODE, kS, kContact, 0)
    P(0x3A4A, L"CustomerID", PT_UNICODE, kS, kContact, 0)
    P(0x3A4B, L"TTYTDDTelephoneNumber", PT_UNICODE, kS, kContact, 0)
    P(0x3A4C, L"FTPSite", PT_UNICODE, kS, kContact, 0)
    P(0x3A4D, L"Gender", PT_LONG, kL, kContact, 0)
    P(0x3A4E, L"ManagerName", PT_UNICODE, kS, kContact, 0)
    P(0x3A4F, L"NickName", PT_UNICODE, kS, kContact, 0)
    P(0x3A50, L"PersonalHomePage", PT_UNICODE, kS, kContact, 0)
    P(0x3A51, L"BusinessHomePage", PT_UNICODE, kS, kContact, 0)
    P(0x3A57, L"CompanyMainTelephoneNumber", PT_UNICODE, kS, kContact, 0)
    P(0x3A59, L"HomeAddressCity", PT_UNICODE, kS, kContact, 0)
    P(0x3A5A, L"HomeAddressCountry", PT_UNICODE, kS, kContact, 0)
    P(0x3A5B, L"HomeAddressPostalCode", PT_UNICODE, kS, kContact, 0)
    P(0x3A5C, L"HomeAddressState", PT_UNICODE, kS, kContact, 0)
    P(0x3A5D, L"HomeAddressStreet", PT_UNICODE, kS, kContact, 0)
    P(0x3A5E, L"HomeAddressPostOfficeBox", PT_UNICODE, kS, kContact, 0)
    P(0x3A5F, L"OtherAddressCity", PT_UNICODE, kS, kContact, 0)
    P(0x3A60, L"OtherAddressCountry", PT_UNICODE, kS, kContact, 0)
    P(0x3A61, L"OtherAddressPostalCode", PT_UNICODE, kS, kContact, 0)
    P(0x3A62, L"OtherAddressState", PT_UNICODE, kS, kContact, 0)
    P(0x3A63, L"OtherAddressStreet", PT_UNICODE, kS, kContact, 0)
    P(0x3A64, L"OtherAddressPostOfficeBox", PT_UNICODE, kS, kContact, 0)
    P(0x3A22, L"UserCertificate", PT_BINARY, kS, kContact, kReadOnly)
    // ---- contact: the name forms worked out from the name parts ----
    C(0x8017, L"LastNameAndFirstName", kS, kContact, kReadOnly)
    C(0x8018, L"CompanyAndFullName", kS, kContact, kReadOnly)
    C(0x8019, L"FullNameAndCompany", kS, kContact, kReadOnly)
    C(0x8030, L"LastFirstNoSpace", kS, kContact, kReadOnly)
    C(0x8031, L"LastFirstSpaceOnly", kS, kContact, kReadOnly)
    C(0x8032, L"CompanyLastFirstNoSpace", kS, kContact, kReadOnly)
    C(0x8033, L"CompanyLastFirstSpaceOnly", kS, kContact, kReadOnly)
    C(0x8034, L"LastFirstNoSpaceCompany", kS, kContact, kReadOnly)
    C(0x8035, L"LastFirstSpaceOnlyCompany", kS, kContact, kReadOnly)
    C(0x8036, L"LastFirstAndSuffix", kS, kContact, kReadOnly)
    C(0x8038, L"LastFirstNoSpaceAndSuffix", kS, kContact, kReadOnly)
    // ---- contact: named properties (PSETID_Address) ----
    N(0x8005, L"FileAs", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x800C, L"Children", kAddr, PT_MV_UNICODE, kS, kContact, kJoinText)
    N(0x801A, L"HomeAddress", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x801B, L"BusinessAddress", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x801C, L"OtherAddress", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x8022, L"SelectedMailingAddress", kAddr, PT_LONG, kL, kContact, 0)
    N(0x8025, L"Journal", kAddr, PT_BOOLEAN, kB, kContact, 0)
    N(0x802B, L"WebPage", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x8045, L"BusinessAddressStreet", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x8046, L"BusinessAddressCity", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x8047, L"BusinessAddressState", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x8048, L"BusinessAddressPostalCode", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x8049, L"BusinessAddressCountry", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x804A, L"BusinessAddressPostOfficeBox", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x804F, L"User1", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x8050, L"User2", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x8051, L"User3", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x8052, L"User4", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x805F, L"NetMeetingAlias", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x8060, L"NetMeetingServer", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x8082, L"Email1AddressType", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x8083, L"Email1Address", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x8084, L"Email1DisplayName", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x8092, L"Email2AddressType", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x8093, L"Email2Address", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x8094, L"Email2DisplayName", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x80A2, L"Email3AddressType", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x80A3, L"Email3Address", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x80A4, L"Email3DisplayName", kAddr, PT_UNICODE, kS, kContact, 0)
    N(0x80D8, L"InternetFreeBusyAddress", kAddr, PT_UNICODE, kS, kContact, 0)
};

#undef P
#undef PT
#undef N
#undef NL
#undef NS
#undef C

}  // namespace

std::span<const FieldDef> Fields() { return kFields; }

namespace {
// The fields of each DISPID and of each name (lower case), in table order: every call and
// every property of an item looks its field up.
struct FieldIndex {
    std::unordered_map<DISPID, std::vector<const FieldDef*>> byId;
    std::unordered_map<std::wstring, std::vector<const FieldDef*>> byName;
    static std::wstring Lower(const wchar_t* name) {
        std::wstring out(name);
        for (wchar_t& c : out) c = static_cast<wchar_t>(towlower(static_cast<wint_t>(c)));
        return out;
    }
    FieldIndex() {
        for (const FieldDef& f : kFields) {
            byId[f.id].push_back(&f);
            byName[Lower(f.name)].push_back(&f);
        }
    }
};
const FieldIndex& Index() {
    static const FieldIndex index;
    return index;
}
const FieldDef* FirstOf(const std::vector<const FieldDef*>& fields, unsigned itemBit) {
    for (const FieldDef* f : fields)
        if (f->items & itemBit) return f;
    return nullptr;
}
}  // namespace

const FieldDef* FindField(unsigned itemBit, DISPID id) {
    const auto& byId = Index().byId;
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : FirstOf(it->second, itemBit);
}

const FieldDef* FindFieldByName(unsigned itemBit, const std::wstring& name) {
    const auto& byName = Index().byName;
    auto it = byName.find(FieldIndex::Lower(name.c_str()));
    return it == byName.end() ? nullptr : FirstOf(it->second, itemBit);
}

const GUID& UserPropertySet() { return PS_PUBLIC_STRINGS; }

}  // namespace orv::outlook
