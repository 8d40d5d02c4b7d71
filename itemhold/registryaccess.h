// The item module's direct registry reads, beside the application-profile functions: the
// value names of a settings section and the stored database password of a folder link.
//
// - GetAppRegistryPath(): "SOFTWARE\<registry key>\<profile name>" of the application
//   ("SOFTWARE\Velmora\Orvantis"), built once per process on first use (the first call
//   needs the application object) and handed out as a copy.
// - GetSectionValueNames(section, names, texts): appends the value names of the section's key
//   (application path, "\", the section), opened for reading only, in the registry's order
//   (CRegistry::GetValueNames), and with `texts` each value's text as the profile reads it,
//   one per name. S_OK; E_FAIL for a null section or a key that cannot be opened or read. The
//   arrays are not emptied first.
// - ReadFolderPassword(folder entry id): the database password of the folder link, the value
//   "Password" of HKEY_CURRENT_USER\SOFTWARE\Velmora\Orvantis\Folders\<entry id>, read with
//   KEY_READ and decrypted with the user's secret (framework/core/storedpassword.h). The
//   empty text for an empty entry id, a missing key or value, a value that is not REG_BINARY
//   or is longer than 1023 bytes. When the crypto component cannot be made the application
//   shows "Please close Outlook and reinstall Orvantis. Error create COM object:VelmCrypto.Crypto"
//   as an error and the text is empty. A value that is there but cannot be opened (changed,
//   truncated, written with another user's secret, the secret refused) is raised as a COM
//   error (_com_error with the cause's description): the caller reports it and never goes on
//   with an empty password.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"

namespace itemhold {

CString GetAppRegistryPath();
HRESULT GetSectionValueNames(LPCTSTR section, CStringArray& names, CStringArray* texts = nullptr);
CString ReadFolderPassword(LPCTSTR folderEntryID);

}  // namespace itemhold
