// The connection module's settings beside single profile values (all below
// HKEY_CURRENT_USER\SOFTWARE\Velmora\Orvantis):
//
// - GetAppRegistryRoot(): "SOFTWARE\Velmora\Orvantis", built once.
// - ReadLinkedFolderIds(out): appends the EntryID of every linked folder ("DataSource" and
//   "Table" both set) in the registry's order; a link section with both empty is removed, one
//   with only one of them is neither listed nor removed. E_FAIL (out untouched) when the
//   folder links' key cannot be opened.
// - The stored password of a link: ReadFolderLinkPassword (framework/core/storedpassword.h);
//   a link's key moved to a relinked folder: MoveFolderLinkKey (framework/core/linkkeycopy.h).
#pragma once

#include "base/collections.h"
#include "base/cstring.h"

namespace hookwell {

CString GetAppRegistryRoot();
HRESULT ReadLinkedFolderIds(CStringArray& out);

}  // namespace hookwell
