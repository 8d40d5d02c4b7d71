// Value data that a writer of this registry would not produce but a hive file can hold (a
// restored hive, a file from elsewhere): text whose bytes end inside a character, REG_DWORD
// and REG_QWORD data of the wrong size. Every reader refuses them and none reads past them.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "reg_fixture.h"
#include "registry/profile.h"
#include "registry/regdata.h"
#include "registry/regkey.h"
#include "registry/winini.h"
#include "registry/winreg.h"

namespace {

using ValueDataTest = FreshRegistry;

std::vector<BYTE> Bytes(std::initializer_list<int> list) {
    std::vector<BYTE> out;
    for (int b : list) out.push_back(static_cast<BYTE>(b));
    return out;
}

// The bytes of a text as wide characters, without a terminator.
std::vector<BYTE> Wide(const wchar_t* text) {
    auto p = reinterpret_cast<const BYTE*>(text);
    return std::vector<BYTE>(p, p + std::wcslen(text) * sizeof(wchar_t));
}

struct Partial {
    const char* what;
    DWORD type;
    std::vector<BYTE> data;
};

// Text of part of a character: one byte, "ABC" in UTF-16 (six bytes), a whole character and
// a piece of the next.
std::vector<Partial> PartialTexts() {
    std::vector<BYTE> oneAndAPiece = Wide(L"x");
    oneAndAPiece.push_back('y');
    return {
        {"one byte", REG_SZ, Bytes({'A'})},
        {"utf-16 ABC", REG_SZ, Bytes({'A', 0, 'B', 0, 'C', 0})},
        {"a character and a piece", REG_SZ, oneAndAPiece},
        {"expandable utf-16 ABC", REG_EXPAND_SZ, Bytes({'A', 0, 'B', 0, 'C', 0})},
        {"list of utf-16 ABC", REG_MULTI_SZ, Bytes({'A', 0, 'B', 0, 'C', 0})},
    };
}

TEST_F(ValueDataTest, TextOfAPartialCharacterIsRefusedByEveryReader) {
    const wchar_t* section = L"Software\\Orvantis\\Profiles\\Relay\\Settings";
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, section));
    for (const auto& c : PartialTexts()) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ERROR_SUCCESS, key.SetValue(L"Text", c.type, c.data.data(), static_cast<ULONG>(c.data.size())));

        // the raw reader returns the stored bytes as they are
        BYTE raw[16];
        DWORD cb = sizeof(raw), type = 0;
        ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"Text", nullptr, &type, raw, &cb));
        EXPECT_EQ(c.data.size(), cb);
        EXPECT_EQ(0, std::memcmp(c.data.data(), raw, cb));

        wchar_t text[8] = {L'?'};
        if (c.type != REG_MULTI_SZ) {
            ULONG chars = 8;
            EXPECT_EQ(ERROR_INVALID_DATA, key.QueryStringValue(L"Text", text, &chars));
            chars = 0;
            EXPECT_EQ(ERROR_INVALID_DATA, key.QueryStringValue(L"Text", nullptr, &chars));
        }
        cb = sizeof(text);
        EXPECT_EQ(ERROR_INVALID_DATA,
                  RegGetValueW(HKEY_CURRENT_USER, section, L"Text", RRF_RT_ANY | RRF_NOEXPAND, nullptr, text, &cb));
        cb = sizeof(text);
        EXPECT_EQ(ERROR_INVALID_DATA, RegGetValueW(key, nullptr, L"Text", RRF_RT_ANY, nullptr, text, &cb));
        cb = 0;
        EXPECT_EQ(ERROR_INVALID_DATA, RegGetValueW(key, nullptr, L"Text", RRF_RT_ANY, nullptr, nullptr, &cb));

        orv::AppProfile relay(L"", L"Relay");
        EXPECT_EQ(CString(L"dflt"), relay.GetProfileString(L"Settings", L"Text", L"dflt"));
    }

    // a regional setting of part of a character reads as not set: the default
    CRegKey intl;
    ASSERT_EQ(ERROR_SUCCESS, intl.Create(HKEY_CURRENT_USER, L"Control Panel\\International"));
    const BYTE half[] = {'.', 0};
    ASSERT_EQ(ERROR_SUCCESS, intl.SetValue(L"sDate", REG_SZ, half, sizeof(half)));
    wchar_t buf[8];
    EXPECT_EQ(1u, ::GetProfileStringW(L"intl", L"sDate", L"", buf, 8));
    EXPECT_STREQ(L"/", buf);
    ASSERT_EQ(ERROR_SUCCESS, intl.SetValue(L"iDate", REG_SZ, half, sizeof(half)));
    EXPECT_EQ(0u, ::GetProfileIntW(L"intl", L"iDate", 7));  // the default "0"
}

