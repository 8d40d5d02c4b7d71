// CList<TYPE, ARG_TYPE> and the named lists (CStringList, CPtrList, CObList).
//
// A doubly linked list walked with POSITION values (the window framework's contract):
// GetHeadPosition/GetTailPosition give the first/last position or NULL for an empty list;
// GetNext(pos)/GetPrev(pos) return the element at pos and move pos on (to NULL past the
// end). A POSITION stays valid until its element is removed. Find (from the head, or after
// a start position) and FindIndex return NULL when nothing matches.
// Contract breaches throw CInvalidArgException instead of undefined behaviour: GetHead,
// GetTail, RemoveHead, RemoveTail on an empty list, and a NULL position given to GetAt,
// SetAt, GetNext, GetPrev, RemoveAt, InsertBefore/InsertAfter (NULL there means the
// head/tail, as on the original platform, so those two never throw).
// Serialize: WriteCount, then the elements in order (SerializeElements). Reading appends the
// elements read once all of them are read.
// CObList and CPtrList hold pointers and never delete what they point to.
#pragma once

#include <new>
#include <vector>

#include "base/coll_helpers.h"

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };

public:
    explicit CList(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return NonEmpty(m_pNodeHead)->data; }
    const TYPE& GetHead() const { return NonEmpty(m_pNodeHead)->data; }
    TYPE& GetTail() { return NonEmpty(m_pNodeTail)->data; }
    const TYPE& GetTail() const { return NonEmpty(m_pNodeTail)->data; }

    TYPE RemoveHead() {
        CNode* p = NonEmpty(m_pNodeHead);
        TYPE value = p->data;
        Unlink(p);
        return value;
    }
    TYPE RemoveTail() {
        CNode* p = NonEmpty(m_pNodeTail);
        TYPE value = p->data;
        Unlink(p);
        return value;
    }

    POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(nullptr, newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(nullptr, newElement); }
    void AddHead(CList* pNewList) {
        if (pNewList == nullptr) AfxThrowInvalidArgException();
        if (pNewList == this) AfxThrowInvalidArgException();
        for (POSITION pos = pNewList->GetTailPosition(); pos != nullptr;) AddHead(pNewList->GetPrev(pos));
    }
    void AddTail(CList* pNewList) {
        if (pNewList == nullptr) AfxThrowInvalidArgException();
        if (pNewList == this) AfxThrowInvalidArgException();
        for (POSITION pos = pNewList->GetHeadPosition(); pos != nullptr;) AddTail(pNewList->GetNext(pos));
    }

    void RemoveAll() {
        CNode* p = m_pNodeHead;
        while (p != nullptr) {
            CNode* next = p->pNext;
            delete p;
            p = next;
        }
        m_pNodeHead = m_pNodeTail = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return ToPos(m_pNodeHead); }
    POSITION GetTailPosition() const { return ToPos(m_pNodeTail); }
    TYPE& GetNext(POSITION& rPosition) {
        CNode* p = FromPos(rPosition);
        rPosition = ToPos(p->pNext);
        return p->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const {
        CNode* p = FromPos(rPosition);
        rPosition = ToPos(p->pNext);
        return p->data;
    }
    TYPE& GetPrev(POSITION& rPosition) {
        CNode* p = FromPos(rPosition);
        rPosition = ToPos(p->pPrev);
        return p->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const {
        CNode* p = FromPos(rPosition);
        rPosition = ToPos(p->pPrev);
        return p->data;
    }
    TYPE& GetAt(POSITION position) { return FromPos(position)->data; }
    const TYPE& GetAt(POSITION position) const { return FromPos(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { FromPos(pos)->data = newElement; }
    void RemoveAt(POSITION position) { Unlink(FromPos(position)); }

    POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
        CNode* before = position == nullptr ? m_pNodeHead : FromPos(position);
        CNode* n = NewNode(newElement);
        n->pNext = before;
        n->pPrev = before ? before->pPrev : nullptr;
        if (n->pPrev) n->pPrev->pNext = n;
        else m_pNodeHead = n;
        if (before) before->pPrev = n;
        else m_pNodeTail = n;
        ++m_nCount;
        return ToPos(n);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
        CNode* after = position == nullptr ? m_pNodeTail : FromPos(position);
        CNode* n = NewNode(newElement);
        n->pPrev = after;
        n->pNext = after ? after->pNext : nullptr;
        if (n->pNext) n->pNext->pPrev = n;
        else m_pNodeTail = n;
        if (after) after->pNext = n;
        else m_pNodeHead = n;
        ++m_nCount;
        return ToPos(n);
    }

    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const {
        CNode* p = startAfter == nullptr ? m_pNodeHead : FromPos(startAfter)->pNext;
        for (; p != nullptr; p = p->pNext) {
            const TYPE& value = p->data;
            if (ValueEquals(value, searchValue)) return ToPos(p);
        }
        return nullptr;
    }
    POSITION FindIndex(INT_PTR nIndex) const {
        if (nIndex < 0 || nIndex >= m_nCount) return nullptr;
        CNode* p = m_pNodeHead;
        while (nIndex-- > 0) p = p->pNext;
        return ToPos(p);
    }

    void Serialize(CArchive& ar) override {
        CObject::Serialize(ar);
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD_PTR>(m_nCount));
            for (CNode* p = m_pNodeHead; p != nullptr; p = p->pNext) SerializeElements<TYPE>(ar, &p->data, 1);
        } else {
            // All elements first: a failed read leaves the list as it was.
            CArchive::LoadScope scope(ar);
            const DWORD_PTR n = ar.ReadCount();
            std::vector<TYPE> items;
            for (DWORD_PTR i = 0; i < n; ++i) {
                try {
                    items.emplace_back();
                } catch (const std::bad_alloc&) {
                    AfxThrowMemoryException();
                }
                SerializeElements<TYPE>(ar, &items.back(), 1);
            }
            for (const TYPE& value : items) AddTail(value);
        }
    }

private:
    static bool ValueEquals(const TYPE& a, ARG_TYPE b) {
        if constexpr (std::is_pointer_v<std::remove_cv_t<std::remove_reference_t<ARG_TYPE>>> ||
                      std::is_arithmetic_v<std::remove_cv_t<std::remove_reference_t<ARG_TYPE>>>) {
            return a == b;
        } else {
            return CompareElements<TYPE, std::remove_cv_t<std::remove_reference_t<ARG_TYPE>>>(&a, &b) != FALSE;
        }
    }
    static POSITION ToPos(CNode* p) { return reinterpret_cast<POSITION>(p); }
    static CNode* FromPos(POSITION pos) {
        if (pos == nullptr || pos == BEFORE_START_POSITION) AfxThrowInvalidArgException();
        return reinterpret_cast<CNode*>(pos);
    }
    static CNode* NonEmpty(CNode* p) {
        if (p == nullptr) AfxThrowInvalidArgException();
        return p;
    }
    CNode* NewNode(ARG_TYPE value) {
        try {
            return new CNode{nullptr, nullptr, TYPE(value)};
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
    }
    void Unlink(CNode* p) {
        if (p->pPrev) p->pPrev->pNext = p->pNext;
        else m_pNodeHead = p->pNext;
        if (p->pNext) p->pNext->pPrev = p->pPrev;
        else m_pNodeTail = p->pPrev;
        delete p;
        --m_nCount;
    }

    CNode* m_pNodeHead = nullptr;
    CNode* m_pNodeTail = nullptr;
    INT_PTR m_nCount = 0;
};

#define ORV_DECLARE_NAMED_LIST(name, TYPE, ARG_TYPE, DECLARE)  \
    class ORV_PLATFORM_API name : public CList<TYPE, ARG_TYPE> { \
        DECLARE(name)                                            \
    public:                                                      \
        explicit name(INT_PTR nBlockSize = 10) : CList<TYPE, ARG_TYPE>(nBlockSize) {} \
    };

ORV_DECLARE_NAMED_LIST(CStringList, CString, const CString&, DECLARE_SERIAL)
ORV_DECLARE_NAMED_LIST(CPtrList, void*, void*, DECLARE_DYNAMIC)
ORV_DECLARE_NAMED_LIST(CObList, CObject*, CObject*, DECLARE_SERIAL)
