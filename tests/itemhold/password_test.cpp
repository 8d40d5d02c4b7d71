// Registry access of the item module: the application path, the value names of a section and
// the stored folder password, written by the shared writer and read back by the module
// (changed values, another user's secret and a secret others may read are refused and
// raised, never read as an empty password).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "base/textconv.h"
#include "com/comerror.h"
#include "com/comruntime.h"
#include "com/comstr.h"
#include "crypto/velmcrypto.h"
#include "framework/core/foldersection.h"
#include "framework/core/registrykey.h"
#include "framework/core/storedpassword.h"
#include "itemhold/registryaccess.h"
#include "registry/winreg.h"
#include "support/scoped_home.h"

namespace {

namespace fs = std::filesystem;
using orv::MessageBoxSink;
using itemhold::GetAppRegistryPath;
using itemhold::GetSectionValueNames;
using itemhold::ReadFolderPassword;

const wchar_t kFolder[] = L"00000000A1B2C3D4E5F6";

// A home of the test's own (registry and secret), COM on the thread, the crypto class
// registered, and the application object.
class ItemholdPassword : public orvtest::ItemholdAppTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_TRUE(SUCCEEDED(RegisterCryptoClass()));
        orvtest::ItemholdAppTest::SetUp();
    }
    void TearDown() override {
        orvtest::ItemholdAppTest::TearDown();
        RevokeCryptoClass();
        CoUninitialize();
    }
    static CString KeyPath() { return CString(L"SOFTWARE\\Velmora\\Orvantis\\Folders\\") + kFolder; }
    static void SetRaw(DWORD type, const std::vector<BYTE>& bytes) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, KeyPath(), L"Password", type, bytes.data(),
                                  static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }
    static std::vector<BYTE> GetRaw(DWORD* type = nullptr) {
        std::vector<BYTE> bytes(4096);
        DWORD size = static_cast<DWORD>(bytes.size());
        DWORD got = 0;
        if (RegGetValueW(HKEY_CURRENT_USER, KeyPath(), L"Password", RRF_RT_ANY, &got, bytes.data(), &size) !=
            ERROR_SUCCESS)
            return {};
        if (type) *type = got;
        bytes.resize(size);
        return bytes;
    }
    // The HRESULT ReadFolderPassword raised (S_OK when it gave a text).
    static HRESULT Raised(CString* text = nullptr, std::wstring* description = nullptr) {
        try {
            CString value = ReadFolderPassword(kFolder);
            if (text) *text = value;
            return S_OK;
        } catch (const _com_error& e) {
            if (description) *description = orv::BstrView(e.Description().GetBSTR());
            return e.Error();
        }
    }

    orvtest::ScopedHome m_home{"pwhome"};
};

