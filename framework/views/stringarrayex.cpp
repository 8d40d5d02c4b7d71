#include "framework/views/stringarrayex.h"

#include "framework/core/strhelpers.h"

void CStringArrayEx::Split(LPCTSTR text, LPCTSTR separator) { SplitString(text, *this, separator); }

CString CStringArrayEx::Join(LPCTSTR separator) const {
    CString text;
    JoinStrings(text, *this, separator);
    return text;
}

int CStringArrayEx::GetAtInt(INT_PTR index) const {
    if (index < 0 || index >= GetSize()) return 0;
    return LeadingNumber(GetAt(index));
}

int CStringArrayEx::AddInt(int value) {
    CString text;
    text.Format(L"%d", value);
    return static_cast<int>(Add(text));
}
