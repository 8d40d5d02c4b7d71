// The crypto component "VelmCrypto.Crypto": registered and made by its ProgID, authenticated
// encryption (every changed, truncated or foreign value refused), its argument checks and
// error information; and the user's secret file (made once with mode 0600, refused when
// others may read it, a link, or of the wrong size, and then left as it is).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "com/comruntime.h"
#include "com/errorinfo.h"
#include "com/safearray.h"
#include "crypto/velmcrypto.h"
#include "support/scoped_home.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<unsigned char>;

void ToVariant(const Bytes& bytes, VARIANT* out) {
    VariantInit(out);
    if (bytes.empty()) return;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    void* data = nullptr;
    SafeArrayAccessData(array, &data);
    std::memcpy(data, bytes.data(), bytes.size());
    SafeArrayUnaccessData(array);
    V_VT(out) = VT_ARRAY | VT_UI1;
    V_ARRAY(out) = array;
}

Bytes FromVariant(VARIANT* value) {
    Bytes bytes;
    if (V_VT(value) != (VT_ARRAY | VT_UI1)) return bytes;
    LONG low = 0, high = -1;
    SafeArrayGetLBound(V_ARRAY(value), 1, &low);
    SafeArrayGetUBound(V_ARRAY(value), 1, &high);
    void* data = nullptr;
    SafeArrayAccessData(V_ARRAY(value), &data);
    bytes.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + (high - low + 1));
    SafeArrayUnaccessData(V_ARRAY(value));
    return bytes;
}

std::wstring ErrorDescription() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return L"";
    BSTR text = nullptr;
    info->GetDescription(&text);
    BSTR source = nullptr;
    info->GetSource(&source);
    std::wstring result = std::wstring(orv::BstrView(source)) + L": " + std::wstring(orv::BstrView(text));
    SysFreeString(text);
    SysFreeString(source);
    info->Release();
    return result;
}

// A home of the test's own (the secret file lives there), COM on the thread, the class
// registered.
class Crypto : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_TRUE(SUCCEEDED(RegisterCryptoClass()));
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(L"VelmCrypto.Crypto", &clsid), S_OK);
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IVelmCrypto, reinterpret_cast<void**>(&m_crypto)),
                  S_OK);
    }
    void TearDown() override {
        if (m_crypto) m_crypto->Release();
        RevokeCryptoClass();
        CoUninitialize();
    }
    HRESULT Encrypt(const wchar_t* passphrase, const Bytes& plain, Bytes& out) {
        VARIANT in, result;
        ToVariant(plain, &in);
        BSTR p = SysAllocString(passphrase);
        HRESULT hr = m_crypto->Encrypt(p, &in, &result);
        SysFreeString(p);
        out = FromVariant(&result);
        VariantClear(&in);
        VariantClear(&result);
        return hr;
    }
    HRESULT Decrypt(const wchar_t* passphrase, const Bytes& value, Bytes& out, VARTYPE* resultType = nullptr) {
        VARIANT in, result;
        ToVariant(value, &in);
        BSTR p = SysAllocString(passphrase);
        HRESULT hr = m_crypto->Decrypt(p, &in, &result);
        SysFreeString(p);
        if (resultType) *resultType = V_VT(&result);
        out = FromVariant(&result);
        VariantClear(&in);
        VariantClear(&result);
        return hr;
    }
    std::string SecretPath() const { return orv::crypto::UserSecretPath(); }
    HRESULT Passphrase(std::wstring& text) {
        BSTR p = nullptr;
        HRESULT hr = orv::crypto::GetUserPassphrase(&p);
        text = orv::BstrView(p);
        SysFreeString(p);
        return hr;
    }

    orvtest::ScopedHome m_home{"cryptohome"};
    IVelmCrypto* m_crypto = nullptr;
};

TEST_F(Crypto, RoundTripsAndEveryEncryptionDiffers) {
    EXPECT_EQ(RegisterCryptoClass(), S_FALSE);
    for (const Bytes& plain : {Bytes{}, Bytes{'x'}, Bytes(1000, 0xA5), Bytes{0, 1, 2, 0xFF, 0}}) {
        Bytes first, second, back;
        ASSERT_EQ(Encrypt(L"a passphrase", plain, first), S_OK);
        ASSERT_EQ(Encrypt(L"a passphrase", plain, second), S_OK);
        EXPECT_EQ(first.size(), plain.size() + 41);
        EXPECT_NE(first, second);  // a fresh nonce each time
        ASSERT_EQ(Decrypt(L"a passphrase", first, back), S_OK);
        EXPECT_EQ(back, plain);
    }
}

