#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "reg_fixture.h"
#include "registry/regdata.h"
#include "registry/regkey.h"
#include "process/process.h"
#include "registry/winreg.h"

namespace {

using RegistryTest = FreshRegistry;

HKEY Create(HKEY parent, const wchar_t* path, DWORD* disposition = nullptr, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                             &key, disposition));
    return key;
}

LONG SetString(HKEY key, const wchar_t* name, const wchar_t* text) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t)));
}

LONG SetDword(HKEY key, const wchar_t* name, DWORD v) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
}

std::vector<std::wstring> SubKeys(HKEY key) {
    std::vector<std::wstring> out;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD cch = 256;
        LONG err = RegEnumKeyExW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (err == ERROR_NO_MORE_ITEMS) break;
        EXPECT_EQ(ERROR_SUCCESS, err);
        if (err != ERROR_SUCCESS) break;
        out.emplace_back(name, cch);
    }
    return out;
}

std::vector<std::wstring> ValueNames(HKEY key) {
    std::vector<std::wstring> out;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD cch = 256;
        LONG err = RegEnumValueW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (err == ERROR_NO_MORE_ITEMS) break;
        EXPECT_EQ(ERROR_SUCCESS, err);
        if (err != ERROR_SUCCESS) break;
        out.emplace_back(name, cch);
    }
    return out;
}

TEST_F(RegistryTest, CreateMakesIntermediateKeysAndReportsDisposition) {
    DWORD disp = 0;
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Velmora\\Orvantis\\Settings", &disp);
    EXPECT_EQ(REG_CREATED_NEW_KEY, disp);
    RegCloseKey(key);
    key = Create(HKEY_CURRENT_USER, L"software\\VELMORA\\orvantis\\settings\\", &disp);
    EXPECT_EQ(REG_OPENED_EXISTING_KEY, disp);
    RegCloseKey(key);

    HKEY mid = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\velmora", 0, KEY_READ, &mid));
    EXPECT_EQ(std::vector<std::wstring>{L"Orvantis"}, SubKeys(mid));
    RegCloseKey(mid);
    HKEY missing = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Nobody", 0, KEY_READ, &missing));
    EXPECT_EQ(nullptr, missing);
}

TEST_F(RegistryTest, NamesCompareWithoutCaseAndKeepFirstSpelling) {
    HKEY root = Create(HKEY_CURRENT_USER, L"Case");
    RegCloseKey(Create(root, L"MixedCase"));
    DWORD disp = 0;
    RegCloseKey(Create(root, L"MIXEDCASE", &disp));
    EXPECT_EQ(REG_OPENED_EXISTING_KEY, disp);
    RegCloseKey(Create(root, L"Ärger", &disp));
    RegCloseKey(Create(root, L"äRGER", &disp));
    EXPECT_EQ(REG_OPENED_EXISTING_KEY, disp);  // folding is not limited to ASCII
    EXPECT_EQ((std::vector<std::wstring>{L"MixedCase", L"Ärger"}), SubKeys(root));

    ASSERT_EQ(ERROR_SUCCESS, SetString(root, L"DataSource", L"one"));
    ASSERT_EQ(ERROR_SUCCESS, SetString(root, L"DATASOURCE", L"two"));
    EXPECT_EQ(std::vector<std::wstring>{L"DataSource"}, ValueNames(root));
    wchar_t buf[16];
    DWORD cb = sizeof(buf), type = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(root, L"datasource", nullptr, &type,
                                              reinterpret_cast<BYTE*>(buf), &cb));
    EXPECT_STREQ(L"two", buf);
    RegCloseKey(root);
}

