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
// number. Multi-valued fields cannot be compared.
#include <cwctype>
#include <deque>
#include <limits>

#include "com/oledate.h"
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
    bool Comparison(SRestriction& out) {
        if (!Char(L'[')) return false;
        size_t close = m_s.find(L']', m_i);
        if (close == std::wstring::npos) return false;
        std::wstring name = m_s.substr(m_i, close - m_i);
        m_i = close + 1;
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
            wchar_t q = m_s[m_i++];
            for (;;) {
                if (m_i >= m_s.size()) return false;
                if (m_s[m_i] == q) {
                    if (m_i + 1 < m_s.size() && m_s[m_i + 1] == q) {
                        value.push_back(q);
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    break;
                }
                value.push_back(m_s[m_i++]);
            }
            quoted = true;
        } else {
            while (m_i < m_s.size() && (std::iswalnum(m_s[m_i]) || m_s[m_i] == L'.' || m_s[m_i] == L'-' || m_s[m_i] == L'+'))
                value.push_back(m_s[m_i++]);
            if (value.empty()) return false;
        }
        // The field.
        ULONG tag = 0;
        if (const FieldDef* f = FindFieldByName(m_bit, name)) {
            tag = FieldTag(m_p, *f, false);
            if (PROP_TYPE(f->tag) & MV_FLAG) {
                m_message = L"The property \"" + name + L"\" cannot be used in a filter.";
                return false;
            }
            if (!tag) tag = PROP_TAG(PROP_TYPE(f->tag), 0xFFFE);  // a named property no item has: matches nothing
        } else {
            tag = NamedTag(m_p, UserPropertySet(), 0, name.c_str(), PT_UNICODE, false);
            if (!tag) {
                m_message = L"The property \"" + name + L"\" in the condition is not valid.";
                return false;
            }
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
                if (FAILED(VarDateFromStr(value.c_str(), 0, 0, &d)) || !LocalDateToFileTime(d, pv.Value.ft)) {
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
