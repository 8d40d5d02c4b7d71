// What a persistent object reads of the field links of the list that shows it. The views'
// list links implement this interface (each shows one column, a foreign one possibly with
// sub-links); the data layer knows nothing else of them.
//
// Each operation appends to the caller's array, in the link's own order: the display texts
// of the row's values, the field ids the link shows, its further ids (those of the links it
// shows through) and the ids of the key fields it stands for.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"

class CListFieldLink {
public:
    virtual ~CListFieldLink() = default;
    virtual void AddDisplayTexts(CStringArray& texts) const = 0;
    virtual void AddFieldIds(CWordArray& ids) const = 0;
    virtual void AddLinkIds(CWordArray& ids) const = 0;
    virtual void AddKeyIds(CWordArray& ids) const = 0;
};