TEST_F(RegistryTest, EnumerationOrderIsFixed) {
    HKEY root = Create(HKEY_CURRENT_USER, L"Order");
    for (const wchar_t* name : {L"b", L"_x", L"A", L"c", L"B2", L"a1"}) RegCloseKey(Create(root, name));
    // ascending by upper-case code points: 'A' < 'A1' < 'B' < 'B2' < 'C' < '_'
    std::vector<std::wstring> expected{L"A", L"a1", L"b", L"B2", L"c", L"_x"};
    EXPECT_EQ(expected, SubKeys(root));
    EXPECT_EQ(expected, SubKeys(root));  // stable

    for (const wchar_t* name : {L"zeta", L"Alpha", L"mid", L"", L"beta"}) ASSERT_EQ(ERROR_SUCCESS, SetDword(root, name, 1));
    EXPECT_EQ((std::vector<std::wstring>{L"zeta", L"Alpha", L"mid", L"", L"beta"}), ValueNames(root));
    ASSERT_EQ(ERROR_SUCCESS, SetDword(root, L"ALPHA", 2));  // overwrite keeps the place
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueW(root, L"mid"));
    ASSERT_EQ(ERROR_SUCCESS, SetDword(root, L"Mid", 3));  // re-created: goes to the end
    EXPECT_EQ((std::vector<std::wstring>{L"zeta", L"Alpha", L"", L"beta", L"Mid"}), ValueNames(root));
    RegCloseKey(root);
}

TEST_F(RegistryTest, ReadValuesGivesEveryValueAtOnceInTheEnumerationOrder) {
    HKEY root = Create(HKEY_CURRENT_USER, L"All");
    const BYTE bytes[] = {1, 0, 2};
    ASSERT_EQ(ERROR_SUCCESS, SetString(root, L"text", L"abc"));
    ASSERT_EQ(ERROR_SUCCESS, SetDword(root, L"Number", 9));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(root, L"", 0, REG_BINARY, bytes, sizeof bytes));
    ASSERT_EQ(ERROR_SUCCESS, SetString(root, L"TEXT", L"replaced"));  // keeps its place and first spelling
    std::vector<orv::RegValue> values;
    ASSERT_EQ(ERROR_SUCCESS, orv::RegReadValues(root, values));
    ASSERT_EQ(3u, values.size());
    std::vector<std::wstring> names;
    for (const orv::RegValue& v : values) names.push_back(v.name);
    EXPECT_EQ(ValueNames(root), names);
    EXPECT_EQ(DWORD(REG_SZ), values[0].type);
    std::wstring text;
    ASSERT_EQ(ERROR_SUCCESS, orv::RegDataText(values[0].type, values[0].data.data(), values[0].data.size(), text));
    EXPECT_EQ(L"replaced", text);
    EXPECT_EQ(DWORD(REG_DWORD), values[1].type);
    EXPECT_EQ(std::vector<BYTE>({9, 0, 0, 0}), values[1].data);
    EXPECT_EQ(DWORD(REG_BINARY), values[2].type);
    EXPECT_EQ(std::vector<BYTE>(std::begin(bytes), std::end(bytes)), values[2].data);
    // A key without values gives none; a handle without the query right and a deleted key
    // give their errors and leave the caller's list alone.
    HKEY empty = Create(root, L"Empty");
    ASSERT_EQ(ERROR_SUCCESS, orv::RegReadValues(empty, values));
    EXPECT_TRUE(values.empty());
    values.assign(1, orv::RegValue{L"kept", REG_NONE, {}});
    HKEY writer = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"All", 0, KEY_SET_VALUE, &writer));
    EXPECT_EQ(ERROR_ACCESS_DENIED, orv::RegReadValues(writer, values));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyW(root, L"Empty"));
    EXPECT_EQ(ERROR_KEY_DELETED, orv::RegReadValues(empty, values));
    ASSERT_EQ(1u, values.size());
    EXPECT_EQ(L"kept", values[0].name);
    RegCloseKey(writer);
    RegCloseKey(empty);
    RegCloseKey(root);
}

