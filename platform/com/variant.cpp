#include "com/variant.h"

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <limits>
#include <string>

#include "com/automation.h"
#include "com/oledate.h"
#include "com/safearray.h"

// The layout callers and stored data rely on (64-bit automation layout).
static_assert(sizeof(VARIANT) == 24);
static_assert(sizeof(DECIMAL) == 16);
static_assert(sizeof(CY) == 8);
static_assert(offsetof(VARIANT, lVal) == 8 && offsetof(VARIANT, decVal) == 0);

namespace {

using u128 = unsigned __int128;

bool IsBaseType(VARTYPE t) {
    switch (t) {
        case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BSTR:
        case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_UNKNOWN: case VT_DECIMAL: case VT_I1:
        case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT: case VT_UINT:
            return true;
        default:
            return false;
    }
}

// Whether vt is a type a VARIANT may hold.
bool IsValidVariantType(VARTYPE vt) {
    VARTYPE base = vt & VT_TYPEMASK;
    if (vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF)) return false;
    if (vt & VT_ARRAY) return IsBaseType(base) || base == VT_VARIANT;
    if (vt & VT_BYREF) return IsBaseType(base) || base == VT_VARIANT;
    return base == VT_EMPTY || base == VT_NULL || IsBaseType(base);
}

// ---- numbers ---------------------------------------------------------------------------

// A number on its way between types: exact when it is an integer, else a long double.
struct Number {
    bool isInt = true;
    bool isUnsigned = false;  // u holds a value above INT64_MAX
    long long i = 0;
    unsigned long long u = 0;
    long double f = 0;

    static Number FromSigned(long long v) { Number n; n.i = v; return n; }
    static Number FromUnsigned(unsigned long long v) {
        Number n;
        if (v > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
            n.isUnsigned = true;
            n.u = v;
        } else {
            n.i = static_cast<long long>(v);
        }
        return n;
    }
    static Number FromReal(long double v) { Number n; n.isInt = false; n.f = v; return n; }
    long double AsReal() const {
        if (!isInt) return f;
        return isUnsigned ? static_cast<long double>(u) : static_cast<long double>(i);
    }
    bool IsZero() const { return isInt ? (!isUnsigned && i == 0) : f == 0; }
};

// Integer in [lo, hi] (as long double bounds, exact for 64-bit values), rounding half to even.
HRESULT ToInteger(const Number& n, long double lo, long double hi, long double& out) {
    long double v;
    if (n.isInt) {
        v = n.AsReal();
    } else {
        if (std::isnan(n.f)) return DISP_E_OVERFLOW;
        v = std::nearbyintl(n.f);
    }
    if (v < lo || v > hi) return DISP_E_OVERFLOW;
    out = v;
    return S_OK;
}

HRESULT ToInt64(const Number& n, long long& out) {
    if (n.isInt && !n.isUnsigned) { out = n.i; return S_OK; }
    if (n.isInt) return DISP_E_OVERFLOW;
    long double v;
    // 2^63 is exactly representable; the upper bound is exclusive.
    if (HRESULT hr = ToInteger(n, -9223372036854775808.0L, 9223372036854775807.0L, v); FAILED(hr)) return hr;
    if (v >= 9223372036854775808.0L) return DISP_E_OVERFLOW;
    out = static_cast<long long>(v);
    return S_OK;
}

HRESULT ToUInt64(const Number& n, unsigned long long& out) {
    if (n.isInt) {
        if (n.isUnsigned) { out = n.u; return S_OK; }
        if (n.i < 0) return DISP_E_OVERFLOW;
        out = static_cast<unsigned long long>(n.i);
        return S_OK;
    }
    long double v;
    if (HRESULT hr = ToInteger(n, 0.0L, 18446744073709551615.0L, v); FAILED(hr)) return hr;
    if (v >= 18446744073709551616.0L) return DISP_E_OVERFLOW;
    out = static_cast<unsigned long long>(v);
    return S_OK;
}

HRESULT ToRangedSigned(const Number& n, long long lo, long long hi, long long& out) {
    long long v;
    if (HRESULT hr = ToInt64(n, v); FAILED(hr)) return hr;
    if (v < lo || v > hi) return DISP_E_OVERFLOW;
    out = v;
    return S_OK;
}

HRESULT ToRangedUnsigned(const Number& n, unsigned long long hi, unsigned long long& out) {
    unsigned long long v;
    if (HRESULT hr = ToUInt64(n, v); FAILED(hr)) return hr;
    if (v > hi) return DISP_E_OVERFLOW;
    out = v;
    return S_OK;
}

