// Registration rows applied to HKEY_CLASSES_ROOT: creation, forced rebuild, named values,
// the module path, and what unregistration keeps.
#include <gtest/gtest.h>

#include "com/registrar.h"
#include "registry/winreg.h"

namespace {

using orv::com::RegForceRemove;
using orv::com::RegistryEntry;
using orv::com::RegNoRemove;
using orv::com::RegValue;
using orv::com::UpdateRegistryFromData;

bool Read(const wchar_t* key, const wchar_t* value, std::wstring& out) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    wchar_t buf[512] = {};
    DWORD type = 0, cb = sizeof(buf) - sizeof(wchar_t);
    LONG err = RegQueryValueExW(h, value, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &cb);
    RegCloseKey(h);
    if (err != ERROR_SUCCESS) return false;
    out = buf;
    return true;
}
bool Exists(const wchar_t* key) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

const RegistryEntry kRows[] = {
    {0, L"RegTest.Shared", nullptr, RegNoRemove},
    {1, L"Mine", L"Path: %MODULE% (100%%)"},
    {2, L"Deeper", L"x"},
    {2, L"Flag", L"on", RegValue},
    {1, L"Top", L"yes", RegValue},
    {0, L"RegTest.Owned", L"Owned", RegForceRemove},
    {1, L"Sub", nullptr},
    {2, L"Kind", L"Apartment", RegValue},
};

TEST(Registrar, RegistersRowsAndUnregistersAllButNoRemoveKeys) {
    ASSERT_EQ(UpdateRegistryFromData(kRows, std::size(kRows), L"/opt/x/libx.so", TRUE), S_OK);
    std::wstring text;
    ASSERT_TRUE(Read(L"RegTest.Shared\\Mine", nullptr, text));
    EXPECT_EQ(text, L"Path: /opt/x/libx.so (100%)");
    ASSERT_TRUE(Read(L"RegTest.Shared\\Mine\\Deeper", nullptr, text));
    EXPECT_EQ(text, L"x");
    ASSERT_TRUE(Read(L"RegTest.Shared\\Mine", L"Flag", text)) << "a value row belongs to the key above it";
    EXPECT_EQ(text, L"on");
    ASSERT_TRUE(Read(L"RegTest.Shared", L"Top", text));
    EXPECT_EQ(text, L"yes");
    ASSERT_TRUE(Read(L"RegTest.Owned\\Sub", L"Kind", text));
    EXPECT_EQ(text, L"Apartment");
    EXPECT_FALSE(Read(L"RegTest.Shared", nullptr, text)) << "no data, no default value";

    // A key of someone else's under the NoRemove key survives unregistration.
    HKEY other = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"RegTest.Shared\\Theirs", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &other, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(other);
    ASSERT_EQ(UpdateRegistryFromData(kRows, std::size(kRows), L"/opt/x/libx.so", FALSE), S_OK);
    EXPECT_TRUE(Exists(L"RegTest.Shared"));
    EXPECT_TRUE(Exists(L"RegTest.Shared\\Theirs"));
    EXPECT_FALSE(Read(L"RegTest.Shared", L"Top", text)) << "values listed under a kept key are deleted";
    EXPECT_FALSE(Exists(L"RegTest.Shared\\Mine"));
    EXPECT_FALSE(Exists(L"RegTest.Owned"));
    EXPECT_EQ(UpdateRegistryFromData(kRows, std::size(kRows), L"/opt/x/libx.so", FALSE), S_OK);
}

TEST(Registrar, RefusesMalformedTablesBeforeWritingAnything) {
    const RegistryEntry skipsALevel[] = {{0, L"RegTest.Bad", nullptr}, {2, L"TooDeep", nullptr}};
    const RegistryEntry valueFirst[] = {{0, L"Orphan", L"x", RegValue}};
    const RegistryEntry valueWithoutData[] = {{0, L"RegTest.Bad", nullptr}, {1, L"V", nullptr, RegValue}};
    const RegistryEntry emptyName[] = {{0, L"", nullptr}};
    EXPECT_EQ(UpdateRegistryFromData(skipsALevel, 2, L"/x.so", TRUE), E_INVALIDARG);
    EXPECT_EQ(UpdateRegistryFromData(valueFirst, 1, L"/x.so", TRUE), E_INVALIDARG);
    EXPECT_EQ(UpdateRegistryFromData(valueWithoutData, 2, L"/x.so", TRUE), E_INVALIDARG);
    EXPECT_EQ(UpdateRegistryFromData(emptyName, 1, L"/x.so", TRUE), E_INVALIDARG);
    EXPECT_EQ(UpdateRegistryFromData(nullptr, 1, L"/x.so", TRUE), E_INVALIDARG);
    EXPECT_FALSE(Exists(L"RegTest.Bad"));
}

TEST(Registrar, ModulePathIsTheAbsolutePathOfTheContainingFile) {
    std::wstring self = orv::com::ModulePathOf(reinterpret_cast<const void*>(&UpdateRegistryFromData));
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self.front(), L'/');
    EXPECT_NE(self.find(L"liborvplatform.so"), std::wstring::npos);
}

}  // namespace
