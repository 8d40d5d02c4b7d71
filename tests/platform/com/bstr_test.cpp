#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "com/comstr.h"

namespace {

const wchar_t kRaw[] = {L'a', L'\0', L'b'};

TEST(Bstr, LengthPrefixAndEmbeddedNuls) {
    BSTR b = SysAllocStringLen(kRaw, 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(SysStringByteLen(b), 3u * sizeof(OLECHAR));
    EXPECT_EQ(std::wmemcmp(b, kRaw, 3), 0);
    EXPECT_EQ(b[3], L'\0') << "terminated after the counted text";
    DWORD prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<const char*>(b) - 4, 4);
    EXPECT_EQ(prefix, 3u * sizeof(OLECHAR)) << "the prefix holds the length in bytes";
    SysFreeString(b);

    BSTR s = SysAllocString(L"hello");
    EXPECT_EQ(SysStringLen(s), 5u);
    SysFreeString(s);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    BSTR blank = SysAllocStringLen(nullptr, 4);  // room for 4 characters, zeroed
    EXPECT_EQ(SysStringLen(blank), 4u);
    EXPECT_EQ(blank[0], L'\0');
    SysFreeString(blank);
    SysFreeString(nullptr);
}

TEST(Bstr, NullIsEmpty) {
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    BSTR empty = SysAllocString(L"");
    EXPECT_EQ(VarBstrCmp(nullptr, empty, LOCALE_USER_DEFAULT, 0), VARCMP_EQ);
    EXPECT_EQ(VarBstrCmp(empty, nullptr, LOCALE_USER_DEFAULT, 0), VARCMP_EQ);
    SysFreeString(empty);
}

TEST(Bstr, ByteLengthKeepsOddBytes) {
    BSTR b = SysAllocStringByteLen("abcde", 5);
    EXPECT_EQ(SysStringByteLen(b), 5u);
    EXPECT_EQ(SysStringLen(b), 5u / sizeof(OLECHAR));
    EXPECT_EQ(std::memcmp(b, "abcde", 5), 0);
    EXPECT_EQ(reinterpret_cast<const char*>(b)[5], '\0');
    SysFreeString(b);
}

TEST(Bstr, ReallocCopiesBeforeFreeing) {
    BSTR b = SysAllocString(L"hello world");
    ASSERT_TRUE(SysReAllocString(&b, b + 6));  // source inside the old string
    EXPECT_EQ(orv::BstrView(b), L"world");
    ASSERT_TRUE(SysReAllocStringLen(&b, kRaw, 3));
    EXPECT_EQ(orv::BstrView(b), std::wstring_view(kRaw, 3));
    ASSERT_TRUE(SysReAllocString(&b, nullptr));
    EXPECT_EQ(b, nullptr);
    EXPECT_FALSE(SysReAllocString(nullptr, L"x"));
}

TEST(Bstr, CompareAndConcatenate) {
    BSTR a = SysAllocStringLen(kRaw, 3), ab = SysAllocStringLen(kRaw, 2), up = SysAllocString(L"ABC"),
         low = SysAllocString(L"abc");
    EXPECT_EQ(VarBstrCmp(ab, a, 0, 0), VARCMP_LT) << "a prefix orders first, embedded NULs count";
    EXPECT_EQ(VarBstrCmp(a, ab, 0, 0), VARCMP_GT);
    EXPECT_EQ(VarBstrCmp(up, low, 0, 0), VARCMP_LT);
    EXPECT_EQ(VarBstrCmp(up, low, 0, NORM_IGNORECASE), VARCMP_EQ);
    BSTR cat = nullptr;
    ASSERT_EQ(VarBstrCat(a, low, &cat), S_OK);
    EXPECT_EQ(SysStringLen(cat), 6u);
    EXPECT_EQ(orv::BstrView(cat).substr(3), L"abc");
    SysFreeString(cat);
    ASSERT_EQ(VarBstrCat(nullptr, nullptr, &cat), S_OK);
    EXPECT_EQ(SysStringLen(cat), 0u);
    SysFreeString(cat);
    for (BSTR b : {a, ab, up, low}) SysFreeString(b);
}

TEST(BstrT, SharesAndConverts) {
    _bstr_t a(L"Grüße");
    _bstr_t b = a;
    EXPECT_EQ(static_cast<const wchar_t*>(a), static_cast<const wchar_t*>(b)) << "copies share one BSTR";
    EXPECT_STREQ(static_cast<const char*>(a), "Gr\xC3\xBC\xC3\x9F" "e") << "narrow form is UTF-8";
    EXPECT_EQ(a.length(), 5u);
    _bstr_t n("narrow");
    EXPECT_EQ(n, L"narrow");
    EXPECT_EQ(n, "narrow");

    _bstr_t none;
    EXPECT_TRUE(!none);
    EXPECT_EQ(static_cast<const wchar_t*>(none), nullptr);
    EXPECT_EQ(none.length(), 0u);
    EXPECT_EQ(none, _bstr_t(L"")) << "NULL equals empty";

    _bstr_t sum = a + L" " + n;
    EXPECT_EQ(sum, L"Grüße narrow");
    EXPECT_EQ(a, L"Grüße") << "the shared original is unchanged";
    sum += _bstr_t("!");
    EXPECT_EQ(sum.length(), 13u);
    EXPECT_TRUE(_bstr_t(L"a") < _bstr_t(L"b"));
}

TEST(BstrT, OwnershipTransfers) {
    BSTR raw = SysAllocStringLen(kRaw, 3);
    _bstr_t taken(raw, false);
    EXPECT_EQ(taken.length(), 3u);
    BSTR copy = taken.copy();
    EXPECT_NE(copy, raw);
    EXPECT_EQ(orv::BstrView(copy), std::wstring_view(kRaw, 3));
    SysFreeString(copy);
    EXPECT_EQ(taken.copy(false), raw);

    _bstr_t shared = taken;
    BSTR detached = taken.Detach();  // shared: a copy is given away
    EXPECT_NE(detached, raw);
    EXPECT_EQ(shared.copy(false), raw);
    SysFreeString(detached);
    BSTR alone = shared.Detach();  // sole owner: the BSTR itself
    EXPECT_EQ(alone, raw);
    SysFreeString(alone);

    _bstr_t out(L"old");
    BSTR* slot = out.GetAddress();
    EXPECT_EQ(*slot, nullptr);
    *slot = SysAllocString(L"filled");
    EXPECT_EQ(out, L"filled");
    out.Attach(SysAllocString(L"attached"));
    EXPECT_EQ(out, L"attached");
    BSTR takenOver = out.GetBSTR();  // the held BSTR itself, by reference
    out.GetBSTR() = nullptr;
    EXPECT_TRUE(!out);
    EXPECT_EQ(orv::BstrView(takenOver), L"attached");
    SysFreeString(takenOver);
}

TEST(CComBSTRTest, OwnsItsText) {
    CComBSTR s(L"abc");
    EXPECT_EQ(s.Length(), 3u);
    s.Append(kRaw, 3);
    EXPECT_EQ(s.Length(), 6u);
    EXPECT_EQ(orv::BstrView(s).substr(3), std::wstring_view(kRaw, 3));
    s.Append("é");
    EXPECT_EQ(s.Length(), 7u);
    s += L"!";
    EXPECT_EQ(s.m_str[7], L'!');

    CComBSTR copy(s);
    EXPECT_NE(copy.m_str, s.m_str);
    EXPECT_TRUE(copy == s);
    BSTR c = s.Copy();
    EXPECT_EQ(SysStringLen(c), 8u);
    SysFreeString(c);

    CComBSTR empty;
    EXPECT_TRUE(!empty);
    EXPECT_EQ(empty.Length(), 0u);
    EXPECT_TRUE(empty == CComBSTR(L"")) << "NULL equals empty";
    EXPECT_TRUE(empty == static_cast<LPCOLESTR>(nullptr));

    CComBSTR out;
    BSTR* slot = &out;  // the out-parameter form
    *slot = SysAllocString(L"from a call");
    EXPECT_TRUE(out == L"from a call");
    BSTR d = out.Detach();
    EXPECT_TRUE(!out);
    out.Attach(d);
    EXPECT_EQ(out.Length(), 11u);
    out.ToUpper();
    EXPECT_TRUE(out == L"FROM A CALL");
    out.Empty();
    EXPECT_EQ(out.m_str, nullptr);
    BSTR dest = nullptr;
    EXPECT_EQ(s.CopyTo(&dest), S_OK);
    EXPECT_EQ(SysStringLen(dest), 8u);
    SysFreeString(dest);
}

}  // namespace
