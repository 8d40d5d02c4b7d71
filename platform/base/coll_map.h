// CMap<KEY, ARG_KEY, VALUE, ARG_VALUE> and the named maps (CMapStringToOb,
// CMapStringToPtr, CMapStringToString, CMapWordToOb, CMapWordToPtr, CMapPtrToPtr,
// CMapPtrToWord).
//
// The window framework's hash map, with the layout that decides its iteration order:
// - A hash table of GetHashTableSize() buckets (17 unless InitHashTable set another size
//   while the map was empty). The table is allocated at the first insertion, not before.
// - Entries are allocated in blocks of nBlockSize entries (constructor argument, default 10)
//   and reused through a free list.
// - The bucket of a key is HashKey(key) % table size (HashKey: see coll_helpers.h; a 16-bit
//   key k lands in bucket (16807 * k) % 17). A new entry goes to the FRONT of its bucket's
//   chain.
// - Iteration (GetStartPosition / GetNextAssoc, PGetFirstAssoc / PGetNextAssoc, and the
//   archive form) walks the buckets in rising index and each chain from its front, so
//   within one bucket the most recently inserted entry comes first.
// - operator[] inserts the key with a value-initialised value (0, NULL, empty text) when it
//   is absent. SetAt inserts or replaces; replacing keeps the entry's place.
// - ExpectCount(n): on an empty map, a table of HashTableSizeFor(n) buckets (a prime about a
//   quarter above n) when that is more than it has, allocated at the first insertion; no
//   effect on a map that holds entries. The table never grows by itself: a map that is filled
//   with many entries is sized first, or each look-up walks a chain that grows with it.
// - RemoveAll destroys every entry and frees the hash table and all entry blocks; removing
//   the last entry with RemoveKey does the same. The table size is kept for the next
//   insertion.
// - GetNextAssoc with a NULL position throws CInvalidArgException; InitHashTable on a map
//   that holds entries (or with size 0) throws CInvalidArgException.
// - Serialize: WriteCount(count), then key and value of each entry in iteration order;
//   reading adds the entries read once all of them are read (a later duplicate key replaces
//   the earlier value; in maps of object pointers a repeated key is bad data:
//   CArchiveException badIndex).
// - CMap objects are not copyable (copy the entries explicitly). Pointer values
//   (CMapStringToOb, ...) are never deleted by the map.
#pragma once

#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/coll_helpers.h"