// A key whose deletion is denied survives a delete of itself and of any tree above it, whole
// (nothing of the tree goes), while its values can still be written; lifted, it deletes.
TEST_F(RegistryTest, AKeyWhoseDeletionIsDeniedKeepsItsWholeTree) {
    HKEY top = Create(HKEY_CURRENT_USER, L"Guarded");
    HKEY sibling = Create(top, L"Sibling");
    HKEY kept = Create(top, L"Mid\\Kept");
    ASSERT_EQ(ERROR_SUCCESS, orv::RegDenyKeyDeletion(kept, true));
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(top, L"Mid\\Kept"));
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteTreeW(top, L"Mid"));
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteTreeW(HKEY_CURRENT_USER, L"Guarded"));
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteTreeW(top, nullptr));
    EXPECT_EQ(std::vector<std::wstring>({L"Mid", L"Sibling"}), SubKeys(top));
    EXPECT_EQ(ERROR_SUCCESS, SetDword(kept, L"LoadBehavior", 2));
    // Deleting the key's own contents, or another branch, is not stopped.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeW(kept, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeW(top, L"Sibling"));
    ASSERT_EQ(ERROR_SUCCESS, orv::RegDenyKeyDeletion(kept, false));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CURRENT_USER, L"Guarded"));
    RegCloseKey(kept);
    RegCloseKey(sibling);
    RegCloseKey(top);
}

TEST_F(RegistryTest, QueryValueFollowsWin32BufferRules) {
    HKEY key = Create(HKEY_CURRENT_USER, L"Query");
    ASSERT_EQ(ERROR_SUCCESS, SetString(key, L"Text", L"hello"));
    const DWORD textBytes = 6 * sizeof(wchar_t);

    DWORD type = 0, cb = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"Text", nullptr, &type, nullptr, &cb));  // size query
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_EQ(textBytes, cb);

    wchar_t small[3] = {L'x', L'x', L'x'};
    cb = sizeof(small);
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExW(key, L"Text", nullptr, &type, reinterpret_cast<BYTE*>(small), &cb));
    EXPECT_EQ(textBytes, cb);

    wchar_t buf[16];
    cb = sizeof(buf);
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"Text", nullptr, &type, reinterpret_cast<BYTE*>(buf), &cb));
    EXPECT_EQ(textBytes, cb);
    EXPECT_STREQ(L"hello", buf);

    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"Text", nullptr, nullptr, nullptr, nullptr));  // existence
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(key, L"Missing", nullptr, &type, nullptr, &cb));
    EXPECT_EQ(ERROR_INVALID_PARAMETER,
              RegQueryValueExW(key, L"Text", nullptr, &type, reinterpret_cast<BYTE*>(buf), nullptr));

    // every type round-trips its bytes unchanged, including empty data
    const BYTE bin[] = {0, 1, 2, 0xFF};
    ULONGLONG q = 0x0102030405060708ULL;
    const wchar_t multi[] = L"a\0bc\0";
    struct Case { const wchar_t* name; DWORD type; const void* data; DWORD size; } cases[] = {
        {L"bin", REG_BINARY, bin, sizeof(bin)},
        {L"empty", REG_BINARY, nullptr, 0},
        {L"q", REG_QWORD, &q, 8},
        {L"multi", REG_MULTI_SZ, multi, sizeof(multi)},
        {L"exp", REG_EXPAND_SZ, L"%HOME%", 7 * sizeof(wchar_t)},
        {L"none", REG_NONE, bin, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::wcslen(c.name)));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, c.name, 0, c.type, static_cast<const BYTE*>(c.data), c.size));
        BYTE out[64];
        cb = sizeof(out);
        ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, c.name, nullptr, &type, out, &cb));
        EXPECT_EQ(c.type, type);
        ASSERT_EQ(c.size, cb);
        if (c.size) {
            EXPECT_EQ(0, std::memcmp(out, c.data, c.size));
        }
    }
    RegCloseKey(key);
}

