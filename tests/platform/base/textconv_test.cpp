// Exact conversions between wide text, UTF-8 and UTF-16, the Win32 code-page functions and
// the ATL-style conversion helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/codepage.h"
#include "base/textconv.h"
#include "base/winerror.h"

using namespace std::string_literals;

namespace {

struct RoundTrip {
    std::wstring wide;
    std::string utf8;
    std::u16string utf16;
};

const std::vector<RoundTrip>& RoundTrips() {
    static const std::vector<RoundTrip> cases = {
        {L"", "", u""},
        {L"plain ASCII", "plain ASCII", u"plain ASCII"},
        {L"Gr\u00fc\u00dfe", "Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00fc\u00dfe"},
        {L"\u20ac \u65e5\u672c", "\xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC", u"\u20ac \u65e5\u672c"},
        {L"\U0001F600", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {L"a\U0001D11Eb\U0010FFFF", "a\xF0\x9D\x84\x9E" "b\xF4\x8F\xBF\xBF", u"a\xD834\xDD1E" "b\xDBFF\xDFFF"},
        {L"\uFFFF\u0800\u07FF\u0080\u007F", "\xEF\xBF\xBF\xE0\xA0\x80\xDF\xBF\xC2\x80\x7F", u"\uFFFF\u0800\u07FF\u0080\u007F"},
        {L"nul\0inside"s, "nul\0inside"s, u"nul\0inside"s},
    };
    return cases;
}

}  // namespace

TEST(TextConv, RoundTripsIncludingNonBmp) {
    for (const auto& c : RoundTrips()) {
        SCOPED_TRACE(orv::WideToUtf8(c.wide));
        bool invalid = true;
        EXPECT_EQ(orv::WideToUtf8(c.wide, &invalid), c.utf8);
        EXPECT_FALSE(invalid);
        EXPECT_EQ(orv::Utf8ToWide(c.utf8, &invalid), c.wide);
        EXPECT_FALSE(invalid);
        EXPECT_EQ(orv::WideToUtf16(c.wide), c.utf16);
        EXPECT_EQ(orv::Utf16ToWide(c.utf16), c.wide);
        EXPECT_EQ(orv::Utf16ToUtf8(c.utf16), c.utf8);
        EXPECT_EQ(orv::Utf8ToUtf16(c.utf8), c.utf16);
    }
}

TEST(TextConv, LoneSurrogates) {
    // From UTF-16, lone units survive the trip through wide text unchanged...
    const std::u16string lone[] = {u"\xD800"s, u"a\xDC00z"s, u"\xDC00\xD800"s, u"\xD83D"s, u"x\xDE00"s};
    for (const auto& units : lone) {
        EXPECT_EQ(orv::WideToUtf16(orv::Utf16ToWide(units)), units);
        EXPECT_EQ(orv::Utf16ToWide(units).size(), units.size());
    }
    // ...and become U+FFFD (flagged) in UTF-8.
    bool invalid = false;
    EXPECT_EQ(orv::Utf16ToUtf8(u"a\xDC00z"s, &invalid), "a\xEF\xBF\xBDz");
    EXPECT_TRUE(invalid);
    EXPECT_EQ(orv::WideToUtf8(L"\xDC00\xD800"s, &invalid), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_TRUE(invalid);
    // A pair held as two wide units is the character it encodes.
    EXPECT_EQ(orv::WideToUtf8(L"\xD83D\xDE00"s, &invalid), "\xF0\x9F\x98\x80");
    EXPECT_FALSE(invalid);
    // Values beyond Unicode.
    EXPECT_EQ(orv::WideToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000)), &invalid), "\xEF\xBF\xBD");
    EXPECT_TRUE(invalid);
    EXPECT_EQ(orv::WideToUtf16(std::wstring(1, static_cast<wchar_t>(0x110000))), u"\uFFFD");
}