// ---- decimal ---------------------------------------------------------------------------

constexpr u128 kDecimalMax = (static_cast<u128>(1) << 96) - 1;

u128 Mantissa(const DECIMAL& d) { return (static_cast<u128>(d.Hi32) << 64) | d.Lo64; }

std::string U128Text(u128 v) {
    if (v == 0) return "0";
    std::string s;
    while (v) { s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10))); v /= 10; }
    return s;
}

std::wstring DecimalText(const DECIMAL& d) {
    std::string digits = U128Text(Mantissa(d));
    int scale = d.scale;
    if (scale > 0) {
        while (static_cast<int>(digits.size()) <= scale) digits.insert(digits.begin(), '0');
        digits.insert(digits.end() - scale, '.');
        while (digits.back() == '0') digits.pop_back();
        if (digits.back() == '.') digits.pop_back();
    }
    if ((d.sign & DECIMAL_NEG) && digits != "0") digits.insert(digits.begin(), '-');
    return std::wstring(digits.begin(), digits.end());
}

long double DecimalValue(const DECIMAL& d) {
    long double v = static_cast<long double>(Mantissa(d));
    for (int i = 0; i < d.scale; ++i) v /= 10;
    return (d.sign & DECIMAL_NEG) ? -v : v;
}

// Parses "[-]digits[.digits][e[+-]digits]" (no blanks) into a DECIMAL, rounding half to
// even beyond 28 decimals.
HRESULT DecimalFromPlainText(const std::string& s, DECIMAL& out) {
    std::size_t p = 0;
    bool neg = false;
    if (p < s.size() && (s[p] == '-' || s[p] == '+')) neg = s[p++] == '-';
    std::string digits;
    int scale = 0;
    bool point = false;
    for (; p < s.size() && (std::isdigit(static_cast<unsigned char>(s[p])) || s[p] == '.'); ++p) {
        if (s[p] == '.') { point = true; continue; }
        digits += s[p];
        if (point) ++scale;
    }
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
        // The exponent saturates: any exponent beyond the digits' count plus the decimal
        // range gives the same result (overflow or zero), and the scale stays a small number.
        ++p;
        bool negExp = false;
        if (p < s.size() && (s[p] == '-' || s[p] == '+')) negExp = s[p++] == '-';
        if (p >= s.size()) return DISP_E_TYPEMISMATCH;
        const long long limit = static_cast<long long>(digits.size()) + 64;
        long long e = 0;
        for (; p < s.size(); ++p) {
            if (!std::isdigit(static_cast<unsigned char>(s[p]))) return DISP_E_TYPEMISMATCH;
            e = std::min(limit, e * 10 + (s[p] - '0'));
        }
        scale = static_cast<int>(std::clamp(static_cast<long long>(scale) + (negExp ? e : -e), -limit, limit));
    }
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    if (zero && scale < 0) scale = 0;  // zero times any power of ten
    // A significant digit followed by 29 or more digits is beyond the decimal range.
    if (scale < 0 && !zero && digits.size() - digits.find_first_not_of('0') + static_cast<std::size_t>(-scale) > 29)
        return DISP_E_OVERFLOW;
    while (scale < 0) { digits += '0'; ++scale; }
    // Digits beyond 28 decimals are rounded off, half to even.
    bool roundUp = false;
    if (scale > 28) {
        std::size_t drop = static_cast<std::size_t>(scale - 28);
        if (drop > digits.size()) digits.insert(0, drop - digits.size(), '0');
        std::string gone = digits.substr(digits.size() - drop);
        digits.erase(digits.size() - drop);
        scale = 28;
        bool restNonZero = gone.find_first_not_of('0', 1) != std::string::npos;
        bool lastOdd = !digits.empty() && (digits.back() - '0') % 2 == 1;
        roundUp = gone[0] > '5' || (gone[0] == '5' && (restNonZero || lastOdd));
    }
    std::size_t nz = digits.find_first_not_of('0');
    digits = nz == std::string::npos ? "0" : digits.substr(nz);
    u128 m = 0;
    for (char c : digits) {
        if (m > (kDecimalMax - 9) / 10) return DISP_E_OVERFLOW;
        m = m * 10 + static_cast<unsigned>(c - '0');
    }
    if (roundUp) ++m;
    if (m > kDecimalMax) return DISP_E_OVERFLOW;
    out = DECIMAL{};
    out.scale = static_cast<BYTE>(scale);
    out.sign = (neg && m != 0) ? DECIMAL_NEG : 0;
    out.Hi32 = static_cast<ULONG>(m >> 64);
    out.Lo64 = static_cast<ULONGLONG>(m);
    return S_OK;
}

