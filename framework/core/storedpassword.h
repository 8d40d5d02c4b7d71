// Stored passwords: the value "Password" (REG_BINARY) of a settings key, encrypted by the
// crypto component "VelmCrypto.Crypto" with the user's secret as passphrase
// (platform/crypto/velmcrypto.h). Both modules that connect folder links read them here.
//
// - ByteArrayToVariant(bytes, out): out becomes a VARIANT holding a one-dimensional SAFEARRAY
//   of VT_UI1 with the bytes (VT_EMPTY for no bytes); S_OK, E_POINTER, E_OUTOFMEMORY.
// - The password text is UTF-8 in the encrypted bytes.
// - The section is a text or a string-table id (orv::TextOrId). An empty or NULL section names
//   no settings key: a write refuses it (E_INVALIDARG, nothing written), a read answers
//   S_FALSE with the empty text without opening any key.
// - WriteEncryptedPassword(section, password): in the key of the section below the profile
//   root, HKEY_CURRENT_USER "SOFTWARE\Velmora\Orvantis\<section>" (made when missing): an
//   empty password deletes the value; any other is
//   encrypted and written. An encrypted value longer than kMaxStoredPasswordBytes is not
//   written (E_INVALIDARG), so that every reader can read what was written. On failure the
//   old value is left as it was; a crypto component that cannot be made is also shown
//   ("Please close Outlook and reinstall Orvantis. Error create COM object:VelmCrypto.Crypto",
//   ShowCreateObjectError).
// - ReadEncryptedPassword(key, password, componentMissing): the value of an open key.
//   S_FALSE with an empty password when there is nothing to read: no value, a value of
//   another type than REG_BINARY, a value longer than kMaxStoredPasswordBytes, or no bytes.
//   S_OK with the text when the value opens. A failure otherwise: the crypto component
//   cannot be made (*componentMissing TRUE), the user's secret is refused, the value does
//   not open with the secret (NTE_BAD_DATA: changed, truncated, or written with another
//   user's secret) or its bytes are not UTF-8 text. A failure never comes with a password:
//   the caller reports it and does not go on with an empty one. Every failure leaves its
//   description in the thread's error information (GetErrorInfo).
// - ReadEncryptedPassword(section, password): the same for the key of a section (opened for
//   reading only); no key is S_FALSE.
// - ReadFolderLinkPassword(folder entry id): the database password of a folder link, the
//   value "Password" of HKEY_CURRENT_USER\SOFTWARE\Velmora\Orvantis\Folders\<entry id>,
//   read with KEY_READ. The empty text for an empty entry id, a missing key or value, a value
//   that is not REG_BINARY or is longer than 1023 bytes. A crypto component that cannot be
//   made is shown (ShowCreateObjectError) and gives the empty text. A value that is there
//   but cannot be opened is raised as a COM error (_com_error with the cause's description):
//   the caller reports it and never goes on with an empty password.
// - GetCryptoPassphrase(): the user's secret as the component's passphrase; a refused
//   secret is raised as a COM error (_com_error with the description).
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "base/textorid.h"
#include "com/comstr.h"
#include "com/variant.h"

class CRegistry;

inline constexpr DWORD kMaxStoredPasswordBytes = 1023;
inline constexpr wchar_t kCryptoProgId[] = L"VelmCrypto.Crypto";

// Clears a text that held a password (its characters zeroed, then emptied).
void WipeSecretText(std::string& text);
void WipeSecretText(CString& text);

HRESULT ByteArrayToVariant(const CByteArray& bytes, VARIANT* out);
_bstr_t GetCryptoPassphrase();
HRESULT WriteEncryptedPassword(const orv::TextOrId& section, LPCTSTR password);
HRESULT ReadEncryptedPassword(CRegistry& key, CString& password, BOOL* componentMissing = nullptr);
HRESULT ReadEncryptedPassword(const orv::TextOrId& section, CString& password);
CString ReadFolderLinkPassword(LPCTSTR folderEntryID);
