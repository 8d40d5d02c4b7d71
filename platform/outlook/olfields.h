// The one mapping between the object model's item fields and the store's properties, kept
// as data (olfields.cpp): each row gives the DISPID and name of a field, where it lives in
// the message (a MAPI property by tag, or a named property: property set with a numeric id
// or a string name, and the stored type), the VARIANT type the object model answers, the
// item types that have it, and flags.
//
// Rules the table follows:
// - a DISPID below 0x8000 that is a MAPI property id reads and writes that property
//   (Subject 0x37 -> PR_SUBJECT_W, FirstName 0x3A06 -> PR_GIVEN_NAME_W, ...);
// - Outlook's named fields (0x8000 and up) are named properties with the DISPID as their
//   numeric id in the set of the item type: PSETID_Address for contacts (0x80xx),
//   PSETID_Task (0x81xx), PSETID_Appointment (0x82xx), PSETID_Common (0x85xx),
//   PSETID_Log for journal entries (0x87xx);
// - a few fields keep their value elsewhere and name it explicitly (Body 0x9100 in PR_BODY_W,
//   Categories 0x9001 in the string-named "Keywords" of PS_PUBLIC_STRINGS, HTMLBody 0xF404 in
//   PR_BODY_HTML_W, a task's IsRecurring 0xF617 in PSETID_Task 0x8126);
// - fields flagged kComputed keep no value of their own: the item works them out from other
//   properties (UnRead and Sent from the message flags, a contact's name forms from its name
//   parts, StartUTC from Start...). The DISPIDs of StartUTC, EndUTC, StartInStartTimeZone and
//   EndInEndTimeZone are this model's own (0xFE05 to 0xFE08): callers reach them by name.
#pragma once

#include <span>
#include <string>

#include "com/automation.h"
#include "mapi/mapidefs.h"

namespace orv::outlook {

// Item-type bits (1 << OlItemType; meeting requests bit 8).
enum : unsigned {
    kMail = 1u << 0, kAppt = 1u << 1, kContact = 1u << 2, kTask = 1u << 3, kJournal = 1u << 4, kNote = 1u << 5,
    kPost = 1u << 6, kDist = 1u << 7, kMeeting = 1u << 8,
    kAllItems = 0x1FF,
};

enum FieldFlags : unsigned {
    kReadOnly = 1,
    kNoneDate = 2,   // a missing date reads as 4501-01-01 (949998.0); writing that date removes it
    kJoinText = 4,   // a multi-valued text read as one text joined by ", " (and split on write)
    kUtcDate = 8,    // a date given and shown in UTC (the property accessor), not in local time
    kComputed = 16,  // no property of its own: the item works the value out (ItemObj::GetComputed)
    kUnlisted = 32,  // answered by name and DISPID but left out of an item's ItemProperties walk
                     // (the old flag fields, hidden members that callers reach by their tags)
};

struct FieldDef {
    DISPID id;
    const wchar_t* name;
    // Where: a MAPI property (set == nullptr, tag = full tag), or a named property of `set`
    // with numeric id `lid` (strName null) or string name `strName`; `tag` then gives the type.
    ULONG tag;
    const GUID* set;
    LONG lid;
    const wchar_t* strName;
    VARTYPE vt;  // what the object model answers
    unsigned items;
    unsigned flags;
};

std::span<const FieldDef> Fields();
// The field of an item type by DISPID or by name (case-insensitive); null when absent.
const FieldDef* FindField(unsigned itemBit, DISPID id);
const FieldDef* FindFieldByName(unsigned itemBit, const std::wstring& name);

// The property set of user-defined properties (string-named, PS_PUBLIC_STRINGS).
const GUID& UserPropertySet();

}  // namespace orv::outlook
