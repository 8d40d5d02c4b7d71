#include <gtest/gtest.h>

#include "base/cstring.h"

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
