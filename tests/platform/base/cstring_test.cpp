#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

#include "base/cstring.h"

using namespace std::string_literals;

TEST(CString, BasicOperations) {
    CString s(_T("Hello World"));
    EXPECT_EQ(s.GetLength(), 11);
    EXPECT_EQ(s.Mid(6), _T("World"));
    EXPECT_EQ(s.Left(5), _T("Hello"));
    EXPECT_EQ(s.Right(5), _T("World"));
    EXPECT_EQ(s.Find(_T("World")), 6);
    EXPECT_EQ(s.Find(L'z'), -1);
    EXPECT_EQ(s.Mid(20), _T(""));
    EXPECT_EQ(s.CompareNoCase(_T("hello world")), 0);
    EXPECT_EQ(s.Replace(_T("o"), _T("0")), 2);
    EXPECT_EQ(s, _T("Hell0 W0rld"));
}

TEST(CString, FormatUsesWideRules) {
    CString s;
    s.Format(_T("%s|%S|%5d|%-4s|%.2f|%I64d|%c"), L"wide", "narrow", 42, L"ab", 3.14159, 1234567890123LL, L'x');
    EXPECT_EQ(s, _T("wide|narrow|   42|ab  |3.14|1234567890123|x"));
}

TEST(CString, ExtractionClampsPositions) {
    const CString s(L"abcdef");
    const struct {
        CString got;
        const wchar_t* want;
    } cases[] = {
        {s.Mid(2), L"cdef"},       {s.Mid(2, 3), L"cde"},  {s.Mid(4, 10), L"ef"}, {s.Mid(-3, 2), L"ab"},
        {s.Mid(6), L""},           {s.Mid(9, 2), L""},     {s.Mid(1, -1), L""},   {s.Left(0), L""},
        {s.Left(-1), L""},         {s.Left(99), L"abcdef"}, {s.Right(2), L"ef"},  {s.Right(-2), L""},
        {s.Right(99), L"abcdef"},  {s.SpanIncluding(L"cba"), L"abc"}, {s.SpanExcluding(L"dx"), L"abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(CString, SearchFindsOrAnswersMinusOne) {
    const CString s(L"one two one");
    EXPECT_EQ(s.Find(L"one"), 0);
    EXPECT_EQ(s.Find(L"one", 1), 8);
    EXPECT_EQ(s.Find(L"one", 9), -1);
    EXPECT_EQ(s.Find(L"one", 50), -1);
    EXPECT_EQ(s.Find(L'o', -4), 0);
    EXPECT_EQ(s.Find(L'w', 6), -1);
    EXPECT_EQ(s.ReverseFind(L'o'), 8);
    EXPECT_EQ(s.ReverseFind(L'z'), -1);
    EXPECT_EQ(s.FindOneOf(L"wxyz"), 5);
    EXPECT_EQ(s.FindOneOf(L"xyz"), -1);
}

TEST(CString, ModificationReturnsWhatTheFrameworkReturns) {
    CString s(L"a-b-c");
    EXPECT_EQ(s.Replace(L'-', L'+'), 2);
    EXPECT_EQ(s.Replace(L'+', L'+'), 0);
    EXPECT_EQ(s, L"a+b+c");
    EXPECT_EQ(s.Replace(L"+", L"++"), 2);  // the new text is not searched again
    EXPECT_EQ(s, L"a++b++c");
    EXPECT_EQ(s.Replace(L"++", L""), 2);
    EXPECT_EQ(s, L"abc");
    EXPECT_EQ(s.Replace(L"", L"x"), 0);
    EXPECT_EQ(s.Insert(1, L"XY"), 5);
    EXPECT_EQ(s, L"aXYbc");
    EXPECT_EQ(s.Insert(99, L'!'), 6);
    EXPECT_EQ(s.Insert(-5, L'<'), 7);
    EXPECT_EQ(s, L"<aXYbc!");
    EXPECT_EQ(s.Delete(1, 3), 4);
    EXPECT_EQ(s, L"<bc!");
    EXPECT_EQ(s.Delete(2, 99), 2);
    EXPECT_EQ(s.Delete(7), 2);
    EXPECT_EQ(s, L"<b");
    CString r(L"banana");
    EXPECT_EQ(r.Remove(L'a'), 3);
    EXPECT_EQ(r, L"bnn");
    EXPECT_EQ(CString(L"Mixed Case 1").MakeUpper(), L"MIXED CASE 1");
    EXPECT_EQ(CString(L"Mixed Case 1").MakeLower(), L"mixed case 1");
    EXPECT_EQ(CString(L"abc").MakeReverse(), L"cba");
    CStringA a("Stra\xC3\x9F" "e");
    EXPECT_EQ(a.MakeUpper(), "STRA\xC3\x9F" "E");  // UTF-8 bytes untouched
}

TEST(CString, Trimming) {
    EXPECT_EQ(CString(L" \t x y \r\n").Trim(), L"x y");
    EXPECT_EQ(CString(L"  x  ").TrimLeft(), L"x  ");
    EXPECT_EQ(CString(L"  x  ").TrimRight(), L"  x");
    EXPECT_EQ(CString(L"xxaxx").Trim(L'x'), L"a");
    EXPECT_EQ(CString(L"xyaxy").TrimRight(L"yx"), L"xya");
    EXPECT_EQ(CString(L"xyaxy").TrimLeft(L"yx"), L"axy");
    EXPECT_EQ(CString(L"   ").Trim(), L"");
    EXPECT_EQ(CStringA(" a ").Trim(), "a");
}

TEST(CString, Comparison) {
    const CString s(L"Apple");
    EXPECT_EQ(s.Compare(L"Apple"), 0);
    EXPECT_LT(s.Compare(L"Banana"), 0);
    EXPECT_GT(s.Compare(L"App"), 0);
    EXPECT_LT(s.Compare(L"apple"), 0);  // upper case sorts first
    EXPECT_EQ(s.CompareNoCase(L"aPPLE"), 0);
    EXPECT_GT(s.CompareNoCase(L"APP"), 0);
    // without case, letters compare as lower case: '_' (0x5F) sorts before 'a' (0x61)
    EXPECT_GT(CString(L"a").CompareNoCase(L"_"), 0);
    EXPECT_TRUE(CString(L"a") < CString(L"b"));
    EXPECT_TRUE(s == L"Apple");
    EXPECT_TRUE(L"Apple" == s);
    EXPECT_TRUE(s != L"apple");
    EXPECT_EQ(s.Compare(nullptr), 1);
}

TEST(CString, TokenizeWalksTheTokens) {
    const CString s(L"%one% two%%three ");
    std::vector<std::wstring> tokens;
    std::vector<int> positions;
    int pos = 0;
    for (CString t = s.Tokenize(L"% ", pos); pos != -1; t = s.Tokenize(L"% ", pos)) {
        tokens.push_back(t.str());
        positions.push_back(pos);
    }
    EXPECT_EQ(tokens, (std::vector<std::wstring>{L"one", L"two", L"three"}));
    EXPECT_EQ(positions, (std::vector<int>{5, 10, 17}));
    pos = 0;
    EXPECT_EQ(s.Tokenize(L"", pos), s);  // no delimiters: the rest is one token
    EXPECT_EQ(s.Tokenize(L"", pos), L"");
    EXPECT_EQ(pos, -1);
    pos = 0;
    EXPECT_EQ(CString(L"%%%").Tokenize(L"%", pos), L"");
    EXPECT_EQ(pos, -1);
}

TEST(CString, BufferProtocol) {
    CString s;
    wchar_t* buf = s.GetBuffer(10);
    std::wcscpy(buf, L"written");
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 7);
    EXPECT_EQ(s, L"written");
    buf = s.GetBuffer(0);
    buf[0] = L'W';
    s.ReleaseBuffer(3);
    EXPECT_EQ(s, L"Wri");
    std::wcscpy(s.GetBufferSetLength(4), L"abcd");
    s.ReleaseBuffer();
    EXPECT_EQ(s, L"abcd");
    s.Truncate(2);
    EXPECT_EQ(s, L"ab");
}

TEST(CString, EmbeddedNulsAreKept) {
    CString s(L"a\0b"s);
    EXPECT_EQ(s.GetLength(), 3);
    CString copy = s;
    copy += L'c';
    EXPECT_EQ(copy.GetLength(), 4);
    EXPECT_EQ(copy.str(), L"a\0bc"s);
    EXPECT_EQ(CString(L"x\0y", 3).GetLength(), 3);
    EXPECT_NE(CString(L"a\0b"s), CString(L"a\0c"s));
    EXPECT_EQ(std::wcslen(s), 1u);  // C functions see the text up to the first NUL
    CStringA narrow(s);
    EXPECT_EQ(narrow.GetLength(), 3);
}

TEST(CString, WideAndNarrowConvertExactly) {
    const CString wide(L"Gr\u00fc\u00dfe \U0001F600");
    CStringA narrow(wide);
    EXPECT_EQ(narrow, "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80");
    EXPECT_EQ(CString(narrow), wide);
    CString assigned;
    assigned = "\xE2\x82\xAC";
    EXPECT_EQ(assigned, L"\u20ac");
    EXPECT_EQ(CString("abc", 2), L"ab");
    EXPECT_EQ(CString(static_cast<const char*>(nullptr)), L"");
    CString appended(L"x");
    appended += "\xC3\xBC";
    EXPECT_EQ(appended, L"x\u00fc");
}

TEST(CString, HashesByContent) {
    std::unordered_set<CString> set{CString(L"a"), CString(L"b")};
    EXPECT_EQ(set.count(CString(L"a")), 1u);
    EXPECT_EQ(set.count(CString(L"c")), 0u);
}

#if __has_include("com/bstr.h")
#include "com/bstr.h"

TEST(CString, AutomationStringsKeepEveryCharacter) {
    const CString s(L"a\0b\U0001F600"s);
    BSTR b = s.AllocSysString();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::wstring(b, SysStringLen(b)), L"a\0b\U0001F600"s);
    const CStringA narrow("Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(narrow.SetSysString(&b), b);
    EXPECT_EQ(std::wstring(b, SysStringLen(b)), L"Gr\u00fc\u00dfe");
    SysFreeString(b);
}
#endif
