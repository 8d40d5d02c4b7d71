// An Outlook item or recipient of the object model as its MAPI object, and a message's
// attachment numbers. The item and the connection module use the same functions.
//
// - GetItemMAPIObject: the item's MAPIOBJECT (DISPID 0xF100, VT_UNKNOWN) with one reference
//   for the caller; null for a null item or when the call fails in any way.
// - GetItemMAPIProp / GetItemMAPIMessage: that object as IMAPIProp / IMessage (one reference
//   for the caller), or null; the MAPI object itself is released.
// - QueryMAPIMessage: QueryInterface for IID_IMessage; null for null or when it has none.
// - GetRecipientName / GetRecipientAddress: Recipient.Name / Recipient.Address. A null
//   recipient raises _com_error E_POINTER; a failed get raises _com_error with the thread's
//   error information of the Recipient interface.
// - GetAttachmentNumbers: empties `numbers`, then appends the PR_ATTACH_NUM of every row of
//   the message's attachment table in table order. FALSE for a null message or when the
//   table cannot be opened or read; TRUE (with no numbers) for a message without
//   attachments.
// Nothing here raises for MAPI or object-model failures except the two recipient readers.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "com/automation.h"
#include "mapi/mapidefs.h"
#include "outlook/olinterfaces.h"

IUnknown* GetItemMAPIObject(IDispatch* item);
IMAPIProp* GetItemMAPIProp(IDispatch* item);
IMessage* GetItemMAPIMessage(IDispatch* item);
IMessage* QueryMAPIMessage(IUnknown* mapiObject);
CString GetRecipientName(Recipient* recipient);
CString GetRecipientAddress(Recipient* recipient);
BOOL GetAttachmentNumbers(IMessage* message, CDWordArray& numbers);
