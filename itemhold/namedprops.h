// The item module's operations on named properties of an item's MAPI object.
//
// The last-modification pair ("HWLASTMODIFICATION", framework/outlook/ownitemprops.h):
// - GetLastModificationTag: the tag of the name on `message` (the shared resolver): with
//   create the name is created when missing and the tag has type PT_UNICODE; without create
//   a name the store never created does not resolve (FALSE). Failures with create put the
//   MAPI description into error.
// - ReadLastModificationProp: the pair "first,second" split at the first comma; TRUE when the
//   comma is not the first character. A pair written with an empty second text ("first,")
//   reads back as written; a text without a comma, beginning with it or of another type
//   reads as absent (FALSE, texts and cached tag untouched).
// - WriteLastModificationProp and AddLastModificationUserProperty are the shared ones.
// Named-property lookup:
// - GetNamedPropTags: for every property of `object` whose id is 0x8000 or above and whose
//   name is a string name of two characters or more, name -> the tag as GetPropList lists
//   it (with its type); a later duplicate name overwrites an earlier one. TRUE when the
//   property list (not empty) and its names could be read, even when nothing was added;
//   FALSE otherwise. The map is not emptied first.
// - MapiNameIdToText: the name of a MNID_STRING name record; empty for null, for a numeric
//   name (MNID_ID) and for a null name.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "framework/outlook/ownitemprops.h"
#include "mapi/mapidefs.h"

namespace itemhold {

using CMapStringToULong = CMap<CString, LPCTSTR, ULONG, ULONG>;

BOOL GetLastModificationTag(IMAPIProp* message, ULONG& tag, BOOL create, CString& error);
BOOL ReadLastModificationProp(IMAPIProp* message, CString& first, CString& second, ULONG& tag);
using ::AddLastModificationUserProperty;
using ::WriteLastModificationProp;

BOOL GetNamedPropTags(IMAPIProp* object, CMapStringToULong& map);
CString MapiNameIdToText(const MAPINAMEID* name);

}  // namespace itemhold