TEST_F(ItemholdPassword, WrittenBySharedWriterAndReadByTheModule) {
    const wchar_t* passwords[] = {L"secret", L"p\u00e4ssw\u00f6rd \u20ac", L"\u65e5\u672c\u8a9e",
                                  L" blanks \"quotes\";=", L"x"};
    for (const wchar_t* password : passwords) {
        ASSERT_EQ(WriteEncryptedPassword(GetFolderSection(kFolder), password), S_OK);
        DWORD type = 0;
        const std::vector<BYTE> stored = GetRaw(&type);
        EXPECT_EQ(type, REG_BINARY);
        const std::string clear = orv::WideToUtf8(password);
        if (clear.size() >= 6) {  // (a shorter run can turn up in random bytes)
            EXPECT_EQ(std::search(stored.begin(), stored.end(), clear.begin(), clear.end()), stored.end());
        }
        CString text;
        ASSERT_EQ(Raised(&text), S_OK);
        EXPECT_EQ(text, CString(password));
        CString shared;
        EXPECT_EQ(ReadEncryptedPassword(GetFolderSection(kFolder), shared), S_OK);
        EXPECT_EQ(shared, CString(password));
    }
    EXPECT_EQ(MessageBoxSink::ShownCount(), 0u);
    // The secret file was made for the user alone.
    struct stat st {};
    ASSERT_EQ(::stat(orv::crypto::UserSecretPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Nothing to store deletes the value.
    EXPECT_EQ(WriteEncryptedPassword(GetFolderSection(kFolder), L""), S_OK);
    EXPECT_TRUE(GetRaw().empty());
    CString text = L"left";
    EXPECT_EQ(Raised(&text), S_OK);
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(ItemholdPassword, OneChangedByteIsRefused) {
    ASSERT_EQ(WriteEncryptedPassword(GetFolderSection(kFolder), L"database password"), S_OK);
    const std::vector<BYTE> stored = GetRaw();
    ASSERT_GT(stored.size(), 41u);
    for (std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{30}, stored.size() / 2, stored.size() - 1}) {
        std::vector<BYTE> changed = stored;
        changed[at] ^= 0x20;
        SetRaw(REG_BINARY, changed);
        std::wstring description;
        EXPECT_EQ(Raised(nullptr, &description), NTE_BAD_DATA) << at;
        EXPECT_FALSE(description.empty());
    }
    SetRaw(REG_BINARY, std::vector<BYTE>(stored.begin(), stored.begin() + 20));  // truncated
    EXPECT_EQ(Raised(), NTE_BAD_DATA);
    EXPECT_EQ(MessageBoxSink::ShownCount(), 0u);
    SetRaw(REG_BINARY, stored);
    CString text;
    EXPECT_EQ(Raised(&text), S_OK);
    EXPECT_EQ(text, L"database password");
}

TEST_F(ItemholdPassword, AnotherUsersSecretCannotOpenTheValue) {
    ASSERT_EQ(WriteEncryptedPassword(GetFolderSection(kFolder), L"imported"), S_OK);
    fs::remove(orv::crypto::UserSecretPath());  // a link imported from another account
    std::wstring description;
    EXPECT_EQ(Raised(nullptr, &description), NTE_BAD_DATA);
    EXPECT_NE(description.find(L"another passphrase"), std::wstring::npos);
    CString shared = L"x";
    EXPECT_EQ(ReadEncryptedPassword(GetFolderSection(kFolder), shared), NTE_BAD_DATA);
    EXPECT_TRUE(shared.IsEmpty());
}

TEST_F(ItemholdPassword, SecretThatOthersMayReadIsRefused) {
    ASSERT_EQ(WriteEncryptedPassword(GetFolderSection(kFolder), L"first"), S_OK);
    const std::vector<BYTE> stored = GetRaw();
    ASSERT_EQ(::chmod(orv::crypto::UserSecretPath().c_str(), 0640), 0);
    EXPECT_EQ(Raised(), E_ACCESSDENIED);
    EXPECT_EQ(WriteEncryptedPassword(GetFolderSection(kFolder), L"second"), E_ACCESSDENIED);
    EXPECT_EQ(GetRaw(), stored);  // the old value stays
    ASSERT_EQ(::chmod(orv::crypto::UserSecretPath().c_str(), 0600), 0);
    CString text;
    EXPECT_EQ(Raised(&text), S_OK);
    EXPECT_EQ(text, L"first");
}

TEST_F(ItemholdPassword, TooLongPasswordIsNotWrittenAndTheOldOneStays) {
    ASSERT_EQ(WriteEncryptedPassword(GetFolderSection(kFolder), L"old"), S_OK);
    const std::vector<BYTE> stored = GetRaw();
    EXPECT_EQ(WriteEncryptedPassword(GetFolderSection(kFolder), CString(L'p', 982)), S_OK);  // 1023 bytes stored
    EXPECT_EQ(GetRaw().size(), 1023u);
    CString text;
    EXPECT_EQ(Raised(&text), S_OK);
    EXPECT_EQ(text, CString(L'p', 982));
    SetRaw(REG_BINARY, stored);
    EXPECT_EQ(WriteEncryptedPassword(GetFolderSection(kFolder), CString(L'p', 983)), E_INVALIDARG);
    EXPECT_EQ(GetRaw(), stored);
}

TEST_F(ItemholdPassword, NothingReadableGivesTheEmptyPasswordWithoutAMessage) {
    CString text = L"x";
    EXPECT_EQ(Raised(&text), S_OK);  // no key
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(ReadFolderPassword(L"").IsEmpty());
    EXPECT_TRUE(ReadFolderPassword(nullptr).IsEmpty());
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, KeyPath(), L"DataSource", REG_SZ, L"dsn", 4 * sizeof(wchar_t)),
              ERROR_SUCCESS);
    EXPECT_EQ(Raised(&text), S_OK);  // no value
    EXPECT_TRUE(text.IsEmpty());
    SetRaw(REG_SZ, std::vector<BYTE>(reinterpret_cast<const BYTE*>(L"plain"),
                                     reinterpret_cast<const BYTE*>(L"plain") + 6 * sizeof(wchar_t)));
    EXPECT_EQ(Raised(&text), S_OK);
    EXPECT_TRUE(text.IsEmpty());
    SetRaw(REG_BINARY, std::vector<BYTE>(1024, 7));  // longer than 1023 bytes
    EXPECT_EQ(Raised(&text), S_OK);
    EXPECT_TRUE(text.IsEmpty());
    SetRaw(REG_BINARY, {});
    EXPECT_EQ(Raised(&text), S_OK);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(MessageBoxSink::ShownCount(), 0u);
}

