// Filters of Items.Restrict and Items.Find, turned into store restrictions.
//
// Grammar (keywords in any case, blanks between tokens):
//   filter     := or
//   or         := and { "OR" and }
//   and        := unary { "AND" unary }
//   unary      := "NOT" unary | "(" or ")" | comparison
//   comparison := "[" field "]" op value
//   op         := "=" | "<>" | "<" | ">" | "<=" | ">="
//   value      := 'text' | "text" (a quote doubled inside is one quote) | number | True | False
// A field is a field of the item type by name (the mapping table) or a user property
// (string-named, text). Text compares without regard to case with "=" and "<>"; dates are
// local dates and times as the object model shows them; yes/no fields take True/False or a
// number. A multi-valued text (Categories) takes "=" and "<>" only: "=" holds when one of its
// values equals the text.
//
// A filter that starts with "@SQL=" names its properties by schema name in double quotes
// instead of "[" field "]":
//   comparison := '"' schema '"' ( op value | "LIKE" 'pattern' | "ci_startswith" 'text' |
//                                  "ci_phrasematch" 'text' )
//   schema     := http://schemas.microsoft.com/mapi/proptag/0xTTTTtttt
//               | http://schemas.microsoft.com/mapi/id/{GUID}/IIIItttt (or 0xIIIItttt)
//               | http://schemas.microsoft.com/mapi/string/{GUID}/name
//               | urn:schemas:httpmail:subject | urn:schemas:httpmail:textdescription
//               | urn:schemas-microsoft-com:office:office#Keywords (the categories)
// There dates are UTC. LIKE compares without regard to case: '%text%' and '%text' look for the
// text anywhere, 'text%' at the start, a pattern without "%" the whole value; ci_startswith
// is the start of the value, ci_phrasematch the text anywhere in it.
#include <cwctype>
#include <deque>
#include <limits>

#include "com/oledate.h"
#include "mapi/mapiguid.h"
#include "outlook/olobjects.h"

namespace orv::outlook {

struct Restriction {
    std::deque<SRestriction> nodes;
    std::deque<std::vector<SRestriction>> arrays;
    std::deque<SPropValue> values;
    std::deque<std::wstring> texts;
    SRestriction* root = nullptr;
};

void RestrictionDeleter::operator()(Restriction* r) const { delete r; }
SRestriction* RootOf(Restriction* r) { return r ? r->root : nullptr; }

namespace {

class Parser {
public:
    Parser(const std::wstring& text, unsigned bit, IMAPIProp* p, Restriction& out)
        : m_s(text), m_bit(bit), m_p(p), m_r(out) {}

