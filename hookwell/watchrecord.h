// The watch record of a folder: what its sink has taken of the folder, kept in a file so that
// the next start tells what changed while no sink watched it (advisesink.h: the catch-up).
//
// - Per item of the folder: its EntryID, the modification stamp (ModificationStampText) at
//   which its last change was taken into the queue or seen as a run's own (empty: not known)
//   and its key entry (key names, key values, subject; empty texts when no key is known).
// - The file: the folder's EntryID and StoreID texts, the count (as the change file's), then
//   per item its EntryID, its stamp and its key entry's three texts, in EntryID order, in the
//   archive's text form (base/archive.h); nothing before or after. Load reads a whole file or
//   nothing: a missing, short or damaged file (a count or text beyond the data, bytes after the
//   last item, an EntryID given twice, empty or with a zero character) gives FALSE with the error text and leaves the
//   record as it was. Save writes under a temporary name renamed over the file, so a process
//   killed while saving leaves the old file whole.
// - WatchRecordPath (sinkcatchup.cpp): beside the offline change file
//   ("<OfflineFile>.watch-<16 hex digits>", the digits a hash of the folder's EntryID and
//   StoreID); empty when no path can be had.
#pragma once

#include <map>
#include <string>

#include "base/archive.h"
#include "base/cstring.h"
#include "framework/outlook/keycache.h"

namespace hookwell {

struct CWatchedItem {
    CString stamp;
    CPrimKeyCache key;
};

class CWatchRecord {
public:
    CString folderId;
    CString storeId;
    std::map<std::wstring, CWatchedItem> items;

    void Serialize(CArchive& ar);
    BOOL Load(LPCTSTR path, CString& error);
    BOOL Save(LPCTSTR path, CString& error) const;
};

CString WatchRecordPath(const CString& folderId, const CString& storeId, BOOL create);

}  // namespace hookwell
