#include "crypto/velmcrypto.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "com/comruntime.h"
#include "com/guid.h"
#include "com/processclass.h"
#include "com/errorinfo.h"
#include "com/refobject.h"
#include "com/safearray.h"
#include "process/fileapi.h"
#include "process/process.h"
#include "registry/winreg.h"

namespace {

constexpr unsigned char kFormat = 1;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kSecretBytes = 32;
constexpr std::size_t kMaxValueBytes = 16u << 20;
constexpr char kKeyLabel[] = "VelmCrypto.Crypto passphrase key 1";
constexpr char kSecretFile[] = "velmcrypto.key";
// The largest costs a stored password hash may ask for (four times the interactive ones).
constexpr unsigned long long kMaxHashMemoryKiB = 4 * (crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024);
constexpr unsigned long long kMaxHashPasses = 4 * crypto_pwhash_OPSLIMIT_INTERACTIVE;

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Sets the thread's error information of the component and answers hr.
HRESULT Fail(HRESULT hr, const wchar_t* description) {
    return orv::SetErrorText(hr, kVelmCryptoProgId, description, IID_IVelmCrypto);
}

// Wipes a buffer of key material when it goes.
struct SecretBytes {
    explicit SecretBytes(std::size_t n) : bytes(n) {}
    ~SecretBytes() {
        if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
    }
    std::vector<unsigned char> bytes;
};

// The bytes of a VT_EMPTY or one-dimensional VT_ARRAY|VT_UI1 VARIANT.
HRESULT ReadBytes(const VARIANT* data, std::vector<unsigned char>& out) {
    out.clear();
    if (!data) return E_INVALIDARG;
    if (V_VT(data) == VT_EMPTY) return S_OK;
    if (V_VT(data) != (VT_ARRAY | VT_UI1) || !V_ARRAY(data)) return E_INVALIDARG;
    SAFEARRAY* array = V_ARRAY(data);
    if (SafeArrayGetDim(array) != 1) return E_INVALIDARG;
    LONG low = 0, high = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &low)) || FAILED(SafeArrayGetUBound(array, 1, &high))) return E_INVALIDARG;
    if (high < low) return S_OK;
    const std::size_t count = static_cast<std::size_t>(static_cast<long long>(high) - low + 1);
    if (count > kMaxValueBytes) return E_INVALIDARG;
    void* bytes = nullptr;
    if (FAILED(SafeArrayAccessData(array, &bytes)) || !bytes) return E_INVALIDARG;
    out.assign(static_cast<unsigned char*>(bytes), static_cast<unsigned char*>(bytes) + count);
    SafeArrayUnaccessData(array);
    return S_OK;
}

HRESULT WriteBytes(const unsigned char* bytes, std::size_t count, VARIANT* out) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(count));
    if (!array) return E_OUTOFMEMORY;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) {
        SafeArrayDestroy(array);
        return E_OUTOFMEMORY;
    }
    if (count) std::memcpy(data, bytes, count);
    SafeArrayUnaccessData(array);
    V_VT(out) = VT_ARRAY | VT_UI1;
    V_ARRAY(out) = array;
    return S_OK;
}

// The key of a passphrase; false for an empty one.
bool DeriveKey(BSTR passphrase, SecretBytes& key) {
    std::wstring_view text = orv::BstrView(passphrase);
    if (text.empty()) return false;
    std::string utf8 = orv::WideToUtf8(text);
    crypto_generichash(key.bytes.data(), kKeyBytes, reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(),
                       reinterpret_cast<const unsigned char*>(kKeyLabel), sizeof(kKeyLabel) - 1);
    sodium_memzero(utf8.data(), utf8.size());
    return true;
}

// The start of both operations: the result emptied, the key of the passphrase, the bytes.
HRESULT Begin(BSTR passphrase, VARIANT* data, VARIANT* result, SecretBytes& key, std::vector<unsigned char>& bytes) {
    if (!result) return Fail(E_POINTER, L"No place for the result.");
    VariantInit(result);
    if (!SodiumReady()) return Fail(E_FAIL, L"The encryption library could not be started.");
    if (!DeriveKey(passphrase, key)) return Fail(E_INVALIDARG, L"The passphrase is empty.");
    if (FAILED(ReadBytes(data, bytes)))
        return Fail(E_INVALIDARG, L"The data is not a one-dimensional array of bytes (at most 16 MiB).");
    return S_OK;
}

