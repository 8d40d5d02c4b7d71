// CArray<TYPE, ARG_TYPE> and the named arrays (CStringArray, CPtrArray, CObArray,
// CByteArray, CWordArray, CDWordArray, CUIntArray).
//
// A growable array of values, indexed from 0. Contract (the window framework's):
// - Every index is checked: GetAt/SetAt/ElementAt/operator[] outside 0..GetSize()-1, a
//   negative size, InsertAt/SetAtGrow at a negative index, RemoveAt of a range that is not
//   inside the array throw CInvalidArgException (by pointer). Nothing is undefined.
// - SetSize(n, growBy) sets the size (new elements are value-initialised: 0, empty text,
//   NULL) and the allocation step (growBy < 0 keeps the current one; 0 lets the array
//   choose). InsertAt at or beyond the end grows the array. Add/Append/SetAtGrow may move
//   the elements (GetData/ElementAt pointers become stale, as on the original platform).
// - Allocation failure throws CMemoryException.
// - Serialize: WriteCount(size), then the elements (SerializeElements); reading builds the
//   array element by element, so a count larger than the data ends in CArchiveException
//   (endOfFile) without a huge allocation.
// - CObArray and CPtrArray hold pointers and never delete what they point to.
#pragma once

#include <algorithm>
#include <new>
#include <vector>

#include "base/coll_helpers.h"

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;
    CArray(const CArray& other) : CObject(), m_data(other.m_data), m_nGrowBy(other.m_nGrowBy) {}
    CArray& operator=(const CArray& other) {
        if (this != &other) m_data = other.m_data;
        return *this;
    }
    ~CArray() override = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }

    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1) {
        if (nNewSize < 0) AfxThrowInvalidArgException();
        if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
        Resize(static_cast<size_t>(nNewSize));
    }
    void FreeExtra() { Guard([&] { m_data.shrink_to_fit(); }); }
    void RemoveAll() { m_data.clear(); m_data.shrink_to_fit(); }

    const TYPE& GetAt(INT_PTR nIndex) const { return m_data[Check(nIndex)]; }
    TYPE& GetAt(INT_PTR nIndex) { return m_data[Check(nIndex)]; }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data[Check(nIndex)] = newElement; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return m_data[Check(nIndex)]; }
    TYPE& ElementAt(INT_PTR nIndex) { return m_data[Check(nIndex)]; }
    const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }

    const TYPE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    TYPE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }

    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement) {
        if (nIndex < 0) AfxThrowInvalidArgException();
        TYPE copy(newElement);  // the argument may live inside this array
        if (static_cast<size_t>(nIndex) >= m_data.size()) Resize(static_cast<size_t>(nIndex) + 1);
        m_data[static_cast<size_t>(nIndex)] = std::move(copy);
    }
    INT_PTR Add(ARG_TYPE newElement) {
        const INT_PTR index = GetSize();
        if (m_data.size() < m_data.capacity()) {
            // Room is left: the element is appended in place, nothing moves (an argument
            // that lives inside this array stays valid while it is copied).
            Guard([&] { m_data.push_back(newElement); });
            return index;
        }
        SetAtGrow(index, newElement);
        return index;
    }
    INT_PTR Append(const CArray& src) {
        const INT_PTR old = GetSize();
        if (this == &src) AfxThrowInvalidArgException();
        Guard([&] {
            Reserve(m_data.size() + src.m_data.size());
            m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        });
        return old;
    }
    void Copy(const CArray& src) {
        if (this != &src) Guard([&] { m_data = src.m_data; });
    }

    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1) {
        if (nIndex < 0 || nCount <= 0) AfxThrowInvalidArgException();
        TYPE copy(newElement);
        const size_t index = static_cast<size_t>(nIndex);
        const size_t count = static_cast<size_t>(nCount);
        if (index >= m_data.size()) {
            Resize(index + count);
            std::fill(m_data.begin() + static_cast<std::ptrdiff_t>(index), m_data.end(), copy);
        } else {
            Guard([&] {
                Reserve(m_data.size() + count);
                m_data.insert(m_data.begin() + static_cast<std::ptrdiff_t>(index), count, copy);
            });
        }
    }
    void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray) {
        if (pNewArray == nullptr || nStartIndex < 0) AfxThrowInvalidArgException();
        if (pNewArray->IsEmpty()) return;
        const std::vector<TYPE> items = pNewArray->m_data;  // pNewArray may be this array
        const size_t index = static_cast<size_t>(nStartIndex);
        if (index > m_data.size()) Resize(index);
        Guard([&] {
            Reserve(m_data.size() + items.size());
            m_data.insert(m_data.begin() + static_cast<std::ptrdiff_t>(index), items.begin(), items.end());
        });
    }
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1) {
        if (nIndex < 0 || nCount < 0 || nIndex > GetSize() || nCount > GetSize() - nIndex) AfxThrowInvalidArgException();
        const auto first = m_data.begin() + static_cast<std::ptrdiff_t>(nIndex);
        m_data.erase(first, first + static_cast<std::ptrdiff_t>(nCount));
    }

    void Serialize(CArchive& ar) override {
        CObject::Serialize(ar);
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD_PTR>(m_data.size()));
            SerializeElements<TYPE>(ar, GetData(), GetSize());
        } else {
            CArchive::LoadScope scope(ar);
            const DWORD_PTR n = ar.ReadCount();
            std::vector<TYPE> items;
            Guard([&] { items.reserve(static_cast<size_t>(std::min<DWORD_PTR>(n, 4096))); });
            for (DWORD_PTR i = 0; i < n; ++i) {
                Guard([&] { items.emplace_back(); });
                SerializeElements<TYPE>(ar, &items.back(), 1);
            }
            m_data.swap(items);
        }
    }

