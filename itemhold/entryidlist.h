// CEntryIdList: the entry ids of a run's change lists (changed, added, deleted items), kept
// compactly: one block of bytes for the whole list, an entry id's hex text (upper-case digits,
// an even count of them) as its bytes, any other text as its characters. A run that touches
// every item of a large folder thus keeps a few dozen bytes per item for each list, not a text
// object of its own. The texts read back are the texts added, in their order.
#pragma once

#include <cstddef>
#include <vector>

#include "base/collections.h"
#include "base/cstring.h"
#include "base/wintypes.h"

namespace itemhold {

class CEntryIdList {
public:
    void Add(const CString& entryId);
    void RemoveAll();
    BOOL IsEmpty() const { return m_count == 0; }
    INT_PTR GetSize() const { return m_count; }
    // The text last added (empty for an empty list).
    CString GetLast() const;
    // Every text in order (`out` emptied first).
    void GetAll(CStringArray& out) const;
    // The bytes the list holds (for the run's memory accounting and its tests).
    std::size_t HeldBytes() const { return m_bytes.capacity(); }

private:
    // The text of the entry at offset `at`; `at` moves on to the next entry.
    CString TextAt(std::size_t& at) const;

    std::vector<BYTE> m_bytes;
    std::size_t m_lastAt = 0;
    INT_PTR m_count = 0;
};

}  // namespace itemhold
