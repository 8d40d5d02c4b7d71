// The Outlook layer's services for the layers below it, registered once when a module starts.
//
// RegisterOutlookServices hands the link database connection (framework/data/dbconnection.h)
// - its folder-store opener: the folder by its hex entry id from the running Outlook's "MAPI"
//   namespace (_NameSpace.GetFolderFromID), then the store of a CMAPIItems on it (without
//   rows), whose failures raise as CMAPIItems raises them. Without a running Outlook the
//   connection's own MAPI opener on the default profile is used;
// - its SMTP reader of address-book entries: GetAddressEntrySmtpFromID on the same namespace;
//   without a running Outlook the empty text.
// The running Outlook is the application object registered as active (GetActiveObject of the
// Outlook class), looked up at each call. Calling it again replaces the registration with an
// equal one. Used on the apartment thread of the module.
#pragma once

namespace orv::outlook {

void RegisterOutlookServices();

}  // namespace orv::outlook
