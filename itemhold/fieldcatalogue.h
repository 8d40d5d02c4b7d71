// The Outlook field catalogue of the item module: which Outlook fields a folder link can map,
// their ids and names, which of them are read-only, and the rules the link building applies
// per item type and Outlook version. Everything here is data (fieldcatalogue.cpp) plus three
// small decisions; the folder's link array holds one COutlookFieldCatalogue and builds its
// links from it.
//
// Field ids and names
// - A catalogue field's id is the id of its display text in the module's string table, and
//   that text is the field's name (GetCatalogueFieldName): 61532 is "Business Phone".
// - Fields found on items at run time are numbered upward from a range start in the order
//   they are found: 65000 + n user-defined properties (named by MakeUserDefinedFieldName:
//   "Rank(User Defined Type)3"), 70000 + n other item properties, MAPI-tag fields,
//   "LastModificationTime" and "CreationTime" (named by their object-model name; each walk
//   counts from 70000 again, so links are looked up by name only), 80000 + n the attachment
//   fields (attachdef.h), 90000 + n MAPI named properties (MakeMapiNamedFieldName:
//   "Colour(MAPI Named)").
// - 33063 to 33073 are session pseudo-fields (IsPseudoFieldId); 61796 "Attachments Count"
//   is read-only through the read-only catalogue.
//
// Per link array (COutlookFieldCatalogue, filled by its constructor, never changed after):
// - the writable catalogue, object-model property name (exact key) -> field id, 106 names;
// - the read-only catalogue, property name -> the MAPI tag through which the value can still
//   be read (0: none), 52 names, 10 of them with a tag;
// - the item-property type overrides, property name -> OlUserPropertyType (1 text,
//   3 number, 5 date-time) that replaces the type Outlook reports, 22 names.
//
// Process-wide (filled by the first catalogue constructed, kept for the life of the module):
// - the late-field order (LookupLateFieldPosition): fields the link array writes after all
//   others, by position: "End", "EndUTC", "EndInEndTimeZone" 0, "DueDate" 1,
//   "RecurrencePattern" 2, "Organizer" 3, "ReminderTime" 4;
// - the address-field set (IsAddressField): names whose text links take the conversion
//   "SMTP" when none is given. Both lookups are exact and case-sensitive.
//
// Outlook field type codes (those of the configuration side's field links): 1 yes/no,
// 2 long, 3 text, 4 date, 5 time, 6 date-time, 7 number, 8 string array, 9 binary.
// GetCatalogueFieldType gives the code and value-list text id of a field added by id: "Label"
// 2 with 60115; "HasAttachment", "Journal", "No Aging", "Unread" 1 with 60106; "Anniversary",
// "Birthday" 4; "Gender" 2 with 60108; "Importance" 2 with 60110; "Selected Mailing Address"
// 2 with 60116; "Sensitivity" 2 with 60113; "Attachments Count" 2; every other id 3.
// A value list is a string-table text of display texts and numbers, all separated by TABs.
//
// Decisions:
// - IsReadOnlyLink(id, name, tag): ids 33063-33073 are read-only; else a name found in the
//   read-only catalogue with tag 0 is read-only; else the link's MAPI tag decides:
//   PR_CREATION_TIME, PR_CREATOR_NAME_W, PR_CREATOR_ENTRYID, PR_LAST_MODIFIER_NAME_W and
//   PR_LAST_MODIFIER_ENTRYID are read-only, any other tag (or none) is not.
// - IsListableItemProperty(type in/out, name, showReadOnlyFields): a reported type of 0
//   (Outlook-internal) is listable only through the overrides; a name of the overrides takes
//   the override type; a name of the writable catalogue is not listable (it is added by id);
//   a name of the read-only catalogue is listable with a tag, with tag 0 only while read-only
//   fields are shown; any other name is listable.
//
// Fields by item type (GetItemTypeFields, per step of the link building, in the order the
// building adds them; conditions on existing links stay with the builder):
// - ContactFields: contact folders: the 97 contact fields (ContactFieldIds), then 102
//   "Location" with PR_LOCATION_W;
// - ItemWalkFields: mail and post with Outlook version level 3 or higher "FlagIcon"
//   (0x10950003) and "FlagStatus" (0x10900003), property type 3; with level exactly 1 every
//   read-only catalogue name that has a tag, property type 1 and tag 0 (the link takes the
//   catalogue's tag);
// - ExchangeFields (first item-property walk, read-only fields shown): "Exchange Creator
//   Name", "Exchange Creator EntryID", "Exchange LastModifier Name", "Exchange LastModifier
//   EntryID" with their tags (text fields);
// - TimeFields: every type: "LastModificationTime" and "CreationTime" with their tags,
//   property type 1 (which makes them date-time fields);
// - PseudoFields (read-only fields shown): 33063, 33066, 33064, 33071, 33065, 33068, 33069,
//   33070, 33072, 61796;
// - ReadOnlyItemFields (read-only fields shown): 33067 "HasAttachment" with PR_HASATTACH,
//   33073 "EntryID";
// - BodyField: every type but note: 1120 "HTMLBody" with PR_RTF_COMPRESSED;
// - LabelField: appointments with version level 2 or lower (unknown, -1, included): 1121
//   "Label" (its tag is the store's named property 0x8214 of PSETID_Appointment, resolved
//   by the builder and typed PT_LONG);
// - TypeFields: tasks 57401 "To"; appointments, contacts and journal items 57414
//   "Contacts"; mail and post 57415 "MessageHeaders" with PR_TRANSPORT_MESSAGE_HEADERS_W and
//   61799 "ReplyRecipientEmails".
// A field by name has id 0; the builder numbers it in the 70000 range. GetCatalogueFieldLinkType
// gives the type code and value list of either kind: by id GetCatalogueFieldType, by name
// OutlookPropertyToLinkType of its name and property type ("FlagIcon" 7 with 60105,
// "CreationTime" 6, the Exchange creator and modifier fields 3).
//
// All of this runs on the thread of the item module's object; nothing here takes a lock.
#pragma once

