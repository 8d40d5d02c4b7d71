#include "framework/core/storedpassword.h"

#include <cstring>
#include <string>

#include "base/textconv.h"
#include "com/comerror.h"
#include "com/comruntime.h"
#include "com/errorinfo.h"
#include "com/safearray.h"
#include "crypto/velmcrypto.h"
#include "framework/core/errortexts.h"
#include "framework/core/registrykey.h"

namespace {

const wchar_t kPasswordValue[] = L"Password";

// Sets the thread's error information (source: the component) and answers hr.
HRESULT Fail(HRESULT hr, const wchar_t* description) {
    return orv::SetErrorText(hr, kCryptoProgId, description, IID_IVelmCrypto);
}

// The component, made by its class id in every context.
HRESULT CreateCrypto(IVelmCrypto** crypto) {
    *crypto = nullptr;
    HRESULT hr =
        ::CoCreateInstance(CLSID_VelmCrypto, nullptr, CLSCTX_ALL, IID_IVelmCrypto, reinterpret_cast<void**>(crypto));
    if (FAILED(hr) || !*crypto) {
        *crypto = nullptr;
        return Fail(FAILED(hr) ? hr : E_NOINTERFACE, L"The crypto component VelmCrypto.Crypto cannot be made.");
    }
    return S_OK;
}

// The bytes of a VT_ARRAY|VT_UI1 VARIANT with one dimension; FALSE for anything else.
BOOL VariantToBytes(const VARIANT& value, std::string& bytes) {
    bytes.clear();
    if (V_VT(&value) != (VT_ARRAY | VT_UI1) || !V_ARRAY(&value) || SafeArrayGetDim(V_ARRAY(&value)) != 1) return FALSE;
    LONG low = 0, high = -1;
    if (FAILED(SafeArrayGetLBound(V_ARRAY(&value), 1, &low)) || FAILED(SafeArrayGetUBound(V_ARRAY(&value), 1, &high)))
        return FALSE;
    if (high < low) return TRUE;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(V_ARRAY(&value), &data))) return FALSE;
    bytes.assign(static_cast<const char*>(data), static_cast<std::size_t>(static_cast<long long>(high) - low + 1));
    SafeArrayUnaccessData(V_ARRAY(&value));
    return TRUE;
}

}  // namespace

void WipeSecretText(std::string& text) {
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}

void WipeSecretText(CString& text) {
    if (text.IsEmpty()) return;
    const int length = text.GetLength();
    volatile wchar_t* p = text.GetBuffer(length);
    for (int i = 0; i < length; ++i) p[i] = 0;
    text.ReleaseBuffer(0);
}

HRESULT ByteArrayToVariant(const CByteArray& bytes, VARIANT* out) {
    if (!out) return E_POINTER;
    VariantInit(out);
    if (bytes.GetSize() == 0) return S_OK;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.GetSize()));
    if (!array) return E_OUTOFMEMORY;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) {
        SafeArrayDestroy(array);
        return E_OUTOFMEMORY;
    }
    std::memcpy(data, bytes.GetData(), static_cast<std::size_t>(bytes.GetSize()));
    SafeArrayUnaccessData(array);
    V_VT(out) = VT_ARRAY | VT_UI1;
    V_ARRAY(out) = array;
    return S_OK;
}

_bstr_t GetCryptoPassphrase() {
    BSTR passphrase = nullptr;
    HRESULT hr = orv::crypto::GetUserPassphrase(&passphrase);
    if (FAILED(hr)) {
        IErrorInfo* info = nullptr;
        GetErrorInfo(0, &info);
        _com_raise_error(hr, info);
    }
    return _bstr_t(passphrase, false);
}

