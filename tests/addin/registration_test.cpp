// The module's registration: the class keys and the add-in key written, removed again with
// nothing around them touched, and the host loading the add-in from them.
#include <gtest/gtest.h>

#include "addin/addin_fixture.h"

namespace addintest {
namespace {

class AddinRegistrationTest : public AddinTest {
protected:
    AddinRegistrationTest() { m_builtInClass = false; }
};

const std::wstring kConnectClsidKey = L"CLSID\\{9AB77C78-4357-43A7-A674-19C331F379E4}";

struct RegisteredText {
    std::wstring key;
    const wchar_t* value;  // nullptr: the default value
    std::wstring text;     // "%MODULE%": the module's path
};

std::wstring AddinKeyPath() { return std::wstring(orv::host::kAddinsKey) + L"\\" + kAddinProgId; }

bool MachineKeyExists(const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

TEST_F(AddinRegistrationTest, RegisteringWritesTheClassAndAddinKeysAndUnregisteringRemovesExactlyThem) {
    // Neighbours that are not the add-in's.
    ASSERT_TRUE(orvtest::WriteClassesText(L"CLSID\\{11111111-2222-3333-4444-555555555555}", nullptr, L"Other Class"));
    WriteAddinLoadBehavior(L"Other.Addin", 3);

    ASSERT_EQ(S_OK, orvtest::CallModuleEntry(ORVANTISSYNC_MODULE_PATH, "DllRegisterServer"));
    const std::wstring module = orv::Utf8ToWide(std::filesystem::absolute(ORVANTISSYNC_MODULE_PATH).string());
    const RegisteredText expected[] = {
        {L"OrvantisSync.Connect.1", nullptr, L"Connect Class"},
        {L"OrvantisSync.Connect.1\\CLSID", nullptr, L"{9AB77C78-4357-43A7-A674-19C331F379E4}"},
        {L"OrvantisSync.Connect", nullptr, L"Connect Class"},
        {L"OrvantisSync.Connect\\CLSID", nullptr, L"{9AB77C78-4357-43A7-A674-19C331F379E4}"},
        {L"OrvantisSync.Connect\\CurVer", nullptr, L"OrvantisSync.Connect.1"},
        {kConnectClsidKey, nullptr, L"Connect Class"},
        {kConnectClsidKey + L"\\ProgID", nullptr, L"OrvantisSync.Connect.1"},
        {kConnectClsidKey + L"\\VersionIndependentProgID", nullptr, L"OrvantisSync.Connect"},
        {kConnectClsidKey + L"\\InprocServer32", nullptr, L"%MODULE%"},
        {kConnectClsidKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
        {kConnectClsidKey + L"\\TypeLib", nullptr, L"{224A00B6-BEF4-45E9-BA8A-B88DE37D49A1}"},
    };
    for (const auto& e : expected) {
        std::wstring text;
        EXPECT_TRUE(orvtest::ReadClassesText(e.key, e.value, text)) << orv::WideToUtf8(e.key);
        EXPECT_EQ(e.text == L"%MODULE%" ? module : e.text, text) << orv::WideToUtf8(e.key);
    }
    EXPECT_TRUE(orvtest::ClassesKeyExists(kConnectClsidKey + L"\\Programmable"));

    wchar_t text[1024] = {};
    DWORD size = sizeof(text);
    const struct {
        const wchar_t* name;
        std::wstring text;
    } addinTexts[] = {{L"FileName", module}, {L"FriendlyName", L"Orvantis Add-in"},
                      {L"Description", L"Sync with any SQL Database"}};
    for (const auto& t : addinTexts) {
        size = sizeof(text);
        ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_LOCAL_MACHINE, AddinKeyPath().c_str(), t.name, RRF_RT_REG_SZ,
                                              nullptr, text, &size));
        EXPECT_EQ(t.text, text);
    }
    DWORD loadBehavior = 0;
    size = sizeof(loadBehavior);
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_LOCAL_MACHINE, AddinKeyPath().c_str(), L"LoadBehavior",
                                          RRF_RT_REG_DWORD, nullptr, &loadBehavior, &size));
    EXPECT_EQ(3u, loadBehavior);

    // The host makes the add-in from these keys and connects it.
    EXPECT_EQ(S_OK, Host().Start());
    EXPECT_EQ(std::vector<std::wstring>{kAddinProgId}, Host().Connected());
    EXPECT_EQ(S_OK, Host().Disconnect(kAddinProgId));
    host.reset();
    CoFreeUnusedLibraries();

    ASSERT_EQ(S_OK, orvtest::CallModuleEntry(ORVANTISSYNC_MODULE_PATH, "DllUnregisterServer"));
    for (const auto& key : {std::wstring(L"OrvantisSync.Connect.1"), std::wstring(L"OrvantisSync.Connect"),
                            kConnectClsidKey})
        EXPECT_FALSE(orvtest::ClassesKeyExists(key)) << orv::WideToUtf8(key);
    EXPECT_FALSE(MachineKeyExists(AddinKeyPath()));
    EXPECT_TRUE(orvtest::ClassesKeyExists(L"CLSID"));
    EXPECT_TRUE(orvtest::ClassesKeyExists(L"CLSID\\{11111111-2222-3333-4444-555555555555}"));
    EXPECT_TRUE(MachineKeyExists(std::wstring(orv::host::kAddinsKey) + L"\\Other.Addin"));
}

}  // namespace
}  // namespace addintest
