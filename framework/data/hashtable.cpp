#include "framework/data/hashtable.h"

CHashTable::CHashTable(UINT hashSize, INT_PTR blockSize) : CMap(blockSize) { InitHashTable(hashSize, FALSE); }

BOOL CHashTable::Add(LPCTSTR key) {
    if (Contains(key)) return FALSE;
    SetAt(key, 1);
    m_keys.Add(key);
    return TRUE;
}

BOOL CHashTable::Contains(LPCTSTR key) const { return PLookup(key) != nullptr; }

void CHashTable::RemoveAll() {
    CMap::RemoveAll();
    m_keys.RemoveAll();
}
