// CAddFromCache: what the folder reader (CMAPIItems::GetRowKeys) asks of a scan cache:
// LookupKeys(entry id, names, values) gives the key names and values cached for an item's
// hex entry id (exact comparison) and TRUE, or FALSE with the texts left alone. CPrimKeyArray
// (primkeyarray.h) is the one the session uses.
#pragma once

#include "base/cstring.h"

namespace itemhold {

class CAddFromCache {
public:
    virtual ~CAddFromCache() = default;
    virtual BOOL LookupKeys(LPCTSTR entryID, CString& names, CString& values) = 0;
};

}  // namespace itemhold
