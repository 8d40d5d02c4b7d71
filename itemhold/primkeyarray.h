// Finding the Outlook item of a database row by its primary key, and the scan cache.
//
// CAddFromCache: what the folder reader (CMAPIItems::GetRowKeys) asks of a scan cache:
// LookupKeys(entry id, names, values) gives the key names and values cached for an item's
// hex entry id (exact comparison) and TRUE, or FALSE with the texts left alone.
#pragma once

#include "base/cstring.h"

namespace itemhold {

class CAddFromCache {
public:
    virtual ~CAddFromCache() = default;
    virtual BOOL LookupKeys(LPCTSTR entryID, CString& names, CString& values) = 0;
};

}  // namespace itemhold
