// A settings key's values read together: names and the texts a profile read gives them.
#include <gtest/gtest.h>

#include <string>

#include "framework/core/registrykey.h"
#include "process/userenv.h"
#include "support/scoped_home.h"
#include "ui/msgbox.h"

namespace {

LONG SetValue(HKEY key, const std::wstring& name, DWORD type, const void* data, size_t bytes) {
    return ::RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(bytes));
}

LONG SetText(HKEY key, const std::wstring& name, const std::wstring& text, DWORD type = REG_SZ) {
    return SetValue(key, name, type, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

TEST(RegistryKey, ValueNamesComeWithTheTextsAProfileReadGives) {
    orvtest::ScopedHome home;
    CRegistry writer;
    writer.SetAppBasePath();
    ASSERT_TRUE(writer.CreateKey(L"Texts"));
    const std::wstring longName(300, L'n');
    const std::wstring longText(3000, L'x');
    const DWORD number = 7;
    const wchar_t embedded[] = L"up to\0here";
    ASSERT_EQ(ERROR_SUCCESS, SetText(writer.GetKey(), L"Plain", L"a text"));
    ASSERT_EQ(ERROR_SUCCESS, SetText(writer.GetKey(), L"Expand", L"%HOME%\\x", REG_EXPAND_SZ));
    ASSERT_EQ(ERROR_SUCCESS, SetValue(writer.GetKey(), L"Number", REG_DWORD, &number, sizeof number));
    ASSERT_EQ(ERROR_SUCCESS, SetText(writer.GetKey(), L"Empty", L""));
    ASSERT_EQ(ERROR_SUCCESS, SetText(writer.GetKey(), L"Long", longText));
    ASSERT_EQ(ERROR_SUCCESS, SetText(writer.GetKey(), longName, longText));
    ASSERT_EQ(ERROR_SUCCESS, SetValue(writer.GetKey(), L"Embedded", REG_SZ, embedded, sizeof embedded));

    CRegistry reader;
    reader.SetAppBasePath();
    ASSERT_TRUE(reader.OpenKey(L"Texts", KEY_READ));
    CStringArray names, texts;
    ASSERT_TRUE(reader.GetValueNames(names, &texts));
    const struct {
        std::wstring name, text;
    } expected[] = {{L"Plain", L"a text"}, {L"Expand", L"%HOME%\\x"}, {L"Number", L""}, {L"Empty", L""},
                    {L"Long", longText},   {longName, longText},      {L"Embedded", L"up to"}};
    ASSERT_EQ(std::size(expected), static_cast<size_t>(names.GetSize()));
    ASSERT_EQ(names.GetSize(), texts.GetSize());
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(expected[i].name, std::wstring(names[i].GetString())) << i;
        EXPECT_EQ(expected[i].text, std::wstring(texts[i].GetString())) << i;
    }
    // Names alone: the same names, and the arrays are appended to.
    CStringArray again;
    again.Add(L"kept");
    ASSERT_TRUE(reader.GetValueNames(again));
    ASSERT_EQ(names.GetSize() + 1, again.GetSize());
    EXPECT_EQ(L"kept", again[0]);
    EXPECT_EQ(names[5], again[6]);
    // No key open, or the key deleted under the open handle: nothing read, the answer kept.
    CRegistry closed;
    CStringArray none, noTexts;
    EXPECT_FALSE(closed.GetValueNames(none, &noTexts));
    EXPECT_EQ(ERROR_INVALID_HANDLE, closed.GetLastResult());
    writer.Close();
    ASSERT_EQ(ERROR_SUCCESS, ::RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Velmora\\Orvantis\\Texts"));
    EXPECT_FALSE(reader.GetValueNames(none, &noTexts));
    EXPECT_EQ(ERROR_KEY_DELETED, reader.GetLastResult());
    EXPECT_EQ(0, none.GetSize());
    EXPECT_EQ(0, noTexts.GetSize());
}

TEST(RegistryKey, NullNameAndRootChangeKeepOrCloseTheKeyHeld) {
    orvtest::ScopedHome home;
    CRegistry key;
    key.SetAppBasePath();
    ASSERT_TRUE(key.CreateKey(L"Held"));
    ASSERT_FALSE(key.OpenKey(L"Missing"));
    const LONG missing = key.GetLastResult();
    ASSERT_TRUE(key.CreateKey(L"Held"));
    // A NULL name answers FALSE and changes nothing: the key stays open, the answer kept.
    EXPECT_FALSE(key.OpenKey(nullptr));
    EXPECT_FALSE(key.CreateKey(nullptr));
    EXPECT_TRUE(key.IsOpen());
    EXPECT_EQ(ERROR_SUCCESS, key.GetLastResult());
    ASSERT_TRUE(key.SetBinary(L"v", reinterpret_cast<const BYTE*>("x"), 1));
    EXPECT_NE(ERROR_SUCCESS, missing);
    // The same root keeps the key; another root closes it first.
    key.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_TRUE(key.IsOpen());
    key.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(key.IsOpen());
    EXPECT_EQ(HKEY_LOCAL_MACHINE, key.GetRootKey());
}

class RegistryErrorBox : public ::testing::Test {
protected:
    void SetUp() override {
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
    }
    void TearDown() override {
        orv::MessageBoxSink::Reset();
        orv::SetPrivilegeStateForTest(SE_RESTORE_NAME, orv::PrivilegeState::On);
    }
};

TEST_F(RegistryErrorBox, Win32ErrorTexts) {
    const struct {
        DWORD code;
        const wchar_t* text;
        const wchar_t* shown;  // nullptr: nothing shown
    } cases[] = {
        {5, L"Registry Key X error:", L"Registry Key X error:\nAccess is denied.\r\n"},
        {5, nullptr, L"Access is denied.\r\n"},
        {0, L"Only this", L"Only this\n"},
        {0, nullptr, nullptr},
        {0, L"", nullptr},
    };
    for (const auto& c : cases) {
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        EXPECT_EQ(c.shown != nullptr, !!ShowWin32Error(c.code, c.text)) << c.code;
        if (!c.shown) {
            EXPECT_EQ(0u, orv::MessageBoxSink::ShownCount());
            continue;
        }
        ASSERT_EQ(1u, orv::MessageBoxSink::ShownCount());
        EXPECT_EQ(c.shown, orv::MessageBoxSink::Shown()[0].text);
    }
    // No code given: the thread's last error.
    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::SetEcho(false);
    ::SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    EXPECT_TRUE(ShowWin32Error(kNoWin32Code, nullptr));
    ASSERT_EQ(1u, orv::MessageBoxSink::ShownCount());
    EXPECT_EQ(L"A required privilege is not held by the client.\r\n", orv::MessageBoxSink::Shown()[0].text);
}

TEST_F(RegistryErrorBox, PrivilegeEnablerRestoresOnlyWhatItSwitchedOn) {
    using orv::PrivilegeState;
    const struct {
        PrivilegeState before;
        BOOL enabled;
        PrivilegeState during, after;
    } cases[] = {
        {PrivilegeState::On, TRUE, PrivilegeState::On, PrivilegeState::On},  // found on: not restored
        {PrivilegeState::HeldOff, TRUE, PrivilegeState::On, PrivilegeState::HeldOff},
        {PrivilegeState::NotHeld, FALSE, PrivilegeState::NotHeld, PrivilegeState::NotHeld},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(orv::SetPrivilegeStateForTest(SE_RESTORE_NAME, c.before));
        {
            CPrivilegeEnabler restore(SE_RESTORE_NAME);
            EXPECT_EQ(c.enabled, restore.IsEnabled()) << static_cast<int>(c.before);
            EXPECT_EQ(c.during, orv::GetPrivilegeState(SE_RESTORE_NAME));
            // Found on while this one lives: a privilege someone else switched on stays on.
        }
        EXPECT_EQ(c.after, orv::GetPrivilegeState(SE_RESTORE_NAME)) << static_cast<int>(c.before);
    }
    EXPECT_FALSE(CPrivilegeEnabler(L"SeNoSuchPrivilege").IsEnabled());
    orv::SetTokenFailureForTest(true);
    ASSERT_TRUE(orv::SetPrivilegeStateForTest(SE_RESTORE_NAME, PrivilegeState::HeldOff));
    EXPECT_FALSE(CPrivilegeEnabler(SE_RESTORE_NAME).IsEnabled());
    orv::SetTokenFailureForTest(false);
    EXPECT_EQ(PrivilegeState::HeldOff, orv::GetPrivilegeState(SE_RESTORE_NAME));
}

}  // namespace
