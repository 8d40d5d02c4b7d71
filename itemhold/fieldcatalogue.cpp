#include "itemhold/fieldcatalogue.h"

#include <climits>

#include "mapi/mapitags.h"
#include "outlook/outlook.h"

namespace {

using orv::outlook::olAppointmentItem;
using orv::outlook::olContactItem;
using orv::outlook::olJournalItem;
using orv::outlook::olMailItem;
using orv::outlook::olNoteItem;
using orv::outlook::olPostItem;
using orv::outlook::olTaskItem;

struct NamedId {
    LPCTSTR name;
    ULONG value;
};

// Object-model property name -> field id (the display texts are in the string table).
constexpr NamedId kWritableCatalogue[] = {
    {L"Account", 61515},
    {L"Anniversary", 61516},
    {L"AssistantName", 61517},
    {L"AssistantTelephoneNumber", 61518},
    {L"BillingInformation", 61519},
    {L"Birthday", 61520},
    {L"Body", 61521},
    {L"Business2TelephoneNumber", 61522},
    {L"BusinessAddress", 61523},
    {L"BusinessAddressCity", 61524},
    {L"BusinessAddressCountry", 61525},
    {L"BusinessAddressPostalCode", 61526},
    {L"BusinessAddressPostOfficeBox", 61527},
    {L"BusinessAddressState", 61528},
    {L"BusinessAddressStreet", 61529},
    {L"BusinessFaxNumber", 61530},
    {L"BusinessHomePage", 61531},
    {L"BusinessTelephoneNumber", 61532},
    {L"CallbackTelephoneNumber", 61533},
    {L"CarTelephoneNumber", 61534},
    {L"Categories", 61535},
    {L"Children", 61536},
    {L"CompanyName", 61537},
    {L"CompanyMainTelephoneNumber", 61538},
    {L"ComputerNetworkName", 61539},
    {L"CustomerID", 61540},
    {L"Department", 61541},
    {L"Email1Address", 61542},
    {L"Email1AddressType", 61543},
    {L"Email2Address", 61544},
    {L"Email2AddressType", 61545},
    {L"Email3Address", 61546},
    {L"Email3AddressType", 61547},
    {L"FileAs", 61548},
    {L"FirstName", 61549},
    {L"FTPSite", 61550},
    {L"FullName", 61551},
    {L"Gender", 61552},
    {L"GovernmentIDNumber", 61553},
    {L"Hobby", 61554},
    {L"Home2TelephoneNumber", 61555},
    {L"HomeAddress", 61556},
    {L"HomeAddressCity", 61557},
    {L"HomeAddressCountry", 61558},
    {L"HomeAddressPostalCode", 61559},
    {L"HomeAddressPostOfficeBox", 61560},
    {L"HomeAddressState", 61561},
    {L"HomeAddressStreet", 61562},
    {L"HomeFaxNumber", 61563},
    {L"HomeTelephoneNumber", 61564},
    {L"Importance", 61565},
    {L"Initials", 61566},
    {L"InternetFreeBusyAddress", 61567},
    {L"ISDNNumber", 61568},
    {L"JobTitle", 61569},
    {L"Journal", 61570},
    {L"Language", 61571},
    {L"LastName", 61572},
    {L"ManagerName", 61573},
    {L"MiddleName", 61574},
    {L"Mileage", 61575},
    {L"MobileTelephoneNumber", 61576},
    {L"NetMeetingAlias", 61577},
    {L"NickName", 61579},
    {L"NoAging", 61580},
    {L"OfficeLocation", 61581},
    {L"OrganizationalIDNumber", 61582},
    {L"OtherAddress", 61583},
    {L"OtherAddressCity", 61584},
    {L"OtherAddressCountry", 61585},
    {L"OtherAddressPostalCode", 61586},
    {L"OtherAddressPostOfficeBox", 61587},
    {L"OtherAddressState", 61788},
    {L"OtherAddressStreet", 61789},
    {L"OtherFaxNumber", 61590},
    {L"OtherTelephoneNumber", 61591},
    {L"PagerNumber", 61611},
    {L"PersonalHomePage", 61609},
    {L"PrimaryTelephoneNumber", 61612},
    {L"Profession", 61592},
    {L"RadioTelephoneNumber", 61593},
    {L"ReferredBy", 61594},
    {L"SelectedMailingAddress", 61595},
    {L"Sensitivity", 61596},
    {L"Spouse", 61597},
    {L"Suffix", 61599},
    {L"TelexNumber", 61600},
    {L"Title", 61610},
    {L"TTYTDDTelephoneNumber", 61601},
    {L"UnRead", 61602},
    {L"WebPage", 61604},
    {L"User1", 61605},
    {L"User2", 61606},
    {L"User3", 61607},
    {L"User4", 61608},
    {L"MessageClass", IDS_FIELD_MESSAGE_CLASS},
    {L"To", IDS_FIELD_TO},
    {L"CC", 57402},
    {L"BCC", 57403},
    {L"OptionalAttendees", 115},
    {L"Organizer", 116},
    {L"RequiredAttendees", 1117},
    {L"Resources", 1118},
    {L"IsRecurring", IDS_FIELD_RECURRENCE_PATTERN},
    {L"ContactNames", IDS_FIELD_CONTACTS},
    {L"EntryID", IDS_FIELD_ENTRYID},
};

// Property name -> the MAPI tag through which the value can still be read (0: none).
constexpr NamedId kReadOnlyCatalogue[] = {
    {L"CreationTime", PR_CREATION_TIME},
    {L"LastModificationTime", PR_LAST_MODIFICATION_TIME},
    {L"ReceivedByName", PR_RECEIVED_BY_NAME_W},
    {L"ReceivedOnBehalfOfName", PR_RCVD_REPRESENTING_NAME_W},
    {L"ReceivedTime", PR_MESSAGE_DELIVERY_TIME},
    {L"SentOn", PR_CLIENT_SUBMIT_TIME},
    {L"SenderName", PR_SENDER_NAME_W},
    {L"SenderEmailAddress", PR_SENDER_EMAIL_ADDRESS_W},
    {L"SenderEmailType", PR_SENDER_ADDRTYPE_W},
    {L"ReplyRecipientNames", PR_REPLY_RECIPIENT_NAMES_W},
    {L"Class", 0},
    {L"EntryID", 0},
    {L"OutlookInternalVersion", 0},
    {L"OutlookVersion", 0},
    {L"Saved", 0},
    {L"Size", 0},
    {L"IsConflict", 0},
    {L"AutoResolvedWinner", 0},
    {L"HasPicture", 0},
    {L"CompanyLastFirstNoSpace", 0},
    {L"CompanyAndFullName", 0},
    {L"Attachments Count", 0},
    {L"CompanyLastFirstSpaceOnly", 0},
    {L"ConversationIndex", 0},
    {L"ConversationID", 0},
    {L"ConversationTopic", 0},
    {L"DownloadState", 0},
    {L"FullNameAndCompany", 0},
    {L"LastFirstAndSuffix", 0},
    {L"LastFirstNoSpace", 0},
    {L"LastFirstNoSpaceAndSuffix", 0},
    {L"LastFirstNoSpaceCompany", 0},
    {L"LastFirstSpaceOnly", 0},
    {L"LastFirstSpaceOnlyCompany", 0},
    {L"LastNameAndFirstName", 0},
    {L"MarkForDownload", 0},
    {L"UserCertificate", 0},
    {L"RecurrenceState", 0},
    {L"ResponseStatus", 0},
    {L"ConferenceServerAllowExternal", 0},
    {L"ConferenceServerPassword", 0},
    {L"MeetingWorkspaceURL", 0},
    {L"Sent", 0},
    {L"Submitted", 0},
    {L"PermissionService", 0},
    {L"Permission", 0},
    {L"ResponseState", 0},
    {L"Ownership", 0},
    {L"Delegator", 0},
    {L"DelegationState", 0},
    {L"Recipients", 0},
    {L"BodyFormat", 0},
};

// OlUserPropertyType: 1 text, 3 number, 5 date-time.
constexpr NamedId kTypeOverrides[] = {
    {L"End", 5},
    {L"EndUTC", 5},
    {L"EndInEndTimeZone", 5},
    {L"ReplyTime", 5},
    {L"Start", 5},
    {L"StartUTC", 5},
    {L"StartInStartTimeZone", 5},
    {L"Anniversary", 5},
    {L"Birthday", 5},
    {L"DateCompleted", 5},
    {L"DueDate", 5},
    {L"ReminderTime", 5},
    {L"StartDate", 5},
    {L"DeferredDeliveryTime", 5},
    {L"ExpiryTime", 5},
    {L"FlagDueBy", 5},
    {L"Sent", 3},
    {L"PercentComplete", 3},
    {L"Recipients", 1},
    {L"RTFBody", 1},
    {L"ConversationID", 1},
    {L"ConversationIndex", 1},
};

constexpr NamedId kLateFieldOrder[] = {
    {L"End", 0},          {L"EndUTC", 0},       {L"EndInEndTimeZone", 0}, {L"DueDate", 1},
    {L"RecurrencePattern", 2}, {L"Organizer", 3}, {L"ReminderTime", 4},
};

constexpr LPCTSTR kAddressFields[] = {
    L"Email",         L"Email 2",          L"Email 3",           L"SenderEmailAddress",
    L"To",            L"CC",               L"BCC",               L"Companies",
    L"Contacts",      L"OptionalAttendees", L"Organizer",        L"Recipients",
    L"RequiredAttendees", L"Resources",    L"ReplyRecipientNames", L"SentOnBehalfOfName",
    L"ContactNames",  L"Delegator",        L"Owner",             L"Exchange Folder owner email",
};

// Type code and value list of the fields added by id that are no text fields.
struct FieldType {
    UINT fieldId;
    int typeCode;
    UINT valueListId;
};
constexpr FieldType kFieldTypes[] = {
    {IDS_FIELD_LABEL, 2, IDS_LIST_LABEL},
    {IDS_FIELD_HAS_ATTACHMENT, 1, IDS_LIST_YES_NO},
    {61570, 1, IDS_LIST_YES_NO},  // Journal
    {61580, 1, IDS_LIST_YES_NO},  // No Aging
    {61602, 1, IDS_LIST_YES_NO},  // Unread
    {61516, 4, 0},                  // Anniversary
    {61520, 4, 0},                  // Birthday
    {61552, 2, IDS_LIST_GENDER},
    {61565, 2, IDS_LIST_IMPORTANCE},
    {61595, 2, IDS_LIST_MAILING_ADDRESS},
    {IDS_FIELD_SENSITIVITY, 2, IDS_LIST_SENSITIVITY},
    {IDS_FIELD_ATTACHMENTS_COUNT, 2, 0},
};
constexpr int kTextFieldType = 3;

constexpr UINT kContactFieldIds[] = {
    61515, 61516, 61517, 61518, 61519, 61520, 61521, 61522, 61523, 61524, 61525, 61526, 61527, 61528, 61529,
    61530, 61531, 61532, 61533, 61534, 61535, 61536, 61537, 61538, 61539, 61540, 61541, 61542, 61543, 61544,
    61545, 61546, 61547, 61548, 61549, 61550, 61551, 61552, 61553, 61554, 61555, 61556, 61557, 61558, 61559,
    61560, 61561, 61562, 61563, 61564, 61565, 61566, 61567, 61568, 61569, 61570, 61571, 61572, 61573, 61574,
    61575, 61576, 61577, 61578, 61579, 61580, 61581, 61582, 61583, 61584, 61585, 61586, 61587,  // 73
    61788, 61789, 61590, 61591, 61611, 61609, 61612, 61592, 61593, 61594, 61595, 61596, 61597, 61599, 61600,
    61610, 61601, 61602, 61604, 61605, 61606, 61607, 61608, IDS_FIELD_MESSAGE_CLASS,
};

// Item-type bits (1 << OlItemType).
constexpr unsigned Bit(int itemType) { return 1u << itemType; }
constexpr unsigned kEveryType = 0xFFFFFFFFu;

// One row of the per-item-type fields. A row with `fromReadOnlyCatalogue` stands for every
// read-only catalogue name that has a tag.
struct TypeFieldRow {
    ECatalogueStep step;
    unsigned itemTypes;
    int minLevel;
    int maxLevel;
    bool needsReadOnlyShown;
    CCatalogueField field;
    bool fromReadOnlyCatalogue;
};

constexpr int kAnyLevelLow = INT_MIN;
constexpr int kAnyLevelHigh = INT_MAX;

constexpr TypeFieldRow kTypeFieldRows[] = {
    {ECatalogueStep::ContactFields, Bit(olContactItem), kAnyLevelLow, kAnyLevelHigh, false,
     {IDS_FIELD_LOCATION, nullptr, PR_LOCATION_W, 0}, false},
    {ECatalogueStep::ItemWalkFields, Bit(olMailItem) | Bit(olPostItem), 3, kAnyLevelHigh, false,
     {0, L"FlagIcon", 0x10950003u, 3}, false},
    {ECatalogueStep::ItemWalkFields, Bit(olMailItem) | Bit(olPostItem), 3, kAnyLevelHigh, false,
     {0, L"FlagStatus", 0x10900003u, 3}, false},
    {ECatalogueStep::ItemWalkFields, Bit(olMailItem) | Bit(olPostItem), 1, 1, false, {0, nullptr, 0, 1}, true},
    {ECatalogueStep::ExchangeFields, kEveryType, kAnyLevelLow, kAnyLevelHigh, true,
     {0, L"Exchange Creator Name", PR_CREATOR_NAME_W, 1}, false},
    {ECatalogueStep::ExchangeFields, kEveryType, kAnyLevelLow, kAnyLevelHigh, true,
     {0, L"Exchange Creator EntryID", PR_CREATOR_ENTRYID, 1}, false},
    {ECatalogueStep::ExchangeFields, kEveryType, kAnyLevelLow, kAnyLevelHigh, true,
     {0, L"Exchange LastModifier Name", PR_LAST_MODIFIER_NAME_W, 1}, false},
    {ECatalogueStep::ExchangeFields, kEveryType, kAnyLevelLow, kAnyLevelHigh, true,
     {0, L"Exchange LastModifier EntryID", PR_LAST_MODIFIER_ENTRYID, 1}, false},
    {ECatalogueStep::TimeFields, kEveryType, kAnyLevelLow, kAnyLevelHigh, false,
     {0, L"LastModificationTime", PR_LAST_MODIFICATION_TIME, 1}, false},
    {ECatalogueStep::TimeFields, kEveryType, kAnyLevelLow, kAnyLevelHigh, false,
     {0, L"CreationTime", PR_CREATION_TIME, 1}, false},
    {ECatalogueStep::PseudoFields, kEveryType, kAnyLevelLow, kAnyLevelHigh, true, {IDS_FIELD_FOLDER_FULL_PATH}, false},
    {ECatalogueStep::PseudoFields, kEveryType, kAnyLevelLow, kAnyLevelHigh, true, {IDS_FIELD_FOLDER_NAME}, false},
    {ECatalogueStep::PseudoFields, kEveryType, kAnyLevelLow, kAnyLevelHigh, true, {IDS_FIELD_OUTLOOK_USER}, false},
    {ECatalogueStep::PseudoFields, kEveryType, kAnyLevelLow, kAnyLevelHigh, true, {IDS_FIELD_OUTLOOK_USER_EMAIL}, false},
    {ECatalogueStep::PseudoFields, kEveryType, kAnyLevelLow, kAnyLevelHigh, true, {IDS_FIELD_COMPUTER_NAME}, false},
    {ECatalogueStep::PseudoFields, kEveryType, kAnyLevelLow, kAnyLevelHigh, true, {IDS_FIELD_FOLDER_OWNER}, false},
    {ECatalogueStep::PseudoFields, kEveryType, kAnyLevelLow, kAnyLevelHigh, true, {IDS_FIELD_FOLDER_OWNER_ENTRYID},
     false},
    {ECatalogueStep::PseudoFields, kEveryType, kAnyLevelLow, kAnyLevelHigh, true, {IDS_FIELD_FOLDER_USER_NAME}, false},
    {ECatalogueStep::PseudoFields, kEveryType, kAnyLevelLow, kAnyLevelHigh, true, {IDS_FIELD_FOLDER_OWNER_EMAIL},
     false},
    {ECatalogueStep::PseudoFields, kEveryType, kAnyLevelLow, kAnyLevelHigh, true, {IDS_FIELD_ATTACHMENTS_COUNT}, false},
    {ECatalogueStep::ReadOnlyItemFields, kEveryType, kAnyLevelLow, kAnyLevelHigh, true,
     {IDS_FIELD_HAS_ATTACHMENT, nullptr, PR_HASATTACH, 0}, false},
    {ECatalogueStep::ReadOnlyItemFields, kEveryType, kAnyLevelLow, kAnyLevelHigh, true, {IDS_FIELD_ENTRYID}, false},
    {ECatalogueStep::BodyField, kEveryType & ~Bit(olNoteItem), kAnyLevelLow, kAnyLevelHigh, false,
     {IDS_FIELD_HTMLBODY, nullptr, PR_RTF_COMPRESSED, 0}, false},
    {ECatalogueStep::LabelField, Bit(olAppointmentItem), kAnyLevelLow, 2, false, {IDS_FIELD_LABEL}, false},
    {ECatalogueStep::TypeFields, Bit(olTaskItem), kAnyLevelLow, kAnyLevelHigh, false, {IDS_FIELD_TO}, false},
    {ECatalogueStep::TypeFields, Bit(olAppointmentItem) | Bit(olContactItem) | Bit(olJournalItem), kAnyLevelLow,
     kAnyLevelHigh, false, {IDS_FIELD_CONTACTS}, false},
    {ECatalogueStep::TypeFields, Bit(olMailItem) | Bit(olPostItem), kAnyLevelLow, kAnyLevelHigh, false,
     {IDS_FIELD_MESSAGE_HEADERS, nullptr, PR_TRANSPORT_MESSAGE_HEADERS_W, 0}, false},
    {ECatalogueStep::TypeFields, Bit(olMailItem) | Bit(olPostItem), kAnyLevelLow, kAnyLevelHigh, false,
     {IDS_FIELD_REPLY_RECIPIENT_EMAILS}, false},
};

// Tags that make a link read-only whatever its name.
constexpr ULONG kReadOnlyTags[] = {PR_CREATION_TIME, PR_CREATOR_NAME_W, PR_CREATOR_ENTRYID, PR_LAST_MODIFIER_NAME_W,
                                   PR_LAST_MODIFIER_ENTRYID};

template <std::size_t N>
void Fill(CMapStringToLong& map, const NamedId (&rows)[N]) {
    for (const NamedId& row : rows) map.SetAt(row.name, static_cast<LONG>(row.value));
}

// The process-wide tables: filled once, while they hold nothing, by the first catalogue.
CMapStringToLong& LateFieldOrder() {
    static CMapStringToLong map;
    return map;
}
CMapStringToLong& AddressFields() {
    static CMapStringToLong map;
    return map;
}
void FillProcessTables() {
    if (LateFieldOrder().IsEmpty()) Fill(LateFieldOrder(), kLateFieldOrder);
    if (AddressFields().IsEmpty())
        for (LPCTSTR name : kAddressFields) AddressFields().SetAt(name, 0);
}

}  // namespace