#include <span>

#include "base/coll_array.h"
#include "base/cstring.h"
#include "base/wintypes.h"
#include "framework/core/records.h"
#include "framework/outlook/olfieldlink.h"

// Ids of catalogue fields the module names in code (display texts in the string table).
enum : UINT {
    IDS_FIELD_LOCATION = 102,
    IDS_FIELD_HTMLBODY = 1120,
    IDS_FIELD_LABEL = 1121,
    IDS_FIELD_FOLDER_FULL_PATH = 33063,
    IDS_FIELD_OUTLOOK_USER = 33064,
    IDS_FIELD_COMPUTER_NAME = 33065,
    IDS_FIELD_FOLDER_NAME = 33066,
    IDS_FIELD_HAS_ATTACHMENT = 33067,
    IDS_FIELD_FOLDER_OWNER = 33068,
    IDS_FIELD_FOLDER_OWNER_ENTRYID = 33069,
    IDS_FIELD_FOLDER_USER_NAME = 33070,
    IDS_FIELD_OUTLOOK_USER_EMAIL = 33071,
    IDS_FIELD_FOLDER_OWNER_EMAIL = 33072,
    IDS_FIELD_ENTRYID = 33073,
    IDS_FIELD_MESSAGE_CLASS = 57400,
    IDS_FIELD_TO = 57401,
    IDS_FIELD_RECURRENCE_PATTERN = 57404,
    IDS_FIELD_CONTACTS = 57414,
    IDS_FIELD_MESSAGE_HEADERS = 57415,
    IDS_FIELD_SENSITIVITY = 61596,
    IDS_FIELD_ATTACHMENTS_COUNT = 61796,
    IDS_FIELD_REPLY_RECIPIENT_EMAILS = 61799,
};

// Value lists of coded fields that only the catalogue's fields use (the others are those of
// the configuration side's field links, framework/outlook/olfieldlink.h).
#define IDS_LIST_GENDER 60108u
#define IDS_LIST_IMPORTANCE 60110u
#define IDS_LIST_SENSITIVITY 60113u
#define IDS_LIST_LABEL 60115u
#define IDS_LIST_MAILING_ADDRESS 60116u

