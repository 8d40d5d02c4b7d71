// "VelmCrypto.Crypto": the crypto component that the modules call to keep stored passwords
// (a COM class of the platform, registered by RegisterCryptoClass), and the per-user secret
// that they hand it as the passphrase.
//
// The component (IVelmCrypto): class id {25B6F3C4-7BD0-4BC7-869E-B8FA40FF5B34}, interface
// {4EBEACD7-AB66-4796-969B-21840E39BB67}; stored values do not depend on either. Encrypt and
// Decrypt are its only methods after IUnknown's.
// - Encrypt(passphrase, data, result): data is a VARIANT holding a one-dimensional SAFEARRAY
//   of VT_UI1 (VT_EMPTY: no bytes); result becomes a new VT_ARRAY|VT_UI1 of the encrypted
//   value: one format byte (1), a random 24-byte nonce, then the bytes under
//   XChaCha20-Poly1305 (libsodium) with its 16-byte tag, the format byte authenticated too.
//   The key is the 32-byte BLAKE2b hash of the passphrase's UTF-8 bytes under the
//   component's own label: a fast derivation, meant for a passphrase that is itself a
//   generated secret (GetUserPassphrase), not for a guessable one.
// - Decrypt(passphrase, data, result): the bytes Encrypt was given, as VT_ARRAY|VT_UI1.
//   A value that was changed (one byte is enough), truncated, of another format or
//   encrypted with another passphrase is refused with NTE_BAD_DATA; nothing is decrypted
//   into result (it stays VT_EMPTY).
// - An empty or null passphrase, or data of another type (or more than one dimension), is
//   refused with E_INVALIDARG; a null result pointer with E_POINTER. Values above 16 MiB are
//   refused (E_INVALIDARG).
// - Every failure sets the thread's error information (source "VelmCrypto.Crypto", a
//   description of the cause) and the object answers ISupportErrorInfo for IID_IVelmCrypto,
//   so callers can raise it as a COM error of the interface.
//
// RegisterCryptoClass writes the class's keys under HKEY_CLASSES_ROOT (ProgID -> CLSID and
// back) and registers its class object in this process (in-process and local server
// contexts), so that CoCreateInstance by the CLSID or CLSIDFromProgID("VelmCrypto.Crypto")
// finds it; the calling thread must have initialised COM. A second call answers S_FALSE.
// RevokeCryptoClass takes the class object back (the keys stay).
//
// The per-user secret (orv::crypto): 32 random bytes in the file "velmcrypto.key" of the
// Orvantis home (OrvantisHome, process/process.h), made on first use with mode 0600 (written
// to a temporary name and linked into place, so two processes making it at once agree on one
// secret). GetUserPassphrase hands its bytes as 64 hexadecimal characters. A secret file that
// is not a plain file of the user (a link, a directory, another owner), that the group or
// others may read or write, or that does not hold exactly 32 bytes is refused and left as it
// is (E_ACCESSDENIED, NTE_BAD_KEY): replacing it would make every stored value unreadable.
// No passphrase or key is compiled into the program.
//
// Password hashes (orv::crypto), for a password that only needs checking and never needs to
// be read back: HashPassword makes a salted, deliberately slow hash (Argon2id with a fresh
// random salt and libsodium's interactive costs) as an ASCII text that begins with
// kPasswordHashPrefix and carries its salt and costs, so that one password hashed twice
// gives two different texts. VerifyPasswordHash answers S_OK when the password is the one
// hashed, S_FALSE when it is not, E_INVALIDARG for a text that is no such hash (checked
// first: a damaged hash is never a mismatch). IsPasswordHash: the bytes are such a hash,
// whole and well formed (the component's encrypted values begin with their format byte 1,
// so they never are; a damaged hash is not either, nor one that asks for more than four
// times the interactive memory or passes, or for more than one lane). Failures set the
// thread's error information as the component's do.
#pragma once

#include <string>

#include "com/bstr.h"
#include "com/unknwn.h"
#include "com/variant.h"

#ifndef NTE_BAD_KEY
#define NTE_BAD_KEY ((HRESULT)0x80090003L)
#endif
#ifndef NTE_BAD_DATA
#define NTE_BAD_DATA ((HRESULT)0x80090005L)
#endif

ORV_DEFINE_GUID(CLSID_VelmCrypto, "25B6F3C4-7BD0-4BC7-869E-B8FA40FF5B34");
inline constexpr const wchar_t* kVelmCryptoProgId = L"VelmCrypto.Crypto";

struct IVelmCrypto : IUnknown {
    STDMETHOD(Encrypt)(BSTR passphrase, VARIANT* data, VARIANT* result) PURE;
    STDMETHOD(Decrypt)(BSTR passphrase, VARIANT* data, VARIANT* result) PURE;
};
ORV_DECLARE_IID(IVelmCrypto, "4EBEACD7-AB66-4796-969B-21840E39BB67");

ORV_PLATFORM_API HRESULT RegisterCryptoClass();
ORV_PLATFORM_API void RevokeCryptoClass();

namespace orv::crypto {

// The file of the user's secret (empty when there is no Orvantis home).
ORV_PLATFORM_API std::string UserSecretPath();
// The user's secret as the passphrase for the component (a new BSTR the caller frees);
// makes the secret on first use. Failures as described above, with the thread's error
// information set; *passphrase is then null.
ORV_PLATFORM_API HRESULT GetUserPassphrase(BSTR* passphrase);

inline constexpr char kPasswordHashPrefix[] = "$argon2id$";
ORV_PLATFORM_API bool IsPasswordHash(const std::string& bytes);
// The cost of a new hash: Interactive for every stored password; Lowest (the library's
// minimum) only where many hashes are made to show behaviour, never for a stored one.
enum class PasswordHashCost { Interactive, Lowest };
ORV_PLATFORM_API HRESULT HashPassword(const std::string& password, std::string& hash,
                                      PasswordHashCost cost = PasswordHashCost::Interactive);
ORV_PLATFORM_API HRESULT VerifyPasswordHash(const std::string& hash, const std::string& password);

}  // namespace orv::crypto
