// printf-style formatting with the rules of the Windows C runtime (see base/cstring.h).
//
// Each conversion is parsed here and its argument taken with the type Windows gives it;
// finite numbers are then printed by the C library's snprintf with an equivalent narrow
// conversion (the rules for them are the same), while strings, characters, pointers,
// infinities and NaNs are produced here, where the two runtimes differ.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "base/cstring.h"

namespace orv {

namespace {

enum class Size { None, Hh, H, L, Ll, I32, I64, I, Z, J, T, BigL, W };

// Widths and precisions above this are refused (the conversion is copied as it stands).
constexpr int kMaxField = 1 << 24;

template <typename C>
void Pad(std::basic_string<C>& out, const std::basic_string<C>& body, bool left, int width, C fill) {
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
    if (body.size() >= w) {
        out += body;
    } else if (left) {
        out += body;
        out.append(w - body.size(), C(' '));
    } else {
        out.append(w - body.size(), fill);
        out += body;
    }
}

template <typename C>
std::basic_string<C> FromAscii(const char* s, std::size_t n) {
    return std::basic_string<C>(s, s + n);
}

// Text of a wide string argument, at most `precision` output units (negative: no limit).
template <typename C>
std::basic_string<C> WideArg(const wchar_t* s, int precision) {
    std::basic_string<C> body;
    const std::size_t limit = precision < 0 ? std::numeric_limits<std::size_t>::max() : static_cast<std::size_t>(precision);
    if constexpr (sizeof(C) == sizeof(wchar_t)) {
        for (std::size_t n = 0; s[n] && n < limit; ++n) body += static_cast<C>(s[n]);
    } else {
        // Narrow output: the precision counts bytes, and a character is never cut in two.
        for (std::size_t i = 0; s[i];) {
            std::size_t units = (s[i] >= 0xD800 && s[i] <= 0xDBFF && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) ? 2 : 1;
            std::string piece = WideToUtf8(std::wstring_view(s + i, units));
            if (body.size() + piece.size() > limit) break;
            body += piece;
            i += units;
        }
    }
    return body;
}

// Text of a narrow (UTF-8) string argument, at most `precision` output units.
template <typename C>
std::basic_string<C> NarrowArg(const char* s, int precision) {
    std::basic_string<C> body;
    const std::size_t limit = precision < 0 ? std::numeric_limits<std::size_t>::max() : static_cast<std::size_t>(precision);
    if constexpr (sizeof(C) == sizeof(char)) {
        for (std::size_t n = 0; s[n] && n < limit; ++n) body += s[n];
    } else {
        // Wide output: the precision counts wide characters; bytes are read only up to the
        // terminator (a continuation byte is never NUL, so no decode passes it).
        while (*s && body.size() < limit) {
            std::size_t avail = 0;
            while (avail < 4 && s[avail]) ++avail;
            char32_t cp;
            bool valid;
            std::size_t used = DecodeUtf8(std::string_view(s, avail), cp, valid);
            body += static_cast<C>(cp);
            s += used;
        }
    }
    return body;
}

// Windows' texts for infinities and NaNs: "inf", "nan", "nan(ind)" for the indefinite value
// (the negative quiet NaN without payload that invalid operations give), "nan(snan)" for a
// signalling NaN; upper case for the upper-case conversions.
std::string NonFinite(long double value, bool isDouble, double asDouble, bool upper, bool plus, bool space) {
    std::string body;
    if (std::signbit(value)) body = "-";
    else if (plus) body = "+";
    else if (space) body = " ";
    if (std::isinf(value)) {
        body += "inf";
    } else {
        body += "nan";
        if (isDouble) {
            std::uint64_t bits;
            std::memcpy(&bits, &asDouble, sizeof bits);
            const std::uint64_t mantissa = bits & 0x000FFFFFFFFFFFFFull;
            const bool quiet = (mantissa & 0x0008000000000000ull) != 0;
            if (!quiet) body += "(snan)";
            else if (std::signbit(asDouble) && mantissa == 0x0008000000000000ull) body += "(ind)";
        }
    }
    if (upper)
        for (auto& ch : body) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return body;
}

template <typename C>
std::basic_string<C> FormatImpl(const C* f, va_list ap) {
    constexpr bool kWide = sizeof(C) == sizeof(wchar_t);
    std::basic_string<C> out;
    va_list args;
    va_copy(args, ap);
    while (*f) {
        if (*f != C('%')) {
            out += *f++;
            continue;
        }
        const C* specStart = f;
        ++f;
        if (*f == C('%')) {
            out += C('%');
            ++f;
            continue;
        }
        // flags
        bool left = false, zero = false, plus = false, space = false, alt = false;
        for (;; ++f) {
            if (*f == C('-')) left = true;
            else if (*f == C('0')) zero = true;
            else if (*f == C('+')) plus = true;
            else if (*f == C(' ')) space = true;
            else if (*f == C('#')) alt = true;
            else break;
        }
        bool tooWide = false;
        auto number = [&](int& value) {
            value = 0;
            while (*f >= C('0') && *f <= C('9')) {
                if (value <= kMaxField) value = value * 10 + static_cast<int>(*f - C('0'));
                ++f;
            }
            if (value > kMaxField) tooWide = true;
        };
        // width
        int width = -1;
        if (*f == C('*')) {
            width = va_arg(args, int);
            if (width < 0) {
                left = true;
                width = width == std::numeric_limits<int>::min() ? kMaxField + 1 : -width;
            }
            if (width > kMaxField) tooWide = true;
            ++f;
        } else if (*f >= C('0') && *f <= C('9')) {
            number(width);
        }
        // precision
        int precision = -1;
        if (*f == C('.')) {
            ++f;
            if (*f == C('*')) {
                precision = va_arg(args, int);
                if (precision < 0) precision = -1;  // a negative precision counts as none
                if (precision > kMaxField) tooWide = true;
                ++f;
            } else {
                number(precision);
            }
        }
        // size
        Size size = Size::None;
        if (f[0] == C('h') && f[1] == C('h')) { size = Size::Hh; f += 2; }
        else if (f[0] == C('h')) { size = Size::H; ++f; }
        else if (f[0] == C('l') && f[1] == C('l')) { size = Size::Ll; f += 2; }
        else if (f[0] == C('l')) { size = Size::L; ++f; }
        else if (f[0] == C('I') && f[1] == C('6') && f[2] == C('4')) { size = Size::I64; f += 3; }
        else if (f[0] == C('I') && f[1] == C('3') && f[2] == C('2')) { size = Size::I32; f += 3; }
        else if (f[0] == C('I')) { size = Size::I; ++f; }
        else if (f[0] == C('z')) { size = Size::Z; ++f; }
        else if (f[0] == C('j')) { size = Size::J; ++f; }
        else if (f[0] == C('t')) { size = Size::T; ++f; }
        else if (f[0] == C('L')) { size = Size::BigL; ++f; }
        else if (f[0] == C('w')) { size = Size::W; ++f; }

        const C conv = *f;
        if (conv == C(0)) {  // an unfinished conversion at the end: copy it
            out.append(specStart, f);
            break;
        }
        ++f;
        if (tooWide) {
            out.append(specStart, f);
            continue;
        }

        std::string narrowConv = "%";
        if (left) narrowConv += '-';
        if (zero) narrowConv += '0';
        if (plus) narrowConv += '+';
        if (space) narrowConv += ' ';
        if (alt) narrowConv += '#';
        if (width >= 0) narrowConv += std::to_string(width);
        if (precision >= 0) narrowConv += "." + std::to_string(precision);

        auto num = [&](const char* sizeMod, char c, auto value) {
            const std::string s = narrowConv + sizeMod + c;
            char buf[512];
            int n = std::snprintf(buf, sizeof buf, s.c_str(), value);
            if (n < 0) return;
            if (n >= static_cast<int>(sizeof buf)) {
                std::string big(static_cast<std::size_t>(n) + 1, '\0');
                std::snprintf(big.data(), big.size(), s.c_str(), value);
                out += FromAscii<C>(big.data(), static_cast<std::size_t>(n));
            } else {
                out += FromAscii<C>(buf, static_cast<std::size_t>(n));
            }
        };
        // Character and string arguments: %c/%s are the string's own width, %C/%S the
        // other; h names narrow and l/w wide explicitly.
        auto wideArgument = [&](bool lowerCase) {
            if (size == Size::L || size == Size::W) return true;
            if (size == Size::H) return false;
            return lowerCase == kWide;
        };
        const C fill = (zero && !left) ? C('0') : C(' ');

        switch (static_cast<char>(conv)) {
        case 'd':
        case 'i':
            switch (size) {
            case Size::Ll: case Size::I64: case Size::J: num("ll", 'd', va_arg(args, long long)); break;
            case Size::I: case Size::Z: case Size::T: num("ll", 'd', static_cast<long long>(va_arg(args, std::intptr_t))); break;
            case Size::H: num("", 'd', static_cast<int>(static_cast<short>(va_arg(args, int)))); break;
            case Size::Hh: num("", 'd', static_cast<int>(static_cast<signed char>(va_arg(args, int)))); break;
            default: num("", 'd', va_arg(args, int)); break;  // also %ld: long is 32 bits
            }
            break;
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            const char c = static_cast<char>(conv);
            switch (size) {
            case Size::Ll: case Size::I64: case Size::J: num("ll", c, va_arg(args, unsigned long long)); break;
            case Size::I: case Size::Z: case Size::T: num("ll", c, static_cast<unsigned long long>(va_arg(args, std::uintptr_t))); break;
            case Size::H: num("", c, static_cast<unsigned>(static_cast<unsigned short>(va_arg(args, unsigned)))); break;
            case Size::Hh: num("", c, static_cast<unsigned>(static_cast<unsigned char>(va_arg(args, unsigned)))); break;
            default: num("", c, va_arg(args, unsigned)); break;  // also %lu/%lx: 32 bits
            }
            break;
        }
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A': {
            const char c = static_cast<char>(conv);
            const bool upper = c >= 'A' && c <= 'Z';
            if (size == Size::BigL) {
                long double v = va_arg(args, long double);
                if (std::isfinite(v)) {
                    num("L", c, v);
                } else {
                    const std::string t = NonFinite(v, false, 0, upper, plus, space);
                    Pad(out, FromAscii<C>(t.data(), t.size()), left, width, C(' '));
                }
            } else {
                double v = va_arg(args, double);
                if (std::isfinite(v)) {
                    num("", c, v);
                } else {
                    const std::string t = NonFinite(v, true, v, upper, plus, space);
                    Pad(out, FromAscii<C>(t.data(), t.size()), left, width, C(' '));
                }
            }
            break;
        }
        case 'p': {
            // 16 upper-case hexadecimal digits, no prefix; padded with blanks.
            const void* p = va_arg(args, void*);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
            Pad(out, FromAscii<C>(buf, std::strlen(buf)), left, width, C(' '));
            break;
        }
        case 'c':
        case 'C': {
            const int v = va_arg(args, int);
            std::basic_string<C> body;
            if (wideArgument(conv == C('c'))) {
                const wchar_t wc[2] = {static_cast<wchar_t>(v), 0};
                body = WideArg<C>(wc, -1);
                if (v == 0) body.assign(1, C(0));
            } else {
                const char ch[2] = {static_cast<char>(v), 0};
                body = NarrowArg<C>(ch, -1);
                if (static_cast<char>(v) == 0) body.assign(1, C(0));
            }
            Pad(out, body, left, width, fill);
            break;
        }
        case 's':
        case 'S': {
            std::basic_string<C> body;
            if (wideArgument(conv == C('s'))) {
                const wchar_t* s = va_arg(args, const wchar_t*);
                body = WideArg<C>(s ? s : L"(null)", precision);
            } else {
                const char* s = va_arg(args, const char*);
                body = NarrowArg<C>(s ? s : "(null)", precision);
            }
            Pad(out, body, left, width, fill);
            break;
        }
        case 'n':
            // Writing through %n is refused; the argument is consumed and nothing is written.
            (void)va_arg(args, void*);
            break;
        default:
            out.append(specStart, f);
            break;
        }
    }
    va_end(args);
    return out;
}

}  // namespace

std::wstring FormatWideV(const wchar_t* format, va_list args) { return FormatImpl<wchar_t>(format ? format : L"", args); }
std::string FormatNarrowV(const char* format, va_list args) { return FormatImpl<char>(format ? format : "", args); }

std::wstring FormatWide(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring r = FormatWideV(format, args);
    va_end(args);
    return r;
}

std::string FormatNarrow(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string r = FormatNarrowV(format, args);
    va_end(args);
    return r;
}

}  // namespace orv