TEST_F(ItemholdPassword, MissingComponentIsShownAndGivesTheEmptyPassword) {
    ASSERT_EQ(WriteEncryptedPassword(GetFolderSection(kFolder), L"kept"), S_OK);
    RevokeCryptoClass();
    MessageBoxSink::ScriptAnswers({IDOK});
    CString text = L"x";
    EXPECT_EQ(Raised(&text), S_OK);
    EXPECT_TRUE(text.IsEmpty());
    ASSERT_EQ(MessageBoxSink::ShownCount(), 1u);
    EXPECT_EQ(MessageBoxSink::Shown()[0].text,
              L"Please close Outlook and reinstall Orvantis. Error create COM object:VelmCrypto.Crypto");
    EXPECT_EQ(MessageBoxSink::Shown()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    // A write without the component keeps the old value and says so.
    const std::vector<BYTE> stored = GetRaw();
    MessageBoxSink::ScriptAnswers({IDOK});
    EXPECT_FALSE(SUCCEEDED(WriteEncryptedPassword(GetFolderSection(kFolder), L"new")));
    EXPECT_EQ(GetRaw(), stored);
    ASSERT_EQ(MessageBoxSink::ShownCount(), 2u);
    EXPECT_EQ(MessageBoxSink::Shown()[1].text, MessageBoxSink::Shown()[0].text);
    ASSERT_TRUE(SUCCEEDED(RegisterCryptoClass()));
    EXPECT_EQ(Raised(&text), S_OK);
    EXPECT_EQ(text, L"kept");
}

TEST_F(ItemholdPassword, NoSectionWritesNothingAndReadsNothing) {
    ASSERT_EQ(WriteEncryptedPassword(L"Folders", L"root"), S_OK);  // a value where an empty section would go
    const std::vector<BYTE> folders = [] {
        std::vector<BYTE> bytes(4096);
        DWORD size = static_cast<DWORD>(bytes.size());
        EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"SOFTWARE\\Velmora\\Orvantis\\Folders", L"Password", RRF_RT_ANY,
                               nullptr, bytes.data(), &size),
                  ERROR_SUCCESS);
        bytes.resize(size);
        return bytes;
    }();
    const orv::TextOrId sections[] = {nullptr, L"", CString(), 0};
    for (const orv::TextOrId& section : sections) {
        EXPECT_EQ(WriteEncryptedPassword(section, L"secret"), E_INVALIDARG);
        EXPECT_EQ(WriteEncryptedPassword(section, L""), E_INVALIDARG);
        CString text = L"x";
        EXPECT_EQ(ReadEncryptedPassword(section, text), S_FALSE);
        EXPECT_TRUE(text.IsEmpty());
    }
    // The profile root holds no "Password"; the key of "Folders" keeps its own.
    DWORD size = 0;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"SOFTWARE\\Velmora\\Orvantis", L"Password", RRF_RT_ANY, nullptr,
                           nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    std::vector<BYTE> after(4096);
    size = static_cast<DWORD>(after.size());
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"SOFTWARE\\Velmora\\Orvantis\\Folders", L"Password", RRF_RT_ANY,
                           nullptr, after.data(), &size),
              ERROR_SUCCESS);
    after.resize(size);
    EXPECT_EQ(after, folders);
    EXPECT_EQ(MessageBoxSink::ShownCount(), 0u);
}

TEST_F(ItemholdPassword, SectionValueNames) {
    EXPECT_EQ(GetAppRegistryPath(), L"SOFTWARE\\Velmora\\Orvantis");
    const CString longName(L'n', 300);
    for (const CString& name : {CString(L"Table"), longName, CString(L"DataSource")})
        ASSERT_TRUE(m_app->WriteProfileString(GetFolderSection(kFolder), name, L"v"));
    ASSERT_TRUE(m_app->WriteProfileString(L"Empty\\Sub", L"x", L"v"));
    CStringArray names;
    names.Add(L"kept");
    EXPECT_EQ(GetSectionValueNames(GetFolderSection(kFolder), names), S_OK);
    ASSERT_EQ(names.GetSize(), 4);
    EXPECT_EQ(names[0], L"kept");
    EXPECT_EQ(names[1], L"Table");
    EXPECT_EQ(names[2], longName);
    EXPECT_EQ(names[3], L"DataSource");
    EXPECT_EQ(GetSectionValueNames(L"Empty", names), S_OK);  // a key without values
    EXPECT_EQ(names.GetSize(), 4);
    EXPECT_EQ(GetSectionValueNames(nullptr, names), E_FAIL);
    EXPECT_EQ(GetSectionValueNames(L"Folders\\missing", names), E_FAIL);
    EXPECT_EQ(names.GetSize(), 4);
}

}  // namespace
