#include "ledgerlane/config/configpassword.h"

#include <atomic>

#include "base/textconv.h"
#include "com/comerror.h"
#include "com/errorinfo.h"
#include "crypto/velmcrypto.h"
#include "framework/core/adminoptions.h"
#include "framework/core/errortexts.h"
#include "framework/core/registrykey.h"
#include "framework/core/storedpassword.h"
#include "ledgerlane/latebound.h"

namespace {

const wchar_t kConfigPasswordValue[] = L"Password";

std::atomic<ConfigPasswordHasher> g_hasher{nullptr};

HRESULT FailConfig(HRESULT hr, const wchar_t* description) {
    return orv::SetErrorText(hr, kCryptoProgId, description, IID_IVelmCrypto);
}

std::string Utf8Of(LPCTSTR text) { return orv::WideToUtf8(text ? text : L""); }

// The stored value, in `key` opened for reading: S_FALSE when there is none (no key, no value,
// no bytes), S_OK with its type and bytes, a failure when it is there but cannot be read.
HRESULT ReadStoredValue(CRegistry& key, DWORD& type, std::string& bytes) {
    bytes.clear();
    type = REG_NONE;
    SetErrorInfo(0, nullptr);
    key.SetAppBasePath();
    if (!key.OpenKey(GetAdminOptionsSection(), KEY_READ)) {
        if (key.GetLastResult() == ERROR_FILE_NOT_FOUND) return S_FALSE;
        return FailConfig(HRESULT_FROM_WIN32(key.GetLastResult()), L"The settings key cannot be opened.");
    }
    key.SetValueBufferSize(kMaxStoredPasswordBytes);
    CByteArray data;
    if (!key.QueryValue(kConfigPasswordValue, type, data)) {
        if (key.GetLastResult() == ERROR_FILE_NOT_FOUND) return S_FALSE;
        return FailConfig(HRESULT_FROM_WIN32(key.GetLastResult()), L"The stored configuration password cannot be read.");
    }
    if (data.GetSize() == 0) return S_FALSE;
    bytes.assign(reinterpret_cast<const char*>(data.GetData()), static_cast<std::size_t>(data.GetSize()));
    if (type != REG_BINARY)
        return FailConfig(NTE_BAD_DATA, L"The stored configuration password is not a binary value.");
    return S_OK;
}

// Checks `entered` against a value of the earlier encrypted form (the key holds it).
HRESULT CheckEncrypted(CRegistry& key, LPCTSTR entered, BOOL* componentMissing) {
    CString stored;
    HRESULT hr = ReadEncryptedPassword(key, stored, componentMissing);
    if (FAILED(hr)) return hr;
    const bool same = stored == CString(entered ? entered : L"");
    WipeSecretText(stored);
    if (!same) return S_FALSE;
    key.Close();
    // Accepted once: the hash takes the old value's place (left as it was when that fails).
    StoreConfigPassword(entered);
    SetErrorInfo(0, nullptr);
    return S_OK;
}

}  // namespace

ConfigPasswordHasher SetConfigPasswordHasher(ConfigPasswordHasher hasher) { return g_hasher.exchange(hasher); }

HRESULT ProbeConfigPassword(BOOL* componentMissing) {
    if (componentMissing) *componentMissing = FALSE;
    CRegistry key;
    DWORD type = REG_NONE;
    std::string bytes;
    HRESULT hr = ReadStoredValue(key, type, bytes);
    if (hr != S_OK) return hr;
    if (orv::crypto::IsPasswordHash(bytes)) return S_OK;
    // Anything else must open as the earlier encrypted form (a damaged hash does not).
    CString stored;
    hr = ReadEncryptedPassword(key, stored, componentMissing);
    WipeSecretText(stored);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CheckConfigPassword(LPCTSTR entered, BOOL* componentMissing) {
    if (componentMissing) *componentMissing = FALSE;
    CRegistry key;
    DWORD type = REG_NONE;
    std::string bytes;
    const HRESULT hr = ReadStoredValue(key, type, bytes);
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) return entered && *entered ? S_FALSE : S_OK;
    if (!orv::crypto::IsPasswordHash(bytes)) return CheckEncrypted(key, entered, componentMissing);
    std::string text = Utf8Of(entered);
    const HRESULT verified = orv::crypto::VerifyPasswordHash(bytes, text);
    WipeSecretText(text);
    return verified;
}

HRESULT StoreConfigPassword(LPCTSTR password) {
    SetErrorInfo(0, nullptr);
    CRegistry key;
    key.SetAppBasePath();
    if (!key.CreateKey(GetAdminOptionsSection()))
        return FailConfig(HRESULT_FROM_WIN32(key.GetLastResult()), L"The settings key cannot be opened.");
    if (!password || !*password) {
        if (key.DeleteValue(kConfigPasswordValue)) return S_OK;
        return FailConfig(HRESULT_FROM_WIN32(key.GetLastResult()), L"The stored password cannot be removed.");
    }
    std::string text = Utf8Of(password), hash;
    const ConfigPasswordHasher hasher = g_hasher.load();
    HRESULT hr = hasher ? hasher(text, hash) : orv::crypto::HashPassword(text, hash);
    WipeSecretText(text);
    if (FAILED(hr)) {
        IErrorInfo* info = nullptr;
        if (GetErrorInfo(0, &info) == S_OK && info) {
            SetErrorInfo(0, info);  // the hasher's own description stays
            info->Release();
            return hr;
        }
        return FailConfig(hr, L"The password cannot be hashed.");
    }
    if (hash.empty() || hash.size() > kMaxStoredPasswordBytes)
        return FailConfig(E_UNEXPECTED, L"The password hash cannot be stored.");
    if (!key.SetBinary(kConfigPasswordValue, reinterpret_cast<const BYTE*>(hash.data()), static_cast<DWORD>(hash.size())))
        return FailConfig(HRESULT_FROM_WIN32(key.GetLastResult()), L"The stored password cannot be written.");
    return S_OK;
}

void ShowConfigPasswordError(HRESULT hr, BOOL componentMissing) {
    if (componentMissing) {
        ShowCreateObjectError(kCryptoProgId);
        return;
    }
    CString reason;
    ReportComError(reason, ComErrorOf(hr));
}