TEST_F(Crypto, ChangedTruncatedOrForeignValuesAreRefused) {
    const Bytes plain{'s', 'e', 'c', 'r', 'e', 't'};
    Bytes value, out;
    ASSERT_EQ(Encrypt(L"mine", plain, value), S_OK);
    for (std::size_t i = 0; i < value.size(); ++i) {
        Bytes changed = value;
        changed[i] ^= 0x01;
        VARTYPE type = VT_NULL;
        EXPECT_EQ(Decrypt(L"mine", changed, out, &type), NTE_BAD_DATA) << "byte " << i;
        EXPECT_EQ(type, VT_EMPTY);
        EXPECT_TRUE(out.empty());
    }
    for (std::size_t n = 0; n < value.size(); ++n) {
        Bytes cut(value.begin(), value.begin() + static_cast<long>(n));
        EXPECT_EQ(Decrypt(L"mine", cut, out), NTE_BAD_DATA) << n;
    }
    Bytes longer = value;
    longer.push_back(0);
    EXPECT_EQ(Decrypt(L"mine", longer, out), NTE_BAD_DATA);
    EXPECT_EQ(Decrypt(L"another user's", value, out), NTE_BAD_DATA);
    EXPECT_NE(ErrorDescription().find(L"VelmCrypto.Crypto: The value cannot be decrypted"), std::wstring::npos);
}

TEST_F(Crypto, ArgumentsAreChecked) {
    Bytes out;
    EXPECT_EQ(Encrypt(L"", Bytes{1}, out), E_INVALIDARG);
    EXPECT_EQ(Decrypt(L"", Bytes(50, 1), out), E_INVALIDARG);
    VARIANT text, result;
    VariantInit(&text);
    V_VT(&text) = VT_BSTR;
    V_BSTR(&text) = SysAllocString(L"not bytes");
    BSTR p = SysAllocString(L"pass");
    EXPECT_EQ(m_crypto->Encrypt(p, &text, &result), E_INVALIDARG);
    EXPECT_EQ(V_VT(&result), VT_EMPTY);
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    VARIANT twoDims;
    VariantInit(&twoDims);
    V_VT(&twoDims) = VT_ARRAY | VT_UI1;
    V_ARRAY(&twoDims) = SafeArrayCreate(VT_UI1, 2, bounds);
    EXPECT_EQ(m_crypto->Decrypt(p, &twoDims, &result), E_INVALIDARG);
    EXPECT_EQ(m_crypto->Decrypt(p, &twoDims, nullptr), E_POINTER);
    ISupportErrorInfo* support = nullptr;
    ASSERT_EQ(m_crypto->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IVelmCrypto), S_OK);
    support->Release();
    SysFreeString(p);
    VariantClear(&text);
    VariantClear(&twoDims);
}

TEST_F(Crypto, SecretIsMadeOnceWithModeSixHundred) {
    ASSERT_FALSE(fs::exists(SecretPath()));
    std::wstring first, second;
    ASSERT_EQ(Passphrase(first), S_OK);
    ASSERT_EQ(Passphrase(second), S_OK);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.size(), 64u);
    struct stat st {};
    ASSERT_EQ(::stat(SecretPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    EXPECT_EQ(fs::path(SecretPath()).parent_path(), m_home.path());
    // No temporary file is left beside it.
    for (const auto& e : fs::directory_iterator(m_home.path()))
        EXPECT_EQ(e.path().filename().string().rfind("velmcrypto.key.", 0), std::string::npos) << e.path();
}

TEST_F(Crypto, ThreadsMakingTheSecretAtOnceAgree) {
    std::vector<std::wstring> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            BSTR p = nullptr;
            if (orv::crypto::GetUserPassphrase(&p) == S_OK) seen[i] = orv::BstrView(p);
            SysFreeString(p);
        });
    for (auto& t : threads) t.join();
    for (const auto& s : seen) EXPECT_EQ(s, seen[0]);
    EXPECT_EQ(seen[0].size(), 64u);
}