// ---- text ------------------------------------------------------------------------------

// Reads a number written with "." as decimal point and optional "," thousands separators,
// leading/trailing blanks and an exponent. plain receives the normalised text.
HRESULT ParseNumberText(std::wstring_view s, Number& out, std::string* plain = nullptr) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::iswspace(static_cast<wint_t>(s[b]))) ++b;
    while (e > b && std::iswspace(static_cast<wint_t>(s[e - 1]))) --e;
    std::string t;
    std::size_t p = b;
    if (p < e && (s[p] == L'+' || s[p] == L'-')) {
        if (s[p] == L'-') t += '-';
        ++p;
    }
    int intDigits = 0, fracDigits = 0;
    bool isInt = true;
    for (; p < e; ++p) {
        wchar_t c = s[p];
        if (c >= L'0' && c <= L'9') { t += static_cast<char>(c); ++intDigits; continue; }
        if (c == L',' && intDigits > 0 && p + 1 < e && s[p + 1] >= L'0' && s[p + 1] <= L'9') continue;
        break;
    }
    if (p < e && s[p] == L'.') {
        isInt = false;
        t += '.';
        for (++p; p < e && s[p] >= L'0' && s[p] <= L'9'; ++p) { t += static_cast<char>(s[p]); ++fracDigits; }
    }
    if (intDigits + fracDigits == 0) return DISP_E_TYPEMISMATCH;
    if (p < e && (s[p] == L'e' || s[p] == L'E')) {
        isInt = false;
        t += 'e';
        ++p;
        if (p < e && (s[p] == L'+' || s[p] == L'-')) t += static_cast<char>(s[p++]);
        int expDigits = 0;
        for (; p < e && s[p] >= L'0' && s[p] <= L'9'; ++p, ++expDigits) t += static_cast<char>(s[p]);
        if (!expDigits) return DISP_E_TYPEMISMATCH;
    }
    if (p != e) return DISP_E_TYPEMISMATCH;
    if (plain) *plain = t;
    if (isInt) {
        long long v;
        auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        if (r.ec == std::errc() && r.ptr == t.data() + t.size()) { out = Number::FromSigned(v); return S_OK; }
        unsigned long long uv;
        r = std::from_chars(t.data(), t.data() + t.size(), uv);
        if (r.ec == std::errc() && r.ptr == t.data() + t.size()) { out = Number::FromUnsigned(uv); return S_OK; }
    }
    long double v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return DISP_E_TYPEMISMATCH;
    out = Number::FromReal(v);
    return S_OK;
}

std::wstring RealText(double v, int precision) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
    std::string s(buf, r.ptr);
    for (char& c : s)
        if (c == 'e') c = 'E';
    return std::wstring(s.begin(), s.end());
}

std::wstring CyText(LONGLONG cy) {
    bool neg = cy < 0;
    unsigned long long a = neg ? 0ULL - static_cast<unsigned long long>(cy) : static_cast<unsigned long long>(cy);
    std::string s = std::to_string(a / 10000);
    unsigned frac = static_cast<unsigned>(a % 10000);
    if (frac) {
        char f[8];
        std::snprintf(f, sizeof f, "%04u", frac);
        std::string fs(f);
        while (fs.back() == '0') fs.pop_back();
        s += '.' + fs;
    }
    if (neg) s.insert(s.begin(), '-');
    return std::wstring(s.begin(), s.end());
}

bool EqualsNoCase(std::wstring_view a, const wchar_t* b) {
    std::size_t n = std::wcslen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != static_cast<wint_t>(b[i])) return false;
    return true;
}

HRESULT BoolFromText(std::wstring_view s, VARIANT_BOOL& out) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::iswspace(static_cast<wint_t>(s[b]))) ++b;
    while (e > b && std::iswspace(static_cast<wint_t>(s[e - 1]))) --e;
    std::wstring_view t = s.substr(b, e - b);
    if (EqualsNoCase(t, L"true")) { out = VARIANT_TRUE; return S_OK; }
    if (EqualsNoCase(t, L"false")) { out = VARIANT_FALSE; return S_OK; }
    Number n;
    if (HRESULT hr = ParseNumberText(t, n); FAILED(hr)) return hr;
    out = n.IsZero() ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

