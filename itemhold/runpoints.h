// Named points of a synchronisation run between two writes that belong together (a row and
// the key that links it to its item, an item and its key). A run passes them by calling
// RunPoint; by default nothing happens. A test process that links the module's core sets a
// hook to stop itself there (as a crash or a kill would) and then checks that a second run
// repairs what the first one left half done.
//
// Points:
//   "before-row-write"   a row is about to be inserted or updated (store side)
//   "row-inserted"       a row was inserted; the item's key is not written yet
//   "item-saved"         an item was saved with the row's values; its key is not written yet
//   "item-key-written"   an item's key was written (with a key file: into its journal; the
//                        file itself is written at the end of the run)
//   "auto-key-held"      a row whose key the database assigned is inserted, not committed yet;
//                        its item holds the key, marked "not stored yet"
//   "auto-key-committed" that insert is committed; the key on the item still carries the mark
//   "stale-key-dropped"  a load found that an item's marked key names a row of other values and
//                        took the key off the item; that row is not loaded yet
//
// Thread rule: the hook is set before any run starts and read on the run's thread.
//
// A key that goes onto an item before its row is known to exist (written so that a run
// stopped after the insert finds the row again) carries the mark "not stored yet" in front of
// its names until the row is confirmed. A reader that is not told about the mark sees no key
// at all, so that such an item is never taken for one whose row was deleted: Load all keeps
// it (and confirms the key when the row turns up), a store finds its row by the key when it
// exists and inserts it otherwise. With a key file a new item of a row carries its key on its
// own properties, marked so, from its first save until the key file holds it. A marked key
// names the item's row only when that row holds the item's values: the key of an insert that
// was rolled back may be given to another row meanwhile.
//
// A key the database assigns is known only after the insert: the insert and the statements
// that read the key run in one transaction, committed once the item holds the key (marked), so
// that a run stopped in between leaves no row the next run would insert a second time.
#pragma once

#include "base/cstring.h"

namespace itemhold {

// The lock of one folder link's runs, shared by the processes of the home (a named mutex, so a
// process that dies holding it leaves it free). A run takes it before it writes anything and
// holds it to its end; a second run of the same link, in this process or another, does not
// wait: it ends at once with a message and writes nothing (two runs side by side would both
// insert the same rows and items). TryTake: TRUE when the lock is now held.
class CLinkRunLock {
public:
    CLinkRunLock() = default;
    ~CLinkRunLock();
    CLinkRunLock(const CLinkRunLock&) = delete;
    CLinkRunLock& operator=(const CLinkRunLock&) = delete;
    BOOL TryTake(LPCTSTR linkId);

private:
    void* m_mutex = nullptr;
    BOOL m_held = FALSE;
};

// The names of a key with the mark "not stored yet" in front.
CString MarkKeyNotStored(LPCTSTR names);
// Whether the names carry the mark.
BOOL HasKeyNotStoredMark(LPCTSTR names);
// Takes the mark off the names; TRUE when they carried it.
BOOL TakeKeyNotStoredMark(CString& names);

using RunPointHook = void (*)(const char* point);

// nullptr removes the hook.
void SetRunPointHook(RunPointHook hook);
void RunPoint(const char* point);

}  // namespace itemhold