    HRESULT Parse() {
        if (m_s.find(L'\0') != std::wstring::npos)
            return Fail(E_INVALIDARG, L"Cannot parse condition: it holds a NUL character.");
        Skip();
        if (m_s.size() - m_i >= 5 && wcsncasecmp(m_s.c_str() + m_i, L"@SQL=", 5) == 0) {
            m_sql = true;
            m_i += 5;
        }
        SRestriction res{};
        if (!Or(res)) return Error();
        Skip();
        if (m_i != m_s.size()) return Error();
        m_r.nodes.push_back(res);
        m_r.root = &m_r.nodes.back();
        return S_OK;
    }

private:
    HRESULT Error() {
        if (!m_message.empty()) return Fail(E_INVALIDARG, m_message);
        std::wstring at = m_i < m_s.size() ? m_s.substr(m_i, 20) : L"";
        return Fail(E_INVALIDARG, L"Cannot parse condition. Error at \"" + at + L"\".");
    }
    void Skip() {
        while (m_i < m_s.size() && std::iswspace(m_s[m_i])) ++m_i;
    }
    bool Keyword(const wchar_t* kw) {
        Skip();
        size_t n = wcslen(kw);
        if (m_s.size() - m_i < n || wcsncasecmp(m_s.c_str() + m_i, kw, n) != 0) return false;
        size_t end = m_i + n;
        if (end < m_s.size() && (std::iswalnum(m_s[end]) || m_s[end] == L'_')) return false;
        m_i = end;
        return true;
    }
    bool Char(wchar_t c) {
        Skip();
        if (m_i < m_s.size() && m_s[m_i] == c) {
            ++m_i;
            return true;
        }
        return false;
    }
    bool Combine(ULONG rt, std::vector<SRestriction>& parts, SRestriction& out) {
        if (parts.size() == 1) {
            out = parts[0];
            return true;
        }
        m_r.arrays.push_back(parts);
        out = SRestriction{};
        out.rt = rt;
        out.res.resAnd.cRes = static_cast<ULONG>(m_r.arrays.back().size());
        out.res.resAnd.lpRes = m_r.arrays.back().data();
        return true;
    }
    bool Or(SRestriction& out) {
        if (++m_depth > 64) return false;
        std::vector<SRestriction> parts(1);
        if (!And(parts[0])) return false;
        while (Keyword(L"OR")) {
            parts.emplace_back();
            if (!And(parts.back())) return false;
        }
        --m_depth;
        return Combine(RES_OR, parts, out);
    }
    bool And(SRestriction& out) {
        std::vector<SRestriction> parts(1);
        if (!Unary(parts[0])) return false;
        while (Keyword(L"AND")) {
            parts.emplace_back();
            if (!Unary(parts.back())) return false;
        }
        return Combine(RES_AND, parts, out);
    }
    SRestriction Not(const SRestriction& inner) {
        m_r.nodes.push_back(inner);
        SRestriction r{};
        r.rt = RES_NOT;
        r.res.resNot.lpRes = &m_r.nodes.back();
        return r;
    }
    bool Unary(SRestriction& out) {
        if (++m_depth > 64) return false;
        bool ok;
        if (Keyword(L"NOT")) {
            SRestriction inner{};
            ok = Unary(inner);
            if (ok) out = Not(inner);
        } else if (Char(L'(')) {
            ok = Or(out) && Char(L')');
        } else {
            ok = Comparison(out);
        }
        --m_depth;
        return ok;
    }
    // The tag of a schema name of an "@SQL=" filter (0 with the message set when unknown).
    ULONG SchemaTag(const std::wstring& schema) {
        static const wchar_t kTag[] = L"http://schemas.microsoft.com/mapi/proptag/0x";
        static const wchar_t kId[] = L"http://schemas.microsoft.com/mapi/id/";
        static const wchar_t kString[] = L"http://schemas.microsoft.com/mapi/string/";
        auto startsWith = [&](const wchar_t* prefix) { return wcsncasecmp(schema.c_str(), prefix, wcslen(prefix)) == 0; };
        auto hex32 = [](const std::wstring& text, ULONG& out) {
            if (text.size() != 8) return false;
            wchar_t* end = nullptr;
            out = static_cast<ULONG>(std::wcstoul(text.c_str(), &end, 16));
            return *end == 0 && std::iswxdigit(text[0]);
        };
        auto unicode = [](ULONG type) { return type == PT_STRING8 ? ULONG(PT_UNICODE) : (type == PT_MV_STRING8 ? ULONG(PT_MV_UNICODE) : type); };
        ULONG tag = 0;
        if (startsWith(kTag)) {
            if (hex32(schema.substr(wcslen(kTag)), tag)) return CHANGE_PROP_TYPE(tag, unicode(PROP_TYPE(tag)));
        } else if (startsWith(kId) || startsWith(kString)) {
            const bool byId = startsWith(kId);
            std::wstring rest = schema.substr(wcslen(byId ? kId : kString));
            size_t slash = rest.find(L'/');
            GUID set{};
            if (slash != std::wstring::npos && orv::TextToGuid(rest.substr(0, slash).c_str(), set)) {
                std::wstring tail = rest.substr(slash + 1);
                ULONG idType = 0;
                if (byId && tail.size() == 10 && tail[0] == L'0' && (tail[1] == L'x' || tail[1] == L'X')) tail = tail.substr(2);
                if (byId && hex32(tail, idType)) {
                    ULONG named = NamedTag(m_p, set, static_cast<LONG>(PROP_ID(idType)), nullptr, unicode(PROP_TYPE(idType)), false);
                    return named ? named : PROP_TAG(unicode(PROP_TYPE(idType)), 0xFFFE);
                }
                if (!byId && !tail.empty()) {
                    ULONG named = NamedTag(m_p, set, 0, tail.c_str(), PT_UNICODE, false);
                    return named ? named : PROP_TAG(PT_UNICODE, 0xFFFE);
                }
            }
        } else if (wcscasecmp(schema.c_str(), L"urn:schemas:httpmail:subject") == 0) {
            return PR_SUBJECT_W;
        } else if (wcscasecmp(schema.c_str(), L"urn:schemas:httpmail:textdescription") == 0) {
            return PROP_TAG(PT_UNICODE, 0x1000);
        } else if (wcscasecmp(schema.c_str(), L"urn:schemas-microsoft-com:office:office#Keywords") == 0) {
            ULONG named = NamedTag(m_p, PS_PUBLIC_STRINGS, 0, L"Keywords", PT_MV_UNICODE, false);
            return named ? named : PROP_TAG(PT_MV_UNICODE, 0xFFFE);
        }
        m_message = L"The property \"" + schema + L"\" in the condition is not valid.";
        return 0;
    }
    // A text comparison of an "@SQL=" filter: LIKE, ci_startswith or ci_phrasematch.
    bool TextMatch(ULONG tag, const std::wstring& name, ULONG fuzzy, std::wstring value, SRestriction& out) {
        const ULONG type = PROP_TYPE(tag) & ~MV_FLAG;
        if (type != PT_UNICODE) {
            m_message = L"The property \"" + name + L"\" cannot be compared as text.";
            return false;
        }
        m_r.texts.push_back(std::move(value));
        SPropValue pv{};
        pv.ulPropTag = PROP_TAG(PT_UNICODE, PROP_ID(tag));
        pv.Value.lpszW = m_r.texts.back().data();
        m_r.values.push_back(pv);
        out = SRestriction{};
        out.rt = RES_CONTENT;
        out.res.resContent.ulFuzzyLevel = fuzzy | FL_IGNORECASE;
        out.res.resContent.ulPropTag = tag;
        out.res.resContent.lpProp = &m_r.values.back();
        return true;
    }
    bool QuotedText(std::wstring& value) {
        Skip();
        if (m_i >= m_s.size() || (m_s[m_i] != L'\'' && m_s[m_i] != L'"')) return false;
        const wchar_t q = m_s[m_i++];
        for (;;) {
            if (m_i >= m_s.size()) return false;
            if (m_s[m_i] == q) {
                if (m_i + 1 < m_s.size() && m_s[m_i + 1] == q) {
                    value.push_back(q);
                    m_i += 2;
                    continue;
                }
                ++m_i;
                return true;
            }
            value.push_back(m_s[m_i++]);
        }
    }
    bool Comparison(SRestriction& out) {
        std::wstring name;
        ULONG schemaTag = 0;
        if (m_sql) {
            Skip();
            if (m_i >= m_s.size() || m_s[m_i] != L'"') return false;
            size_t close = m_s.find(L'"', m_i + 1);
            if (close == std::wstring::npos) return false;
            name = m_s.substr(m_i + 1, close - m_i - 1);
            m_i = close + 1;
            schemaTag = SchemaTag(name);
            if (!schemaTag) return false;
            std::wstring pattern;
            if (Keyword(L"LIKE")) {
                if (!QuotedText(pattern)) return false;
                const bool lead = !pattern.empty() && pattern.front() == L'%';
                const bool trail = pattern.size() > (lead ? 1u : 0u) && pattern.back() == L'%';
                std::wstring text = pattern.substr(lead ? 1 : 0, pattern.size() - (lead ? 1 : 0) - (trail ? 1 : 0));
                const ULONG fuzzy = lead ? FL_SUBSTRING : trail ? FL_PREFIX : FL_FULLSTRING;
                return TextMatch(schemaTag, name, fuzzy, text, out);
            }
            if (Keyword(L"ci_startswith")) return QuotedText(pattern) && TextMatch(schemaTag, name, FL_PREFIX, pattern, out);
            if (Keyword(L"ci_phrasematch")) return QuotedText(pattern) && TextMatch(schemaTag, name, FL_SUBSTRING, pattern, out);
        } else {
            if (!Char(L'[')) return false;
            size_t close = m_s.find(L']', m_i);
            if (close == std::wstring::npos) return false;
            name = m_s.substr(m_i, close - m_i);
            m_i = close + 1;
        }
        ULONG relop;
        Skip();
        if (m_s.compare(m_i, 2, L"<>") == 0) relop = RELOP_NE, m_i += 2;
        else if (m_s.compare(m_i, 2, L"<=") == 0) relop = RELOP_LE, m_i += 2;
        else if (m_s.compare(m_i, 2, L">=") == 0) relop = RELOP_GE, m_i += 2;
        else if (Char(L'=')) relop = RELOP_EQ;
        else if (Char(L'<')) relop = RELOP_LT;
        else if (Char(L'>')) relop = RELOP_GT;
        else return false;
        // The value.
        Skip();
        std::wstring value;
        bool quoted = false;
        if (m_i < m_s.size() && (m_s[m_i] == L'\'' || m_s[m_i] == L'"')) {
            if (!QuotedText(value)) return false;
            quoted = true;
        } else {
            while (m_i < m_s.size() && (std::iswalnum(m_s[m_i]) || m_s[m_i] == L'.' || m_s[m_i] == L'-' || m_s[m_i] == L'+'))
                value.push_back(m_s[m_i++]);
            if (value.empty()) return false;
        }
        // The field.
        ULONG tag = 0;
        const FieldDef* f = m_sql ? nullptr : FindFieldByName(m_bit, name);
        if (m_sql) {
            tag = schemaTag;
        } else if (f && (f->flags & kComputed)) {
            m_message = L"The property \"" + name + L"\" cannot be used in a filter.";
            return false;
        } else if (f) {
            tag = FieldTag(m_p, *f, false);
            if (!tag) tag = PROP_TAG(PROP_TYPE(f->tag), 0xFFFE);  // a named property no item has: matches nothing
        } else {
            tag = NamedTag(m_p, UserPropertySet(), 0, name.c_str(), PT_UNICODE, false);
            if (!tag) {
                m_message = L"The property \"" + name + L"\" in the condition is not valid.";
                return false;
            }
        }
        if (PROP_TYPE(tag) & MV_FLAG) {
            // One of the values equals the text (Categories).
            if (PROP_TYPE(tag) != PT_MV_UNICODE || (relop != RELOP_EQ && relop != RELOP_NE)) {
                m_message = L"The property \"" + name + L"\" cannot be used in a filter this way.";
                return false;
            }
            SRestriction r{};
            if (!TextMatch(tag, name, FL_FULLSTRING, value, r)) return false;
            out = relop == RELOP_NE ? Not(r) : r;
            return true;
        }
        SPropValue pv{};
        pv.ulPropTag = tag;
        switch (PROP_TYPE(tag)) {
            case PT_UNICODE: {
                m_r.texts.push_back(value);
                pv.Value.lpszW = m_r.texts.back().data();
                m_r.values.push_back(pv);
                SRestriction r{};
                if (relop == RELOP_EQ || relop == RELOP_NE) {
                    r.rt = RES_CONTENT;
                    r.res.resContent.ulFuzzyLevel = FL_FULLSTRING | FL_IGNORECASE;
                    r.res.resContent.ulPropTag = tag;
                    r.res.resContent.lpProp = &m_r.values.back();
                    out = relop == RELOP_NE ? Not(r) : r;
                } else {
                    r.rt = RES_PROPERTY;
                    r.res.resProperty.relop = relop;
                    r.res.resProperty.ulPropTag = tag;
                    r.res.resProperty.lpProp = &m_r.values.back();
                    out = r;
                }
                return true;
            }
            case PT_LONG:
            case PT_I2:
            case PT_BOOLEAN:
            case PT_DOUBLE: {
                double number = 0;
                if (!quoted && (wcscasecmp(value.c_str(), L"True") == 0 || wcscasecmp(value.c_str(), L"Yes") == 0)) {
                    number = 1;
                } else if (!quoted && (wcscasecmp(value.c_str(), L"False") == 0 || wcscasecmp(value.c_str(), L"No") == 0)) {
                    number = 0;
                } else {
                    wchar_t* end = nullptr;
                    number = std::wcstod(value.c_str(), &end);
                    if (value.empty() || *end) {
                        m_message = L"The value \"" + value + L"\" of \"" + name + L"\" is not a number.";
                        return false;
                    }
                }
                // A whole-number property takes only what its type holds (never NaN).
                const bool fits = PROP_TYPE(tag) == PT_I2
                                      ? number >= std::numeric_limits<short>::min() &&
                                            number <= std::numeric_limits<short>::max()
                                      : number >= std::numeric_limits<LONG>::min() &&
                                            number <= std::numeric_limits<LONG>::max();
                if (PROP_TYPE(tag) != PT_BOOLEAN && PROP_TYPE(tag) != PT_DOUBLE && !fits) {
                    m_message = L"The value \"" + value + L"\" of \"" + name + L"\" is out of range.";
                    return false;
                }
                if (PROP_TYPE(tag) == PT_BOOLEAN) pv.Value.b = number != 0;
                else if (PROP_TYPE(tag) == PT_DOUBLE) pv.Value.dbl = number;
                else if (PROP_TYPE(tag) == PT_I2) pv.Value.i = static_cast<short>(number);
                else pv.Value.l = static_cast<LONG>(number);
                break;
            }
            case PT_SYSTIME: {
                DATE d = 0;
                // Dates of an "@SQL=" filter are UTC, those of the field names local.
                if (FAILED(VarDateFromStr(value.c_str(), 0, 0, &d)) ||
                    !(m_sql ? UtcDateToFileTime(d, pv.Value.ft) : LocalDateToFileTime(d, pv.Value.ft))) {
                    m_message = L"The value \"" + value + L"\" of \"" + name + L"\" is not a date.";
                    return false;
                }
                break;
            }
            default:
                m_message = L"The property \"" + name + L"\" cannot be used in a filter.";
                return false;
        }
        m_r.values.push_back(pv);
        out = SRestriction{};
        out.rt = RES_PROPERTY;
        out.res.resProperty.relop = relop;
        out.res.resProperty.ulPropTag = tag;
        out.res.resProperty.lpProp = &m_r.values.back();
        return true;
    }

    const std::wstring& m_s;
    size_t m_i = 0;
    int m_depth = 0;
    unsigned m_bit;
    IMAPIProp* m_p;
    Restriction& m_r;
    std::wstring m_message;
    bool m_sql = false;  // an "@SQL=" filter: properties by schema name
};

}  // namespace

HRESULT ParseFilter(const std::wstring& text, unsigned itemBit, IMAPIProp* p, RestrictionPtr& out) {
    out.reset(new Restriction);
    Parser parser(text, itemBit, p, *out);
    HRESULT hr = parser.Parse();
    if (FAILED(hr)) out.reset();
    return hr;
}

}  // namespace orv::outlook
