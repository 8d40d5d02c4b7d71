#include "hookwell/settings.h"

#include "framework/core/foldersection.h"
#include "framework/core/linkstore.h"

namespace hookwell {

CString GetAppRegistryRoot() { return GetProfileRegistryPath(); }

HRESULT ReadLinkedFolderIds(CStringArray& out) { return GetLinkedFolders(nullptr, out, nullptr); }

}  // namespace hookwell
