// Records and small maps over the framework's hash map (CMap).
//
// - CMapEx<KEY, ARG_KEY, VALUE, ARG_VALUE> adds three virtual operations to CMap:
//   HasNoValues (TRUE when no entry holds a value that IsEmptyValue calls non-empty; an
//   empty map gives TRUE; the walk stops at the first non-empty value), RemoveAll (every
//   entry, as CMap does) and IsEmptyValue (the value equals a value-initialised VALUE).
//   Hash table of 17 buckets allocated at the first insertion, entries in blocks of 10;
//   iteration order is CMap's (buckets rising, newest entry first within a bucket).
// - CMapEx2String: text values; the empty value is a text of length 0.
// - CMapEx2StringLinked: also holds one linked object (in practice a further record that
//   chains a second record to the first). The link is shared: a record built or assigned
//   from another reaches the same linked object, and the object is deleted when the last
//   record that holds it lets it go (RemoveAll, FreeLinkedObject, reassignment or
//   destruction). A record never points at a deleted object and nothing is deleted twice.
// - CMapWordToString (runtime class "CMapWordToString"): the record, 16-bit field id to
//   value text. Copy empties the target (its own link too) and copies every entry, leaving
//   the source's link out; IsEqual compares entry counts and texts (case-sensitive), not
//   links. Building from or assigning from another record copies the entries and shares the
//   source's link.
// - CMapWordToWord ("CMapWordToWord", empty value 0) and CMapStringToLong
//   ("CMapStringToLong"): HasNoValues is TRUE exactly when the map has no entries.
#pragma once

#include <memory>

#include "base/collections.h"
#include "base/cstring.h"
#include "base/object.h"
#include "base/wintypes.h"

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMapEx : public CMap<KEY, ARG_KEY, VALUE, ARG_VALUE> {
    using Base = CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>;

public:
    explicit CMapEx(INT_PTR nBlockSize = 10) : Base(nBlockSize) {}

    virtual BOOL HasNoValues() const {
        POSITION pos = this->GetStartPosition();
        while (pos != nullptr) {
            KEY key;
            VALUE value;
            this->GetNextAssoc(pos, key, value);
            if (!IsEmptyValue(value)) return FALSE;
        }
        return TRUE;
    }
    virtual void RemoveAll() { Base::RemoveAll(); }
    virtual BOOL IsEmptyValue(ARG_VALUE value) const { return VALUE(value) == VALUE() ? TRUE : FALSE; }
};

template <class KEY, class ARG_KEY>
class CMapEx2String : public CMapEx<KEY, ARG_KEY, CString, LPCTSTR> {
public:
    BOOL IsEmptyValue(LPCTSTR value) const override { return (value == nullptr || *value == 0) ? TRUE : FALSE; }
};

template <class KEY, class ARG_KEY>
class CMapEx2StringLinked : public CMapEx2String<KEY, ARG_KEY> {
    using Base = CMapEx2String<KEY, ARG_KEY>;

public:
    CMapEx2StringLinked() = default;
    ~CMapEx2StringLinked() override { FreeLinkedObject(); }

    // The linked object, NULL when there is none.
    CObject* GetLinkedObject() const { return m_linked.get(); }
    // Takes ownership of a heap object (NULL: no link); the previous link is let go.
    void SetLinkedObject(CObject* object) { m_linked.reset(object); }
    BOOL HasLinkedObject() const { return m_linked ? TRUE : FALSE; }
    // Lets go of the linked object: it is deleted unless another record still holds it.
    void FreeLinkedObject() { m_linked.reset(); }

    void RemoveAll() override {
        Base::RemoveAll();
        FreeLinkedObject();
    }

protected:
    // Shares the link of another record.
    void ShareLinkedObject(const CMapEx2StringLinked& other) { m_linked = other.m_linked; }

private:
    std::shared_ptr<CObject> m_linked;
};

class CMapWordToString : public CMapEx2StringLinked<WORD, WORD> {
    DECLARE_DYNAMIC(CMapWordToString)
public:
    CMapWordToString() = default;
    // Copies the entries and shares the source's linked object.
    CMapWordToString(const CMapWordToString& other);
    CMapWordToString& operator=(const CMapWordToString& other);
    ~CMapWordToString() override = default;

    // Empties this record (its own linked object included) and copies every entry of the
    // source; the source's linked object is neither copied nor shared.
    void Copy(const CMapWordToString& source);
    // Same entry count and, for every key here, the identical text in the other record.
    BOOL IsEqual(const CMapWordToString& other) const;

    // The linked object when it is a record, else NULL.
    CMapWordToString* GetLinkedRecord() const;
};

class CMapWordToWord : public CMapEx<WORD, WORD, WORD, WORD> {
    DECLARE_DYNAMIC(CMapWordToWord)
public:
    BOOL HasNoValues() const override { return this->IsEmpty(); }
};

class CMapStringToLong : public CMapEx<CString, LPCTSTR, LONG, LONG> {
    DECLARE_DYNAMIC(CMapStringToLong)
public:
    BOOL HasNoValues() const override { return this->IsEmpty(); }
};
