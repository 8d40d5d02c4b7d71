#include <gtest/gtest.h>

#include "core_test_util.h"

#include <vector>

#include "framework/core/strhelpers.h"

namespace {

std::vector<CString> Items(const CStringArray& a) {
    std::vector<CString> v;
    for (INT_PTR i = 0; i < a.GetSize(); ++i) v.push_back(a.GetAt(i));
    return v;
}

CStringArray Array(std::initializer_list<const wchar_t*> items) {
    CStringArray a;
    for (auto* s : items) a.Add(CString(s));
    return a;
}

}  // namespace

TEST(SplitString, Cases) {
    struct Case { const wchar_t* source; const wchar_t* separator; std::vector<CString> items; };
    const std::vector<Case> cases = {
        {L"a,,b,", L",", {L"a", L"", L"b", L""}},
        {L"", L",", {}},
        {L"x||y|z", L"||", {L"x", L"y|z"}},
        {L",a", L",", {L"", L"a"}},
        {L"abc", L",", {L"abc"}},
        {L"a, b", L",", {L"a", L" b"}},
        {L"\"a,b\"", L",", {L"\"a", L"b\""}},
        {L"a\tb", L"\t", {L"a", L"b"}},
        {L"AandBANDc", L"and", {L"A", L"BANDc"}},
        {L"abc", L"", {L"abc"}},
    };
    for (const auto& c : cases) {
        CStringArray out;
        out.Add(L"stale");
        SplitString(c.source, out, c.separator);
        EXPECT_EQ(Items(out), c.items) << CStringA(c.source).GetString();
    }
}

TEST(JoinStrings, JoinsAssignsAndRoundTripsWithSplit) {
    CString text = L"old";
    JoinStrings(text, Array({L"only"}), L",");
    EXPECT_EQ(text, L"only");
    JoinStrings(text, Array({}), L",");
    EXPECT_EQ(text, L"");
    JoinStrings(text, Array({L"a", L"", L"b"}), L"; ");
    EXPECT_EQ(text, L"a; ; b");
    JoinStringsByChar(text, Array({L"x", L"y"}), L'\t');
    EXPECT_EQ(text, L"x\ty");

    const CStringArray items = Array({L"one", L"", L"three", L" four "});
    JoinStrings(text, items, L"|");
    CStringArray back;
    SplitString(text, back, L"|");
    EXPECT_EQ(Items(back), Items(items));
}

TEST(FindInStringArray, ExactAndSubstring) {
    const CStringArray a = Array({L"xaby", L"ab", L"AB"});
    EXPECT_EQ(FindInStringArray(L"ab", a, FALSE), 0);
    EXPECT_EQ(FindInStringArray(L"ab", a, TRUE), 1);
    EXPECT_EQ(FindInStringArray(L"AB", a, TRUE), 2);
    EXPECT_EQ(FindInStringArray(L"Ab", a, TRUE), -1);
    EXPECT_EQ(FindInStringArray(L"", a, FALSE), 0);
    EXPECT_EQ(FindInStringArray(L"", Array({}), FALSE), -1);
}

TEST(StringHelpers, FindNoCase) {
    EXPECT_EQ(FindNoCase(L"Hello World", L"WORLD"), 6);
    EXPECT_EQ(FindNoCase(L"Hello", L"xyz"), -1);
    EXPECT_EQ(FindNoCase(L"abc", L""), 0);
}

TEST(StringHelpers, CharacterTests) {
    struct Case { const wchar_t* text; BOOL digits; BOOL alnum; const wchar_t* kept; const wchar_t* alnumOnly; };
    const Case cases[] = {
        {L"", FALSE, FALSE, L"", L""},
        {L"123", TRUE, TRUE, L"123", L"123"},
        {L"12ab3", FALSE, TRUE, L"12", L"12ab3"},
        {L" 12", FALSE, FALSE, L"", L"12"},
        {L"a-b c!", FALSE, FALSE, L"", L"abc"},
        {L"-5", FALSE, FALSE, L"", L"5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsAllDigits(c.text), c.digits) << CStringA(c.text).GetString();
        EXPECT_EQ(IsAllAlphanumeric(c.text), c.alnum) << CStringA(c.text).GetString();
        CString k(c.text);
        KeepLeadingDigits(k);
        EXPECT_EQ(k, c.kept);
        CString r(c.text);
        RemoveNonAlphanumeric(r);
        EXPECT_EQ(r, c.alnumOnly);
    }
}

TEST(StringHelpers, IntToStringAndLeadingNumber) {
    CString t;
    EXPECT_EQ(IntToString(t, -42), L"-42");
    EXPECT_EQ(t, L"-42");
    EXPECT_EQ(IntToString(t, 0), L"0");
    EXPECT_EQ(LeadingNumber(L"12ab"), 12);
    EXPECT_EQ(LeadingNumber(L"  -7x"), -7);
    EXPECT_EQ(LeadingNumber(L"x7"), 0);
    EXPECT_EQ(LeadingNumber(L""), 0);
    EXPECT_EQ(LeadingNumber(nullptr), 0);
    EXPECT_EQ(LeadingNumber(L"99999999999999999999"), 2147483647);
    EXPECT_EQ(LeadingNumber(L"-99999999999999999999"), -2147483647 - 1);
}

TEST(DoubleToString, Table) {
    struct Case { double value; short decimals; const wchar_t* text; };
    const Case cases[] = {
        {1234.5678, 2, L"1234.57"},
        {-0.05, 2, L"-0.05"},
        {0.5, 0, L"1"},
        {1.5, 0, L"2"},
        {2.5, 0, L"3"},  // half away from zero, not to even
        {0.004, 2, L"0"},
        {-0.004, 2, L"0"},
        {0.0, 3, L"0"},
        {5.0, 2, L"5.00"},
        {100.0, 1, L"100.0"},
        {0.125, 2, L"0.13"},
        {0.001, 3, L"0.001"},
        {0.0001, 6, L"0.000100"},
        {9.999, 2, L"10.00"},
        {-1234.0, 0, L"-1234"},
        {1e15, 2, L"1000000000000000.00"},
        {1234.0, -2, L"12"},
    };
    for (const auto& c : cases) {
        CString t;
        DoubleToString(t, c.value, c.decimals);
        EXPECT_EQ(t, c.text) << c.value << " / " << c.decimals;
    }
}