// A saved hive edited outside (or written by another program) with a REG_DWORD of three bytes
// and a REG_QWORD of seven, restored into the profile: the readers refuse the values rather
// than return bytes of the wrong size as a number.
TEST_F(ValueDataTest, RestoredNumbersOfTheWrongSizeAreRefused) {
    const wchar_t* section = L"Software\\Orvantis\\Profiles\\Relay\\Settings";
    {
        CRegKey key;
        ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, section));
        ASSERT_EQ(ERROR_SUCCESS, key.SetDWORDValue(L"Count", 0x01020304));
        ASSERT_EQ(ERROR_SUCCESS, key.SetQWORDValue(L"Big", 1ULL << 40));
        ASSERT_EQ(ERROR_SUCCESS, key.SetDWORDValue(L"Fine", 9));
        std::wstring file = orv::Utf8ToWide(Home()) + L"/settings.hive";
        ASSERT_EQ(ERROR_SUCCESS, RegSaveKeyW(key, file.c_str(), nullptr));
        sqlite3* db = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(orv::WideToUtf8(file).c_str(), &db));
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(db,
                                          "UPDATE vals SET data=x'010203' WHERE name='Count';"
                                          "UPDATE vals SET data=x'01020304050607' WHERE name='Big';",
                                          nullptr, nullptr, nullptr));
        sqlite3_close(db);
        ASSERT_EQ(ERROR_SUCCESS, RegRestoreKeyW(key, file.c_str(), 0));
    }
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Open(HKEY_CURRENT_USER, section, KEY_READ));
    BYTE raw[16];
    DWORD cb = sizeof(raw), type = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"Count", nullptr, &type, raw, &cb));
    ASSERT_EQ(3u, cb);  // the hive holds it as restored
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);

    struct Case { const wchar_t* name; DWORD flags; } cases[] = {
        {L"Count", RRF_RT_REG_DWORD}, {L"Count", RRF_RT_DWORD}, {L"Count", RRF_RT_ANY},
        {L"Big", RRF_RT_REG_QWORD},   {L"Big", RRF_RT_QWORD},   {L"Big", RRF_RT_ANY},
    };
    for (const auto& c : cases) {
        ULONGLONG v = 0;
        cb = sizeof(v);
        EXPECT_EQ(ERROR_INVALID_DATA, RegGetValueW(key, nullptr, c.name, c.flags, nullptr, &v, &cb))
            << orv::WideToUtf8(c.name) << " " << c.flags;
        cb = 0;
        EXPECT_EQ(ERROR_INVALID_DATA, RegGetValueW(key, nullptr, c.name, c.flags, nullptr, nullptr, &cb));
    }
    DWORD d = 0;
    EXPECT_EQ(ERROR_INVALID_DATA, key.QueryDWORDValue(L"Count", d));
    ULONGLONG q = 0;
    EXPECT_EQ(ERROR_INVALID_DATA, key.QueryQWORDValue(L"Big", q));
    orv::AppProfile relay(L"", L"Relay");
    EXPECT_EQ(77u, relay.GetProfileInt(L"Settings", L"Count", 77));
    // the sound values of the same hive read as before
    EXPECT_EQ(9u, relay.GetProfileInt(L"Settings", L"Fine", 77));
    cb = sizeof(d);
    EXPECT_EQ(ERROR_SUCCESS, RegGetValueW(key, nullptr, L"Fine", RRF_RT_REG_DWORD, nullptr, &d, &cb));
    EXPECT_EQ(9u, d);
}