CString MakeUserDefinedFieldName(LPCTSTR propertyName, long propertyType) {
    CString name;
    name.Format(L"%s%s%ld", propertyName ? propertyName : L"", kUserDefinedTypeMarker, propertyType);
    return name;
}

CString MakeMapiNamedFieldName(LPCTSTR propertyName) {
    CString name(propertyName ? propertyName : L"");
    name += kMapiNamedMarker;
    return name;
}

BOOL IsPseudoFieldId(UINT fieldId) {
    return (fieldId >= IDS_FIELD_FOLDER_FULL_PATH && fieldId <= IDS_FIELD_ENTRYID) ? TRUE : FALSE;
}

CString GetCatalogueFieldName(UINT fieldId) {
    CString name;
    if (fieldId > 0xFFFF || !name.LoadString(fieldId)) name.Empty();
    return name;
}

int GetCatalogueFieldType(UINT fieldId, UINT* valueListId) {
    for (const FieldType& row : kFieldTypes) {
        if (row.fieldId != fieldId) continue;
        if (valueListId) *valueListId = row.valueListId;
        return row.typeCode;
    }
    if (valueListId) *valueListId = 0;
    return kTextFieldType;
}

int GetCatalogueFieldLinkType(const CCatalogueField& field, UINT* valueListId) {
    if (field.fieldId != 0) return GetCatalogueFieldType(field.fieldId, valueListId);
    return OutlookPropertyToLinkType(field.name, static_cast<int>(field.propertyType), valueListId);
}