HRESULT WriteEncryptedPassword(const orv::TextOrId& sectionArg, LPCTSTR password) {
    SetErrorInfo(0, nullptr);
    const CString section = sectionArg.Resolve();
    // No section would name the profile root (or the sub key) itself.
    if (section.IsEmpty()) return Fail(E_INVALIDARG, L"No settings section is given for the password.");
    CRegistry key;
    key.SetAppBasePath();
    if (!key.CreateKey(section)) return Fail(HRESULT_FROM_WIN32(key.GetLastResult()), L"The settings key cannot be opened.");
    if (!password || !*password) {
        if (key.DeleteValue(kPasswordValue)) return S_OK;
        return Fail(HRESULT_FROM_WIN32(key.GetLastResult()), L"The stored password cannot be removed.");
    }
    std::string text = orv::WideToUtf8(password);
    CByteArray plain;
    plain.SetSize(static_cast<INT_PTR>(text.size()));
    std::memcpy(plain.GetData(), text.data(), text.size());
    WipeSecretText(text);
    VARIANT in, out;
    VariantInit(&out);
    HRESULT hr = ByteArrayToVariant(plain, &in);
    std::memset(plain.GetData(), 0, static_cast<std::size_t>(plain.GetSize()));
    if (FAILED(hr)) return Fail(hr, L"Not enough memory.");
    IVelmCrypto* crypto = nullptr;
    hr = CreateCrypto(&crypto);
    if (FAILED(hr)) {
        ShowCreateObjectError(kCryptoProgId);
        SetErrorInfo(0, nullptr);
        hr = Fail(hr, L"The crypto component VelmCrypto.Crypto cannot be made.");
    } else {
        BSTR passphrase = nullptr;
        hr = orv::crypto::GetUserPassphrase(&passphrase);
        if (SUCCEEDED(hr)) hr = crypto->Encrypt(passphrase, &in, &out);
        SysFreeString(passphrase);
        crypto->Release();
    }
    if (V_VT(&in) == (VT_ARRAY | VT_UI1)) {
        void* data = nullptr;
        if (SUCCEEDED(SafeArrayAccessData(V_ARRAY(&in), &data))) {
            std::memset(data, 0, V_ARRAY(&in)->rgsabound[0].cElements);
            SafeArrayUnaccessData(V_ARRAY(&in));
        }
    }
    VariantClear(&in);
    std::string encrypted;
    if (SUCCEEDED(hr) && !VariantToBytes(out, encrypted)) hr = Fail(E_UNEXPECTED, L"The crypto component gave no bytes.");
    VariantClear(&out);
    if (FAILED(hr)) return hr;  // the error information is the failing step's
    if (encrypted.size() > kMaxStoredPasswordBytes) return Fail(E_INVALIDARG, L"The password is too long to be stored.");
    if (!key.SetBinary(kPasswordValue, reinterpret_cast<const BYTE*>(encrypted.data()),
                       static_cast<DWORD>(encrypted.size())))
        return Fail(HRESULT_FROM_WIN32(key.GetLastResult()), L"The stored password cannot be written.");
    return S_OK;
}

HRESULT ReadEncryptedPassword(CRegistry& key, CString& password, BOOL* componentMissing) {
    password.Empty();
    if (componentMissing) *componentMissing = FALSE;
    SetErrorInfo(0, nullptr);
    key.SetValueBufferSize(kMaxStoredPasswordBytes);
    DWORD type = REG_NONE;
    CByteArray stored;
    if (!key.QueryValue(kPasswordValue, type, stored) || type != REG_BINARY || stored.GetSize() == 0) return S_FALSE;
    VARIANT in, out;
    VariantInit(&out);
    HRESULT hr = ByteArrayToVariant(stored, &in);
    if (FAILED(hr)) return Fail(hr, L"Not enough memory.");
    IVelmCrypto* crypto = nullptr;
    hr = CreateCrypto(&crypto);
    if (FAILED(hr)) {
        if (componentMissing) *componentMissing = TRUE;
    } else {
        BSTR passphrase = nullptr;
        hr = orv::crypto::GetUserPassphrase(&passphrase);
        if (SUCCEEDED(hr)) hr = crypto->Decrypt(passphrase, &in, &out);
        SysFreeString(passphrase);
        crypto->Release();
    }
    VariantClear(&in);
    std::string bytes;
    if (SUCCEEDED(hr) && !VariantToBytes(out, bytes)) hr = Fail(E_UNEXPECTED, L"The crypto component gave no bytes.");
    VariantClear(&out);
    if (FAILED(hr)) return hr;
    bool invalid = false;
    std::wstring text = orv::Utf8ToWide(bytes, &invalid);
    WipeSecretText(bytes);
    if (invalid) return Fail(NTE_BAD_DATA, L"The stored password is not UTF-8 text.");
    password = CString(text.data(), static_cast<int>(text.size()));
    std::fill(text.begin(), text.end(), L'\0');
    return S_OK;
}

HRESULT ReadEncryptedPassword(const orv::TextOrId& sectionArg, CString& password) {
    password.Empty();
    const CString section = sectionArg.Resolve();
    if (section.IsEmpty()) {
        SetErrorInfo(0, nullptr);
        return S_FALSE;
    }
    CRegistry key;
    key.SetAppBasePath();
    if (!key.OpenKey(section, KEY_READ)) {
        SetErrorInfo(0, nullptr);
        return S_FALSE;
    }
    return ReadEncryptedPassword(key, password);
}

CString ReadFolderLinkPassword(LPCTSTR folderEntryID) {
    CString password;
    if (!folderEntryID || !*folderEntryID) return password;
    CRegistry key;
    key.SetFoldersBasePath();
    if (!key.OpenKey(folderEntryID, KEY_READ)) return password;
    BOOL componentMissing = FALSE;
    const HRESULT hr = ReadEncryptedPassword(key, password, &componentMissing);
    if (componentMissing) {
        ShowCreateObjectError(kCryptoProgId);
        return CString();
    }
    if (FAILED(hr)) {
        IErrorInfo* info = nullptr;
        GetErrorInfo(0, &info);
        _com_raise_error(hr, info);
    }
    return password;
}