TEST(TextConv, MalformedUtf8GivesOneReplacementPerMaximalPart) {
    const wchar_t R = 0xFFFD;
    const struct {
        std::string bytes;
        std::wstring wide;
    } cases[] = {
        {"\x80", {R}},
        {"\xBF\x80", {R, R}},
        {"\xC3", {R}},                                // cut short by the end
        {"\xC3(", {R, L'('}},                         // cut short by a byte that cannot continue
        {"\xC0\xAF", {R, R}},                         // overlong lead
        {"\xC1\xBF", {R, R}},
        {"\xE0\x80\xAF", {R, R, R}},                  // overlong three-byte form
        {"\xED\xA0\x80", {R, R, R}},                  // encoded surrogate
        {"\xF4\x90\x80\x80", {R, R, R, R}},           // above U+10FFFF
        {"\xF5\x80", {R, R}},
        {"\xF0\x9F\x98", {R}},                        // four-byte form cut short
        {"\xF0\x9F\x98" "A", {R, L'A'}},
        {"\xE2\x82\xE2\x82\xAC", {R, L'\u20ac'}},
        {"\xFE\xFF", {R, R}},
        {"\xF8\x88\x80\x80\x80", {R, R, R, R, R}},
        {"ok\xE2\x82\xACok", L"ok\u20acok"},
    };
    for (const auto& c : cases) {
        bool invalid = false;
        EXPECT_EQ(orv::Utf8ToWide(c.bytes, &invalid), c.wide) << orv::WideToUtf8(c.wide);
        EXPECT_EQ(invalid, c.wide.find(R) != std::wstring::npos);
        EXPECT_EQ(orv::Utf16ToWide(orv::Utf8ToUtf16(c.bytes)), c.wide);
    }
}

TEST(TextConv, NeverReadsPastTheGivenLength) {
    // The bytes after the view would complete the sequence; they must not be looked at.
    const char full[] = "\xE2\x82\xAC";
    EXPECT_EQ(orv::Utf8ToWide(std::string_view(full, 2)), std::wstring(1, 0xFFFD));
    // A heap buffer of exactly the cut sequence: the sanitizer build catches any over-read.
    for (std::size_t n = 1; n <= 3; ++n) {
        std::unique_ptr<char[]> exact(new char[n]);
        std::memcpy(exact.get(), "\xF0\x9F\x98", n);
        EXPECT_EQ(orv::Utf8ToWide(std::string_view(exact.get(), n)), std::wstring(1, 0xFFFD));
    }
}

TEST(CodePage, MultiByteToWideCharFollowsWin32Rules) {
    const char* text = "Gr\xC3\xBC\xC3\x9F" "e";  // 5 characters
    for (UINT cp : {CP_ACP, CP_THREAD_ACP, CP_OEMCP, CP_UTF8}) {
        SCOPED_TRACE(cp);
        EXPECT_EQ(MultiByteToWideChar(cp, 0, text, -1, nullptr, 0), 6);  // terminator included
        wchar_t buf[8];
        std::fill(std::begin(buf), std::end(buf), L'#');
        EXPECT_EQ(MultiByteToWideChar(cp, 0, text, -1, buf, 8), 6);
        EXPECT_EQ(std::wstring(buf), L"Gr\u00fc\u00dfe");
        // explicit length: exactly those bytes, no terminator added
        std::fill(std::begin(buf), std::end(buf), L'#');
        EXPECT_EQ(MultiByteToWideChar(cp, 0, text, 4, buf, 8), 3);
        EXPECT_EQ(buf[2], L'\u00fc');
        EXPECT_EQ(buf[3], L'#');
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(cp, 0, text, -1, buf, 5), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    }
    wchar_t buf[4];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\0b", 3, buf, 4), 3);  // embedded NUL kept
    EXPECT_EQ(buf[1], L'\0');
    EXPECT_EQ(buf[2], L'b');
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xF0\x9F\x98\x80", 4, buf, 4), 1);  // one wide unit here
    EXPECT_EQ(buf[0], static_cast<wchar_t>(0x1F600));

    // invalid input
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF", 2, buf, 4), 2);
    EXPECT_EQ(buf[1], static_cast<wchar_t>(0xFFFD));
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, buf, 4), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));

    // parameter and flag faults
    const struct {
        UINT cp;
        DWORD flags;
        const char* src;
        int srcLen;
        wchar_t* dst;
        int dstLen;
        DWORD error;
    } faults[] = {
        {CP_UTF8, 0, nullptr, -1, buf, 4, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0, "x", 0, buf, 4, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0, "x", -2, buf, 4, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0, "x", -1, nullptr, 4, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0, "x", -1, buf, -1, ERROR_INVALID_PARAMETER},
        {1252, 0, "x", -1, buf, 4, ERROR_INVALID_PARAMETER},
        {CP_UTF8, MB_PRECOMPOSED, "x", -1, buf, 4, ERROR_INVALID_FLAGS},
        {CP_ACP, MB_PRECOMPOSED | MB_COMPOSITE, "x", -1, buf, 4, ERROR_INVALID_FLAGS},
    };
    for (const auto& f : faults) {
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(f.cp, f.flags, f.src, f.srcLen, f.dst, f.dstLen), 0);
        EXPECT_EQ(GetLastError(), f.error);
    }
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "x", -1, buf, 4), 2);
}

