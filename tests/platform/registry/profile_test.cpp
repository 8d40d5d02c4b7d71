#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reg_fixture.h"
#include "registry/profile.h"
#include "registry/regkey.h"
#include "registry/winini.h"

namespace {

using ProfileTest = FreshRegistry;
using WinIniTest = FreshRegistry;

bool KeyExists(const wchar_t* path) {
    CRegKey key;
    return key.Open(HKEY_CURRENT_USER, path, KEY_READ) == ERROR_SUCCESS;
}

TEST_F(ProfileTest, SettingsLiveUnderSoftwareCompanyApplication) {
    orv::AppProfile app;
    app.SetRegistryKey(L"Velmora");
    app.SetProfileName(L"Orvantis");
    EXPECT_EQ(L"Software\\Velmora\\Orvantis", app.RegistryPath());
    ASSERT_TRUE(app.WriteProfileInt(L"Settings\\AdminOptions", L"BlockMessageBox", 1));
    ASSERT_TRUE(app.WriteProfileString(L"Settings", L"LogDirectory", L"/var/log/orv"));

    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Open(HKEY_CURRENT_USER, L"Software\\Velmora\\Orvantis\\Settings\\AdminOptions", KEY_READ));
    DWORD v = 0;
    ASSERT_EQ(ERROR_SUCCESS, key.QueryDWORDValue(L"BlockMessageBox", v));
    EXPECT_EQ(1u, v);
    // names of sections and entries compare without case
    EXPECT_EQ(1u, app.GetProfileInt(L"SETTINGS\\adminoptions", L"blockmessagebox", 0));
    EXPECT_EQ(CString(L"/var/log/orv"), app.GetProfileString(L"settings", L"LOGDIRECTORY"));
}

TEST_F(ProfileTest, MissingOrForeignValuesGiveTheDefault) {
    orv::AppProfile app(L"Velmora", L"Orvantis");
    EXPECT_EQ(7u, app.GetProfileInt(L"Settings", L"Nothing", 7));
    EXPECT_EQ(CString(L"dflt"), app.GetProfileString(L"Settings", L"Nothing", L"dflt"));
    EXPECT_EQ(CString(), app.GetProfileString(L"Settings", L"Nothing"));
    EXPECT_FALSE(KeyExists(L"Software\\Velmora"));  // reading creates nothing

    ASSERT_TRUE(app.WriteProfileString(L"Settings", L"Number", L"12"));
    ASSERT_TRUE(app.WriteProfileInt(L"Settings", L"Int", 5));
    EXPECT_EQ(3u, app.GetProfileInt(L"Settings", L"Number", 3));  // a text is no integer
    EXPECT_EQ(CString(L"x"), app.GetProfileString(L"Settings", L"Int", L"x"));
    EXPECT_EQ(0u, orv::AppProfile().GetProfileInt(L"Settings", L"Int", 0));  // no profile name
}

TEST_F(ProfileTest, UnsetReadsAsMinusOneAndTheDefaultIsWrittenBack) {
    orv::AppProfile app(L"Velmora", L"Orvantis");
    auto readOrInit = [&](const wchar_t* entry, int dflt) {
        int v = static_cast<int>(app.GetProfileInt(L"Settings", entry, -1));
        if (v == -1) {
            v = dflt;
            EXPECT_TRUE(app.WriteProfileInt(L"Settings", entry, v));
        }
        return v;
    };
    EXPECT_EQ(200, readOrInit(L"OutlookStartDelay", 200));
    ASSERT_TRUE(app.WriteProfileInt(L"Settings", L"ExecInThread", 0));
    EXPECT_EQ(0, readOrInit(L"ExecInThread", 1));
    EXPECT_EQ(200u, app.GetProfileInt(L"Settings", L"OutlookStartDelay", -1));
    ASSERT_TRUE(app.WriteProfileInt(L"Settings", L"Negative", -42));
    EXPECT_EQ(-42, static_cast<int>(app.GetProfileInt(L"Settings", L"Negative", 0)));
}

