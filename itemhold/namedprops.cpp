// The item module's named-property operations (see namedprops.h).
#include "itemhold/namedprops.h"

#include <algorithm>

#include "framework/outlook/mapiinit.h"

namespace itemhold {

BOOL GetLastModificationTag(IMAPIProp* message, ULONG& tag, BOOL create, CString& error) {
    return ResolveLastModificationTag(message, tag, create, error);
}

BOOL ReadLastModificationProp(IMAPIProp* message, CString& first, CString& second, ULONG& tag) {
    return ::ReadLastModificationProp(message, first, second, tag, TRUE);
}

BOOL GetNamedPropTags(IMAPIProp* object, CMapStringToULong& map) {
    if (!object) return FALSE;
    CMAPIPtr<SPropTagArray> tags;
    if (FAILED(object->GetPropList(MAPI_UNICODE, tags.Put())) || !tags.Get() || tags->cValues == 0) return FALSE;
    LPSPropTagArray asked = tags.Get();
    ULONG count = 0;
    CMAPIPtr<LPMAPINAMEID> names;
    if (FAILED(object->GetNamesFromIDs(&asked, nullptr, 0, &count, names.Put())) || !names.Get()) return FALSE;
    const ULONG n = std::min(count, tags->cValues);
    for (ULONG i = 0; i < n; ++i) {
        const ULONG tag = tags->aulPropTag[i];
        if (PROP_ID(tag) < 0x8000) continue;
        const MAPINAMEID* name = names.Get()[i];
        if (!name || name->ulKind != MNID_STRING) continue;
        const CString text = MapiNameIdToText(name);
        if (text.GetLength() >= 2) map.SetAt(text, tag);
    }
    return TRUE;
}

CString MapiNameIdToText(const MAPINAMEID* name) {
    if (!name || name->ulKind != MNID_STRING || !name->Kind.lpwstrName) return CString();
    return CString(name->Kind.lpwstrName);
}

}  // namespace itemhold