TEST_F(Crypto, SecretThatOthersMayReadOrOfAnotherShapeIsRefusedAndKept) {
    std::wstring text;
    ASSERT_EQ(Passphrase(text), S_OK);
    std::ifstream in(SecretPath(), std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (mode_t mode : {0640, 0604, 0660, 0622}) {
        ASSERT_EQ(::chmod(SecretPath().c_str(), mode), 0);
        EXPECT_EQ(Passphrase(text), E_ACCESSDENIED) << std::oct << mode;
        EXPECT_TRUE(text.empty());
        EXPECT_NE(ErrorDescription().find(L"mode must be 0600"), std::wstring::npos);
    }
    ASSERT_EQ(::chmod(SecretPath().c_str(), 0600), 0);
    ASSERT_EQ(Passphrase(text), S_OK);

    // A link to a proper secret is not followed.
    const std::string target = (m_home.path() / "elsewhere.key").string();
    fs::rename(SecretPath(), target);
    fs::create_symlink(target, SecretPath());
    EXPECT_EQ(Passphrase(text), E_ACCESSDENIED);
    fs::remove(SecretPath());
    fs::rename(target, SecretPath());

    // A secret of another size is kept as it is, not replaced.
    {
        std::ofstream out(SecretPath(), std::ios::binary | std::ios::app);
        out << "x";
    }
    EXPECT_EQ(Passphrase(text), NTE_BAD_KEY);
    EXPECT_EQ(fs::file_size(SecretPath()), 33u);
    fs::resize_file(SecretPath(), 32);
    std::wstring again;
    EXPECT_EQ(Passphrase(again), S_OK);
    std::ifstream after(SecretPath(), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), original);
}

// Password hashes: one password hashed twice gives two texts (fresh salts), each checking only
// that exact password; a text that is no hash, or a damaged one, is refused, never a mismatch.
TEST(PasswordHash, SaltedHashesCheckOnlyTheirPasswordAndRefuseDamagedTexts) {
    using orv::crypto::PasswordHashCost;
    std::string first, second;
    ASSERT_EQ(S_OK, orv::crypto::HashPassword("Pass word", first, PasswordHashCost::Lowest));
    ASSERT_EQ(S_OK, orv::crypto::HashPassword("Pass word", second, PasswordHashCost::Lowest));
    EXPECT_NE(first, second);
    EXPECT_EQ(0u, first.rfind(orv::crypto::kPasswordHashPrefix, 0));
    for (const std::string& hash : {first, second}) {
        EXPECT_TRUE(orv::crypto::IsPasswordHash(hash));
        EXPECT_EQ(S_OK, orv::crypto::VerifyPasswordHash(hash, "Pass word"));
        for (const char* other : {"pass word", "Pass word ", "Pass", ""}) {
            SCOPED_TRACE(other);
            EXPECT_EQ(S_FALSE, orv::crypto::VerifyPasswordHash(hash, other));
        }
    }
    // The digest's first character: all its bits are the digest's (the last one's low bits
    // may be padding that a decoder does not look at).
    std::string changedDigest = first;
    char& digestStart = changedDigest[changedDigest.rfind('$') + 1];
    digestStart = digestStart == 'A' ? 'B' : 'A';
    EXPECT_EQ(S_FALSE, orv::crypto::VerifyPasswordHash(changedDigest, "Pass word"));
    struct Damaged {
        const char* name;
        std::string text;
    } damaged[] = {
        {"truncated", first.substr(0, first.size() / 2)},
        {"other algorithm", "$argon2i$" + first.substr(10)},
        {"a NUL inside", first.substr(0, 20) + std::string(1, '\0') + first.substr(21)},
        {"empty", ""},
        {"encrypted value", std::string("\x01") + std::string(40, 'x')},
    };
    for (const Damaged& d : damaged) {
        SCOPED_TRACE(d.name);
        EXPECT_FALSE(orv::crypto::IsPasswordHash(d.text));
        EXPECT_EQ(E_INVALIDARG, orv::crypto::VerifyPasswordHash(d.text, "Pass word"));
    }
}

}  // namespace
