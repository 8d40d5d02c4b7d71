// The stored-password reader over bytes from outside (a link's settings imported from
// elsewhere, a damaged hive): the first byte picks how the rest becomes the "Password"
// value, which the shared reader then reads.
//   0: the bytes as they are: never read as a password (nothing forges the tag);
//   1: the bytes encrypted with the user's secret: read back exactly when they are UTF-8
//      text, else refused;
//   2: the rest after one position byte encrypted, then that byte of the value changed:
//      always refused.
// A refused value never comes with a password.
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/textconv.h"
#include "com/comruntime.h"
#include "com/safearray.h"
#include "crypto/velmcrypto.h"
#include "framework/core/foldersection.h"
#include "framework/core/storedpassword.h"
#include "fuzz_support.h"
#include "registry/winreg.h"

namespace {

const wchar_t kKey[] = L"SOFTWARE\\Velmora\\Orvantis\\Folders\\Fuzz";
IVelmCrypto* g_crypto = nullptr;
BSTR g_passphrase = nullptr;

std::string Encrypt(std::string_view plain) {
    CByteArray bytes;
    bytes.SetSize(static_cast<INT_PTR>(plain.size()));
    for (std::size_t i = 0; i < plain.size(); ++i) bytes[static_cast<INT_PTR>(i)] = static_cast<BYTE>(plain[i]);
    VARIANT in, out;
    if (FAILED(ByteArrayToVariant(bytes, &in))) std::abort();
    if (g_crypto->Encrypt(g_passphrase, &in, &out) != S_OK) std::abort();
    void* data = nullptr;
    SafeArrayAccessData(V_ARRAY(&out), &data);
    std::string value(static_cast<const char*>(data), V_ARRAY(&out)->rgsabound[0].cElements);
    SafeArrayUnaccessData(V_ARRAY(&out));
    VariantClear(&in);
    VariantClear(&out);
    return value;
}

void Store(const std::string& value) {
    if (RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"Password", REG_BINARY, value.data(),
                        static_cast<DWORD>(value.size())) != ERROR_SUCCESS)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::UsePrivateHome();
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) || FAILED(RegisterCryptoClass())) std::abort();
    if (CoCreateInstance(CLSID_VelmCrypto, nullptr, CLSCTX_ALL, IID_IVelmCrypto, reinterpret_cast<void**>(&g_crypto)) !=
            S_OK ||
        orv::crypto::GetUserPassphrase(&g_passphrase) != S_OK)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const int mode = data[0] % 3;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    bool expectText = false;
    std::wstring expected;
    switch (mode) {
    case 0: Store(std::string(rest)); break;
    case 1: {
        const std::string value = Encrypt(rest);
        Store(value);
        bool invalid = false;
        expected = orv::Utf8ToWide(rest, &invalid);
        // what the reader cannot take (longer than it reads) is no password either
        expectText = !invalid && value.size() <= kMaxStoredPasswordBytes;
        break;
    }
    default: {
        if (rest.empty()) return 0;
        std::string value = Encrypt(rest.substr(1));
        value[static_cast<unsigned char>(rest[0]) % value.size()] ^= 0x5A;
        Store(value);
        break;
    }
    }
    CString password;
    const HRESULT hr = ReadEncryptedPassword(GetFolderSection(L"Fuzz"), password);
    if (FAILED(hr) && !password.IsEmpty()) std::abort();
    if (expectText) {
        if (hr != S_OK || std::wstring_view(password.GetString(), password.GetLength()) != expected) std::abort();
    } else if (hr == S_OK) {
        std::abort();  // bytes from outside, changed or not text, were read as a password
    }
    return 0;
}