std::span<const UINT> ContactFieldIds() { return kContactFieldIds; }

BOOL LookupLateFieldPosition(LPCTSTR fieldName, LONG& position) {
    FillProcessTables();
    return fieldName && LateFieldOrder().Lookup(fieldName, position) ? TRUE : FALSE;
}

BOOL IsAddressField(LPCTSTR fieldName) {
    FillProcessTables();
    LONG unused = 0;
    return fieldName && AddressFields().Lookup(fieldName, unused) ? TRUE : FALSE;
}

COutlookFieldCatalogue::COutlookFieldCatalogue() {
    FillWritableCatalogue();
    FillReadOnlyCatalogue();
    FillTypeOverrides();
    FillProcessTables();
}

void COutlookFieldCatalogue::FillWritableCatalogue() { Fill(m_writable, kWritableCatalogue); }

void COutlookFieldCatalogue::FillReadOnlyCatalogue() { Fill(m_readOnly, kReadOnlyCatalogue); }

void COutlookFieldCatalogue::FillTypeOverrides() { Fill(m_typeOverrides, kTypeOverrides); }

BOOL COutlookFieldCatalogue::LookupWritable(LPCTSTR propertyName, UINT& fieldId) const {
    LONG id = 0;
    if (!propertyName || !m_writable.Lookup(propertyName, id)) return FALSE;
    fieldId = static_cast<UINT>(id);
    return TRUE;
}

