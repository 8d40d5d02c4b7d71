// Small helpers over Outlook's object model that never let an Outlook failure escape.
//
// - CreateResolvedRecipient(namespace, name): _NameSpace.CreateRecipient and Recipient.Resolve;
//   the recipient (one reference for the caller) only when Resolve answers VARIANT_TRUE, else
//   null. A null namespace, a COM error or a framework exception gives null.
// - OpenSharedDefaultFolder(namespace, recipient, OlDefaultFolders value): the default folder
//   of another user's mailbox (GetSharedDefaultFolder), or null on any failure.
// - GetAddressEntrySmtpAddress(entry): the entry's SMTP address: first PR_SMTP_ADDRESS through
//   its PropertyAccessor (failures of that step are swallowed: older entries have no
//   accessor); without "@" in it, AddressEntry.Address; a non-empty address still without
//   "@" (an Exchange distinguished name) is resolved with ResolveAddressesToSmtp on the
//   entry's Session. A failure of the Address or Session step (a null entry included)
//   raises _com_error carrying the failure's text as its description.
// - RaiseAsComError(e): a framework exception of a late-bound call raised again as _com_error
//   with the exception's code (GetExceptionText) and its text as the description; e is
//   deleted.
// The namespace and the address entry are reached late-bound (COleDispatcher).
#pragma once

#include "base/cstring.h"
#include "base/exceptions.h"
#include "base/wintypes.h"
#include "outlook/olinterfaces.h"

Recipient* CreateResolvedRecipient(IDispatch* nameSpace, LPCTSTR name);
MAPIFolder* OpenSharedDefaultFolder(IDispatch* nameSpace, Recipient* recipient, LONG folderType);
CString GetAddressEntrySmtpAddress(IDispatch* addressEntry);

[[noreturn]] void RaiseAsComError(CException* e);