// The readers on bytes alone, as a fuzz target or a damaged file gives them: odd sizes and
// addresses that are not aligned to a character.
TEST(ValueDataReaders, ReadOnlyTheBytesGiven) {
    struct Case {
        const char* what;
        DWORD type;
        std::vector<BYTE> data;
        DWORD flags;
        LONG want;
        std::wstring text;  // RegGetValueData's text without its terminators
    };
    std::vector<BYTE> ab = Wide(L"ab");
    std::vector<BYTE> abTerminated = ab;
    abTerminated.resize(ab.size() + sizeof(wchar_t), 0);
    std::vector<Case> cases = {
        {"text without terminator", REG_SZ, ab, RRF_RT_REG_SZ, ERROR_SUCCESS, L"ab"},
        {"terminated text", REG_SZ, abTerminated, RRF_RT_ANY, ERROR_SUCCESS, L"ab"},
        {"empty text", REG_SZ, {}, RRF_RT_REG_SZ, ERROR_SUCCESS, L""},
        {"one byte", REG_SZ, Bytes({'A'}), RRF_RT_REG_SZ, ERROR_INVALID_DATA, L""},
        {"utf-16", REG_EXPAND_SZ, Bytes({'A', 0, 'B', 0, 'C', 0}), RRF_RT_ANY | RRF_NOEXPAND, ERROR_INVALID_DATA, L""},
        {"list of part", REG_MULTI_SZ, Bytes({1, 2, 3}), RRF_RT_REG_MULTI_SZ, ERROR_INVALID_DATA, L""},
        {"dword of 3", REG_DWORD, Bytes({1, 2, 3}), RRF_RT_ANY, ERROR_INVALID_DATA, L""},
        {"dword of 5", REG_DWORD, Bytes({1, 2, 3, 4, 5}), RRF_RT_REG_DWORD, ERROR_INVALID_DATA, L""},
        {"dword of 0", REG_DWORD, {}, RRF_RT_DWORD, ERROR_INVALID_DATA, L""},
        {"qword of 4", REG_QWORD, Bytes({1, 2, 3, 4}), RRF_RT_QWORD, ERROR_INVALID_DATA, L""},
        {"binary as dword", REG_BINARY, Bytes({1, 2}), RRF_RT_DWORD, ERROR_INVALID_DATA, L""},
        {"dword as text", REG_DWORD, Bytes({1, 2, 3, 4}), RRF_RT_REG_SZ, ERROR_UNSUPPORTED_TYPE, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // copied to an odd address inside a buffer that ends where the data end
        std::vector<BYTE> shifted(c.data.size() + 1);
        if (!c.data.empty()) std::memcpy(shifted.data() + 1, c.data.data(), c.data.size());
        const BYTE* p = shifted.data() + 1;
        std::vector<BYTE> out;
        EXPECT_EQ(c.want, orv::RegGetValueData(c.type, p, c.data.size(), c.flags, out));
        std::wstring text;
        LONG textErr = orv::RegDataText(c.type, p, c.data.size(), text);
        if (c.type == REG_SZ || c.type == REG_EXPAND_SZ) {
            EXPECT_EQ(c.want, textErr);
            EXPECT_EQ(c.text, text);
        } else {
            EXPECT_EQ(ERROR_INVALID_DATA, textErr);  // no text type
        }
        if (c.want == ERROR_SUCCESS) {
            ASSERT_EQ((c.text.size() + 1) * sizeof(wchar_t), out.size());
            EXPECT_EQ(0, std::memcmp(out.data(), (c.text + L'\0').c_str(), out.size()));
        }
    }
}

}  // namespace
