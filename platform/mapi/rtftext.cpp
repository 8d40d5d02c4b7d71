// The text an RTF document shows, and a plain RTF document for a text.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "mapi/rtf.h"

namespace orv::mapi::rtf {
namespace {

// Code page 1252 at 0x80..0x9F (0 where the code page leaves a byte undefined); the
// other bytes are the Latin-1 characters of the same value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

wchar_t FromAnsi(unsigned char b, long codePage) {
    if (codePage == 1252 && b >= 0x80 && b < 0xA0) return kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : b;
    return b;
}

// Destinations whose groups hold no text of the document.
bool IsHiddenDestination(std::string_view word) {
    static constexpr std::string_view kHidden[] = {
        "fonttbl",   "colortbl",  "stylesheet", "info",      "pict",           "object",  "header",
        "headerl",   "headerr",   "headerf",    "footer",    "footerl",        "footerr", "footerf",
        "fldinst",   "listtable", "listoverridetable",       "rsidtbl",        "generator",
        "xmlnstbl",  "themedata", "colorschememapping",      "latentstyles",   "datastore",
        "filetbl",   "revtbl",    "pgdsctbl",   "footnote",  "annotation",     "private", "nonshppict"};
    for (auto h : kHidden)
        if (word == h) return true;
    return false;
}

// Control words that stand for text.
const wchar_t* WordText(std::string_view word) {
    static constexpr std::pair<std::string_view, const wchar_t*> kWords[] = {
        {"par", L"\r\n"},       {"line", L"\r\n"},      {"sect", L"\r\n"},      {"page", L"\r\n"},
        {"row", L"\r\n"},       {"tab", L"\t"},         {"cell", L"\t"},        {"emdash", L"\u2014"},
        {"endash", L"\u2013"},  {"emspace", L" "},      {"enspace", L" "},      {"bullet", L"\u2022"},
        {"lquote", L"\u2018"},  {"rquote", L"\u2019"},  {"ldblquote", L"\u201C"}, {"rdblquote", L"\u201D"}};
    for (auto& [w, t] : kWords)
        if (word == w) return t;
    return nullptr;
}

class Reader {
public:
    explicit Reader(const std::string& rtf) : m_src(rtf) {}

    std::wstring Run() {
        m_states.push_back(State{});
        while (m_pos < m_src.size()) {
            char c = m_src[m_pos++];
            switch (c) {
                case '{':
                    m_states.push_back(m_states.back());
                    m_states.back().startOfGroup = true;
                    m_states.back().starred = false;
                    m_pendingSkip = 0;
                    continue;
                case '}':
                    if (m_states.size() > 1) m_states.pop_back();
                    m_pendingSkip = 0;
                    continue;
                case '\\': ControlWord(); break;
                case '\r': case '\n': continue;
                default: Char(static_cast<unsigned char>(c)); break;
            }
            // "\*" leaves the group at its start: the destination word comes next.
            if (!m_keepStart) Top().startOfGroup = false;
            m_keepStart = false;
        }
        FlushSurrogate();
        return std::move(m_out);
    }

private:
    struct State {
        bool hidden = false;
        bool startOfGroup = false;
        bool starred = false;  // the group began with \*
        long unicodeSkip = 1;  // \ucN
    };
    State& Top() { return m_states.back(); }

    // Counts a fallback character after \uN; true when the character is to be skipped.
    bool SkipFallback() {
        if (m_pendingSkip <= 0) return false;
        --m_pendingSkip;
        return true;
    }
    void Char(unsigned char c) {
        if (SkipFallback() || Top().hidden) return;
        Emit(FromAnsi(c, m_codePage));
    }
    void Emit(wchar_t ch) {
        FlushSurrogate();
        m_out.push_back(ch);
    }
    void EmitText(const wchar_t* text) {
        FlushSurrogate();
        m_out.append(text);
    }
    // \uN is a signed 16-bit value (negative: N + 65536); a high surrogate followed by a low
    // one is one character. A surrogate without its partner and anything that is no
    // character (below -32768, above U+10FFFF) give U+FFFD.
    void EmitUnicode(long value) {
        if (value < 0) value += 65536;
        if (value < 0 || value > 0x10FFFF) {
            Emit(0xFFFD);
            return;
        }
        if (value >= 0xD800 && value < 0xDC00) {
            FlushSurrogate();
            m_highSurrogate = value;
            return;
        }
        if (value >= 0xDC00 && value < 0xE000) {
            if (!m_highSurrogate) {
                Emit(0xFFFD);
                return;
            }
            m_out.push_back(static_cast<wchar_t>(0x10000 + ((m_highSurrogate - 0xD800) << 10) + (value - 0xDC00)));
            m_highSurrogate = 0;
            return;
        }
        Emit(static_cast<wchar_t>(value));
    }
    void FlushSurrogate() {
        if (m_highSurrogate) m_out.push_back(static_cast<wchar_t>(0xFFFD));
        m_highSurrogate = 0;
    }

