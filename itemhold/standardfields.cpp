// The standard Outlook properties by field id (see standardfields.h).
#include "itemhold/standardfields.h"

#include <algorithm>
#include <vector>

#include "itemhold/fieldcatalogue.h"
#include "itemhold/sessiondata.h"

namespace itemhold {
namespace {

constexpr EStandardValue kText = EStandardValue::Text;
constexpr EStandardValue kBody = EStandardValue::Body;
constexpr EStandardValue kContactNames = EStandardValue::ContactNames;
constexpr EStandardValue kDate = EStandardValue::Date;
constexpr EStandardValue kNumber = EStandardValue::Number;
constexpr EStandardValue kYesNo = EStandardValue::YesNo;
constexpr EStandardValue kRecipients = EStandardValue::Recipients;
constexpr EStandardValue kSession = EStandardValue::SessionValue;

// OlMailRecipientType / OlMeetingRecipientType.
constexpr long kOriginator = 0, kTo = 1, kCc = 2, kBcc = 3;

constexpr CStandardField kStandardFields[] = {
    {57414, L"ContactNames", 0x853C, kContactNames},
    {61515, L"Account", 0x3A00, kText},
    {61517, L"AssistantName", 0x3A30, kText},
    {61518, L"AssistantTelephoneNumber", 0x3A2E, kText},
    {61519, L"BillingInformation", 0x8535, kText},
    {61521, L"Body", 0x9100, kBody},
    {61522, L"Business2TelephoneNumber", 0x3A1B, kText},
    {61523, L"BusinessAddress", 0x801B, kText},
    {61524, L"BusinessAddressCity", 0x8046, kText},
    {61525, L"BusinessAddressCountry", 0x8049, kText},
    {61526, L"BusinessAddressPostalCode", 0x8048, kText},
    {61527, L"BusinessAddressPostOfficeBox", 0x804A, kText},
    {61528, L"BusinessAddressState", 0x8047, kText},
    {61529, L"BusinessAddressStreet", 0x8045, kText},
    {61530, L"BusinessFaxNumber", 0x3A24, kText},
    {61531, L"BusinessHomePage", 0x3A51, kText},
    {61532, L"BusinessTelephoneNumber", 0x3A08, kText},
    {61533, L"CallbackTelephoneNumber", 0x3A02, kText},
    {61534, L"CarTelephoneNumber", 0x3A1E, kText},
    {61535, L"Categories", 0x9001, kText},
    {61536, L"Children", 0x800C, kText},
    {61537, L"CompanyName", 0x3A16, kText},
    {61538, L"CompanyMainTelephoneNumber", 0x3A57, kText},
    {61539, L"ComputerNetworkName", 0x3A49, kText},
    {61540, L"CustomerID", 0x3A4A, kText},
    {61541, L"Department", 0x3A18, kText},
    {61542, L"Email1Address", 0x8083, kText},
    {61543, L"Email1AddressType", 0x8082, kText},
    {61544, L"Email2Address", 0x8093, kText},
    {61545, L"Email2AddressType", 0x8092, kText},
    {61546, L"Email3Address", 0x80A3, kText},
    {61547, L"Email3AddressType", 0x80A2, kText},
    {61548, L"FileAs", 0x8005, kText},
    {61549, L"FirstName", 0x3A06, kText},
    {61550, L"FTPSite", 0x3A4C, kText},
    {61551, L"FullName", 0x3001, kText},
    {61553, L"GovernmentIDNumber", 0x3A07, kText},
    {61554, L"Hobby", 0x3A43, kText},
    {61555, L"Home2TelephoneNumber", 0x3A2F, kText},
    {61556, L"HomeAddress", 0x801A, kText},
    {61557, L"HomeAddressCity", 0x3A59, kText},
    {61558, L"HomeAddressCountry", 0x3A5A, kText},
    {61559, L"HomeAddressPostalCode", 0x3A5B, kText},
    {61560, L"HomeAddressPostOfficeBox", 0x3A5E, kText},
    {61561, L"HomeAddressState", 0x3A5C, kText},
    {61562, L"HomeAddressStreet", 0x3A5D, kText},
    {61563, L"HomeFaxNumber", 0x3A25, kText},
    {61564, L"HomeTelephoneNumber", 0x3A09, kText},
    {61566, L"Initials", 0x3A0A, kText},
    {61567, L"InternetFreeBusyAddress", 0x80D8, kText},
    {61568, L"ISDNNumber", 0x3A2D, kText},
    {61569, L"JobTitle", 0x3A17, kText},
    {61571, L"Language", 0x3A0C, kText},
    {61572, L"LastName", 0x3A11, kText},
    {61573, L"ManagerName", 0x3A4E, kText},
    {61574, L"MiddleName", 0x3A44, kText},
    {61575, L"Mileage", 0x8534, kText},
    {61576, L"MobileTelephoneNumber", 0x3A1C, kText},
    {61577, L"NetMeetingAlias", 0x805F, kText},
    {61578, L"NetMeetingServer", 0x8060, kText},
    {61579, L"NickName", 0x3A4F, kText},
    {61581, L"OfficeLocation", 0x3A19, kText},
    {61582, L"OrganizationalIDNumber", 0x3A10, kText},
    {61583, L"OtherAddress", 0x801C, kText},
    {61584, L"OtherAddressCity", 0x3A5F, kText},
    {61585, L"OtherAddressCountry", 0x3A60, kText},
    {61586, L"OtherAddressPostalCode", 0x3A61, kText},
    {61587, L"OtherAddressPostOfficeBox", 0x3A64, kText},
    {61590, L"OtherFaxNumber", 0x3A23, kText},
    {61591, L"OtherTelephoneNumber", 0x3A1F, kText},
    {61592, L"Profession", 0x3A46, kText},
    {61593, L"RadioTelephoneNumber", 0x3A1D, kText},
    {61594, L"ReferredBy", 0x3A47, kText},
    {61597, L"Spouse", 0x3A48, kText},
    {61598, L"Subject", 0x37, kText},
    {61599, L"Suffix", 0x3A05, kText},
    {61600, L"TelexNumber", 0x3A2C, kText},
    {61601, L"TTYTDDTelephoneNumber", 0x3A4B, kText},
    {61604, L"WebPage", 0x802B, kText},
    {61605, L"User1", 0x804F, kText},
    {61606, L"User2", 0x8050, kText},
    {61607, L"User3", 0x8051, kText},
    {61608, L"User4", 0x8052, kText},
    {61609, L"PersonalHomePage", 0x3A50, kText},
    {61610, L"Title", 0x3A45, kText},
    {61611, L"PagerNumber", 0x3A21, kText},
    {61612, L"PrimaryTelephoneNumber", 0x3A1A, kText},
    {61788, L"OtherAddressState", 0x3A62, kText},
    {61789, L"OtherAddressStreet", 0x3A63, kText},
    {61516, L"Anniversary", 0x3A41, kDate},
    {61520, L"Birthday", 0x3A42, kDate},
    {61552, L"Gender", 0x3A4D, kNumber},
    {61565, L"Importance", 0x17, kNumber},
    {61595, L"SelectedMailingAddress", 0x8022, kNumber},
    {IDS_FIELD_SENSITIVITY, L"Sensitivity", 0x36, kNumber},
    {61570, L"Journal", 0x8025, kYesNo},
    {61580, L"NoAging", 0x850E, kYesNo},
    {61602, L"UnRead", 0xF01C, kYesNo},
    {IDS_FIELD_MESSAGE_CLASS, L"MessageClass", 0x1A, kText},
    {116, L"Organizer", 0, kRecipients, kOriginator},
    {1119, L"From", 0, kRecipients, kOriginator},
    {1117, L"RequiredAttendees", 0, kRecipients, kTo},
    {IDS_FIELD_TO, L"To", 0, kRecipients, kTo},
    {115, L"OptionalAttendees", 0, kRecipients, kCc},
    {57402, L"CC", 0, kRecipients, kCc},
    {1118, L"Resources", 0, kRecipients, kBcc},
    {57403, L"BCC", 0, kRecipients, kBcc},
    {IDS_FIELD_RECURRENCE_PATTERN, L"RecurrencePattern", 0, EStandardValue::Recurrence},
    {IDS_FIELD_REPLY_RECIPIENT_EMAILS, L"ReplyRecipientEmails", 0, EStandardValue::ReplyRecipients},
    {IDS_FIELD_HTMLBODY, L"HTMLBody", 0, EStandardValue::HtmlBody},
    {IDS_FIELD_ATTACHMENTS_COUNT, L"Attachments", 0xF815, EStandardValue::AttachmentsCount},
    {IDS_FIELD_FOLDER_FULL_PATH, L"Outlook Folder Full Path and Name", 0, kSession},
    {IDS_FIELD_OUTLOOK_USER, L"Outlook User", 0, kSession},
    {IDS_FIELD_COMPUTER_NAME, L"Computer Name", 0, kSession},
    {IDS_FIELD_FOLDER_NAME, L"Outlook Folder Name", 0, kSession},
    {IDS_FIELD_FOLDER_OWNER, L"Exchange Folder owner", 0, kSession},
    {IDS_FIELD_FOLDER_OWNER_ENTRYID, L"Exchange Folder owner EntryID", 0, kSession},
    {IDS_FIELD_FOLDER_USER_NAME, L"Exchange Folder user name", 0, kSession},
    {IDS_FIELD_OUTLOOK_USER_EMAIL, L"Outlook User Email", 0, kSession},
    {IDS_FIELD_FOLDER_OWNER_EMAIL, L"Exchange Folder owner email", 0, kSession},
    {IDS_FIELD_ENTRYID, L"EntryID", 0xF01E, EStandardValue::EntryID},
};

}  // namespace

std::span<const CStandardField> StandardFields() { return kStandardFields; }

const CStandardField* FindStandardField(UINT fieldId) {
    // By binary search in an index of the table by id, built once (thread-safe static
    // initialisation) and never changed: every read and write of a linked standard field
    // looks its entry up. Stable sort and unique keep the table's first entry of an id.
    struct Entry {
        UINT id;
        const CStandardField* field;
    };
    static const std::vector<Entry> index = [] {
        std::vector<Entry> out;
        for (const CStandardField& field : kStandardFields) out.push_back({field.fieldId, &field});
        std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
        out.erase(std::unique(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.id == b.id; }),
                  out.end());
        return out;
    }();
    auto it = std::lower_bound(index.begin(), index.end(), fieldId,
                               [](const Entry& e, UINT want) { return e.id < want; });
    return it != index.end() && it->id == fieldId ? it->field : nullptr;
}