TEST_F(RegistryTest, BadInputGivesWin32Codes) {
    HKEY key = Create(HKEY_CURRENT_USER, L"Bad");
    HKEY closed = Create(HKEY_CURRENT_USER, L"Bad\\Closed");
    ASSERT_EQ(ERROR_SUCCESS, RegCloseKey(closed));
    HKEY out = nullptr;
    DWORD v = 1;
    std::wstring longKey(256, L'k'), maxKey(255, L'k'), longValue(16384, L'v');
    const wchar_t badChar[] = {L'a', static_cast<wchar_t>(0xD800), 0};

    struct Case { const char* what; LONG got; LONG want; } cases[] = {
        {"null handle", RegOpenKeyExW(nullptr, L"x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE},
        {"closed handle", RegSetValueExW(closed, L"x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_INVALID_HANDLE},
        {"closed twice", RegCloseKey(closed), ERROR_INVALID_HANDLE},
        {"made-up handle", RegQueryValueExW(reinterpret_cast<HKEY>(0x12345678), L"x", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE},
        {"performance data", RegOpenKeyExW(HKEY_PERFORMANCE_DATA, L"x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE},
        {"no result pointer", RegOpenKeyExW(HKEY_CURRENT_USER, L"Bad", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER},
        {"null sub key on create", RegCreateKeyExW(key, nullptr, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr), ERROR_INVALID_PARAMETER},
        {"leading backslash", RegCreateKeyExW(key, L"\\x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr), ERROR_BAD_PATHNAME},
        {"key name of 256", RegCreateKeyExW(key, longKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr), ERROR_INVALID_PARAMETER},
        {"value name of 16384", RegSetValueExW(key, longValue.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_INVALID_PARAMETER},
        {"lone surrogate in name", RegSetValueExW(key, badChar, 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_INVALID_PARAMETER},
        {"dword of 8 bytes", RegSetValueExW(key, L"x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 8), ERROR_INVALID_PARAMETER},
        {"qword of 4 bytes", RegSetValueExW(key, L"x", 0, REG_QWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_INVALID_PARAMETER},
        {"null data with size", RegSetValueExW(key, L"x", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS},
        {"delete missing value", RegDeleteValueW(key, L"nothing"), ERROR_FILE_NOT_FOUND},
        {"delete missing key", RegDeleteKeyW(key, L"nothing"), ERROR_FILE_NOT_FOUND},
        {"delete null key name", RegDeleteKeyW(key, nullptr), ERROR_INVALID_PARAMETER},
        {"delete hive root", RegDeleteKeyW(HKEY_CURRENT_USER, L""), ERROR_ACCESS_DENIED},
        {"enum past the end", RegEnumValueW(key, 0, longValue.data(), &v, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS},
        {"enum without name", RegEnumKeyExW(key, 0, nullptr, &v, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) EXPECT_EQ(c.want, c.got) << c.what;

    HKEY ok = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(key, maxKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &ok, nullptr));
    RegCloseKey(ok);
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_CURRENT_USER));  // predefined: closing does nothing
    RegCloseKey(key);
}

TEST_F(RegistryTest, AccessRightsOfTheHandleAreChecked) {
    RegCloseKey(Create(HKEY_CURRENT_USER, L"Rights\\Sub"));
    HKEY reader = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Rights", 0, KEY_READ, &reader));
    EXPECT_EQ(ERROR_ACCESS_DENIED, SetDword(reader, L"x", 1));
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteValueW(reader, L"x"));
    HKEY sub = nullptr;
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegCreateKeyExW(reader, L"New", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr));
    // opening an existing key below a read handle is no creation
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(reader, L"Sub", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr));
    RegCloseKey(sub);
    RegCloseKey(reader);

    HKEY writer = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Rights", 0, KEY_SET_VALUE, &writer));
    EXPECT_EQ(ERROR_SUCCESS, SetDword(writer, L"x", 1));
    DWORD cb = 4;
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegQueryValueExW(writer, L"x", nullptr, nullptr, nullptr, &cb));
    wchar_t name[8];
    cb = 8;
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegEnumKeyExW(writer, 0, name, &cb, nullptr, nullptr, nullptr, nullptr));
    RegCloseKey(writer);
}

TEST_F(RegistryTest, DeleteKeyRefusesSubkeysAndInvalidatesOtherHandles) {
    HKEY parent = Create(HKEY_CURRENT_USER, L"Del\\Parent");
    RegCloseKey(Create(parent, L"Child"));
    ASSERT_EQ(ERROR_SUCCESS, SetDword(parent, L"v", 7));
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(HKEY_CURRENT_USER, L"Del\\Parent"));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(parent, L"child"));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_CURRENT_USER, L"Del\\Parent"));

    DWORD cb = 4;
    EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExW(parent, L"v", nullptr, nullptr, nullptr, &cb));
    // a new key of the same name is another key: the old handle stays dead
    HKEY again = Create(HKEY_CURRENT_USER, L"Del\\Parent");
    EXPECT_EQ(ERROR_KEY_DELETED, SetDword(parent, L"v", 1));
    HKEY below = nullptr;
    EXPECT_EQ(ERROR_KEY_DELETED, RegCreateKeyExW(parent, L"x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &below, nullptr));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(again, L"v", nullptr, nullptr, nullptr, &cb));  // values went too
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(parent));
    RegCloseKey(again);
}

TEST_F(RegistryTest, DeleteTreeAndShellDelete) {
    HKEY root = Create(HKEY_CURRENT_USER, L"Tree");
    RegCloseKey(Create(root, L"A\\B\\C"));
    RegCloseKey(Create(root, L"D"));
    ASSERT_EQ(ERROR_SUCCESS, SetDword(root, L"top", 1));
    HKEY deep = Create(root, L"A\\B");
    ASSERT_EQ(ERROR_SUCCESS, SetDword(deep, L"deep", 1));

    EXPECT_EQ(ERROR_SUCCESS, SHDeleteKeyW(root, L"a"));
    EXPECT_EQ(ERROR_KEY_DELETED, SetDword(deep, L"deep", 2));
    EXPECT_EQ(std::vector<std::wstring>{L"D"}, SubKeys(root));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, SHDeleteKeyW(root, L"a"));

    EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeW(root, nullptr));  // contents only
    EXPECT_TRUE(SubKeys(root).empty());
    EXPECT_TRUE(ValueNames(root).empty());
    EXPECT_EQ(ERROR_SUCCESS, SetDword(root, L"still", 1));  // the key itself lives
    RegCloseKey(deep);
    RegCloseKey(root);
}

TEST_F(RegistryTest, EnumReportsSizesWhenNamesDoNotFit) {
    HKEY root = Create(HKEY_CURRENT_USER, L"Sizes");
    RegCloseKey(Create(root, L"LongerName"));
    ASSERT_EQ(ERROR_SUCCESS, SetString(root, L"ValueName", L"abcdef"));

    wchar_t name[4];
    DWORD cch = 4;
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyExW(root, 0, name, &cch, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(11u, cch);  // needed, terminator included
    std::vector<wchar_t> big(cch * 2);
    cch = static_cast<DWORD>(big.size());
    EXPECT_EQ(ERROR_SUCCESS, RegEnumKeyExW(root, 0, big.data(), &cch, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(10u, cch);
    EXPECT_STREQ(L"LongerName", big.data());

    wchar_t vname[32];
    BYTE data[4];
    DWORD type = 0, cb = sizeof(data);
    cch = 32;
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueW(root, 0, vname, &cch, nullptr, &type, data, &cb));
    EXPECT_EQ(7 * sizeof(wchar_t), cb);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);

    DWORD subKeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(root, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &values,
                                              &maxName, &maxData, nullptr, nullptr));
    EXPECT_EQ(1u, subKeys);
    EXPECT_EQ(10u, maxSub);
    EXPECT_EQ(1u, values);
    EXPECT_EQ(9u, maxName);
    EXPECT_EQ(7 * sizeof(wchar_t), maxData);

    FILETIME written{}, now{};
    GetSystemTimeAsFileTime(&now);
    ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(root, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, &written));
    ULONGLONG age = orv::FileTimeToU64(now) - orv::FileTimeToU64(written);
    EXPECT_LT(age, 600ULL * 10000000ULL);  // written within the last minutes
    RegCloseKey(root);
}

TEST_F(RegistryTest, GetValueChecksTypesAndTerminatesText) {
    HKEY key = Create(HKEY_CURRENT_USER, L"Get");
    const wchar_t raw[] = {L'a', L'b'};  // stored without terminator
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, L"raw", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw), sizeof(raw)));
    ASSERT_EQ(ERROR_SUCCESS, SetDword(key, L"num", 42));
    ::setenv("ORV_REG_TEST_VAR", "expanded", 1);
    const wchar_t exp[] = L"<%ORV_REG_TEST_VAR%>";
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, L"exp", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(exp), sizeof(exp)));
    RegCloseKey(key);

    wchar_t buf[32];
    DWORD cb = sizeof(buf), type = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, L"Get", L"raw", RRF_RT_REG_SZ, &type, buf, &cb));
    EXPECT_STREQ(L"ab", buf);
    EXPECT_EQ(3 * sizeof(wchar_t), cb);
    DWORD n = 0;
    cb = sizeof(n);
    EXPECT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, L"Get", L"num", RRF_RT_REG_DWORD, nullptr, &n, &cb));
    EXPECT_EQ(42u, n);
    cb = sizeof(buf);
    EXPECT_EQ(ERROR_UNSUPPORTED_TYPE, RegGetValueW(HKEY_CURRENT_USER, L"Get", L"num", RRF_RT_REG_SZ, nullptr, buf, &cb));
    cb = sizeof(buf);
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, L"Get", L"exp", RRF_RT_ANY, nullptr, buf, &cb));
    EXPECT_STREQ(L"<expanded>", buf);
    cb = sizeof(buf);
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, L"Get", L"exp", RRF_RT_ANY | RRF_NOEXPAND, nullptr, buf, &cb));
    EXPECT_STREQ(exp, buf);
    cb = sizeof(buf);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegGetValueW(HKEY_CURRENT_USER, L"Nope", L"x", RRF_RT_ANY, nullptr, buf, &cb));
}

