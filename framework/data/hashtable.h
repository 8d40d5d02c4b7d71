// CHashTable: a set of texts.
//
// The map part (text to BYTE, exact and case-sensitive keys) answers whether a text is in
// the set; the key array keeps the texts added through Add in the order they came, each
// once. Entries set through the map alone (operator[], SetAt) are members as well but do not
// enter the key array. Default geometry: a hash table of 17 buckets, entries allocated in
// blocks of 10.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "base/wintypes.h"

class CHashTable : public CMap<CString, LPCTSTR, BYTE, BYTE> {
public:
    explicit CHashTable(UINT hashSize = 17, INT_PTR blockSize = 10);

    // Adds a text (value 1); TRUE when it was not in the set yet.
    BOOL Add(LPCTSTR key);
    BOOL Contains(LPCTSTR key) const;
    // Empties the map and the key array.
    void RemoveAll();
    const CStringArray& GetKeys() const { return m_keys; }

private:
    CStringArray m_keys;
};