// The component: IVelmCrypto, with ISupportErrorInfo beside it.
class CryptoObject final : public orv::com::RefObject<IVelmCrypto>, public ISupportErrorInfo {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return RefObject::QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return RefObject::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return RefObject::Release(); }
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override { return riid == IID_IVelmCrypto ? S_OK : S_FALSE; }

    STDMETHODIMP Encrypt(BSTR passphrase, VARIANT* data, VARIANT* result) override {
        SecretBytes key(kKeyBytes);
        SecretBytes plain(0);
        if (HRESULT hr = Begin(passphrase, data, result, key, plain.bytes); FAILED(hr)) return hr;
        std::vector<unsigned char> value(1 + kNonceBytes + plain.bytes.size() + kTagBytes);
        value[0] = kFormat;
        randombytes_buf(value.data() + 1, kNonceBytes);
        unsigned long long written = 0;
        crypto_aead_xchacha20poly1305_ietf_encrypt(value.data() + 1 + kNonceBytes, &written, plain.bytes.data(),
                                                   plain.bytes.size(), value.data(), 1, nullptr, value.data() + 1,
                                                   key.bytes.data());
        return WriteBytes(value.data(), value.size(), result);
    }

    STDMETHODIMP Decrypt(BSTR passphrase, VARIANT* data, VARIANT* result) override {
        SecretBytes key(kKeyBytes);
        std::vector<unsigned char> value;
        if (HRESULT hr = Begin(passphrase, data, result, key, value); FAILED(hr)) return hr;
        if (value.size() < 1 + kNonceBytes + kTagBytes || value[0] != kFormat)
            return Fail(NTE_BAD_DATA, L"The value is not an encrypted value of this component (truncated or of "
                                      L"another format).");
        const std::size_t cipherBytes = value.size() - 1 - kNonceBytes;
        SecretBytes plain(cipherBytes - kTagBytes);
        unsigned long long read = 0;
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.bytes.data(), &read, nullptr,
                                                       value.data() + 1 + kNonceBytes, cipherBytes, value.data(), 1,
                                                       value.data() + 1, key.bytes.data()) != 0)
            return Fail(NTE_BAD_DATA, L"The value cannot be decrypted: it was changed, or encrypted with another "
                                      L"passphrase (another user's secret).");
        return WriteBytes(plain.bytes.data(), static_cast<std::size_t>(read), result);
    }

protected:
    void* FindInterface(REFIID riid) override {
        if (riid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
        return RefObject::FindInterface(riid);
    }
};

class CryptoFactory final : public orv::com::RefObject<IClassFactory> {
public:
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* object = new CryptoObject;
        HRESULT hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

std::mutex g_registrationLock;
DWORD g_classCookie = 0;

// ---- the user's secret -------------------------------------------------------------------

HRESULT FromErrno(int error) { return HRESULT_FROM_WIN32(orv::ErrnoToWin32(error)); }

// Makes the secret file: random bytes in a private temporary file, linked into place (an
// existing file, made meanwhile by another process, is kept).
HRESULT CreateSecret(const std::string& path) {
    SecretBytes secret(kSecretBytes);
    randombytes_buf(secret.bytes.data(), secret.bytes.size());
    std::string temp;
    const DWORD written = orv::WritePrivateTempFile(
        path, std::string_view(reinterpret_cast<const char*>(secret.bytes.data()), secret.bytes.size()), temp);
    if (written != ERROR_SUCCESS) return HRESULT_FROM_WIN32(written);
    const int linked = ::link(temp.c_str(), path.c_str());
    const int error = errno;
    ::unlink(temp.c_str());
    if (linked != 0 && error != EEXIST) return FromErrno(error);
    return S_OK;
}

// Reads the secret file, refusing one that others may read or change.
HRESULT ReadSecret(const std::string& path, SecretBytes& secret, bool& missing) {
    missing = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            missing = true;
            return FromErrno(errno);
        }
        if (errno == ELOOP) return Fail(E_ACCESSDENIED, L"The user's secret file is a symbolic link; it is not used.");
        return Fail(FromErrno(errno), L"The user's secret file cannot be opened.");
    }
    struct stat st {};
    HRESULT hr = S_OK;
    if (::fstat(fd, &st) != 0) {
        hr = Fail(FromErrno(errno), L"The user's secret file cannot be read.");
    } else if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        hr = Fail(E_ACCESSDENIED, L"The user's secret file is not a plain file of this user; it is not used.");
    } else if ((st.st_mode & 077) != 0) {
        hr = Fail(E_ACCESSDENIED, L"The user's secret file may be read or changed by other users (its mode must "
                                  L"be 0600); it is not used.");
    } else {
        unsigned char buffer[kSecretBytes + 1];
        std::size_t got = 0;
        for (;;) {
            ssize_t n = ::read(fd, buffer + got, sizeof(buffer) - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
            if (got == sizeof(buffer)) break;
        }
        if (got != kSecretBytes)
            hr = Fail(NTE_BAD_KEY, L"The user's secret file does not hold a secret of this component; it is kept "
                                   L"as it is and not used.");
        else
            std::memcpy(secret.bytes.data(), buffer, kSecretBytes);
        sodium_memzero(buffer, sizeof(buffer));
    }
    ::close(fd);
    return hr;
}

}  // namespace