TEST_F(RegistryTest, CopyTreeMergesAndSavedHiveRestores) {
    HKEY src = Create(HKEY_CURRENT_USER, L"Copy\\Src");
    ASSERT_EQ(ERROR_SUCCESS, SetString(src, L"Table", L"Orders"));
    HKEY srcSub = Create(src, L"Columns");
    ASSERT_EQ(ERROR_SUCCESS, SetDword(srcSub, L"Count", 3));
    HKEY dst = Create(HKEY_CURRENT_USER, L"Copy\\Dst");
    ASSERT_EQ(ERROR_SUCCESS, SetString(dst, L"Table", L"Old"));
    ASSERT_EQ(ERROR_SUCCESS, SetString(dst, L"Keep", L"mine"));

    ASSERT_EQ(ERROR_SUCCESS, SHCopyKeyW(src, nullptr, dst, 0));
    EXPECT_EQ((std::vector<std::wstring>{L"Table", L"Keep"}), ValueNames(dst));
    wchar_t buf[32];
    DWORD cb = sizeof(buf);
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(dst, L"columns", L"count", RRF_RT_REG_DWORD, nullptr, buf, &cb));
    cb = sizeof(buf);
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(dst, nullptr, L"Table", RRF_RT_REG_SZ, nullptr, buf, &cb));
    EXPECT_STREQ(L"Orders", buf);

    // save the source to a file, restore it over another key (replacing its contents)
    std::string file = Home() + "/saved.hive";
    std::wstring wfile(file.begin(), file.end());
    ASSERT_EQ(ERROR_SUCCESS, RegSaveKeyW(src, wfile.c_str(), nullptr));
    EXPECT_EQ(ERROR_ALREADY_EXISTS, RegSaveKeyW(src, wfile.c_str(), nullptr));
    HKEY target = Create(HKEY_LOCAL_MACHINE, L"Restored");
    ASSERT_EQ(ERROR_SUCCESS, SetString(target, L"Gone", L"x"));
    ASSERT_EQ(ERROR_SUCCESS, RegRestoreKeyW(target, wfile.c_str(), REG_FORCE_RESTORE));
    EXPECT_EQ(std::vector<std::wstring>{L"Table"}, ValueNames(target));
    EXPECT_EQ(std::vector<std::wstring>{L"Columns"}, SubKeys(target));

    std::string junk = Home() + "/junk.reg";
    std::ofstream(junk) << "Windows Registry Editor Version 5.00\n";
    std::wstring wjunk(junk.begin(), junk.end());
    EXPECT_EQ(ERROR_REGISTRY_CORRUPT, RegRestoreKeyW(target, wjunk.c_str(), REG_FORCE_RESTORE));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegRestoreKeyW(target, L"/nonexistent/x.hive", 0));
    EXPECT_EQ(std::vector<std::wstring>{L"Table"}, ValueNames(target));  // failed restores change nothing
    for (HKEY k : {src, srcSub, dst, target}) RegCloseKey(k);
}

