// A settings key's values read together: names and the texts a profile read gives them.
#include <gtest/gtest.h>

#include <string>

#include "framework/core/registrykey.h"
#include "support/scoped_home.h"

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
    writer.CloseKey();
    ASSERT_EQ(ERROR_SUCCESS, ::RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Velmora\\Orvantis\\Texts"));
    EXPECT_FALSE(reader.GetValueNames(none, &noTexts));
    EXPECT_EQ(ERROR_KEY_DELETED, reader.GetLastResult());
    EXPECT_EQ(0, none.GetSize());
    EXPECT_EQ(0, noTexts.GetSize());
}

}  // namespace