    void ControlWord() {
        if (m_pos >= m_src.size()) return;
        char c = m_src[m_pos];
        if (!IsLetter(c)) {
            ++m_pos;
            Symbol(c);
            return;
        }
        size_t start = m_pos;
        while (m_pos < m_src.size() && IsLetter(m_src[m_pos])) ++m_pos;
        std::string_view word(m_src.data() + start, m_pos - start);
        bool hasParam = false;
        long param = 0;
        if (m_pos < m_src.size() && (m_src[m_pos] == '-' || IsDigit(m_src[m_pos]))) {
            size_t p = m_pos;
            bool negative = m_src[p] == '-';
            if (negative) ++p;
            if (p < m_src.size() && IsDigit(m_src[p])) {
                long v = 0;
                for (; p < m_src.size() && IsDigit(m_src[p]); ++p)
                    if (v < 100000000) v = v * 10 + (m_src[p] - '0');
                param = negative ? -v : v;
                hasParam = true;
                m_pos = p;
            }
        }
        if (m_pos < m_src.size() && m_src[m_pos] == ' ') ++m_pos;
        Word(word, hasParam, param);
    }

    void Word(std::string_view word, bool hasParam, long param) {
        State& s = Top();
        if (s.startOfGroup && (s.starred || IsHiddenDestination(word))) {
            s.hidden = true;
            return;
        }
        if (word == "u" && hasParam) {
            if (SkipFallback() || s.hidden) return;
            EmitUnicode(param);
            m_pendingSkip = s.unicodeSkip;
            return;
        }
        if (word == "uc" && hasParam) {
            s.unicodeSkip = param < 0 ? 0 : param;
            return;
        }
        if (word == "bin" && hasParam) {  // binary data: never text, may hold any byte
            if (param > 0) m_pos += std::min<size_t>(static_cast<size_t>(param), m_src.size() - m_pos);
            return;
        }
        if (word == "ansicpg" && hasParam) {
            m_codePage = param;
            return;
        }
        if (SkipFallback() || s.hidden) return;
        if (const wchar_t* text = WordText(word)) EmitText(text);
    }

    void Symbol(char c) {
        State& s = Top();
        switch (c) {
            case '*':
                if (s.startOfGroup) {
                    s.starred = true;
                    m_keepStart = true;
                }
                return;
            case '\'': {
                int value = 0, digits = 0;
                for (; digits < 2 && m_pos < m_src.size() && HexValue(m_src[m_pos]) >= 0; ++digits)
                    value = value * 16 + HexValue(m_src[m_pos++]);
                if (digits) Char(static_cast<unsigned char>(value));
                else SkipFallback();
                return;
            }
            case '\\': case '{': case '}': Char(static_cast<unsigned char>(c)); return;
            case '~':
                if (!SkipFallback() && !s.hidden) Emit(0xA0);
                return;
            case '_':
                if (!SkipFallback() && !s.hidden) Emit(L'-');
                return;
            case '\r': case '\n':
                if (!SkipFallback() && !s.hidden) EmitText(L"\r\n");
                return;
            default: SkipFallback(); return;  // \- optional hyphen, \: index entries...
        }
    }

    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static int HexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    const std::string& m_src;
    size_t m_pos = 0;
    std::vector<State> m_states;
    long m_pendingSkip = 0;
    long m_codePage = 1252;
    long m_highSurrogate = 0;
    bool m_keepStart = false;
    std::wstring m_out;
};

}  // namespace

std::wstring RtfToText(const std::string& rtf) {
    return Reader(rtf).Run();
}

std::string TextToRtf(const std::wstring& text) {
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n\\uc1\\pard\\f0\\fs20 ";
    auto unicode = [&](long v) {
        if (v > 32767) v -= 65536;
        out += "\\u" + std::to_string(v) + "?";
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = static_cast<char32_t>(text[i]);
        if (c == U'\r' || c == U'\n') {
            if (c == U'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
            out += "\\par\r\n";
        } else if (c == U'\t') {
            out += "\\tab ";
        } else if (c == U'\\' || c == U'{' || c == U'}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\'";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else if (c > 0x10FFFF) {
            unicode(0xFFFD);
        } else if (c > 0xFFFF) {
            const char32_t v = c - 0x10000;
            unicode(static_cast<long>(0xD800 + (v >> 10)));
            unicode(static_cast<long>(0xDC00 + (v & 0x3FF)));
        } else {
            unicode(static_cast<long>(c));
        }
    }
    out += "}";
    return out;
}

}  // namespace orv::mapi::rtf