TEST_F(RegistryTest, HivesAreSeparateFilesInAPrivateHome) {
    std::string home = Home() + "/nested/orv";
    ::setenv("ORVANTIS_HOME", home.c_str(), 1);
    HKEY a = Create(HKEY_CURRENT_USER, L"Same");
    HKEY b = Create(HKEY_CLASSES_ROOT, L"Same");
    ASSERT_EQ(ERROR_SUCCESS, SetDword(a, L"hive", 1));
    ASSERT_EQ(ERROR_SUCCESS, SetDword(b, L"hive", 2));
    DWORD v = 0, cb = 4;
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, L"Same", L"hive", RRF_RT_REG_DWORD, nullptr, &v, &cb));
    EXPECT_EQ(1u, v);
    HKEY none = nullptr;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Same", 0, KEY_READ, &none));
    RegCloseKey(a);
    RegCloseKey(b);

    struct stat sb;
    ASSERT_EQ(0, ::stat(home.c_str(), &sb));
    EXPECT_EQ(0700u, sb.st_mode & 0777);
    ASSERT_EQ(0, ::stat((home + "/hkcu.db").c_str(), &sb));
    EXPECT_EQ(0u, sb.st_mode & 077);  // private to the user
    EXPECT_TRUE(std::filesystem::exists(home + "/hkcr.db"));

    // a home removed while in use is made anew, and writes land in the new files
    std::filesystem::remove_all(home);
    HKEY fresh = Create(HKEY_CURRENT_USER, L"After");
    ASSERT_EQ(ERROR_SUCCESS, SetDword(fresh, L"v", 5));
    RegCloseKey(fresh);
    EXPECT_TRUE(std::filesystem::exists(home + "/hkcu.db"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, L"Same", 0, KEY_READ, &none));
}

