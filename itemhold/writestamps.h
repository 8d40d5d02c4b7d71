// CWriteStamps: the modification time of each item a run saved, by the item's entry id (the
// last save counts). The caller's change tracking compares it with the item's time when it
// looks again: an item saved by someone else after the run's write shows another time, and its
// change is not mistaken for the run's own (GetChangeStamps).
#pragma once

#include <string>
#include <unordered_map>

#include "base/collections.h"
#include "base/cstring.h"
#include "mapi/mapidefs.h"

namespace itemhold {

class CWriteStamps {
public:
    // Notes the entry id and modification time of a message just saved (nothing when it
    // answers neither).
    void Note(IMessage* message);
    void RemoveAll() { m_stamps.clear(); }
    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_stamps.size()); }
    // Every entry id (upper-case hex) with its time: the decimal 64-bit FILETIME value.
    void GetAll(CStringArray& entryIds, CStringArray& stamps) const;

private:
    std::unordered_map<std::wstring, ULONGLONG> m_stamps;
};

}  // namespace itemhold