TEST_F(ProfileTest, NullValueDeletesEntryAndNullEntryDeletesSection) {
    orv::AppProfile app(L"Velmora", L"Orvantis");
    ASSERT_TRUE(app.WriteProfileString(L"Temp\\0001", L"HWPRIMNAMES", L"ID"));
    ASSERT_TRUE(app.WriteProfileString(L"Temp\\0001", L"Subject", L"s"));
    ASSERT_TRUE(app.WriteProfileString(L"Temp\\0002", L"Subject", L"t"));
    ASSERT_TRUE(app.WriteProfileString(L"Temp\\0001", L"Subject", nullptr));
    EXPECT_EQ(CString(L"gone"), app.GetProfileString(L"Temp\\0001", L"Subject", L"gone"));
    EXPECT_EQ(CString(L"ID"), app.GetProfileString(L"Temp\\0001", L"HWPRIMNAMES"));
    EXPECT_TRUE(app.WriteProfileString(L"Temp\\0001", L"Missing", nullptr));

    ASSERT_TRUE(app.WriteProfileString(L"Temp", nullptr, nullptr));  // the whole section with its subkeys
    EXPECT_FALSE(KeyExists(L"Software\\Velmora\\Orvantis\\Temp"));
    EXPECT_TRUE(KeyExists(L"Software\\Velmora\\Orvantis"));
}

TEST_F(ProfileTest, BinaryValuesComeBackInAnOwnedBuffer) {
    orv::AppProfile app(L"Velmora", L"Orvantis");
    const BYTE secret[] = {0x00, 0x10, 0xFF, 0x7F, 0x00};
    ASSERT_TRUE(app.WriteProfileBinary(L"Settings\\AdminOptions", L"Password", secret, sizeof(secret)));
    BYTE* data = nullptr;
    UINT bytes = 0;
    ASSERT_TRUE(app.GetProfileBinary(L"Settings\\AdminOptions", L"Password", &data, &bytes));
    ASSERT_EQ(sizeof(secret), bytes);
    EXPECT_EQ(0, std::memcmp(secret, data, bytes));
    delete[] data;

    std::vector<BYTE> vec;
    ASSERT_TRUE(app.GetProfileBinary(L"Settings\\AdminOptions", L"Password", vec));
    EXPECT_EQ(std::vector<BYTE>(secret, secret + sizeof(secret)), vec);

    data = reinterpret_cast<BYTE*>(&bytes);
    EXPECT_FALSE(app.GetProfileBinary(L"Settings\\AdminOptions", L"None", &data, &bytes));
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(0u, bytes);

    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Open(HKEY_CURRENT_USER, L"Software\\Velmora\\Orvantis\\Settings\\AdminOptions", KEY_READ));
    DWORD type = 0;
    ULONG size = 0;
    ASSERT_EQ(ERROR_SUCCESS, key.QueryValue(L"Password", &type, nullptr, &size));
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
}

TEST_F(ProfileTest, SectionKeysAreCreatedForTheCaller) {
    orv::AppProfile app(L"Velmora", L"Orvantis");
    HKEY section = app.OpenSectionKey(L"Folders\\ABC");
    ASSERT_NE(nullptr, section);
    DWORD one = 1;
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(section, L"Disabled", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4));
    RegCloseKey(section);
    EXPECT_EQ(1u, app.GetProfileInt(L"Folders\\abc", L"Disabled", 0));
    orv::AppProfile noCompany(L"", L"Tool");
    EXPECT_TRUE(noCompany.WriteProfileInt(L"S", L"E", 3));
    EXPECT_TRUE(KeyExists(L"Software\\Orvantis\\Profiles\\Tool\\S"));
}

