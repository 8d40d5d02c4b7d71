// CWriteStamps: the modification time of each item a run saved, by the item's entry id (the
// last save counts). The caller's change tracking compares it with the item's time when it
// looks again: an item saved by someone else after the run's write shows another time, and its
// change is not mistaken for the run's own (GetChangeStamps).
//
// A run over a large folder saves every item, so the saves are kept packed: one record per save
// in one block of bytes, the entry id as where it differs from the one before it and the time
// as its distance from the time before it (a few bytes a save, where a map of texts took
// hundreds). A save of the item saved last replaces that item's record; the last save of an
// item saved again later is the one given back.
//
// An item saved over another's save made while the run had it open holds a change the run did
// not read: it is given back with the time 0, which no item shows, so its change is reported
// (NoteChangedElsewhere; it holds for the rest of the run, whatever is saved after).
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/collections.h"
#include "base/cstring.h"
#include "mapi/mapidefs.h"

namespace itemhold {

// The message's PR_LAST_MODIFICATION_TIME as a 64-bit FILETIME value; 0 without a message or
// a time.
ULONGLONG MessageModificationTime(IMessage* message);

// A modification time as the first text of an item's last-modification pair keeps it: the
// time in UTC to the millisecond, "YYYY-MM-DD HH:MM:SS.mmmZ" (a 64-bit FILETIME value; empty
// for 0). The item's own time keeps as much, so a pair of this form names one save of the
// item, not a second around it.
CString ModificationStampText(ULONGLONG time);
// Whether a text is of that form (a pair written by an older build holds a database text).
BOOL IsModificationStampText(const CString& text);
// The clock's time now as a 64-bit FILETIME value.
ULONGLONG CurrentFileTime();

class CWriteStamps {
public:
    // Notes the entry id and modification time of a message just saved (nothing when it
    // answers neither).
    void Note(IMessage* message);
    // Notes the save of the entry id's `n` bytes at `time` (a 64-bit FILETIME value).
    void Note(const BYTE* entryId, std::size_t n, ULONGLONG time);
    // Notes that the message just saved holds another's change the run did not read.
    void NoteChangedElsewhere(IMessage* message);
    void RemoveAll();
    // Every entry id saved (upper-case hex, each once, in the order of their first save) with
    // the time of its last save: the decimal 64-bit FILETIME value.
    void GetAll(CStringArray& entryIds, CStringArray& stamps) const;
    // The bytes the saves take (for the run's memory accounting and its tests).
    std::size_t HeldBytes() const { return m_bytes.capacity() + m_lastId.capacity() + m_beforeLastId.capacity(); }

private:
    // Appends a record of `id` at `time`, told against the record before it.
    void PutRecord(const std::vector<BYTE>& id, ULONGLONG time);

    std::vector<BYTE> m_bytes;
    std::size_t m_records = 0;
    // The last record: where it begins, its entry id and time; and the record before it.
    std::size_t m_lastAt = 0;
    std::vector<BYTE> m_lastId, m_beforeLastId;
    ULONGLONG m_lastTime = 0, m_beforeLastTime = 0;
    // The entry ids (upper-case hex) of NoteChangedElsewhere; few, so kept as texts.
    std::unordered_set<std::wstring> m_changedElsewhere;
};

}  // namespace itemhold
