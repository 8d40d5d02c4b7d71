#include "base/textconv.h"

namespace orv {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsHigh(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
char32_t Combine(char32_t hi, char32_t lo) { return 0x10000 + ((hi - 0xD800) << 10) + (lo - 0xDC00); }

// Code points of a text given in 16- or 32-bit units, with surrogate pairs combined.
// `f(cp, lone)` is called for each; `lone` marks a surrogate without its partner.
template <typename Unit, typename F>
void ForEachCodePoint(std::basic_string_view<Unit> text, F f) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<char32_t>(text[i]);
        if (IsHigh(c) && i + 1 < text.size() && IsLow(static_cast<char32_t>(text[i + 1]))) {
            f(Combine(c, static_cast<char32_t>(text[i + 1])), false);
            ++i;
        } else {
            f(c, IsSurrogate(c));
        }
    }
}

template <typename Out>
void AppendUtf16(Out& out, char32_t c) {
    if (c > 0x10FFFF) c = kReplacement;
    if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}
}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || IsSurrogate(c)) c = kReplacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::size_t DecodeUtf8(std::string_view text, char32_t& cp, bool& valid) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const unsigned char b = p[0];
    valid = true;
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    std::size_t len;
    char32_t c;
    // The range the second byte must fall into excludes overlong forms, surrogates and
    // values above U+10FFFF, so that an ill-formed sequence is found at its first bad byte.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) { len = 2; c = b & 0x1F; }
    else if (b >= 0xE0 && b <= 0xEF) {
        len = 3; c = b & 0x0F;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4; c = b & 0x07;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        cp = kReplacement;
        valid = false;
        return 1;
    }
    std::size_t k = 1;
    for (; k < len && k < n; ++k) {
        unsigned char cb = p[k];
        if (k == 1 ? (cb < lo || cb > hi) : ((cb & 0xC0) != 0x80)) break;
        c = (c << 6) | (cb & 0x3F);
    }
    if (k < len) {
        cp = kReplacement;
        valid = false;
        return k;
    }
    cp = c;
    return len;
}

namespace {
// Code points of UTF-8 text (U+FFFD for each ill-formed part); *invalid tells whether any.
template <typename F>
void ForEachUtf8CodePoint(std::string_view text, bool* invalid, F f) {
    bool bad = false;
    while (!text.empty()) {
        char32_t c;
        bool ok;
        std::size_t used = DecodeUtf8(text, c, ok);
        if (!ok) bad = true;
        f(c);
        text.remove_prefix(used);
    }
    if (invalid) *invalid = bad;
}
}  // namespace

std::string WideToUtf8(std::wstring_view text, bool* invalid) {
    std::string out;
    out.reserve(text.size());
    bool bad = false;
    ForEachCodePoint<wchar_t>(text, [&](char32_t c, bool lone) {
        if (lone || c > 0x10FFFF) bad = true;
        AppendUtf8(out, c);
    });
    if (invalid) *invalid = bad;
    return out;
}

std::wstring Utf8ToWide(std::string_view text, bool* invalid) {
    std::wstring out;
    out.reserve(text.size());
    ForEachUtf8CodePoint(text, invalid, [&](char32_t c) { out.push_back(static_cast<wchar_t>(c)); });
    return out;
}

std::u16string WideToUtf16(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    // Surrogate units (paired or lone) pass through as they are.
    for (wchar_t wc : text) AppendUtf16(out, static_cast<char32_t>(wc));
    return out;
}

void Utf16ToWide(std::u16string_view text, std::wstring& out) {
    // A code point takes at most as many wide units as UTF-16 units: write in place, then cut.
    out.resize(text.size());
    wchar_t* next = out.data();
    // Units outside the surrogate range are code points of their own; from the first
    // surrogate on, the code points are worked out (no pair starts before it).
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDFFF) break;
        *next++ = static_cast<wchar_t>(u);
    }
    if (i < text.size())
        ForEachCodePoint<char16_t>(text.substr(i), [&](char32_t c, bool) { *next++ = static_cast<wchar_t>(c); });
    out.resize(static_cast<std::size_t>(next - out.data()));
}

std::wstring Utf16ToWide(std::u16string_view text) {
    std::wstring out;
    Utf16ToWide(text, out);
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text, bool* invalid) {
    std::string out;
    out.reserve(text.size());
    bool bad = false;
    ForEachCodePoint<char16_t>(text, [&](char32_t c, bool lone) {
        if (lone) bad = true;
        AppendUtf8(out, c);
    });
    if (invalid) *invalid = bad;
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text, bool* invalid) {
    std::u16string out;
    out.reserve(text.size());
    ForEachUtf8CodePoint(text, invalid, [&](char32_t c) { AppendUtf16(out, c); });
    return out;
}

}  // namespace orv
