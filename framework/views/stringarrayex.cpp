#include "framework/views/stringarrayex.h"

#include <utility>

#include "base/exceptions.h"
#include "base/textorid.h"
#include "framework/core/strhelpers.h"

BOOL CStringArrayEx::Split(LPCTSTR source, LPCTSTR separator) {
    if (!source || !separator) return FALSE;
    RemoveAll();
    const CString text = orv::TextOrId(source).Resolve();
    if (text.IsEmpty()) return FALSE;
    SplitString(text, *this, separator);
    return TRUE;
}

void CStringArrayEx::Join(CString& text, LPCTSTR separator) const {
    text.Empty();
    if (!separator) return;
    JoinStrings(text, *this, separator);
}

CString CStringArrayEx::Join(LPCTSTR separator) const {
    CString text;
    Join(text, separator);
    return text;
}

void CStringArrayEx::ReorderPass() {
    const INT_PTR count = GetSize();
    for (INT_PTR i = 0; i < count; ++i) {
        for (INT_PTR j = i + 1; j < count; ++j) {
            if (GetAt(j).Compare(GetAt(i)) >= 0) {
                CString held = GetAt(i);
                SetAt(i, GetAt(j));
                SetAt(j, held);
                break;
            }
        }
    }
}

int CStringArrayEx::GetAtInt(INT_PTR index) const {
    if (index < 0) AfxThrowInvalidArgException();
    if (index >= GetSize()) return 0;
    return LeadingNumber(GetAt(index));
}

int CStringArrayEx::AddInt(int value) {
    CString text;
    text.Format(L"%d", value);
    return static_cast<int>(Add(text));
}

CMapStringToStringEx& CMapStringToStringEx::Copy(const CMapStringToString& source) {
    if (&source == this) return *this;
    RemoveAll();
    for (POSITION pos = source.GetStartPosition(); pos;) {
        CString key, value;
        source.GetNextAssoc(pos, key, value);
        SetAt(key, value);
    }
    return *this;
}
