// Names in statements and catalogue calls.
// - QuoteIdentifier: a name enclosed in the data source's quote string, a quote string inside
//   the name doubled, so that no name can end the quoted identifier early;
//   QuoteIdentifierInPlace does the same in the name's own buffer;
//   QuoteQualifiedIdentifier quotes a schema-qualified name ("owner.table") part by part.
// - SearchPatternOf: a name as a catalogue search pattern that matches only that name: the
//   driver's search escape doubled, then "_" and "%" escaped (no escape: the name as it is).
//   With kLikeEscape it is also the pattern of a LIKE condition that finds the text as it is
//   (the condition then ends with " ESCAPE '!'": LikeEscapeClause).
#pragma once

#include "base/cstring.h"

namespace orv::data {

// The name quoted in its own buffer (as QuoteIdentifier quotes it).
inline void QuoteIdentifierInPlace(CString& name, const CString& quote) {
    if (quote.IsEmpty()) return;
    if (name.Find(quote) >= 0) name.Replace(quote, quote + quote);
    std::wstring& text = name.str();
    text.reserve(text.size() + 2 * quote.str().size());
    text.insert(0, quote.str());
    text += quote.str();
}

inline CString QuoteIdentifier(const CString& name, const CString& quote) {
    CString out(name);
    QuoteIdentifierInPlace(out, quote);
    return out;
}

inline CString QuoteQualifiedIdentifier(const CString& name, const CString& quote) {
    if (name.Find(L'.') < 0) return QuoteIdentifier(name, quote);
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

// The escape of LIKE patterns made of a value: a character that no server reads as an escape
// inside a literal, so the literal needs nothing beyond its quotes.
inline constexpr wchar_t kLikeEscape[] = L"!";
inline CString LikeEscapeClause() { return CString(L" ESCAPE '") + kLikeEscape + L"'"; }

inline CString SearchPatternOf(const CString& name, const CString& escape) {
    if (escape.IsEmpty()) return name;
    CString pattern = name;
    pattern.Replace(escape, escape + escape);
    pattern.Replace(L"_", escape + L"_");
    pattern.Replace(L"%", escape + L"%");
    return pattern;
}

}  // namespace orv::data