HRESULT RegisterCryptoClass() {
    std::lock_guard<std::mutex> g(g_registrationLock);
    if (g_classCookie) return S_FALSE;
    auto* factory = new CryptoFactory;
    HRESULT hr = orv::com::RegisterProcessClass(CLSID_VelmCrypto, kVelmCryptoProgId, factory, &g_classCookie);
    factory->Release();
    return hr;
}

void RevokeCryptoClass() {
    std::lock_guard<std::mutex> g(g_registrationLock);
    orv::com::RevokeProcessClass(&g_classCookie);
}

namespace orv::crypto {

std::string UserSecretPath() {
    std::string home = orv::OrvantisHome();
    return home.empty() ? std::string() : home + "/" + kSecretFile;
}

HRESULT GetUserPassphrase(BSTR* passphrase) {
    if (!passphrase) return E_POINTER;
    *passphrase = nullptr;
    if (!SodiumReady()) return Fail(E_FAIL, L"The encryption library could not be started.");
    const std::string path = UserSecretPath();
    if (path.empty()) return Fail(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), L"There is no Orvantis home directory.");
    SecretBytes secret(kSecretBytes);
    bool missing = false;
    HRESULT hr = ReadSecret(path, secret, missing);
    if (missing) {
        hr = CreateSecret(path);
        if (FAILED(hr)) return Fail(hr, L"The user's secret file cannot be made.");
        hr = ReadSecret(path, secret, missing);
    }
    if (FAILED(hr)) return missing ? Fail(hr, L"The user's secret file cannot be made.") : hr;
    SecretBytes hex(kSecretBytes * 2 + 1);
    sodium_bin2hex(reinterpret_cast<char*>(hex.bytes.data()), hex.bytes.size(), secret.bytes.data(), kSecretBytes);
    std::wstring text(hex.bytes.begin(), hex.bytes.end() - 1);
    *passphrase = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    sodium_memzero(text.data(), text.size() * sizeof(wchar_t));
    return *passphrase ? S_OK : E_OUTOFMEMORY;
}

bool IsPasswordHash(const std::string& bytes) {
    if (!SodiumReady() || bytes.size() >= crypto_pwhash_STRBYTES || bytes.rfind(kPasswordHashPrefix, 0) != 0 ||
        bytes.find('\0') != std::string::npos)
        return false;
    // needs_rehash answers -1 only for a text that is no valid hash of the library.
    if (crypto_pwhash_str_needs_rehash(bytes.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                       crypto_pwhash_MEMLIMIT_INTERACTIVE) < 0)
        return false;
    // Costs above what is ever written would let a changed value stall or exhaust the check.
    unsigned long long memory = 0, passes = 0, lanes = 0;
    const std::size_t costs = bytes.find("$m=");
    if (costs == std::string::npos ||
        std::sscanf(bytes.c_str() + costs, "$m=%llu,t=%llu,p=%llu$", &memory, &passes, &lanes) != 3)
        return false;
    return memory <= kMaxHashMemoryKiB && passes <= kMaxHashPasses && lanes == 1;
}

HRESULT HashPassword(const std::string& password, std::string& hash, PasswordHashCost cost) {
    hash.clear();
    if (!SodiumReady()) return Fail(E_FAIL, L"The encryption library could not be started.");
    const bool lowest = cost == PasswordHashCost::Lowest;
    char text[crypto_pwhash_STRBYTES] = {};
    if (crypto_pwhash_str_alg(text, password.data(), password.size(),
                              lowest ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              lowest ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return Fail(E_OUTOFMEMORY, L"The password cannot be hashed (not enough memory).");
    hash = text;
    return S_OK;
}

HRESULT VerifyPasswordHash(const std::string& hash, const std::string& password) {
    if (!SodiumReady()) return Fail(E_FAIL, L"The encryption library could not be started.");
    if (!IsPasswordHash(hash)) return Fail(E_INVALIDARG, L"The stored password hash is damaged.");
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0 ? S_OK : S_FALSE;
}

}  // namespace orv::crypto