BOOL COutlookFieldCatalogue::LookupReadOnly(LPCTSTR name, ULONG& mapiTag) const {
    LONG tag = 0;
    if (!name || !m_readOnly.Lookup(name, tag)) return FALSE;
    mapiTag = static_cast<ULONG>(tag);
    return TRUE;
}

ULONG COutlookFieldCatalogue::ReadOnlyTagOf(LPCTSTR name) const {
    ULONG tag = 0;
    return LookupReadOnly(name, tag) ? tag : 0;
}

BOOL COutlookFieldCatalogue::IsReadOnlyLink(UINT fieldId, LPCTSTR outlookFieldName, ULONG mapiTag) const {
    if (IsPseudoFieldId(fieldId)) return TRUE;
    ULONG catalogueTag = 0;
    if (LookupReadOnly(outlookFieldName, catalogueTag) && catalogueTag == 0) return TRUE;
    for (ULONG tag : kReadOnlyTags)
        if (mapiTag == tag) return TRUE;
    return FALSE;
}

BOOL COutlookFieldCatalogue::IsListableItemProperty(long& propertyType, LPCTSTR name, BOOL showReadOnlyFields) const {
    if (!name) return FALSE;
    LONG overrideType = 0;
    const bool overridden = m_typeOverrides.Lookup(name, overrideType) != FALSE;
    if (propertyType == 0 && !overridden) return FALSE;
    if (overridden) propertyType = overrideType;
    UINT fieldId = 0;
    if (LookupWritable(name, fieldId)) return FALSE;
    ULONG tag = 0;
    if (LookupReadOnly(name, tag)) return (tag != 0 || showReadOnlyFields) ? TRUE : FALSE;
    return TRUE;
}

void COutlookFieldCatalogue::GetItemTypeFields(ECatalogueStep step, int itemType, int versionLevel,
                                               BOOL showReadOnlyFields, CArray<CCatalogueField>& fields) const {
    if (step == ECatalogueStep::ContactFields && itemType == olContactItem)
        for (UINT id : kContactFieldIds) fields.Add(CCatalogueField{id, nullptr, 0, 0});
    const unsigned typeBit = (itemType >= 0 && itemType < 32) ? Bit(itemType) : 0;
    for (const TypeFieldRow& row : kTypeFieldRows) {
        if (row.step != step || !(row.itemTypes & typeBit)) continue;
        if (versionLevel < row.minLevel || versionLevel > row.maxLevel) continue;
        if (row.needsReadOnlyShown && !showReadOnlyFields) continue;
        if (!row.fromReadOnlyCatalogue) {
            fields.Add(row.field);
            continue;
        }
        for (const NamedId& entry : kReadOnlyCatalogue)
            if (entry.value != 0) fields.Add(CCatalogueField{0, entry.name, 0, row.field.propertyType});
    }
}
