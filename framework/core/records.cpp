#include "framework/core/records.h"

IMPLEMENT_DYNAMIC(CMapWordToString, CObject)
IMPLEMENT_DYNAMIC(CMapWordToWord, CObject)
IMPLEMENT_DYNAMIC(CMapStringToLong, CObject)

CMapWordToString::CMapWordToString(const CMapWordToString& other) : CMapEx2StringLinked<WORD, WORD>() {
    Copy(other);
    ShareLinkedObject(other);
}

CMapWordToString& CMapWordToString::operator=(const CMapWordToString& other) {
    if (this != &other) {
        Copy(other);
        ShareLinkedObject(other);
    }
    return *this;
}

void CMapWordToString::Copy(const CMapWordToString& source) {
    if (this == &source) return;  // copying a record onto itself keeps it as it is
    RemoveAll();
    POSITION pos = source.GetStartPosition();
    while (pos != nullptr) {
        WORD key = 0;
        CString value;
        source.GetNextAssoc(pos, key, value);
        SetAt(key, value);
    }
}

BOOL CMapWordToString::IsEqual(const CMapWordToString& other) const {
    if (GetCount() != other.GetCount()) return FALSE;
    POSITION pos = GetStartPosition();
    while (pos != nullptr) {
        WORD key = 0;
        CString value;
        GetNextAssoc(pos, key, value);
        CString otherValue;
        if (!other.Lookup(key, otherValue) || otherValue != value) return FALSE;
    }
    return TRUE;
}

CMapWordToString* CMapWordToString::GetLinkedRecord() const {
    CObject* linked = GetLinkedObject();
    return DYNAMIC_DOWNCAST(CMapWordToString, linked);
}