// A prime number of buckets for about `expected` entries: a quarter more than the entries, and
// at least the default 17.
inline UINT HashTableSizeFor(INT_PTR expected) {
    const INT_PTR limit = 0x7FFFFFF0;
    INT_PTR wanted = expected <= 0 ? 0 : (expected > limit / 2 ? limit / 2 : expected);
    UINT size = static_cast<UINT>(wanted + wanted / 4 + 17) | 1u;
    auto prime = [](UINT n) {
        for (UINT d = 3; d * d <= n; d += 2)
            if (n % d == 0) return false;
        return true;
    };
    while (!prime(size)) size += 2;
    return size;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
public:
    class CPair {
    public:
        const KEY key;
        VALUE value;

    protected:
        explicit CPair(ARG_KEY keyval) : key(keyval), value() {}
    };

protected:
    class CAssoc : public CPair {
        friend class CMap;
        CAssoc* pNext = nullptr;
        UINT nHashValue = 0;

    public:
        explicit CAssoc(ARG_KEY keyval) : CPair(keyval) {}
    };

public:
    explicit CMap(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize > 0 ? nBlockSize : 10) {}
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }
    UINT GetHashTableSize() const { return m_nHashTableSize; }
    // Whether the hash table is allocated now, and how many entry blocks are.
    BOOL IsHashTableAllocated() const { return m_pHashTable != nullptr; }
    INT_PTR GetBlockCount() const { return static_cast<INT_PTR>(m_blocks.size()); }

    void InitHashTable(UINT nHashSize, BOOL bAllocNow = TRUE) {
        if (m_nCount != 0 || nHashSize == 0) AfxThrowInvalidArgException();
        FreeTable();
        m_nHashTableSize = nHashSize;
        if (bAllocNow) AllocTable();
    }

    void ExpectCount(INT_PTR expected) {
        if (m_nCount != 0) return;
        const UINT size = HashTableSizeFor(expected);
        if (size > m_nHashTableSize) InitHashTable(size, FALSE);
    }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
        UINT bucket, hash;
        const CAssoc* p = GetAssocAt(key, bucket, hash);
        if (p == nullptr) return FALSE;
        rValue = p->value;
        return TRUE;
    }
    const CPair* PLookup(ARG_KEY key) const {
        UINT bucket, hash;
        return GetAssocAt(key, bucket, hash);
    }
    CPair* PLookup(ARG_KEY key) {
        UINT bucket, hash;
        return GetAssocAt(key, bucket, hash);
    }

    VALUE& operator[](ARG_KEY key) {
        UINT bucket, hash;
        CAssoc* p = GetAssocAt(key, bucket, hash);
        if (p == nullptr) {
            if (m_pHashTable == nullptr) AllocTable();
            p = NewAssoc(key);
            p->nHashValue = hash;
            p->pNext = m_pHashTable[bucket];
            m_pHashTable[bucket] = p;
        }
        return p->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

    BOOL RemoveKey(ARG_KEY key) {
        if (m_pHashTable == nullptr) return FALSE;
        const UINT hash = HashKey<ARG_KEY>(key);
        CAssoc** ppPrev = &m_pHashTable[hash % m_nHashTableSize];
        for (CAssoc* p = *ppPrev; p != nullptr; p = p->pNext) {
            if (p->nHashValue == hash && CompareElements(&p->key, &key)) {
                *ppPrev = p->pNext;
                FreeAssoc(p);
                return TRUE;
            }
            ppPrev = &p->pNext;
        }
        return FALSE;
    }

    void RemoveAll() {
        if (m_pHashTable != nullptr) {
            for (UINT b = 0; b < m_nHashTableSize; ++b)
                for (CAssoc* p = m_pHashTable[b]; p != nullptr;) {
                    CAssoc* next = p->pNext;
                    p->~CAssoc();
                    p = next;
                }
        }
        FreeTable();
        for (void* block : m_blocks) ::operator delete(block);
        m_blocks.clear();
        m_blocks.shrink_to_fit();
        m_pFreeList = nullptr;
        m_pUncarved = m_pUncarvedEnd = nullptr;
        m_nCount = 0;
    }

    POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
        const CAssoc* p = NextOf(rNextPosition);
        rKey = p->key;
        rValue = p->value;
    }
    const CPair* PGetFirstAssoc() const { return FirstFrom(0); }
    CPair* PGetFirstAssoc() { return FirstFrom(0); }
    const CPair* PGetNextAssoc(const CPair* pAssocRet) const { return After(static_cast<const CAssoc*>(pAssocRet)); }
    CPair* PGetNextAssoc(const CPair* pAssocRet) { return After(static_cast<const CAssoc*>(pAssocRet)); }

    void Serialize(CArchive& ar) override {
        CObject::Serialize(ar);
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD_PTR>(m_nCount));
            if (m_nCount == 0 || m_pHashTable == nullptr) return;
            for (UINT b = 0; b < m_nHashTableSize; ++b)
                for (CAssoc* p = m_pHashTable[b]; p != nullptr; p = p->pNext) {
                    SerializeElements<KEY>(ar, const_cast<KEY*>(&p->key), 1);
                    SerializeElements<VALUE>(ar, &p->value, 1);
                }
        } else {
            // All entries first: a failed read leaves the map as it was.
            CArchive::LoadScope scope(ar);
            DWORD_PTR n = ar.ReadCount();
            std::vector<std::pair<KEY, VALUE>> entries;
            CMap<KEY, ARG_KEY, BYTE, BYTE> seen;
            while (n-- > 0) {
                try {
                    entries.emplace_back();
                } catch (const std::bad_alloc&) {
                    AfxThrowMemoryException();
                }
                SerializeElements<KEY>(ar, &entries.back().first, 1);
                if constexpr (std::is_pointer_v<VALUE>) {
                    // A second object for one key would orphan the first: refused.
                    if (seen.PLookup(entries.back().first) != nullptr)
                        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
                    seen[entries.back().first] = 1;
                }
                SerializeElements<VALUE>(ar, &entries.back().second, 1);
            }
            for (auto& [key, value] : entries) SetAt(key, value);
        }
    }

protected:
    CAssoc* GetAssocAt(ARG_KEY key, UINT& nHashBucket, UINT& nHashValue) const {
        nHashValue = HashKey<ARG_KEY>(key);
        nHashBucket = nHashValue % m_nHashTableSize;
        if (m_pHashTable == nullptr) return nullptr;
        for (CAssoc* p = m_pHashTable[nHashBucket]; p != nullptr; p = p->pNext)
            if (p->nHashValue == nHashValue && CompareElements(&p->key, &key)) return p;
        return nullptr;
    }

