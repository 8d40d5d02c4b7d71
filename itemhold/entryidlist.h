// CEntryIdList: the entry ids of a run's change lists (changed, added, deleted items), kept
// compactly: one block of bytes for the whole list, an entry id's hex text (upper-case digits,
// an even count of them) as its bytes, any other text as its characters. The entry ids of one
// store differ from each other in a few bytes (the same store and provider, a running number),
// so an entry id keeps only the bytes where it differs from the entry id before it: a run that
// touches every item of a large folder keeps a handful of bytes per item for each list, not a
// text object of its own. The texts read back are the texts added, in their order.
#pragma once

#include <cstddef>
#include <vector>

#include "base/collections.h"
#include "base/cstring.h"
#include "base/wintypes.h"

namespace itemhold {

// The packed form of entry ids that follow each other, shared by the run's lists: an entry id
// as the bytes where it differs from the one before it (see entryidlist.cpp).
namespace packedids {
// Appends a variable-length number (7 bits a byte, low bits first).
void PutNumber(std::vector<BYTE>& out, std::size_t n);
// Reads a number PutNumber wrote at `at`; `at` moves past it.
std::size_t GetNumber(const std::vector<BYTE>& in, std::size_t& at);
// Appends the `n` bytes of `id` told against `before`, the entry id before it.
void PutId(std::vector<BYTE>& out, const BYTE* id, std::size_t n, const std::vector<BYTE>& before);
// Reads an entry id PutId wrote at `at`: `last`, the entry id before it, becomes that entry id.
void GetId(const std::vector<BYTE>& in, std::size_t& at, std::vector<BYTE>& last);
}  // namespace packedids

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
    std::size_t HeldBytes() const { return m_bytes.capacity() + m_lastHex.capacity(); }

private:
    // The text of the entry at offset `at`; `at` moves on to the next entry, `lastHex` holds
    // the bytes of the last entry id read (the one the next entry id is told against).
    CString TextAt(std::size_t& at, std::vector<BYTE>& lastHex) const;

    std::vector<BYTE> m_bytes;
    // The bytes of the entry id added last (the next one keeps only where it differs).
    std::vector<BYTE> m_lastHex;
    CString m_last;
    INT_PTR m_count = 0;
};

}  // namespace itemhold
