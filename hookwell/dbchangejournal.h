// The database change journal: the event manager's queue of database changes kept on disk.
// A detection worker's update SQL marks its rows handled as soon as the window took them, so
// the window writes every group it takes into the journal before it answers, and takes it out
// only after the group's load returned; a process killed in between finds the changes there
// at its next start.
//
// - GetDBChangeJournalPath: "OVDBChanges.ov" beside the offline change file (the folder of
//   Settings\AdminOptions "OfflineFile"; the user's temporary folder while that is empty).
// - SaveDBChangeJournal(path, parts, error): the records of the arrays, in order, written
//   under a temporary name and renamed over the file, so the file is always whole.
// - LoadDBChangeJournal(path, records, error): the whole file or nothing: a missing file is
//   an empty journal (TRUE); a short or damaged one (a count or text beyond the data, bytes
//   after the last record) gives FALSE with the error text and leaves the array as it was.
// - SetAsideDBChangeJournal(path, aside): renames a damaged journal to
//   "<path>.damaged-<YYYYMMDDHHMMSS>" so that the next write does not overwrite it.
#pragma once

#include <initializer_list>

#include "base/cstring.h"
#include "hookwell/changequeues.h"

namespace hookwell {

inline constexpr wchar_t kDBChangeJournalName[] = L"OVDBChanges.ov";

CString GetDBChangeJournalPath();
BOOL SaveDBChangeJournal(LPCTSTR path, std::initializer_list<CDBChangeRecordArray*> parts, CString& error);
BOOL LoadDBChangeJournal(LPCTSTR path, CDBChangeRecordArray& records, CString& error);
BOOL SetAsideDBChangeJournal(LPCTSTR path, CString& aside);

}  // namespace hookwell
