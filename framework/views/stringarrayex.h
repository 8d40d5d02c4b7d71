// CStringArrayEx: a text array that splits a separated list and joins it again; every
// comma-list setting is read and written with it.
//
// - Split(text, separator) replaces the items with the pieces of the text (SplitString:
//   empty pieces are kept, so "0,,,1" gives four items; an empty text gives none).
// - Join(separator) gives the items joined by the separator (a split of a join gives the
//   items back when no item holds the separator).
// - GetAtInt(i) reads item i as the C library reads a number (leading blanks, a sign, the
//   leading digits; saturating); 0 for a text without digits and for a position past the end.
// - AddInt(n) appends n as decimal text (a minus sign for negative values) and answers the
//   new item's index.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"

class CStringArrayEx : public CStringArray {
public:
    void Split(LPCTSTR text, LPCTSTR separator);
    CString Join(LPCTSTR separator) const;
    int GetAtInt(INT_PTR index) const;
    int AddInt(int value);
};
