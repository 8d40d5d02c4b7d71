// Identifiers in statements: a name enclosed in the data source's quote string, a quote
// string inside the name doubled, so that no name can end the quoted identifier early.
// Schema-qualified names ("owner.table") are quoted part by part.
#pragma once

#include "base/cstring.h"

namespace orv::data {

inline CString QuoteIdentifier(const CString& name, const CString& quote) {
    if (quote.IsEmpty()) return name;
    CString inner = name;
    inner.Replace(quote, quote + quote);
    return quote + inner + quote;
}

inline CString QuoteQualifiedIdentifier(const CString& name, const CString& quote) {
    CString out;
    int start = 0;
    for (;;) {
        const int dot = name.Find(L'.', start);
        out += QuoteIdentifier(dot < 0 ? name.Mid(start) : name.Mid(start, dot - start), quote);
        if (dot < 0) return out;
        out += L".";
        start = dot + 1;
    }
}

}  // namespace orv::data
