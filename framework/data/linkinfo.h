// The user and folder records of a folder link's database connection: who works in Outlook
// and whose folder the link reads. Plain records of texts, empty when constructed; the
// connection holds one of each and fills them (the Outlook user from its caller, the folder
// owner from the folder's message store), and the WHERE-filter placeholders read them
// (dynwhereparam.h).
#pragma once

#include "base/cstring.h"

// The Outlook user: e-mail address, then user name.
struct COutlookUserInfo {
    CString m_email;
    CString m_userName;
};

// The linked folder: the mailbox's e-mail address and user name (the COutlookUserInfo
// part), the folder's full path, the mailbox owner's name and entry id (hexadecimal text).
struct CExchangeFolderInfo : COutlookUserInfo {
    CString m_folderPath;
    CString m_ownerName;
    CString m_ownerEntryId;
};