// ---- the conversion --------------------------------------------------------------------

// The numeric value of a (non-reference) source, for numeric and boolean targets.
HRESULT NumberOf(const VARIANT& v, Number& n) {
    switch (v.vt) {
        case VT_EMPTY: n = Number::FromSigned(0); return S_OK;
        case VT_I1: n = Number::FromSigned(v.cVal); return S_OK;
        case VT_UI1: n = Number::FromSigned(v.bVal); return S_OK;
        case VT_I2: n = Number::FromSigned(v.iVal); return S_OK;
        case VT_UI2: n = Number::FromSigned(v.uiVal); return S_OK;
        case VT_I4: n = Number::FromSigned(v.lVal); return S_OK;
        case VT_UI4: n = Number::FromSigned(v.ulVal); return S_OK;
        case VT_INT: n = Number::FromSigned(v.intVal); return S_OK;
        case VT_UINT: n = Number::FromSigned(v.uintVal); return S_OK;
        case VT_I8: n = Number::FromSigned(v.llVal); return S_OK;
        case VT_UI8: n = Number::FromUnsigned(v.ullVal); return S_OK;
        case VT_BOOL: n = Number::FromSigned(v.boolVal); return S_OK;  // -1 for VARIANT_TRUE
        case VT_R4: n = Number::FromReal(v.fltVal); return S_OK;
        case VT_R8: n = Number::FromReal(v.dblVal); return S_OK;
        case VT_DATE: n = Number::FromReal(v.date); return S_OK;
        case VT_CY:
            if (v.cyVal.int64 % 10000 == 0) n = Number::FromSigned(v.cyVal.int64 / 10000);
            else n = Number::FromReal(static_cast<long double>(v.cyVal.int64) / 10000.0L);
            return S_OK;
        case VT_DECIMAL: n = Number::FromReal(DecimalValue(v.decVal)); return S_OK;
        case VT_BSTR: return ParseNumberText(orv::BstrView(v.bstrVal), n);
        default: return DISP_E_TYPEMISMATCH;
    }
}

HRESULT ToText(const VARIANT& v, USHORT flags, std::wstring& out) {
    switch (v.vt) {
        case VT_EMPTY: out.clear(); return S_OK;
        case VT_I1: out = std::to_wstring(v.cVal); return S_OK;
        case VT_UI1: out = std::to_wstring(v.bVal); return S_OK;
        case VT_I2: out = std::to_wstring(v.iVal); return S_OK;
        case VT_UI2: out = std::to_wstring(v.uiVal); return S_OK;
        case VT_I4: out = std::to_wstring(v.lVal); return S_OK;
        case VT_UI4: out = std::to_wstring(v.ulVal); return S_OK;
        case VT_INT: out = std::to_wstring(v.intVal); return S_OK;
        case VT_UINT: out = std::to_wstring(v.uintVal); return S_OK;
        case VT_I8: out = std::to_wstring(v.llVal); return S_OK;
        case VT_UI8: out = std::to_wstring(v.ullVal); return S_OK;
        case VT_R4: out = RealText(v.fltVal, 7); return S_OK;
        case VT_R8: out = RealText(v.dblVal, 15); return S_OK;
        case VT_CY: out = CyText(v.cyVal.int64); return S_OK;
        case VT_DECIMAL: out = DecimalText(v.decVal); return S_OK;
        case VT_BOOL:
            if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) out = v.boolVal ? L"True" : L"False";
            else out = std::to_wstring(v.boolVal);
            return S_OK;
        case VT_DATE: {
            BSTR b = nullptr;
            HRESULT hr = VarBstrFromDate(v.date, LOCALE_USER_DEFAULT, 0, &b);
            if (hr == E_INVALIDARG) return DISP_E_OVERFLOW;
            if (FAILED(hr)) return hr;
            out.assign(orv::BstrView(b));
            SysFreeString(b);
            return S_OK;
        }
        default: return DISP_E_TYPEMISMATCH;
    }
}

HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT& dst) {
    VariantInit(&dst);
    if (vt == src.vt) return VariantCopy(&dst, &src);
    if (src.vt & VT_ARRAY) return DISP_E_TYPEMISMATCH;
    switch (vt) {
        case VT_EMPTY: return S_OK;
        case VT_NULL:
            if (src.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
            dst.vt = VT_NULL;
            return S_OK;
        case VT_ERROR:
            return DISP_E_TYPEMISMATCH;
        case VT_DISPATCH:
        case VT_UNKNOWN: {
            if (src.vt == VT_EMPTY) { dst.vt = vt; dst.punkVal = nullptr; return S_OK; }
            if (src.vt != VT_DISPATCH && src.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
            if (!src.punkVal) { dst.vt = vt; dst.punkVal = nullptr; return S_OK; }
            void* p = nullptr;
            HRESULT hr = src.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &p);
            if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
            dst.vt = vt;
            dst.punkVal = static_cast<IUnknown*>(p);
            return S_OK;
        }
        case VT_BSTR: {
            std::wstring text;
            if (HRESULT hr = ToText(src, flags, text); FAILED(hr)) return hr;
            BSTR b = orv::BstrFromView(text);
            if (!b) return E_OUTOFMEMORY;
            dst.vt = VT_BSTR;
            dst.bstrVal = b;
            return S_OK;
        }
        case VT_BOOL: {
            if (src.vt == VT_BSTR) {
                VARIANT_BOOL b;
                if (HRESULT hr = BoolFromText(orv::BstrView(src.bstrVal), b); FAILED(hr)) return hr;
                dst.vt = VT_BOOL;
                dst.boolVal = b;
                return S_OK;
            }
            Number n;
            if (HRESULT hr = NumberOf(src, n); FAILED(hr)) return hr;
            dst.vt = VT_BOOL;
            dst.boolVal = n.IsZero() ? VARIANT_FALSE : VARIANT_TRUE;
            return S_OK;
        }
        case VT_DATE: {
            if (src.vt == VT_BSTR) {
                DATE d;
                if (HRESULT hr = VarDateFromStr(src.bstrVal ? src.bstrVal : L"", LOCALE_USER_DEFAULT, 0, &d); FAILED(hr)) return hr;
                dst.vt = VT_DATE;
                dst.date = d;
                return S_OK;
            }
            Number n;
            if (HRESULT hr = NumberOf(src, n); FAILED(hr)) return hr;
            long double v = n.AsReal();
            if (!(v > -657435.0L && v < 2958466.0L)) return DISP_E_OVERFLOW;
            dst.vt = VT_DATE;
            dst.date = static_cast<double>(v);
            return S_OK;
        }
        default:
            break;
    }

    // Numeric targets. A boolean goes to an unsigned type as its 16-bit value sign-extended
    // and cut to the target's width (VARIANT_TRUE sets all bits).
    Number n;
    if (HRESULT hr = NumberOf(src, n); FAILED(hr)) return hr;
    bool fromBool = src.vt == VT_BOOL;
    unsigned long long boolBits = static_cast<unsigned long long>(static_cast<long long>(src.boolVal));
    long long s = 0;
    unsigned long long u = 0;
    HRESULT hr = S_OK;
    switch (vt) {
        case VT_I1: hr = ToRangedSigned(n, -128, 127, s); dst.cVal = static_cast<CHAR>(s); break;
        case VT_I2: hr = ToRangedSigned(n, -32768, 32767, s); dst.iVal = static_cast<SHORT>(s); break;
        case VT_I4: hr = ToRangedSigned(n, INT32_MIN, INT32_MAX, s); dst.lVal = static_cast<LONG>(s); break;
        case VT_INT: hr = ToRangedSigned(n, INT32_MIN, INT32_MAX, s); dst.intVal = static_cast<INT>(s); break;
        case VT_I8: hr = ToInt64(n, s); dst.llVal = s; break;
        case VT_UI1:
            if (fromBool) u = boolBits & 0xFFu; else hr = ToRangedUnsigned(n, 0xFF, u);
            dst.bVal = static_cast<BYTE>(u);
            break;
        case VT_UI2:
            if (fromBool) u = boolBits & 0xFFFFu; else hr = ToRangedUnsigned(n, 0xFFFF, u);
            dst.uiVal = static_cast<USHORT>(u);
            break;
        case VT_UI4:
            if (fromBool) u = boolBits & 0xFFFFFFFFu; else hr = ToRangedUnsigned(n, 0xFFFFFFFF, u);
            dst.ulVal = static_cast<ULONG>(u);
            break;
        case VT_UINT:
            if (fromBool) u = boolBits & 0xFFFFFFFFu; else hr = ToRangedUnsigned(n, 0xFFFFFFFF, u);
            dst.uintVal = static_cast<UINT>(u);
            break;
        case VT_UI8:
            if (fromBool) u = boolBits; else hr = ToUInt64(n, u);
            dst.ullVal = u;
            break;
        case VT_R4: {
            long double v = n.AsReal();
            if (std::isfinite(v) && std::fabs(v) > FLT_MAX) hr = DISP_E_OVERFLOW;
            dst.fltVal = static_cast<float>(v);
            break;
        }
        case VT_R8: {
            long double v = n.AsReal();
            if (std::isinf(v) || (std::isfinite(v) && std::fabs(v) > DBL_MAX)) hr = DISP_E_OVERFLOW;
            dst.dblVal = static_cast<double>(v);
            break;
        }
        case VT_CY: {
            if (n.isInt) {
                if (n.isUnsigned || n.i > INT64_MAX / 10000 || n.i < INT64_MIN / 10000) {
                    hr = DISP_E_OVERFLOW;
                    break;
                }
                s = n.i * 10000;
            } else {
                hr = ToInt64(Number::FromReal(n.f * 10000.0L), s);
            }
            dst.cyVal.int64 = s;
            break;
        }
        case VT_DECIMAL: {
            std::string plain;
            if (src.vt == VT_BSTR) {
                Number ignored;
                hr = ParseNumberText(orv::BstrView(src.bstrVal), ignored, &plain);
            } else if (src.vt == VT_CY) {
                std::wstring t = CyText(src.cyVal.int64);
                plain.assign(t.begin(), t.end());
            } else if (n.isInt) {
                plain = n.isUnsigned ? std::to_string(n.u) : std::to_string(n.i);
            } else if (!std::isfinite(n.f)) {
                hr = DISP_E_OVERFLOW;
            } else {
                char buf[64];
                auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(n.f), std::chars_format::general,
                                       src.vt == VT_R4 ? 7 : 15);
                plain.assign(buf, r.ptr);
            }
            DECIMAL d{};
            if (SUCCEEDED(hr)) hr = DecimalFromPlainText(plain, d);
            if (FAILED(hr)) return hr;
            dst.decVal = d;
            dst.vt = VT_DECIMAL;  // vt overlays decVal.wReserved
            return S_OK;
        }
        default:
            return DISP_E_BADVARTYPE;
    }
    if (FAILED(hr)) {
        VariantInit(&dst);
        return hr;
    }
    dst.vt = vt;
    return S_OK;
}

