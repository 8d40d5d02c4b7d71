// The standard Outlook properties that field links write and read by field id (the catalogue
// ids of fieldcatalogue.h), kept as data (standardfields.cpp): each entry gives the object-model
// property, its DISPID and the kind of value, which says how the value travels:
//
// - Text: put as BSTR (DBValueToOutlookText), read as text through ConvertToDBValue without
//   an item. The message class (57400) and the subject (61598) are text entries.
// - Body (61521): written as text; read without trailing white space.
// - ContactNames (57414): written as text; read through the item wrapper's contact-names read.
// - Date (Anniversary, Birthday): put as VT_DATE from DBValueToDate with the date column type
//   91; read as DATE through DateToDBValue with the link's own type.
// - Number (Gender, Importance, SelectedMailingAddress, Sensitivity): put as VT_I4 from
//   TextToEnum; read as a 32-bit integer through EnumToText.
// - YesNo (Journal, NoAging, UnRead): put as VT_BOOL (TextToEnum nonzero is true); read as
//   BOOL through EnumToText of 1 or 0.
// - Recipients (recipient type 0 originator, 1 To/required, 2 CC/optional, 3 BCC/resource),
//   Recurrence, ReplyRecipients: the field link's composite operations.
// - HtmlBody (1120): written through the typed wrapper's HTML body; nothing is read.
// - AttachmentsCount (61796): read only, the Count of the item's Attachments.
// - SessionValue (33063-33072): read only, from the session data (GetSessionFieldValue).
// - EntryID (33073): read only, the item's EntryID unconverted.
//
// A field id without an entry (33067 "HasAttachment", say) is neither written nor read here.
#pragma once

#include <span>

#include "base/cstring.h"
#include "base/wintypes.h"
#include "com/variant.h"

namespace itemhold {

class CSyncSessionData;

enum class EStandardValue {
    Text,
    Body,
    ContactNames,
    Date,
    Number,
    YesNo,
    Recipients,
    Recurrence,
    ReplyRecipients,
    HtmlBody,
    AttachmentsCount,
    SessionValue,
    EntryID,
};

struct CStandardField {
    UINT fieldId;
    LPCTSTR property;  // the object-model name
    DISPID dispid;     // 0 where the value is no property of the item
    EStandardValue kind;
    long recipientType = 0;  // of the recipient fields
};

std::span<const CStandardField> StandardFields();
// The entry of a field id; null for an id without one.
const CStandardField* FindStandardField(UINT fieldId);

// The session pseudo-field of the id (33063-33072) from the session data, also given in
// `value`; the empty text for any other id or without session data:
// 33063 the folder record's full path, 33064 the Outlook user's name, 33065 the computer
// name, 33066 the folder name, 33068 the folder owner's name, 33069 the owner's entry id,
// 33070 the folder record's user name, 33071 the Outlook user's e-mail address, 33072 the
// folder record's e-mail address.
CString GetSessionFieldValue(CString& value, UINT fieldId, CSyncSessionData* session);

}  // namespace itemhold
