// SMTP addresses of Exchange users, and the address-book picker of the configuration side.
//
// - ResolveAddressesToSmtp(namespace, list): a ";"-separated list whose entries containing "/"
//   (Exchange distinguished names) are resolved through Outlook's recipient resolution; the
//   resolved address entry's PR_SMTP_ADDRESS takes the entry's place. An entry that does not
//   resolve, whose entry has no SMTP address, or whose resolution fails in any way (a null
//   namespace included) stays as it was. Entries are not trimmed; the result is joined with
//   ";" and no blank. A list without "/" comes back unchanged without calling Outlook.
//   With a warnings array (the item module's form), every entry that fails adds one text,
//   filled with the whole list as passed in: "Can't resolve to SMTP from: %s" when Outlook
//   does not resolve it, "Can't resolve to SMTP from: %s [Error: %s]" with the error's text
//   when a call raises (a null namespace counts as E_POINTER).
// - QueryMAPIProp: the IMAPIProp of a MAPI object (null for null or when it has none).
// - OpenSessionAddressBook: the session's address book without dialogs (null on failure);
//   the session reference passed in is released.
// - SelectAddressBookUser: the modal address-book dialog (select only, one well titled
//   `wellTitle`). On OK the map gets, for each chosen entry, its e-mail address (or, without
//   one, its display name) -> display name, and TRUE. A cancelled dialog gives FALSE and
//   leaves `error` alone; another failure gives FALSE with its text in `error` ("Can't get
//   IAddrBook interface" without an address book). The session reference is released.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "base/wintypes.h"
#include "com/automation.h"
#include "mapi/addrbook.h"
#include "mapi/mapix.h"

CString ResolveAddressesToSmtp(IDispatch* nameSpace, const CString& addresses, CStringArray* warnings = nullptr);
IMAPIProp* QueryMAPIProp(IUnknown* mapiObject);
IAddrBook* OpenSessionAddressBook(IMAPISession* session);
BOOL SelectAddressBookUser(IMAPISession* session, HWND parent, LPCTSTR caption, LPCTSTR wellTitle,
                           CMapStringToString& selected, CString& error);