protected:
    size_t Check(INT_PTR nIndex) const {
        if (nIndex < 0 || nIndex >= GetSize()) AfxThrowInvalidArgException();
        return static_cast<size_t>(nIndex);
    }
    template <typename F>
    static void Guard(F&& f) {
        try {
            f();
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        } catch (const std::length_error&) {
            AfxThrowMemoryException();
        }
    }
    void Reserve(size_t n) {
        if (n <= m_data.capacity()) return;
        size_t step = m_nGrowBy > 0 ? static_cast<size_t>(m_nGrowBy) : std::clamp<size_t>(m_data.size() / 8, 4, 1024);
        size_t want = std::max(n, m_data.capacity() + step);
        m_data.reserve(want);
    }
    void Resize(size_t n) {
        Guard([&] {
            Reserve(n);
            m_data.resize(n);
        });
    }

    std::vector<TYPE> m_data;
    INT_PTR m_nGrowBy = 0;
};

// Named arrays: each has a run-time class of its own; all but CPtrArray are serialisable.
#define ORV_DECLARE_NAMED_ARRAY(name, TYPE, ARG_TYPE, DECLARE) \
    class ORV_PLATFORM_API name : public CArray<TYPE, ARG_TYPE> { \
        DECLARE(name)                                           \
    public:                                                     \
        name() = default;                                       \
    };

ORV_DECLARE_NAMED_ARRAY(CStringArray, CString, const CString&, DECLARE_SERIAL)
ORV_DECLARE_NAMED_ARRAY(CPtrArray, void*, void*, DECLARE_DYNAMIC)
ORV_DECLARE_NAMED_ARRAY(CObArray, CObject*, CObject*, DECLARE_SERIAL)
ORV_DECLARE_NAMED_ARRAY(CByteArray, BYTE, BYTE, DECLARE_SERIAL)
ORV_DECLARE_NAMED_ARRAY(CWordArray, WORD, WORD, DECLARE_SERIAL)
ORV_DECLARE_NAMED_ARRAY(CDWordArray, DWORD, DWORD, DECLARE_SERIAL)
ORV_DECLARE_NAMED_ARRAY(CUIntArray, UINT, UINT, DECLARE_SERIAL)
