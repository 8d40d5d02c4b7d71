// The system's own item properties: "HWPRIMNAMES" and "HWPRIMVALUES" (the key column names
// and the key values of an item's row, each list joined by one TAB) and
// "HWLASTMODIFICATION" (two texts joined by one comma: the item's modification time at the
// last transfer and the database value of the modification column). All three are string
// named properties of PS_PUBLIC_STRINGS, written as PT_UNICODE; readers accept PT_STRING8
// too. They are the user properties of those names in the object model.
//
// Tags: callers cache the resolved tags (0 = not yet resolved). A tag resolved without
// creating keeps the type the store gives (PT_UNSPECIFIED); writes use PT_UNICODE. A name
// that the store never created does not resolve without create (FALSE, nothing created).
// The caches are filled only when an operation succeeds.
// - ReadPrimKeyProps: TRUE when both properties are present as strings.
// - WritePrimKeyProps: writes both only when names or values differ (exact, case-sensitive)
//   from what the item holds; written tells whether it wrote. The message is not saved.
// - DeletePrimKeyProps: deletes both and saves the message (FORCE_SAVE).
// - ReadLastModificationProp: TRUE when the text has a comma that is neither its first nor
//   its last character; first and second are the texts before and after the first comma.
//   With emptySecond (the item module's form) a comma that is the last character is
//   accepted too, so a pair written with an empty second text reads back as written.
// - WriteLastModificationProp: writes first + "," + second when it differs; changed tells
//   whether it wrote. The message is not saved.
// - AddLastModificationUserProperty: adds the text user property "HWLASTMODIFICATION" to the
//   item's UserProperties (added to the folder's fields too) with the value "?".
// - AddOurUserDefinedProperties: registers every own name (g_ownPropertyNames) as a text
//   field of the folder unless it is one already.
// Write failures put the MAPI description into the error text. Outlook failures of the last
// two raise (COleDispatchException for a failure with exception information, else
// COleException).
#pragma once

#include "base/cstring.h"
#include "com/automation.h"
#include "mapi/mapidefs.h"

BOOL ResolvePrimKeyTags(IMAPIProp* object, ULONG& namesTag, ULONG& valuesTag, BOOL create, CString& error);
BOOL ReadPrimKeyProps(IMAPIProp* object, CString& names, CString& values, ULONG& namesTag, ULONG& valuesTag);
BOOL WritePrimKeyProps(IMAPIProp* object, LPCTSTR names, LPCTSTR values, BOOL& written, ULONG& namesTag,
                       ULONG& valuesTag, CString& error);
BOOL DeletePrimKeyProps(IMAPIProp* object, ULONG& namesTag, ULONG& valuesTag);

BOOL ResolveLastModificationTag(IMAPIProp* object, ULONG& tag, BOOL create, CString& error);
BOOL ReadLastModificationProp(IMAPIProp* object, CString& first, CString& second, ULONG& tag,
                              BOOL emptySecond = FALSE);
BOOL WriteLastModificationProp(IMAPIProp* object, LPCTSTR first, LPCTSTR second, BOOL& changed, ULONG& tag,
                               CString& error);

BOOL AddLastModificationUserProperty(IDispatch* userProperties);
void AddOurUserDefinedProperties(IDispatch* folder);