HRESULT CopyValue(VARIANT* dst, const VARIANT* src) {
    // dst holds nothing yet
    VARTYPE vt = src->vt;
    if (vt & VT_BYREF) {
        *dst = *src;
        return S_OK;
    }
    if (vt & VT_ARRAY) {
        SAFEARRAY* copy = nullptr;
        if (HRESULT hr = SafeArrayCopy(src->parray, &copy); FAILED(hr)) return hr;
        dst->vt = vt;
        dst->parray = copy;
        return S_OK;
    }
    switch (vt) {
        case VT_BSTR:
            dst->vt = VT_BSTR;
            dst->bstrVal = nullptr;
            if (src->bstrVal) {
                dst->bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal), SysStringByteLen(src->bstrVal));
                if (!dst->bstrVal) {
                    VariantInit(dst);
                    return E_OUTOFMEMORY;
                }
            }
            return S_OK;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            *dst = *src;
            if (dst->punkVal) dst->punkVal->AddRef();
            return S_OK;
        default:
            *dst = *src;
            return S_OK;
    }
}

}  // namespace

UINT orv::VarTypeElementSize(VARTYPE vt) {
    switch (vt) {
        case VT_I1: case VT_UI1: return 1;
        case VT_I2: case VT_UI2: case VT_BOOL: return 2;
        case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
        case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
        case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: return sizeof(void*);
        case VT_DECIMAL: return sizeof(DECIMAL);
        case VT_VARIANT: return sizeof(VARIANT);
        default: return 0;
    }
}

