// Outlook access of the connection module.
//
// - CMAPIItems(folder): the folder's MAPI session, message store and folder, opened as the
//   shared folder access opens them (failures raise the dispatch exception 11000 with the
//   step's text; a store that cannot be opened ends in "<StoreID:%s cbEID[%u]>"); no contents
//   table is read and the folder link's entry-id setting is neither read nor written.
//   GetStorePropText(tag, text) always reads the folder's own store.
// - EnsureRecipientResolved(recipient): TRUE when the recipient is resolved (Resolve is tried
//   once); every failure gives FALSE; nothing is reported.
// - ResolveSmtpAddress(recipient, text): the recipient's address as Outlook gives it, kept when
//   empty or holding "@"; otherwise replaced by its SMTP address (from Outlook 2007 on through
//   its address entry, before through the session's resolution) when one is found. Failures
//   leave the address as read; nothing is reported.
#pragma once

#include "base/cstring.h"
#include "framework/outlook/mapiitems.h"
#include "outlook/olinterfaces.h"

namespace hookwell {

class CMAPIItems : public ::CMAPIItems {
public:
    explicit CMAPIItems(IDispatch* folder) : ::CMAPIItems(folder, FALSE) {}
    BOOL GetStorePropText(ULONG tag, CString& text) { return ::CMAPIItems::GetStorePropText(tag, text, nullptr); }
};

BOOL EnsureRecipientResolved(Recipient* recipient);
CString& ResolveSmtpAddress(Recipient* recipient, CString& text);

}  // namespace hookwell