// Range starts of the fields found at run time.
inline constexpr UINT kUserDefinedFieldBase = 65000;
inline constexpr UINT kUserDefinedFieldLast = 69999;
inline constexpr UINT kItemPropertyFieldBase = 70000;
inline constexpr UINT kAttachmentFieldBase = 80000;
inline constexpr UINT kMapiNamedFieldBase = 90000;

inline constexpr LPCTSTR kUserDefinedTypeMarker = L"(User Defined Type)";
inline constexpr LPCTSTR kMapiNamedMarker = L"(MAPI Named)";

// The name of a user-defined field: the property name, "(User Defined Type)" and the
// property type in decimal, without blanks ("Rank(User Defined Type)3").
CString MakeUserDefinedFieldName(LPCTSTR propertyName, long propertyType);
// The name of a MAPI named field: the property's string name and "(MAPI Named)".
CString MakeMapiNamedFieldName(LPCTSTR propertyName);

// 33063 to 33073.
BOOL IsPseudoFieldId(UINT fieldId);
// The display text of a catalogue field id (the field's name); empty for an id without one.
CString GetCatalogueFieldName(UINT fieldId);
// Type code of a field added by id, and its value-list text id (0: none) when asked.
int GetCatalogueFieldType(UINT fieldId, UINT* valueListId = nullptr);

// The 97 contact fields in the order the link building adds them.
std::span<const UINT> ContactFieldIds();

// Process-wide tables (see above).
BOOL LookupLateFieldPosition(LPCTSTR fieldName, LONG& position);
BOOL IsAddressField(LPCTSTR fieldName);

// One field that a step of the link building adds for an item type.
struct CCatalogueField {
    UINT fieldId = 0;         // a catalogue id; 0 for a field by name
    LPCTSTR name = nullptr;   // the object-model name of a field by name; null for a field by id
    ULONG mapiTag = 0;        // 0: none
    long propertyType = 0;    // of a field by name: the OlUserPropertyType its type code comes from
};

// Type code and value-list id (0: none) of a field of a building step.
int GetCatalogueFieldLinkType(const CCatalogueField& field, UINT* valueListId = nullptr);

enum class ECatalogueStep {
    ContactFields,
    ItemWalkFields,
    ExchangeFields,
    TimeFields,
    PseudoFields,
    ReadOnlyItemFields,
    BodyField,
    LabelField,
    TypeFields,
};

class COutlookFieldCatalogue {
public:
    COutlookFieldCatalogue();
    virtual ~COutlookFieldCatalogue() = default;

    COutlookFieldCatalogue(const COutlookFieldCatalogue&) = delete;
    COutlookFieldCatalogue& operator=(const COutlookFieldCatalogue&) = delete;

    const CMapStringToLong& GetWritableCatalogue() const { return m_writable; }
    const CMapStringToLong& GetReadOnlyCatalogue() const { return m_readOnly; }
    const CMapStringToLong& GetTypeOverrides() const { return m_typeOverrides; }

    // The field id of an object-model property name of the writable catalogue.
    BOOL LookupWritable(LPCTSTR propertyName, UINT& fieldId) const;
    // Whether the name is in the read-only catalogue, and its tag (0: none).
    BOOL LookupReadOnly(LPCTSTR name, ULONG& mapiTag) const;
    // The tag the read-only catalogue gives a name; 0 when absent or without one.
    ULONG ReadOnlyTagOf(LPCTSTR name) const;

    BOOL IsReadOnlyLink(UINT fieldId, LPCTSTR outlookFieldName, ULONG mapiTag) const;
    BOOL IsListableItemProperty(long& propertyType, LPCTSTR name, BOOL showReadOnlyFields) const;

    // Appends the fields of one building step for a folder of `itemType` (OlItemType) at
    // Outlook version level `versionLevel` (-1 unknown).
    void GetItemTypeFields(ECatalogueStep step, int itemType, int versionLevel, BOOL showReadOnlyFields,
                           CArray<CCatalogueField>& fields) const;

protected:
    void FillWritableCatalogue();
    void FillReadOnlyCatalogue();
    void FillTypeOverrides();

private:
    CMapStringToLong m_writable;
    CMapStringToLong m_readOnly;
    CMapStringToLong m_typeOverrides;
};
