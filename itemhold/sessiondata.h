// CSyncSessionData: what the field links and item wrappers of a connected session reach
// without knowing the session object: the linked folder's namespace and store id, the MAPI
// address book, the folder and computer names, the folder's item type, and the session's
// folder and user records and its key-file pair store. The session object implements the
// virtual operations; the members are its own.
//
// - Members in order: the namespace (one reference, null until connected), the store id
//   (VARIANT, a BSTR when set), the address book (opened on first use), the folder name, the
//   computer name (read at construction), the item type (OlItemType; 2, contacts, until a
//   connection sets it).
// - Slots: GetFolderInfo, GetOutlookUserInfo (the connection's records), StorePrimKeys(entry
//   id, first, second, ignored, out changed), ReadPrimKeys(entry id, out first, out second):
//   FALSE without an open key file (the caller then uses the item's own properties).
// - GetAddressBook: TRUE when an address book is held or there is no namespace; otherwise the
//   namespace's MAPIOBJECT gives the session (GetMAPISession) whose address book is opened
//   without dialogs and kept; TRUE when one was opened.
// - The destructor releases the address book, the store id and the namespace.
#pragma once

#include "base/cstring.h"
#include "com/automation.h"
#include "framework/data/linkinfo.h"
#include "mapi/addrbook.h"

namespace itemhold {

class CSyncSessionData {
public:
    CSyncSessionData();
    virtual ~CSyncSessionData();
    CSyncSessionData(const CSyncSessionData&) = delete;
    CSyncSessionData& operator=(const CSyncSessionData&) = delete;

    virtual CExchangeFolderInfo* GetFolderInfo() = 0;
    virtual const COutlookUserInfo* GetOutlookUserInfo() = 0;
    virtual BOOL StorePrimKeys(LPCTSTR entryId, LPCTSTR first, LPCTSTR second, LPCTSTR ignored, BOOL& changed) = 0;
    virtual BOOL ReadPrimKeys(LPCTSTR entryId, CString& first, CString& second) = 0;

    BOOL GetAddressBook();

    IDispatch* m_pNameSpace = nullptr;
    VARIANT m_vStoreId;
    IAddrBook* m_pAddrBook = nullptr;
    CString m_strFolderName;
    CString m_strComputerName;
    int m_nItemType = 2;
};

}  // namespace itemhold