private:
    struct FreeSlot {
        FreeSlot* pNext;
    };
    static_assert(sizeof(CAssoc) >= sizeof(FreeSlot));

    void AllocTable() {
        try {
            m_pHashTable = new CAssoc*[m_nHashTableSize]();
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
    }
    void FreeTable() {
        delete[] m_pHashTable;
        m_pHashTable = nullptr;
    }
    // A slot from the free list, else the next untouched one of the newest block: a block's
    // slots are taken in order and only as needed, so a large block costs no more than the
    // entries made in it.
    CAssoc* NewAssoc(ARG_KEY key) {
        FreeSlot* reused = m_pFreeList;
        void* slot = reused;
        if (reused == nullptr) {
            if (m_pUncarved == m_pUncarvedEnd) {
                void* block = nullptr;
                try {
                    m_blocks.reserve(m_blocks.size() + 1);
                    block = ::operator new(sizeof(CAssoc) * static_cast<size_t>(m_nBlockSize));
                } catch (const std::bad_alloc&) {
                    AfxThrowMemoryException();
                }
                m_blocks.push_back(block);
                m_pUncarved = static_cast<unsigned char*>(block);
                m_pUncarvedEnd = m_pUncarved + sizeof(CAssoc) * static_cast<size_t>(m_nBlockSize);
            }
            slot = m_pUncarved;
        }
        FreeSlot* next = reused ? reused->pNext : nullptr;
        CAssoc* p;
        try {
            p = ::new (slot) CAssoc(key);
        } catch (const std::bad_alloc&) {
            if (reused) ::new (slot) FreeSlot{next};
            AfxThrowMemoryException();
        } catch (...) {
            if (reused) ::new (slot) FreeSlot{next};
            throw;
        }
        if (reused) m_pFreeList = next;
        else m_pUncarved += sizeof(CAssoc);
        ++m_nCount;
        return p;
    }
    void FreeAssoc(CAssoc* p) {
        p->~CAssoc();
        m_pFreeList = ::new (static_cast<void*>(p)) FreeSlot{m_pFreeList};
        --m_nCount;
        if (m_nCount == 0) RemoveAll();
    }
    CAssoc* FirstFrom(UINT bucket) const {
        if (m_pHashTable == nullptr) return nullptr;
        for (UINT b = bucket; b < m_nHashTableSize; ++b)
            if (m_pHashTable[b] != nullptr) return m_pHashTable[b];
        return nullptr;
    }
    CAssoc* After(const CAssoc* p) const {
        if (p == nullptr) AfxThrowInvalidArgException();
        if (p->pNext != nullptr) return p->pNext;
        return FirstFrom(p->nHashValue % m_nHashTableSize + 1);
    }
    const CAssoc* NextOf(POSITION& rNextPosition) const {
        if (rNextPosition == nullptr) AfxThrowInvalidArgException();
        const CAssoc* p = rNextPosition == BEFORE_START_POSITION ? FirstFrom(0) : reinterpret_cast<const CAssoc*>(rNextPosition);
        if (p == nullptr) AfxThrowInvalidArgException();
        rNextPosition = reinterpret_cast<POSITION>(After(p));
        return p;
    }

    CAssoc** m_pHashTable = nullptr;
    UINT m_nHashTableSize = 17;
    INT_PTR m_nCount = 0;
    FreeSlot* m_pFreeList = nullptr;
    unsigned char* m_pUncarved = nullptr;  // the newest block's slots not yet taken
    unsigned char* m_pUncarvedEnd = nullptr;
    std::vector<void*> m_blocks;
    INT_PTR m_nBlockSize;
};

#define ORV_DECLARE_NAMED_MAP(name, KEY, ARG_KEY, VALUE, ARG_VALUE, DECLARE)   \
    class ORV_PLATFORM_API name : public CMap<KEY, ARG_KEY, VALUE, ARG_VALUE> { \
        DECLARE(name)                                                            \
    public:                                                                      \
        explicit name(INT_PTR nBlockSize = 10) : CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>(nBlockSize) {} \
    };

ORV_DECLARE_NAMED_MAP(CMapStringToOb, CString, LPCTSTR, CObject*, CObject*, DECLARE_SERIAL)
ORV_DECLARE_NAMED_MAP(CMapStringToPtr, CString, LPCTSTR, void*, void*, DECLARE_DYNAMIC)
ORV_DECLARE_NAMED_MAP(CMapStringToString, CString, LPCTSTR, CString, LPCTSTR, DECLARE_SERIAL)
ORV_DECLARE_NAMED_MAP(CMapWordToOb, WORD, WORD, CObject*, CObject*, DECLARE_SERIAL)
ORV_DECLARE_NAMED_MAP(CMapWordToPtr, WORD, WORD, void*, void*, DECLARE_DYNAMIC)
ORV_DECLARE_NAMED_MAP(CMapPtrToPtr, void*, void*, void*, void*, DECLARE_DYNAMIC)
ORV_DECLARE_NAMED_MAP(CMapPtrToWord, void*, void*, WORD, WORD, DECLARE_DYNAMIC)