TEST(CodePage, WideCharToMultiByteFollowsWin32Rules) {
    for (UINT cp : {CP_ACP, CP_THREAD_ACP, CP_OEMCP, CP_UTF8}) {
        SCOPED_TRACE(cp);
        EXPECT_EQ(WideCharToMultiByte(cp, 0, L"\u20ac", -1, nullptr, 0, nullptr, nullptr), 4);
        char buf[8];
        EXPECT_EQ(WideCharToMultiByte(cp, 0, L"\u20ac\U0001F600", -1, buf, 8, nullptr, nullptr), 8);
        EXPECT_STREQ(buf, "\xE2\x82\xAC\xF0\x9F\x98\x80");
        SetLastError(0);
        EXPECT_EQ(WideCharToMultiByte(cp, 0, L"\u20ac", -1, buf, 3, nullptr, nullptr), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    }
    char buf[16];
    const std::wstring lone = L"a\xD800" L"b";
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone.c_str(), 3, buf, 16, nullptr, nullptr), 5);
    EXPECT_EQ(std::string(buf, 5), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone.c_str(), 3, buf, 16, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));

    // the default character of the ANSI code pages; refused with CP_UTF8
    BOOL used = FALSE;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, lone.c_str(), 3, buf, 16, "?", &used), 3);
    EXPECT_EQ(std::string(buf, 3), "a?b");
    EXPECT_TRUE(used);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"ok", 2, buf, 16, "?", &used), 2);
    EXPECT_FALSE(used);
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"ok", 2, buf, 16, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_NO_BEST_FIT_CHARS, L"ok", 2, buf, 16, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, nullptr, -1, buf, 16, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(WideCharToMultiByte(37, 0, L"x", -1, buf, 16, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(CodePage, ConversionHelpers) {
    EXPECT_STREQ(static_cast<LPCSTR>(CW2A(L"Gr\u00fc\u00dfe \U0001F600")), "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80");
    EXPECT_STREQ(static_cast<LPCSTR>(CT2A(L"x", CP_UTF8)), "x");
    EXPECT_STREQ(static_cast<LPCWSTR>(CA2W("\xE2\x82\xAC")), L"\u20ac");
    EXPECT_STREQ(static_cast<LPCWSTR>(CA2T("t")), L"t");
    const wchar_t* original = L"same";
    CW2T copy(original);
    EXPECT_STREQ(static_cast<LPCWSTR>(copy), original);
    EXPECT_NE(static_cast<LPCWSTR>(copy), original);
    EXPECT_STREQ(static_cast<LPCWSTR>(CT2W(L"w")), L"w");
    EXPECT_EQ(static_cast<LPCSTR>(CW2A(nullptr)), nullptr);
    EXPECT_EQ(static_cast<LPCWSTR>(CA2W(nullptr)), nullptr);
    // usable where a writable pointer is expected, as the originals are
    CW2A writable(L"abc");
    LPSTR p = writable;
    p[0] = 'X';
    EXPECT_STREQ(static_cast<LPCSTR>(writable), "Xbc");
}
