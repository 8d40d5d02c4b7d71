// Names in statements and catalogue calls.
// - QuoteIdentifier: a name enclosed in the data source's quote string, a quote string inside
//   the name doubled, so that no name can end the quoted identifier early;
//   QuoteQualifiedIdentifier quotes a schema-qualified name ("owner.table") part by part.
// - SearchPatternOf: a name as a catalogue search pattern that matches only that name: the
//   driver's search escape doubled, then "_" and "%" escaped (no escape: the name as it is).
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

inline CString SearchPatternOf(const CString& name, const CString& escape) {
    if (escape.IsEmpty()) return name;
    CString pattern = name;
    pattern.Replace(escape, escape + escape);
    pattern.Replace(L"_", escape + L"_");
    pattern.Replace(L"%", escape + L"%");
    return pattern;
}

}  // namespace orv::data
