// printf-style formatting with the rules of the Windows C runtime (see base/cstring.h).
//
// Each conversion is parsed here and its argument taken with the type Windows gives it;
// numbers are then printed by the C library's snprintf with an equivalent narrow
// specification, and strings and characters are padded here, so the result does not
// depend on the C library's wide-printf rules (which differ for %s and %c).
#include <cstdio>
#include <cstring>
#include <string>

#include "base/cstring.h"

namespace orv {

namespace {

enum class Size { None, Hh, H, L, Ll, I32, I64, I, Z, J, T, BigL, W };

template <typename C>
void Pad(std::basic_string<C>& out, std::basic_string<C> body, bool left, int width, C fill = C(' ')) {
    if (width > 0 && static_cast<int>(body.size()) < width) {
        std::basic_string<C> pad(static_cast<std::size_t>(width) - body.size(), fill);
        body = left ? body + pad : pad + body;
    }
    out += body;
}

template <typename C>
std::basic_string<C> Widen(const std::string& s);
template <>
std::basic_string<wchar_t> Widen<wchar_t>(const std::string& s) { return std::wstring(s.begin(), s.end()); }
template <>
std::basic_string<char> Widen<char>(const std::string& s) { return s; }

template <typename C>
std::basic_string<C> FromWide(const wchar_t* s, std::size_t n);
template <>
std::basic_string<wchar_t> FromWide<wchar_t>(const wchar_t* s, std::size_t n) { return std::wstring(s, n); }
template <>
std::basic_string<char> FromWide<char>(const wchar_t* s, std::size_t n) { return WideToUtf8(std::wstring_view(s, n)); }

template <typename C>
std::basic_string<C> FromNarrow(const char* s, std::size_t n);
template <>
std::basic_string<wchar_t> FromNarrow<wchar_t>(const char* s, std::size_t n) { return Utf8ToWide(std::string_view(s, n)); }
template <>
std::basic_string<char> FromNarrow<char>(const char* s, std::size_t n) { return std::string(s, n); }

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
        std::string flags;
        bool left = false, zero = false;
        for (;; ++f) {
            if (*f == C('-')) left = true;
            else if (*f == C('0')) zero = true;
            else if (*f == C('+') || *f == C(' ') || *f == C('#')) {}
            else break;
            flags += static_cast<char>(*f);
        }
        // width
        int width = -1;
        if (*f == C('*')) {
            width = va_arg(args, int);
            if (width < 0) { left = true; flags += '-'; width = -width; }
            ++f;
        } else if (*f >= C('0') && *f <= C('9')) {
            width = 0;
            while (*f >= C('0') && *f <= C('9')) width = width * 10 + (*f++ - C('0'));
        }
        // precision
        int precision = -1;
        if (*f == C('.')) {
            ++f;
            precision = 0;
            if (*f == C('*')) {
                precision = va_arg(args, int);
                ++f;
            } else {
                while (*f >= C('0') && *f <= C('9')) precision = precision * 10 + (*f++ - C('0'));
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
        if (conv == C(0)) {  // a lone '%' at the end: copy it
            out.append(specStart, f);
            break;
        }
        ++f;

        std::string spec = "%" + flags;
        if (width >= 0) spec += std::to_string(width);
        if (precision >= 0) spec += "." + std::to_string(precision);

        char buf[512];
        auto num = [&](const char* sizeMod, char c, auto value) {
            std::string s = spec + sizeMod + c;
            int n = std::snprintf(buf, sizeof buf, s.c_str(), value);
            if (n >= static_cast<int>(sizeof buf)) {
                std::string big(static_cast<std::size_t>(n) + 1, '\0');
                std::snprintf(big.data(), big.size(), s.c_str(), value);
                big.resize(static_cast<std::size_t>(n));
                out += Widen<C>(big);
            } else if (n > 0) {
                out += Widen<C>(std::string(buf, static_cast<std::size_t>(n)));
            }
        };

        switch (static_cast<char>(conv)) {
        case 'd':
        case 'i': {
            switch (size) {
            case Size::Ll: case Size::I64: case Size::J: num("ll", 'd', static_cast<long long>(va_arg(args, long long))); break;
            case Size::I: case Size::Z: case Size::T: num("ll", 'd', static_cast<long long>(va_arg(args, std::intptr_t))); break;
            case Size::H: num("", 'd', static_cast<int>(static_cast<short>(va_arg(args, int)))); break;
            case Size::Hh: num("", 'd', static_cast<int>(static_cast<signed char>(va_arg(args, int)))); break;
            default: num("", 'd', va_arg(args, int)); break;
            }
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            char c = static_cast<char>(conv);
            switch (size) {
            case Size::Ll: case Size::I64: case Size::J: num("ll", c, static_cast<unsigned long long>(va_arg(args, unsigned long long))); break;
            case Size::I: case Size::Z: case Size::T: num("ll", c, static_cast<unsigned long long>(va_arg(args, std::uintptr_t))); break;
            case Size::H: num("", c, static_cast<unsigned>(static_cast<unsigned short>(va_arg(args, unsigned)))); break;
            case Size::Hh: num("", c, static_cast<unsigned>(static_cast<unsigned char>(va_arg(args, unsigned)))); break;
            default: num("", c, va_arg(args, unsigned)); break;
            }
            break;
        }
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A': {
            char c = static_cast<char>(conv);
            if (size == Size::BigL) num("L", c, va_arg(args, long double));
            else num("", c, va_arg(args, double));
            break;
        }
        case 'p': {
            void* p = va_arg(args, void*);
            // Windows prints pointers as 16 upper-case hexadecimal digits.
            std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
            Pad<C>(out, Widen<C>(buf), left, width);
            break;
        }
        case 'c':
        case 'C': {
            // %c is the string's own character type, %C the other; h/l/w name it explicitly.
            bool wideArg = (size == Size::L || size == Size::W) ? true
                         : (size == Size::H) ? false
                         : ((conv == C('c')) == kWide);
            int v = va_arg(args, int);
            std::basic_string<C> body;
            if (wideArg) {
                wchar_t wc = static_cast<wchar_t>(v);
                body = FromWide<C>(&wc, 1);
            } else {
                char ch = static_cast<char>(v);
                body = FromNarrow<C>(&ch, 1);
            }
            Pad<C>(out, body, left, width);
            break;
        }
        case 's':
        case 'S': {
            bool wideArg = (size == Size::L || size == Size::W) ? true
                         : (size == Size::H) ? false
                         : ((conv == C('s')) == kWide);
            std::basic_string<C> body;
            if (wideArg) {
                const wchar_t* s = va_arg(args, const wchar_t*);
                if (!s) s = L"(null)";
                std::size_t n = 0;
                while (s[n] && (precision < 0 || n < static_cast<std::size_t>(precision))) ++n;
                body = FromWide<C>(s, n);
            } else {
                const char* s = va_arg(args, const char*);
                if (!s) s = "(null)";
                std::size_t n = 0;
                while (s[n] && (precision < 0 || n < static_cast<std::size_t>(precision))) ++n;
                body = FromNarrow<C>(s, n);
            }
            Pad<C>(out, body, left, width, (zero && !left) ? C('0') : C(' '));
            break;
        }
        case 'n':
            // Writing through %n is refused; the argument is consumed.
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

std::wstring FormatWideV(const wchar_t* format, va_list args) { return FormatImpl<wchar_t>(format, args); }
std::string FormatNarrowV(const char* format, va_list args) { return FormatImpl<char>(format, args); }

}  // namespace orv