void VariantInit(VARIANTARG* pvarg) {
    if (!pvarg) return;
    std::memset(static_cast<void*>(pvarg), 0, sizeof(VARIANT));
    pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* pvarg) {
    if (!pvarg) return E_INVALIDARG;
    VARTYPE vt = pvarg->vt;
    if (!IsValidVariantType(vt)) return DISP_E_BADVARTYPE;
    if (!(vt & VT_BYREF)) {
        if (vt & VT_ARRAY) {
            if (HRESULT hr = SafeArrayDestroy(pvarg->parray); FAILED(hr)) return hr;
        } else if (vt == VT_BSTR) {
            SysFreeString(pvarg->bstrVal);
        } else if ((vt == VT_DISPATCH || vt == VT_UNKNOWN) && pvarg->punkVal) {
            pvarg->punkVal->Release();
        }
    }
    VariantInit(pvarg);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
    if (!pvargDest || !pvargSrc) return E_INVALIDARG;
    if (pvargDest == pvargSrc) return S_OK;
    if (!IsValidVariantType(pvargSrc->vt)) return DISP_E_BADVARTYPE;
    VARIANT tmp;
    VariantInit(&tmp);
    if (HRESULT hr = CopyValue(&tmp, pvargSrc); FAILED(hr)) return hr;
    if (HRESULT hr = VariantClear(pvargDest); FAILED(hr)) {
        VariantClear(&tmp);
        return hr;
    }
    *pvargDest = tmp;
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
    if (!pvarDest || !pvargSrc) return E_INVALIDARG;
    if (!IsValidVariantType(pvargSrc->vt)) return DISP_E_BADVARTYPE;
    if (!(pvargSrc->vt & VT_BYREF)) {
        if (pvarDest == pvargSrc) return S_OK;
        return VariantCopy(pvarDest, pvargSrc);
    }
    if (!pvargSrc->byref) return E_INVALIDARG;
    VARTYPE base = pvargSrc->vt & ~VT_BYREF;
    VARIANT value;
    VariantInit(&value);
    if (base == VT_VARIANT) {
        const VARIANT* inner = pvargSrc->pvarVal;
        if (inner->vt == (VT_BYREF | VT_VARIANT)) return E_INVALIDARG;
        if (HRESULT hr = VariantCopyInd(&value, inner); FAILED(hr)) return hr;
    } else {
        VARIANT view;
        VariantInit(&view);
        if (base & VT_ARRAY) {
            view.parray = *pvargSrc->pparray;
        } else if (base == VT_DECIMAL) {
            view.decVal = *pvargSrc->pdecVal;
        } else {
            std::memcpy(&view.llVal, pvargSrc->byref, orv::VarTypeElementSize(base));
        }
        view.vt = base;
        if (HRESULT hr = CopyValue(&value, &view); FAILED(hr)) return hr;
    }
    if (HRESULT hr = VariantClear(pvarDest); FAILED(hr)) {
        VariantClear(&value);
        return hr;
    }
    *pvarDest = value;
    return S_OK;
}

HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID, USHORT wFlags, VARTYPE vt) {
    if (!pvargDest || !pvarSrc) return E_INVALIDARG;
    if (!IsValidVariantType(pvarSrc->vt)) return DISP_E_BADVARTYPE;
    if ((vt & VT_BYREF) || (vt != VT_EMPTY && vt != VT_NULL && !IsValidVariantType(vt)) || vt == VT_VARIANT)
        return DISP_E_BADVARTYPE;
    // In place to the type it has already: nothing to change (a copy would be the same value).
    if (pvargDest == pvarSrc && pvarSrc->vt == vt) return S_OK;
    // Resolve a reference first.
    VARIANT src;
    VariantInit(&src);
    if (HRESULT hr = VariantCopyInd(&src, pvarSrc); FAILED(hr)) return hr;
    VARIANT result;
    HRESULT hr = (src.vt == VT_NULL && vt != VT_NULL && vt != VT_EMPTY) ? DISP_E_TYPEMISMATCH : Convert(src, wFlags, vt, result);
    VariantClear(&src);
    if (FAILED(hr)) return hr;
    if (HRESULT clear = VariantClear(pvargDest); FAILED(clear)) {
        VariantClear(&result);
        return clear;
    }
    *pvargDest = result;
    return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
    return VariantChangeTypeEx(pvargDest, pvarSrc, LOCALE_USER_DEFAULT, wFlags, vt);
}

// ---- scalar forms ----------------------------------------------------------------------

namespace {
HRESULT ToBstr(const VARIANT& v, USHORT flags, BSTR* out) {
    if (!out) return E_INVALIDARG;
    VARIANT r;
    VariantInit(&r);
    HRESULT hr = VariantChangeType(&r, &v, flags, VT_BSTR);
    if (SUCCEEDED(hr)) *out = r.bstrVal;
    return hr;
}
}  // namespace

HRESULT VarBstrFromBool(VARIANT_BOOL boolIn, LCID, ULONG, BSTR* pbstrOut) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = boolIn;
    return ToBstr(v, VARIANT_ALPHABOOL, pbstrOut);
}

HRESULT VarBstrFromR8(double dblIn, LCID, ULONG, BSTR* pbstrOut) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = dblIn;
    return ToBstr(v, 0, pbstrOut);
}