TEST_F(WinIniTest, IntlGivesWindowsDefaultsWhenUnset) {
    struct Case { const wchar_t* entry; const wchar_t* want; } cases[] = {
        {L"sShortDate", L"M/d/yyyy"}, {L"sTime", L":"},      {L"iTime", L"0"},   {L"s1159", L"AM"},
        {L"s2359", L"PM"},            {L"sDecimal", L"."},   {L"sThousand", L","}, {L"sGrouping", L"3;0"},
        {L"sDate", L"/"},             {L"iDate", L"0"},      {L"sTimeFormat", L"h:mm:ss tt"},
        {L"SDECIMAL", L"."},
    };
    wchar_t buf[64];
    for (const auto& c : cases) {
        DWORD n = GetProfileStringW(L"intl", c.entry, L"caller", buf, 64);
        EXPECT_STREQ(c.want, buf);
        EXPECT_EQ(std::wcslen(c.want), n);
    }
    EXPECT_EQ(0u, GetProfileIntW(L"intl", L"iTime", 1));
    EXPECT_EQ(1u, GetProfileIntW(L"MAIL", L"MAPI", 0));
    EXPECT_EQ(1u, ::GetProfileInt(L"Mail", L"mapi", 0));
    ::GetProfileString(L"intl", L"sUnknown", L"DD/MM/YYYY  ", buf, 64);
    EXPECT_STREQ(L"DD/MM/YYYY", buf);  // the caller's default, trailing blanks removed
}

TEST_F(WinIniTest, RegionalSettingsAreStoredInControlPanelInternational) {
    ASSERT_TRUE(orv::SetRegionalSettings({{L"sShortDate", L"dd-MM-yyyy"}, {L"sDecimal", L","}, {L"iTime", L"1"}}));
    wchar_t buf[64];
    GetProfileStringW(L"intl", L"sShortDate", L"", buf, 64);
    EXPECT_STREQ(L"dd-MM-yyyy", buf);
    EXPECT_EQ(1u, GetProfileIntW(L"intl", L"iTime", 0));

    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Open(HKEY_CURRENT_USER, L"Control Panel\\International", KEY_READ));
    ULONG chars = 64;
    ASSERT_EQ(ERROR_SUCCESS, key.QueryStringValue(L"sDecimal", buf, &chars));
    EXPECT_STREQ(L",", buf);
    key.Close();

    ASSERT_TRUE(orv::SetRegionalSetting(L"sDecimal", nullptr));
    GetProfileStringW(L"intl", L"sDecimal", L"", buf, 64);
    EXPECT_STREQ(L".", buf);
    ASSERT_TRUE(orv::ResetRegionalSettings());
    GetProfileStringW(L"intl", L"sShortDate", L"", buf, 64);
    EXPECT_STREQ(L"M/d/yyyy", buf);

    ASSERT_TRUE(WriteProfileStringW(L"MAIL", L"MAPI", L"0"));
    EXPECT_EQ(0u, GetProfileIntW(L"MAIL", L"MAPI", 1));
    EXPECT_TRUE(KeyExists(L"Software\\Orvantis\\WinIni\\MAIL"));
}

TEST_F(WinIniTest, IntegersAndBuffersFollowTheProfileRules) {
    struct Case { const wchar_t* text; UINT want; } cases[] = {
        {L"102abc", 102}, {L"0x1F", 31}, {L"-5", 0}, {L"abc", 0}, {L" 42", 42}, {L"", 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteProfileStringW(L"Numbers", L"n", c.text));
        EXPECT_EQ(c.want, GetProfileIntW(L"Numbers", L"n", 99)) << std::wstring(c.text).size();
    }
    EXPECT_EQ(99u, GetProfileIntW(L"Numbers", L"missing", 99));

    ASSERT_TRUE(WriteProfileStringW(L"Numbers", L"long", L"abcdefgh"));
    wchar_t buf[5];
    EXPECT_EQ(4u, GetProfileStringW(L"Numbers", L"long", L"", buf, 5));  // cut to nSize - 1
    EXPECT_STREQ(L"abcd", buf);
    EXPECT_EQ(0u, GetProfileStringW(L"Numbers", L"long", L"", buf, 0));

    wchar_t list[64];
    DWORD n = GetProfileStringW(L"Numbers", nullptr, L"", list, 64);
    EXPECT_EQ(std::wstring(L"n\0long\0", 7), std::wstring(list, n));
    EXPECT_EQ(L'\0', list[n]);
}

}  // namespace
