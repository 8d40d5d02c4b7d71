#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "automation_test_support.h"
#include "com/variant.h"

using autotest::Describe;

namespace {

VARIANT Make(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}
VARIANT I4(LONG x) { VARIANT v = Make(VT_I4); v.lVal = x; return v; }
VARIANT I8(LONGLONG x) { VARIANT v = Make(VT_I8); v.llVal = x; return v; }
VARIANT UI8(ULONGLONG x) { VARIANT v = Make(VT_UI8); v.ullVal = x; return v; }
VARIANT R8(double x) { VARIANT v = Make(VT_R8); v.dblVal = x; return v; }
VARIANT R4(float x) { VARIANT v = Make(VT_R4); v.fltVal = x; return v; }
VARIANT Cy(LONGLONG scaled) { VARIANT v = Make(VT_CY); v.cyVal.int64 = scaled; return v; }
VARIANT Bool(bool b) { VARIANT v = Make(VT_BOOL); v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE; return v; }
VARIANT Date(double d) { VARIANT v = Make(VT_DATE); v.date = d; return v; }
VARIANT Err(SCODE s) { VARIANT v = Make(VT_ERROR); v.scode = s; return v; }
VARIANT Str(const wchar_t* s) { VARIANT v = Make(VT_BSTR); v.bstrVal = SysAllocString(s); return v; }

struct Case {
    const char* name;
    std::function<VARIANT()> make;
    VARTYPE to;
    USHORT flags;
    HRESULT hr;
    const wchar_t* expect;  // Describe() of the result when hr succeeds
};

// 2024-03-05 is day 45356 after 1899-12-30.
const double kMar5 = 45356.0;

const Case kCases[] = {
    // numbers among themselves: banker's rounding, range checks
    {"I4 to R8", [] { return I4(42); }, VT_R8, 0, S_OK, L"R8:42"},
    {"R8 2.5 to I4 rounds to even", [] { return R8(2.5); }, VT_I4, 0, S_OK, L"I4:2"},
    {"R8 3.5 to I4 rounds to even", [] { return R8(3.5); }, VT_I4, 0, S_OK, L"I4:4"},
    {"R8 -2.5 to I2", [] { return R8(-2.5); }, VT_I2, 0, S_OK, L"I2:-2"},
    {"R8 2.6 to I4", [] { return R8(2.6); }, VT_I4, 0, S_OK, L"I4:3"},
    {"R8 1e10 to I4 overflows", [] { return R8(1e10); }, VT_I4, 0, DISP_E_OVERFLOW, nullptr},
    {"I4 40000 to I2 overflows", [] { return I4(40000); }, VT_I2, 0, DISP_E_OVERFLOW, nullptr},
    {"I4 -1 to UI4 overflows", [] { return I4(-1); }, VT_UI4, 0, DISP_E_OVERFLOW, nullptr},
    {"I4 255 to UI1", [] { return I4(255); }, VT_UI1, 0, S_OK, L"UI1:255"},
    {"I4 256 to UI1 overflows", [] { return I4(256); }, VT_UI1, 0, DISP_E_OVERFLOW, nullptr},
    {"I4 -129 to I1 overflows", [] { return I4(-129); }, VT_I1, 0, DISP_E_OVERFLOW, nullptr},
    {"UI8 max to I8 overflows", [] { return UI8(~0ULL); }, VT_I8, 0, DISP_E_OVERFLOW, nullptr},
    {"UI8 max to text exactly", [] { return UI8(~0ULL); }, VT_BSTR, 0, S_OK, L"BSTR:18446744073709551615"},
    {"I8 beyond double precision to text", [] { return I8(9007199254740993LL); }, VT_BSTR, 0, S_OK, L"BSTR:9007199254740993"},
    {"R8 1e300 to R4 overflows", [] { return R8(1e300); }, VT_R4, 0, DISP_E_OVERFLOW, nullptr},
    {"I4 to INT", [] { return I4(-7); }, VT_INT, 0, S_OK, L"INT:-7"},
    {"R8 to UINT", [] { return R8(4000000000.0); }, VT_UINT, 0, S_OK, L"UINT:4000000000"},
    {"R8 to CY", [] { return R8(123.4567); }, VT_CY, 0, S_OK, L"CY:1234567"},
    {"CY to I4", [] { return Cy(1234567); }, VT_I4, 0, S_OK, L"I4:123"},
    {"CY 2.5 to I4 rounds to even", [] { return Cy(25000); }, VT_I4, 0, S_OK, L"I4:2"},
    {"CY to text", [] { return Cy(125000); }, VT_BSTR, 0, S_OK, L"BSTR:12.5"},
    {"negative CY to text", [] { return Cy(-5); }, VT_BSTR, 0, S_OK, L"BSTR:-0.0005"},
    {"I4 to DECIMAL", [] { return I4(-42); }, VT_DECIMAL, 0, S_OK, L"DEC:-42/10^0"},
    {"text to DECIMAL", [] { return Str(L"12.345"); }, VT_DECIMAL, 0, S_OK, L"DEC:12345/10^3"},
    {"zero with the smallest exponent to DECIMAL", [] { return Str(L"0e-2147483648"); }, VT_DECIMAL, 0, S_OK, L"DEC:0/10^28"},
    {"zero with a huge exponent to DECIMAL", [] { return Str(L"0000e709551615"); }, VT_DECIMAL, 0, S_OK, L"DEC:0/10^0"},
    {"zero with an exponent beyond 64 bits to DECIMAL", [] { return Str(L"0e99999999999999999999999"); }, VT_DECIMAL, 0, S_OK, L"DEC:0/10^0"},
    {"one with a huge exponent to DECIMAL overflows", [] { return Str(L"1e2147483647"); }, VT_DECIMAL, 0, DISP_E_OVERFLOW, nullptr},
    {"one with a tiny exponent to DECIMAL is zero", [] { return Str(L"1e-60"); }, VT_DECIMAL, 0, S_OK, L"DEC:0/10^28"},
    {"1.5e19 to DECIMAL", [] { return Str(L"1.5e19"); }, VT_DECIMAL, 0, S_OK, L"DEC:15000000000000000000/10^0"},
    {"0.1e30 to DECIMAL overflows", [] { return Str(L"0.1e30"); }, VT_DECIMAL, 0, DISP_E_OVERFLOW, nullptr},
    {"small exponent to DECIMAL", [] { return Str(L"12.5e-3"); }, VT_DECIMAL, 0, S_OK, L"DEC:125/10^4"},

    // booleans: VARIANT_TRUE is -1
    {"true to I4", [] { return Bool(true); }, VT_I4, 0, S_OK, L"I4:-1"},
    {"true to UI1 sets all bits", [] { return Bool(true); }, VT_UI1, 0, S_OK, L"UI1:255"},
    {"true to R8", [] { return Bool(true); }, VT_R8, 0, S_OK, L"R8:-1"},
    {"false to I2", [] { return Bool(false); }, VT_I2, 0, S_OK, L"I2:0"},
    {"0 to bool", [] { return I4(0); }, VT_BOOL, 0, S_OK, L"BOOL:0"},
    {"0.1 to bool", [] { return R8(0.1); }, VT_BOOL, 0, S_OK, L"BOOL:-1"},
    {"true to text", [] { return Bool(true); }, VT_BSTR, 0, S_OK, L"BSTR:-1"},
    {"false to text", [] { return Bool(false); }, VT_BSTR, 0, S_OK, L"BSTR:0"},
    {"a stray 1 stays 1", [] { VARIANT v = Make(VT_BOOL); v.boolVal = 1; return v; }, VT_I4, 0, S_OK, L"I4:1"},
    {"a stray 1 to text, alpha", [] { VARIANT v = Make(VT_BOOL); v.boolVal = 1; return v; }, VT_BSTR, VARIANT_ALPHABOOL, S_OK, L"BSTR:True"},
    {"true to UI4 sets all bits", [] { return Bool(true); }, VT_UI4, 0, S_OK, L"UI4:4294967295"},
    {"true to text, alpha", [] { return Bool(true); }, VT_BSTR, VARIANT_ALPHABOOL, S_OK, L"BSTR:True"},
    {"false to text, alpha", [] { return Bool(false); }, VT_BSTR, VARIANT_ALPHABOOL, S_OK, L"BSTR:False"},
    {"true to text, local", [] { return Bool(true); }, VT_BSTR, VARIANT_LOCALBOOL, S_OK, L"BSTR:True"},
    {"\"True\" to bool", [] { return Str(L"True"); }, VT_BOOL, 0, S_OK, L"BOOL:-1"},
    {"\"false\" to bool", [] { return Str(L" false "); }, VT_BOOL, 0, S_OK, L"BOOL:0"},
    {"\"0\" to bool", [] { return Str(L"0"); }, VT_BOOL, 0, S_OK, L"BOOL:0"},
    {"\"2\" to bool", [] { return Str(L"2"); }, VT_BOOL, 0, S_OK, L"BOOL:-1"},
    {"\"-1\" to bool", [] { return Str(L"-1"); }, VT_BOOL, 0, S_OK, L"BOOL:-1"},
    {"\"yes\" to bool fails", [] { return Str(L"yes"); }, VT_BOOL, 0, DISP_E_TYPEMISMATCH, nullptr},

    // text to numbers ("." decimal point, "," grouping)
    {"text to I4", [] { return Str(L"42"); }, VT_I4, 0, S_OK, L"I4:42"},
    {"text with blanks and sign", [] { return Str(L"  -17 "); }, VT_I4, 0, S_OK, L"I4:-17"},
    {"text with grouping", [] { return Str(L"1,234.5"); }, VT_R8, 0, S_OK, L"R8:1234.5"},
    {"text 2.5 to I4 rounds to even", [] { return Str(L"2.5"); }, VT_I4, 0, S_OK, L"I4:2"},
    {"text with exponent", [] { return Str(L"1e3"); }, VT_I2, 0, S_OK, L"I2:1000"},
    {"text to CY", [] { return Str(L"1.5"); }, VT_CY, 0, S_OK, L"CY:15000"},
    {"text to UI8 above I8", [] { return Str(L"18446744073709551615"); }, VT_UI8, 0, S_OK, L"UI8:18446744073709551615"},
    {"letters to I4 fail", [] { return Str(L"abc"); }, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
    {"trailing letters fail", [] { return Str(L"12abc"); }, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
    {"decimal comma is not a decimal point", [] { return Str(L"2,5x"); }, VT_R8, 0, DISP_E_TYPEMISMATCH, nullptr},
    {"empty text to I4 fails", [] { return Str(L""); }, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
    {"big text to I4 overflows", [] { return Str(L"3000000000"); }, VT_I4, 0, DISP_E_OVERFLOW, nullptr},
    {"NULL BSTR to I4 fails", [] { return Make(VT_BSTR); }, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},

    // numbers to text
    {"R8 to text", [] { return R8(3.25); }, VT_BSTR, 0, S_OK, L"BSTR:3.25"},
    {"R8 0.1 to text", [] { return R8(0.1); }, VT_BSTR, 0, S_OK, L"BSTR:0.1"},
    {"R8 1/3 to text keeps 15 digits", [] { return R8(1.0 / 3.0); }, VT_BSTR, 0, S_OK, L"BSTR:0.333333333333333"},
    {"R8 1e20 to text", [] { return R8(1e20); }, VT_BSTR, 0, S_OK, L"BSTR:1E+20"},
    {"R8 -0.5 to text", [] { return R8(-0.5); }, VT_BSTR, 0, S_OK, L"BSTR:-0.5"},
    {"R4 0.1 to text", [] { return R4(0.1f); }, VT_BSTR, 0, S_OK, L"BSTR:0.1"},
    {"I4 to text", [] { return I4(-5); }, VT_BSTR, 0, S_OK, L"BSTR:-5"},

    // dates: days from 1899-12-30, fraction = time of day
    {"date-time to text", [] { return Date(kMar5 + 14.5 / 24); }, VT_BSTR, 0, S_OK, L"BSTR:3/5/2024 2:30:00 PM"},
    {"midnight gives the date only", [] { return Date(kMar5); }, VT_BSTR, 0, S_OK, L"BSTR:3/5/2024"},
    {"day 0 gives the time only", [] { return Date(0.5); }, VT_BSTR, 0, S_OK, L"BSTR:12:00:00 PM"},
    {"zero date", [] { return Date(0); }, VT_BSTR, 0, S_OK, L"BSTR:12:00:00 AM"},
    {"negative date keeps a positive time", [] { return Date(-1.25); }, VT_BSTR, 0, S_OK, L"BSTR:12/29/1899 6:00:00 AM"},
    {"morning time", [] { return Date(kMar5 + 9.0 / 24 + 5.0 / 1440); }, VT_BSTR, 0, S_OK, L"BSTR:3/5/2024 9:05:00 AM"},
    {"text to date-time", [] { return Str(L"3/5/2024 2:30:00 PM"); }, VT_DATE, 0, S_OK, L"DATE:2024-03-05 14:30:00"},
    {"ISO text to date", [] { return Str(L"2024-03-05"); }, VT_DATE, 0, S_OK, L"DATE:2024-03-05 00:00:00"},
    {"ISO text with time", [] { return Str(L"2024-03-05 14:30:15"); }, VT_DATE, 0, S_OK, L"DATE:2024-03-05 14:30:15"},
    {"month name", [] { return Str(L"March 5, 2024"); }, VT_DATE, 0, S_OK, L"DATE:2024-03-05 00:00:00"},
    {"day first when month first is impossible", [] { return Str(L"13/5/2024"); }, VT_DATE, 0, S_OK, L"DATE:2024-05-13 00:00:00"},
    {"dotted date reads month first", [] { return Str(L"05.03.2024"); }, VT_DATE, 0, S_OK, L"DATE:2024-05-03 00:00:00"},
    {"time only", [] { return Str(L"14:30"); }, VT_DATE, 0, S_OK, L"DATE:1899-12-30 14:30:00"},
    {"12 AM is midnight", [] { return Str(L"1/2/2000 12:00 AM"); }, VT_DATE, 0, S_OK, L"DATE:2000-01-02 00:00:00"},
    {"two-digit year 29", [] { return Str(L"1/2/29"); }, VT_DATE, 0, S_OK, L"DATE:2029-01-02 00:00:00"},
    {"two-digit year 30", [] { return Str(L"1/2/30"); }, VT_DATE, 0, S_OK, L"DATE:1930-01-02 00:00:00"},
    {"digits only are not a date", [] { return Str(L"20240305"); }, VT_DATE, 0, DISP_E_TYPEMISMATCH, nullptr},
    {"impossible day", [] { return Str(L"2/30/2024"); }, VT_DATE, 0, DISP_E_TYPEMISMATCH, nullptr},
    {"impossible hour", [] { return Str(L"1/2/2000 25:00"); }, VT_DATE, 0, DISP_E_TYPEMISMATCH, nullptr},
    {"words are not a date", [] { return Str(L"Invalid DateTime"); }, VT_DATE, 0, DISP_E_TYPEMISMATCH, nullptr},
    {"number to date", [] { return I4(45356); }, VT_DATE, 0, S_OK, L"DATE:2024-03-05 00:00:00"},
    {"date to I4 rounds", [] { return Date(kMar5 + 0.75); }, VT_I4, 0, S_OK, L"I4:45357"},
    {"date to R8", [] { return Date(-1.25); }, VT_R8, 0, S_OK, L"R8:-1.25"},
    {"number beyond year 9999 to date", [] { return R8(3e6); }, VT_DATE, 0, DISP_E_OVERFLOW, nullptr},
    {"true to date", [] { return Bool(true); }, VT_DATE, 0, S_OK, L"DATE:1899-12-29 00:00:00"},

    // empty and null
    {"empty to I4", [] { return Make(VT_EMPTY); }, VT_I4, 0, S_OK, L"I4:0"},
    {"empty to text", [] { return Make(VT_EMPTY); }, VT_BSTR, 0, S_OK, L"BSTR:"},
    {"empty to bool", [] { return Make(VT_EMPTY); }, VT_BOOL, 0, S_OK, L"BOOL:0"},
    {"empty to date", [] { return Make(VT_EMPTY); }, VT_DATE, 0, S_OK, L"DATE:1899-12-30 00:00:00"},
    {"null to I4 fails", [] { return Make(VT_NULL); }, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
    {"null to text fails", [] { return Make(VT_NULL); }, VT_BSTR, 0, DISP_E_TYPEMISMATCH, nullptr},
    {"null to null", [] { return Make(VT_NULL); }, VT_NULL, 0, S_OK, L"NULL"},
    {"anything to empty", [] { return I4(3); }, VT_EMPTY, 0, S_OK, L"EMPTY"},

    // what does not convert
    {"error to I4 fails", [] { return Err(DISP_E_PARAMNOTFOUND); }, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
    {"error stays error", [] { return Err(DISP_E_PARAMNOTFOUND); }, VT_ERROR, 0, S_OK, L"ERROR:0x80020004"},
    {"to VT_VARIANT is refused", [] { return I4(1); }, VT_VARIANT, 0, DISP_E_BADVARTYPE, nullptr},
    {"to a by-reference type is refused", [] { return I4(1); }, VT_BYREF | VT_I4, 0, DISP_E_BADVARTYPE, nullptr},
    {"to an unknown type is refused", [] { return I4(1); }, 0x7F, 0, DISP_E_BADVARTYPE, nullptr},
    {"from an unknown type is refused", [] { return Make(0x7F); }, VT_I4, 0, DISP_E_BADVARTYPE, nullptr},
};

class ChangeType : public ::testing::TestWithParam<Case> {};

TEST_P(ChangeType, Converts) {
    const Case& c = GetParam();
    VARIANT src = c.make();
    VARIANT dst;
    VariantInit(&dst);
    HRESULT hr = VariantChangeType(&dst, &src, c.flags, c.to);
    EXPECT_EQ(hr, c.hr) << std::hex << hr;
    if (SUCCEEDED(c.hr) && SUCCEEDED(hr)) {
        EXPECT_EQ(dst.vt, c.to);
        EXPECT_EQ(Describe(dst), c.expect);
    } else {
        EXPECT_EQ(dst.vt, VT_EMPTY) << "a failed conversion leaves the destination as it was";
    }
    EXPECT_EQ(VariantClear(&dst), S_OK);
    if (src.vt != 0x7F) {
        EXPECT_EQ(VariantClear(&src), S_OK);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ChangeType, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n + "_" + std::to_string(info.index);
});

TEST(ChangeTypeMore, InPlaceConversionFreesTheOldText) {
    VARIANT v = Str(L"123");
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);  // ASan: the old BSTR must be freed
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 123);
    v = Str(L"x");
    EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(Describe(v), L"BSTR:x");  // unchanged
    VariantClear(&v);
}

TEST(ChangeTypeMore, ByReferenceSourcesAreResolved) {
    LONG n = 7;
    VARIANT r = Make(VT_BYREF | VT_I4);
    r.plVal = &n;
    VARIANT d;
    VariantInit(&d);
    ASSERT_EQ(VariantChangeType(&d, &r, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Describe(d), L"BSTR:7");
    VariantClear(&d);

    BSTR text = SysAllocString(L"2.5");
    VARIANT rb = Make(VT_BYREF | VT_BSTR);
    rb.pbstrVal = &text;
    ASSERT_EQ(VariantChangeType(&d, &rb, 0, VT_R8), S_OK);
    EXPECT_EQ(Describe(d), L"R8:2.5");
    VariantClear(&rb);  // a reference owns nothing
    EXPECT_EQ(SysStringLen(text), 3u);
    SysFreeString(text);

    VARIANT inner = Bool(true);
    VARIANT rv = Make(VT_BYREF | VT_VARIANT);
    rv.pvarVal = &inner;
    ASSERT_EQ(VariantChangeType(&d, &rv, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_EQ(Describe(d), L"BSTR:True");
    VariantClear(&d);

    VARIANT bad = Make(VT_BYREF | VT_I4);  // NULL reference
    EXPECT_EQ(VariantChangeType(&d, &bad, 0, VT_I4), E_INVALIDARG);
}

TEST(ChangeTypeMore, ObjectsConvertOnlyToInterfaces) {
    autotest::CountedDispatch obj;
    VARIANT v = Make(VT_DISPATCH);
    v.pdispVal = &obj;
    obj.AddRef();
    VARIANT d;
    VariantInit(&d);
    EXPECT_EQ(VariantChangeType(&d, &v, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&d, &v, 0, VT_I4), DISP_E_TYPEMISMATCH);
    ASSERT_EQ(VariantChangeType(&d, &v, 0, VT_UNKNOWN), S_OK);
    EXPECT_EQ(d.vt, VT_UNKNOWN);
    EXPECT_EQ(obj.refs, 3u);
    VariantClear(&d);
    VariantClear(&v);
    EXPECT_EQ(obj.refs, 1u);
}

TEST(ChangeTypeMore, ArraysConvertOnlyToTheirOwnType) {
    VARIANT v = Make(VT_ARRAY | VT_BSTR);
    v.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
    VARIANT d;
    VariantInit(&d);
    EXPECT_EQ(VariantChangeType(&d, &v, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
    ASSERT_EQ(VariantChangeType(&d, &v, 0, VT_ARRAY | VT_BSTR), S_OK);
    EXPECT_NE(d.parray, v.parray);  // a copy
    VariantClear(&d);
    VariantClear(&v);
}

TEST(VariantLifetime, ClearReleasesWhatTheVariantOwns) {
    autotest::CountedDispatch obj;
    VARIANT v = Make(VT_DISPATCH);
    v.pdispVal = &obj;
    obj.AddRef();
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(obj.refs, 1u);

    // by reference: nothing is released
    IDispatch* p = &obj;
    VARIANT r = Make(VT_BYREF | VT_DISPATCH);
    r.ppdispVal = &p;
    EXPECT_EQ(VariantClear(&r), S_OK);
    EXPECT_EQ(obj.refs, 1u);

    // a locked array is refused and left in place
    VARIANT a = Make(VT_ARRAY | VT_I4);
    a.parray = SafeArrayCreateVector(VT_I4, 0, 1);
    SafeArrayLock(a.parray);
    EXPECT_EQ(VariantClear(&a), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(a.vt, VT_ARRAY | VT_I4);
    SafeArrayUnlock(a.parray);
    EXPECT_EQ(VariantClear(&a), S_OK);

    VARIANT bad = Make(0x7F);
    EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(VariantLifetime, CopyIsDeepAndKeepsEmbeddedNuls) {
    const wchar_t raw[] = {L'a', L'\0', L'b'};
    VARIANT s = Make(VT_BSTR);
    s.bstrVal = SysAllocStringLen(raw, 3);
    VARIANT d = I4(5);
    ASSERT_EQ(VariantCopy(&d, &s), S_OK);
    EXPECT_NE(d.bstrVal, s.bstrVal);
    EXPECT_EQ(SysStringLen(d.bstrVal), 3u);
    EXPECT_EQ(orv::BstrView(d.bstrVal), std::wstring_view(raw, 3));
    EXPECT_EQ(VariantCopy(&d, &d), S_OK);  // self copy is a no-op
    VariantClear(&s);
    VariantClear(&d);

    autotest::CountedDispatch obj;
    VARIANT o = Make(VT_DISPATCH);
    o.pdispVal = &obj;
    obj.AddRef();
    VARIANT oc;
    VariantInit(&oc);
    ASSERT_EQ(VariantCopy(&oc, &o), S_OK);
    EXPECT_EQ(obj.refs, 3u);
    VariantClear(&oc);
    VariantClear(&o);
    EXPECT_EQ(obj.refs, 1u);
}

TEST(VariantLifetime, CopyIndResolvesOneReference) {
    BSTR text = SysAllocString(L"value");
    VARIANT r = Make(VT_BYREF | VT_BSTR);
    r.pbstrVal = &text;
    VARIANT d;
    VariantInit(&d);
    ASSERT_EQ(VariantCopyInd(&d, &r), S_OK);
    EXPECT_EQ(d.vt, VT_BSTR);
    EXPECT_NE(d.bstrVal, text);
    EXPECT_EQ(Describe(d), L"BSTR:value");
    VariantClear(&d);

    // in place: the reference is replaced by the value
    ASSERT_EQ(VariantCopyInd(&r, &r), S_OK);
    EXPECT_EQ(Describe(r), L"BSTR:value");
    VariantClear(&r);
    SysFreeString(text);

    double x = 2.5;
    VARIANT rd = Make(VT_BYREF | VT_R8);
    rd.pdblVal = &x;
    ASSERT_EQ(VariantCopyInd(&d, &rd), S_OK);
    EXPECT_EQ(Describe(d), L"R8:2.5");
}

TEST(VariantEquality, ComparesTypeAndValue) {
    VARIANT a = Str(L"x"), b = Str(L"x"), c = Make(VT_BSTR), e = Str(L"");
    EXPECT_TRUE(orv::VariantEquals(a, b));
    EXPECT_TRUE(orv::VariantEquals(c, e)) << "NULL BSTR equals the empty text";
    VARIANT i = I4(1), l = Make(VT_I2);
    l.iVal = 1;
    EXPECT_FALSE(orv::VariantEquals(i, l));
    VariantClear(&a);
    VariantClear(&b);
    VariantClear(&e);
}

}  // namespace

namespace {

// Random text never crashes a conversion: each gives a value or one of the documented errors.
TEST(ChangeTypeMore, ArbitraryTextGivesAValueOrAnError) {
    const wchar_t alphabet[] = L"0123456789 /-.,:+eEAPMmarchTuesday\t\x00e9\xFFFF";
    const VARTYPE targets[] = {VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_INT, VT_UINT, VT_I8,
                               VT_UI8, VT_R4, VT_R8, VT_CY, VT_DATE, VT_BOOL, VT_DECIMAL};
    unsigned seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 3000; ++round) {
        std::wstring text;
        for (unsigned n = next() % 24; n > 0; --n) text += alphabet[next() % (sizeof alphabet / sizeof *alphabet - 1)];
        VARIANT src = Make(VT_BSTR);
        src.bstrVal = orv::BstrFromView(text);
        for (VARTYPE vt : targets) {
            VARIANT dst;
            VariantInit(&dst);
            HRESULT hr = VariantChangeType(&dst, &src, 0, vt);
            ASSERT_TRUE(hr == S_OK || hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW)
                << std::hex << hr << " for \"" << std::string(text.begin(), text.end()) << "\"";
            if (hr == S_OK) {
                EXPECT_EQ(dst.vt, vt);
            }
            VariantClear(&dst);
        }
        VariantClear(&src);
    }
}

}  // namespace

namespace {

TEST(DispParams, ArgumentsAreReadInReverseOrderWithNamedOnesFirst) {
    // a call Put(first = L"7", second = 2.5) with a named value 3 for DISPID_PROPERTYPUT
    VARIANT args[3];
    args[0] = I4(3);           // named
    args[1] = R8(2.5);         // last positional = second argument
    args[2] = Str(L"7");       // first argument
    DISPID named[1] = {DISPID_PROPERTYPUT};
    DISPPARAMS dp{args, named, 3, 1};
    VARIANT out;
    UINT err = 99;
    ASSERT_EQ(DispGetParam(&dp, 0, VT_I4, &out, &err), S_OK);
    EXPECT_EQ(Describe(out), L"I4:7");
    ASSERT_EQ(DispGetParam(&dp, 1, VT_BSTR, &out, &err), S_OK);
    EXPECT_EQ(Describe(out), L"BSTR:2.5");
    VariantClear(&out);
    EXPECT_EQ(DispGetParam(&dp, 2, VT_I4, &out, &err), DISP_E_PARAMNOTFOUND);
    ASSERT_EQ(DispGetParam(&dp, static_cast<UINT>(DISPID_PROPERTYPUT), VT_I2, &out, &err), S_OK);
    EXPECT_EQ(Describe(out), L"I2:3");
    EXPECT_EQ(DispGetParam(&dp, 0, VT_DISPATCH, &out, &err), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(err, 2u);
    for (VARIANT& v : args) VariantClear(&v);
}

}  // namespace
