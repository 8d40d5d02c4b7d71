// The folder links as a registry tree: listing them, a section's values at once, and the
// administrator's folder lists (Settings\AdminOptions).
//
// - ReadRegistryValues(section, values): every value of the section's key (below the profile
//   root, GetProfileRegistryPath) into `values`, name -> the text a profile read gives
//   (REG_SZ / REG_EXPAND_SZ up to the first NUL; the empty text for other types). Read in one
//   registry call (CRegistry::GetValueNames). Entries are added or replaced, never removed.
//   E_FAIL (the map as it was) for a NULL section or a key that cannot be opened; S_OK else.
// - GetLinkedFolders(reserved, entryIDs, syncDirections): appends the entry id of every linked
//   folder ("DataSource" and "Table" both set) in the registry's order, and its
//   "SyncDirection" to `syncDirections` when given (the arrays run in parallel). A key with
//   neither value is a link left behind and is deleted with everything below it; it is
//   checked again just before the delete, so a link written in between survives. A key
//   with one of the two is neither listed nor deleted. E_FAIL when "Folders" cannot be
//   opened (the arrays as they were).
// - CFolderFilter: "IncludeFoldersPath" as a tree of folder names (the first level in
//   includeTree: name -> the paths below it joined by includeSeparator; an empty value is the
//   whole folder) and "BlockedFolders" as exact names. Separators "IncludeFoldersPathSep" and
//   "BlockedFoldersSep" (empty reads as ","). Load() empties the three maps and reads them;
//   AddIncludePath(path, map) adds one backslash path (leading backslashes dropped; a name
//   given once without and once with sub-paths keeps the sub-paths); AddPathList(list, map)
//   adds every item of a separated list. Names compare exactly (case matters).
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "com/comtypes.h"

HRESULT ReadRegistryValues(LPCTSTR section, CMapStringToString& values);
HRESULT GetLinkedFolders(void* reserved, CStringArray& entryIDs, CStringArray* syncDirections);

class CFolderFilter {
public:
    CMapStringToString includeTree;
    CMapStringToString blockedFolders;
    CMapStringToString scanMap;
    CString includeSeparator = L",";

    BOOL Load();
    BOOL AddPathList(LPCTSTR list, CMapStringToString& map);
    BOOL AddIncludePath(LPCTSTR path, CMapStringToString& map);
};
