// Format follows the printf rules of the Windows C runtime, for wide (CString) and narrow
// (CStringA) formats, with wide and narrow arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/cstring.h"

namespace {

template <typename... A>
CString W(const wchar_t* format, const A&... args) {
    CString s;
    s.Format(format, args...);
    return s;
}

template <typename... A>
CStringA N(const char* format, const A&... args) {
    CStringA s;
    s.Format(format, args...);
    return s;
}

struct WideCase {
    int line;
    CString got;
    std::wstring want;
};

struct NarrowCase {
    int line;
    CStringA got;
    std::string want;
};

double FromBits(std::uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

const double kInf = std::numeric_limits<double>::infinity();
const double kQuietNan = FromBits(0x7FF8000000000000ull);
const double kIndefinite = FromBits(0xFFF8000000000000ull);  // what 0.0/0.0 gives on x86
const double kSignalingNan = FromBits(0x7FF4000000000000ull);

}  // namespace

TEST(Format, WideFormatTable) {
    const LONG longMinus = -5;
    const DWORD bigDword = 4000000000u;
    const INT64 minI64 = std::numeric_limits<INT64>::min();
    const UINT64 maxU64 = std::numeric_limits<UINT64>::max();
    const SIZE_T big = SIZE_T(1) << 40;
    const std::vector<WideCase> cases = {
        // integers
        {__LINE__, W(L"%d", 42), L"42"},
        {__LINE__, W(L"%i", -7), L"-7"},
        {__LINE__, W(L"[%5d]", 42), L"[   42]"},
        {__LINE__, W(L"[%-5d]", 42), L"[42   ]"},
        {__LINE__, W(L"%05d", -42), L"-0042"},
        {__LINE__, W(L"%+d", 42), L"+42"},
        {__LINE__, W(L"% d", 42), L" 42"},
        {__LINE__, W(L"%.2d", 5), L"05"},
        {__LINE__, W(L"%02d:%04d", 7, 123), L"07:0123"},
        {__LINE__, W(L"[%6.3d]", 7), L"[   007]"},
        {__LINE__, W(L"%u", 4294967295u), L"4294967295"},
        {__LINE__, W(L"%u", -1), L"4294967295"},
        {__LINE__, W(L"%ld", longMinus), L"-5"},
        {__LINE__, W(L"%ld", LONG(0x7FFFFFFF)), L"2147483647"},
        {__LINE__, W(L"%lu", bigDword), L"4000000000"},
        {__LINE__, W(L"%lx", DWORD(0xDEADBEEF)), L"deadbeef"},
        {__LINE__, W(L"%I64d", minI64), L"-9223372036854775808"},
        {__LINE__, W(L"%I64u", maxU64), L"18446744073709551615"},
        {__LINE__, W(L"%lld", INT64(-1234567890123)), L"-1234567890123"},
        {__LINE__, W(L"%llu", UINT64(12345678901234567890ull)), L"12345678901234567890"},
        {__LINE__, W(L"%I64X", UINT64(0xABCDEF0123456789ull)), L"ABCDEF0123456789"},
        {__LINE__, W(L"%Iu|%zu|%Ix", big, big, big), L"1099511627776|1099511627776|10000000000"},
        {__LINE__, W(L"%Id", INT_PTR(-3)), L"-3"},
        {__LINE__, W(L"%I32d", -9), L"-9"},
        {__LINE__, W(L"%hd|%hu|%hhd", 70000, 65537, 300), L"4464|1|44"},
        // hexadecimal and octal
        {__LINE__, W(L"%x|%X", 255, 255), L"ff|FF"},
        {__LINE__, W(L"%#x|%#X", 255, 255), L"0xff|0XFF"},
        {__LINE__, W(L"%o|%#o", 8, 8), L"10|010"},
        {__LINE__, W(L"%08X", 0xBEEF), L"0000BEEF"},
        // floating point
        {__LINE__, W(L"%f", 3.14159), L"3.141590"},
        {__LINE__, W(L"%.2f", 3.14159), L"3.14"},
        {__LINE__, W(L"%lf", 2.5), L"2.500000"},
        {__LINE__, W(L"[%10.3f]", 3.14159), L"[     3.142]"},
        {__LINE__, W(L"[%-8.1f]", 2.25f), L"[2.2     ]"},
        {__LINE__, W(L"%010.2f", -3.5), L"-000003.50"},
        {__LINE__, W(L"%+.1f", 2.0), L"+2.0"},
        {__LINE__, W(L"%#.0f", 3.0), L"3."},
        {__LINE__, W(L"%e", 12345.678), L"1.234568e+04"},
        {__LINE__, W(L"%E", 0.00012), L"1.200000E-04"},
        {__LINE__, W(L"%g|%g|%g", 0.0001, 0.00001, 123456789.0), L"0.0001|1e-05|1.23457e+08"},
        {__LINE__, W(L"%G", 1e20), L"1E+20"},
        {__LINE__, W(L"%f|%F|%e", kInf, kInf, -kInf), L"inf|INF|-inf"},
        {__LINE__, W(L"[%6f]", kInf), L"[   inf]"},
        {__LINE__, W(L"%+f", kInf), L"+inf"},
        {__LINE__, W(L"%f|%g", kQuietNan, kIndefinite), L"nan|-nan(ind)"},
        {__LINE__, W(L"%G|%f", kIndefinite, kSignalingNan), L"-NAN(IND)|nan(snan)"},
        // characters
        {__LINE__, W(L"%c", L'x'), L"x"},
        {__LINE__, W(L"%c", L'\u00e9'), L"\u00e9"},
        {__LINE__, W(L"%c", L'\U0001D11E'), L"\U0001D11E"},
        {__LINE__, W(L"%C|%hc", 'A', 'b'), L"A|b"},
        {__LINE__, W(L"%lc|%wc", L'\u00df', L'\u20ac'), L"\u00df|\u20ac"},
        {__LINE__, W(L"[%3c][%-3c]", L'x', L'y'), L"[  x][y  ]"},
        // strings
        {__LINE__, W(L"%s", L"wide"), L"wide"},
        {__LINE__, W(L"%S", "narrow"), L"narrow"},
        {__LINE__, W(L"%hs|%ls|%ws", "n", L"w", L"v"), L"n|w|v"},
        {__LINE__, W(L"%S", "Gr\xC3\xBC\xC3\x9F" "e"), L"Gr\u00fc\u00dfe"},
        {__LINE__, W(L"%s", L"clef \U0001D11E"), L"clef \U0001D11E"},
        {__LINE__, W(L"%S", "\xF0\x9D\x84\x9E"), L"\U0001D11E"},
        {__LINE__, W(L"%S", "a\xFF" "b"), L"a\uFFFDb"},
        {__LINE__, W(L"%.3s", L"abcdef"), L"abc"},
        {__LINE__, W(L"%.3S", "Gr\xC3\xBC\xC3\x9F" "e"), L"Gr\u00fc"},
        {__LINE__, W(L"[%8s][%-8s]", L"right", L"left"), L"[   right][left    ]"},
        {__LINE__, W(L"%05s", L"ab"), L"000ab"},
        {__LINE__, W(L"%s|%S", static_cast<const wchar_t*>(nullptr), static_cast<const char*>(nullptr)), L"(null)|(null)"},
        {__LINE__, W(L"%s and %S", CString(L"object"), CStringA("narrow object")), L"object and narrow object"},
        {__LINE__, W(L"%s", std::wstring(L"std")), L"std"},
        // width and precision from arguments
        {__LINE__, W(L"[%*d]", 5, 42), L"[   42]"},
        {__LINE__, W(L"[%*d]", -5, 42), L"[42   ]"},
        {__LINE__, W(L"[%-*d]", 4, 1), L"[1   ]"},
        {__LINE__, W(L"%.*f", 2, 3.14159), L"3.14"},
        {__LINE__, W(L"%.*s", 3, L"abcdef"), L"abc"},
        {__LINE__, W(L"%.*d", -1, 42), L"42"},
        {__LINE__, W(L"[%*.*s]", 6, 2, L"abc"), L"[    ab]"},
        // pointers: 16 upper-case hexadecimal digits
        {__LINE__, W(L"%p", reinterpret_cast<void*>(0xabc123)), L"0000000000ABC123"},
        {__LINE__, W(L"%p", static_cast<void*>(nullptr)), L"0000000000000000"},
        {__LINE__, W(L"[%18p]", reinterpret_cast<void*>(0x1)), L"[  0000000000000001]"},
        // percent signs, refused and unknown conversions
        {__LINE__, W(L"100%%"), L"100%"},
        {__LINE__, W(L"%y|%"), L"%y|%"},
        {__LINE__, W(L"%99999999d", 1), L"%99999999d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got.str(), c.want) << "row at line " << c.line;
    }
}

TEST(Format, NarrowFormatTable) {
    const std::vector<NarrowCase> cases = {
        {__LINE__, N("%s", "narrow"), "narrow"},
        {__LINE__, N("%S", L"wide"), "wide"},
        {__LINE__, N("%hs|%ls|%ws", "n", L"w", L"v"), "n|w|v"},
        {__LINE__, N("%S", L"Gr\u00fc\u00dfe"), "Gr\xC3\xBC\xC3\x9F" "e"},
        {__LINE__, N("%S", L"\U0001D11E"), "\xF0\x9D\x84\x9E"},
        {__LINE__, N("%S", L"\xD834\xDD1E"), "\xF0\x9D\x84\x9E"},  // a pair written as two units
        {__LINE__, N("%S", L"a\xD800z"), "a\xEF\xBF\xBDz"},         // a lone surrogate
        {__LINE__, N("%.3S", L"Gr\u00fc\u00dfe"), "Gr"},             // bytes; never half a character
        {__LINE__, N("%.4S", L"Gr\u00fc\u00dfe"), "Gr\xC3\xBC"},
        {__LINE__, N("%.2s", "abc"), "ab"},
        {__LINE__, N("[%6s]", "\xC3\xBC"), "[    \xC3\xBC]"},  // widths count bytes
        {__LINE__, N("%c|%C|%hc|%lc", 'x', L'\u00e9', 'y', L'\u20ac'), "x|\xC3\xA9|y|\xE2\x82\xAC"},
        {__LINE__, N("%s|%S", static_cast<const char*>(nullptr), static_cast<const wchar_t*>(nullptr)), "(null)|(null)"},
        {__LINE__, N("%s+%S", CStringA("a"), CString(L"b")), "a+b"},
        {__LINE__, N("%d|%i|%u|%ld|%lu", -1, 2, 3u, LONG(-4), DWORD(5)), "-1|2|3|-4|5"},
        {__LINE__, N("%I64d|%lld|%I64u|%llu", INT64(-1) << 40, INT64(7), UINT64(1) << 63, UINT64(9)),
         "-1099511627776|7|9223372036854775808|9"},
        {__LINE__, N("%.2d|%02d|%04d", 3, 4, 5), "03|04|0005"},
        {__LINE__, N("%x|%X|%#o", 171, 171, 8), "ab|AB|010"},
        {__LINE__, N("%f|%lf|%.1e|%g", 1.5, 2.25, 31415.9, 0.5), "1.500000|2.250000|3.1e+04|0.5"},
        {__LINE__, N("%E|%G", -kInf, kIndefinite), "-INF|-NAN(IND)"},
        {__LINE__, N("%p", reinterpret_cast<void*>(0xFEED)), "000000000000FEED"},
        {__LINE__, N("%zu|%Id", SIZE_T(12), INT_PTR(-12)), "12|-12"},
        {__LINE__, N("[%-*s]", 4, "ab"), "[ab  ]"},
        {__LINE__, N("50%%"), "50%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got.str(), c.want) << "row at line " << c.line;
    }
}

TEST(Format, PercentNIsRefusedAndWritesNothing) {
    int written = -1;
    EXPECT_EQ(W(L"ab%ncd", &written), L"abcd");
    EXPECT_EQ(N("ab%ncd|%d", &written, 5), "abcd|5");  // its argument is consumed
    EXPECT_EQ(written, -1);
}

TEST(Format, NulCharacterIsKeptInTheResult) {
    CString s = W(L"a%cb", 0);
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(s.GetAt(1), L'\0');
}

TEST(Format, AppendFormatAndFormatV) {
    CString s(L"x=");
    s.AppendFormat(L"%d, y=%s", 1, L"two");
    EXPECT_EQ(s, L"x=1, y=two");
    s.Format(L"%s", s.GetString());  // formatting a string from its own text
    EXPECT_EQ(s, L"x=1, y=two");

    struct Helper {
        static CString Via(const wchar_t* f, ...) {
            va_list args;
            va_start(args, f);
            CString r;
            r.FormatV(f, args);
            va_end(args);
            return r;
        }
    };
    EXPECT_EQ(Helper::Via(L"%S-%I64d", "n", INT64(1) << 33), L"n-8589934592");
}

TEST(Format, LongOutputIsNotCut) {
    CString s = W(L"%.600f|%1000d", 1.0, 7);
    EXPECT_EQ(s.GetLength(), 2 + 600 + 1 + 1000);
    EXPECT_EQ(s.Right(2), L" 7");
}
