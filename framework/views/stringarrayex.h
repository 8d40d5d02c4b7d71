// CStringArrayEx and CMapStringToStringEx: the framework's text array and text map with the
// operations the settings' separated lists need.
//
// CStringArrayEx:
// - Split(source, separator): FALSE for a null source or separator (the array is left as it
//   was). Otherwise the array is emptied; the source is a text or a string-table id
//   (IS_INTRESOURCE); an empty source gives FALSE. Every piece between separators is
//   appended in order, the last piece too: two separators in a row give an empty item
//   between them, a separator at the end an empty last item. TRUE.
// - Join(text, separator): the items in order, each but the first preceded by the
//   separator; a null separator gives an empty text. Every item keeps its place, empty ones
//   too (",b" stays ",b"), so the split of a join gives the items back when no item holds the
//   separator: the settings' lists are read by position. Join(separator) answers the text.
// - ReorderPass(): one pass over the items: for each position i from the first, the first
//   later item j that compares not less than item i (ordinal, case-sensitive) is swapped with
//   item i; none: the item stays. b,a,c become c,b,a; a,b,c become b,c,a.
// - GetAtInt(i): item i read as the C library reads a number (leading blanks, a sign, the
//   leading digits; saturating); 0 for an item without digits and for a position past the
//   end; a negative position is an invalid argument (CInvalidArgException).
// - AddInt(n) appends n as decimal text and answers the new item's index.
//
// CMapStringToStringEx::Copy(source): removes every entry, then sets an entry for every key of
// `source` to its value; answers the map itself.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"

class CStringArrayEx : public CStringArray {
public:
    BOOL Split(LPCTSTR source, LPCTSTR separator);
    void Join(CString& text, LPCTSTR separator) const;
    CString Join(LPCTSTR separator) const;
    void ReorderPass();
    int GetAtInt(INT_PTR index) const;
    int AddInt(int value);
};

class CMapStringToStringEx : public CMapStringToString {
public:
    CMapStringToStringEx& Copy(const CMapStringToString& source);
};