CString GetSessionFieldValue(CString& value, UINT fieldId, CSyncSessionData* session) {
    value.Empty();
    if (!session) return value;
    const CExchangeFolderInfo* folder = nullptr;
    const COutlookUserInfo* user = nullptr;
    switch (fieldId) {
    case IDS_FIELD_COMPUTER_NAME: value = session->m_strComputerName; break;
    case IDS_FIELD_FOLDER_NAME: value = session->m_strFolderName; break;
    case IDS_FIELD_OUTLOOK_USER:
    case IDS_FIELD_OUTLOOK_USER_EMAIL:
        user = session->GetOutlookUserInfo();
        if (user) value = fieldId == IDS_FIELD_OUTLOOK_USER ? user->m_userName : user->m_email;
        break;
    case IDS_FIELD_FOLDER_FULL_PATH:
    case IDS_FIELD_FOLDER_OWNER:
    case IDS_FIELD_FOLDER_OWNER_ENTRYID:
    case IDS_FIELD_FOLDER_USER_NAME:
    case IDS_FIELD_FOLDER_OWNER_EMAIL:
        folder = session->GetFolderInfo();
        if (!folder) break;
        if (fieldId == IDS_FIELD_FOLDER_FULL_PATH) value = folder->m_folderPath;
        else if (fieldId == IDS_FIELD_FOLDER_OWNER) value = folder->m_ownerName;
        else if (fieldId == IDS_FIELD_FOLDER_OWNER_ENTRYID) value = folder->m_ownerEntryId;
        else if (fieldId == IDS_FIELD_FOLDER_USER_NAME) value = folder->m_userName;
        else value = folder->m_email;
        break;
    default: break;
    }
    return value;
}

}  // namespace itemhold