TEST_F(RegistryTest, ThreadsWritingAtOnceLoseNothing) {
    constexpr int kThreads = 4, kWrites = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            HKEY key = Create(HKEY_CURRENT_USER, L"Threads");
            for (int i = 0; i < kWrites; ++i) {
                std::wstring name = L"t" + std::to_wstring(t) + L"_" + std::to_wstring(i);
                EXPECT_EQ(ERROR_SUCCESS, SetDword(key, name.c_str(), static_cast<DWORD>(i)));
            }
            RegCloseKey(key);
        });
    }
    for (auto& th : threads) th.join();
    HKEY key = Create(HKEY_CURRENT_USER, L"Threads");
    DWORD values = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                              nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(kThreads * kWrites), values);
    RegCloseKey(key);
}

TEST_F(RegistryTest, RegKeyClassWrapsValues) {
    CRegKey key;
    DWORD disp = 0;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, L"Wrapper\\Key", nullptr, REG_OPTION_NON_VOLATILE,
                                        KEY_READ | KEY_WRITE, nullptr, &disp));
    EXPECT_EQ(REG_CREATED_NEW_KEY, disp);
    ASSERT_EQ(ERROR_SUCCESS, key.SetStringValue(L"Name", L"Orvantis"));
    ASSERT_EQ(ERROR_SUCCESS, key.SetDWORDValue(L"Count", 12));
    ASSERT_EQ(ERROR_SUCCESS, key.SetQWORDValue(L"Big", 1ULL << 40));
    const BYTE pw[] = {9, 8, 7};
    ASSERT_EQ(ERROR_SUCCESS, key.SetBinaryValue(L"Password", pw, sizeof(pw)));

    wchar_t text[16];
    ULONG chars = 16;
    ASSERT_EQ(ERROR_SUCCESS, key.QueryStringValue(L"name", text, &chars));
    EXPECT_STREQ(L"Orvantis", text);
    EXPECT_EQ(9u, chars);
    chars = 4;
    EXPECT_EQ(ERROR_MORE_DATA, key.QueryStringValue(L"Name", text, &chars));
    EXPECT_EQ(9u, chars);
    EXPECT_EQ(ERROR_INVALID_DATA, key.QueryStringValue(L"Count", text, &chars));
    DWORD count = 0;
    ASSERT_EQ(ERROR_SUCCESS, key.QueryDWORDValue(L"COUNT", count));
    EXPECT_EQ(12u, count);
    EXPECT_EQ(ERROR_INVALID_DATA, key.QueryDWORDValue(L"Name", count));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.QueryDWORDValue(L"Nothing", count));
    ULONGLONG big = 0;
    ASSERT_EQ(ERROR_SUCCESS, key.QueryQWORDValue(L"Big", big));
    EXPECT_EQ(1ULL << 40, big);
    BYTE out[8];
    ULONG bytes = sizeof(out);
    ASSERT_EQ(ERROR_SUCCESS, key.QueryBinaryValue(L"Password", out, &bytes));
    EXPECT_EQ(3u, bytes);
    EXPECT_EQ(0, std::memcmp(pw, out, 3));
    ASSERT_EQ(ERROR_SUCCESS, key.DeleteValue(L"Password"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.QueryBinaryValue(L"Password", out, &bytes));
    key.Close();

    CRegKey parent;
    ASSERT_EQ(ERROR_SUCCESS, parent.Open(HKEY_CURRENT_USER, L"Wrapper"));
    EXPECT_EQ(ERROR_SUCCESS, parent.RecurseDeleteKey(L"Key"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.Open(HKEY_CURRENT_USER, L"Wrapper\\Key"));
    EXPECT_EQ(nullptr, static_cast<HKEY>(key));
}

TEST_F(RegistryTest, HomeComesFromTheEnvironment) {
    std::string base = Home();
    struct Case { const char* orv; const char* xdg; const char* home; std::string want; } cases[] = {
        {"/x/orv/", nullptr, nullptr, "/x/orv"},
        {nullptr, "/x/xdg", "/x/h", "/x/xdg/orvantis"},
        {"", "relative", "/x/h", "/x/h/.config/orvantis"},  // a relative XDG_CONFIG_HOME is ignored
    };
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const char* oldHome = std::getenv("HOME");
    std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
    auto put = [&](const char* name, const char* value, bool prefix) {
        if (!value) ::unsetenv(name);
        else ::setenv(name, (prefix && *value == '/' ? base + value : std::string(value)).c_str(), 1);
    };
    for (const auto& c : cases) {
        put("ORVANTIS_HOME", c.orv, true);
        put("XDG_CONFIG_HOME", c.xdg, true);
        put("HOME", c.home, true);
        EXPECT_EQ(base + c.want, orv::OrvantisHome()) << c.want;
        EXPECT_TRUE(std::filesystem::is_directory(base + c.want));
    }
    if (oldXdg) ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1); else ::unsetenv("XDG_CONFIG_HOME");
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1); else ::unsetenv("HOME");
}

TEST_F(RegistryTest, DamagedHiveIsReportedAndLeftAlone) {
    std::string file = Home() + "/hklm.db";
    const std::string junk = "this is not a registry hive, and it stays as it is";
    std::ofstream(file) << junk;
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_REGISTRY_CORRUPT,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    EXPECT_EQ(nullptr, key);
    std::ifstream in(file);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(junk, content);
    // the other hives work
    key = Create(HKEY_CURRENT_USER, L"Software");
    EXPECT_NE(nullptr, key);
    RegCloseKey(key);
}

}  // namespace