HRESULT VarBstrFromI4(LONG lIn, LCID, ULONG, BSTR* pbstrOut) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = lIn;
    return ToBstr(v, 0, pbstrOut);
}

HRESULT VarR8FromStr(LPCOLESTR strIn, LCID, ULONG, double* pdblOut) {
    if (!strIn || !pdblOut) return E_INVALIDARG;
    Number n;
    if (HRESULT hr = ParseNumberText(strIn, n); FAILED(hr)) return hr;
    long double v = n.AsReal();
    if (std::isinf(v) || std::fabs(v) > DBL_MAX) return DISP_E_OVERFLOW;
    *pdblOut = static_cast<double>(v);
    return S_OK;
}

HRESULT VarI4FromStr(LPCOLESTR strIn, LCID, ULONG, LONG* plOut) {
    if (!strIn || !plOut) return E_INVALIDARG;
    Number n;
    if (HRESULT hr = ParseNumberText(strIn, n); FAILED(hr)) return hr;
    long long v;
    if (HRESULT hr = ToRangedSigned(n, INT32_MIN, INT32_MAX, v); FAILED(hr)) return hr;
    *plOut = static_cast<LONG>(v);
    return S_OK;
}

HRESULT VarBoolFromStr(LPCOLESTR strIn, LCID, ULONG, VARIANT_BOOL* pboolOut) {
    if (!strIn || !pboolOut) return E_INVALIDARG;
    return BoolFromText(strIn, *pboolOut);
}

HRESULT VarCyFromR8(double dblIn, CY* pcyOut) {
    if (!pcyOut) return E_INVALIDARG;
    VARIANT v, r;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = dblIn;
    HRESULT hr = VariantChangeType(&r, &v, 0, VT_CY);
    if (SUCCEEDED(hr)) *pcyOut = r.cyVal;
    return hr;
}

HRESULT VarR8FromCy(CY cyIn, double* pdblOut) {
    if (!pdblOut) return E_INVALIDARG;
    *pdblOut = static_cast<double>(static_cast<long double>(cyIn.int64) / 10000.0L);
    return S_OK;
}

// ---- equality --------------------------------------------------------------------------

bool orv::VariantEquals(const VARIANT& a, const VARIANT& b) {
    if (a.vt != b.vt) return false;
    VARTYPE vt = a.vt;
    if (vt & VT_BYREF) {
        if (a.byref == b.byref) return true;
        if (!a.byref || !b.byref) return false;
        VARTYPE base = vt & ~VT_BYREF;
        if (base == VT_VARIANT) return VariantEquals(*a.pvarVal, *b.pvarVal);
        if (base & VT_ARRAY) return *a.pparray == *b.pparray;
        if (base == VT_BSTR) return orv::BstrView(*a.pbstrVal) == orv::BstrView(*b.pbstrVal);
        if (base == VT_DECIMAL) return std::memcmp(a.pdecVal, b.pdecVal, sizeof(DECIMAL)) == 0;
        if (base == VT_R4) return *a.pfltVal == *b.pfltVal;
        if (base == VT_R8 || base == VT_DATE) return *a.pdblVal == *b.pdblVal;
        return std::memcmp(a.byref, b.byref, orv::VarTypeElementSize(base)) == 0;
    }
    if (vt & VT_ARRAY) return a.parray == b.parray;
    switch (vt) {
        case VT_EMPTY: case VT_NULL: return true;
        case VT_I1: case VT_UI1: return a.bVal == b.bVal;
        case VT_I2: case VT_UI2: return a.iVal == b.iVal;
        case VT_BOOL: return (a.boolVal != 0) == (b.boolVal != 0);
        case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_ERROR: return a.lVal == b.lVal;
        case VT_I8: case VT_UI8: case VT_CY: return a.llVal == b.llVal;
        case VT_R4: return a.fltVal == b.fltVal;
        case VT_R8: case VT_DATE: return a.dblVal == b.dblVal;
        case VT_BSTR: return orv::BstrView(a.bstrVal) == orv::BstrView(b.bstrVal);
        case VT_DISPATCH: case VT_UNKNOWN: return a.punkVal == b.punkVal;
        case VT_DECIMAL:
            return a.decVal.scale == b.decVal.scale && a.decVal.sign == b.decVal.sign && a.decVal.Hi32 == b.decVal.Hi32 &&
                   a.decVal.Lo64 == b.decVal.Lo64;
        default: return false;
    }
}
